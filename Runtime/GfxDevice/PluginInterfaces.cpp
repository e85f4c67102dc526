#include "Runtime/GfxDevice/PluginInterfaces.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
typedef std::pair<std::uint64_t, std::uint64_t> InterfaceKey;
typedef std::map<InterfaceKey, void*, std::less<InterfaceKey>,
                 stl_allocator<std::pair<const InterfaceKey, void*>, kMemPermanent>>
    InterfaceMap;

struct PluginRegistry
{
    InterfaceMap interfaces;
    dynamic_array<RenderingExtPlugin> renderingExtensions{kMemDynamicArray};
    dynamic_array<ShaderCompilerExtPlugin> shaderCompilerExtensions{kMemDynamicArray};
};

PluginRegistry* s_Registry = nullptr;
// Plugins look interfaces up from their own threads while others are still being registered.
std::shared_mutex s_InterfacesLock;
std::atomic<int> s_PluginRenderer{kGfxRendererNull};
// Render-event identifiers below 8 are the engine's own.
std::atomic<int> s_PluginEventIdCounter{7};

void* LookUpInterfaceByWords(std::uint64_t high, std::uint64_t low)
{
    std::shared_lock<std::shared_mutex> lock(s_InterfacesLock);
    if (s_Registry == nullptr)
        return nullptr;
    const InterfaceMap::const_iterator found = s_Registry->interfaces.find(InterfaceKey(high, low));
    return found != s_Registry->interfaces.end() ? found->second : nullptr;
}

void AddInterfaceByWords(std::uint64_t high, std::uint64_t low, void* pointer)
{
    std::unique_lock<std::shared_mutex> lock(s_InterfacesLock);
    if (s_Registry != nullptr)
        s_Registry->interfaces.emplace(InterfaceKey(high, low), pointer);
}

void* LookUpInterface(PluginInterfaceGUID guid)
{
    return LookUpInterfaceByWords(guid.high, guid.low);
}

void AddInterface(PluginInterfaceGUID guid, void* pointer)
{
    AddInterfaceByWords(guid.high, guid.low, pointer);
}

PluginInterfaceTable s_InterfaceTable = {&LookUpInterface, &AddInterface, &LookUpInterfaceByWords,
                                         &AddInterfaceByWords};

void AddDeviceEventCallback(PluginDeviceEventCallback callback)
{
    GetGlobalCallbackLists().graphicsDeviceEvent.Register(callback);
}

void RemoveDeviceEventCallback(PluginDeviceEventCallback callback)
{
    GetGlobalCallbackLists().graphicsDeviceEvent.Unregister(callback);
}

// The first id of a block of count ids that no other call shares; a count below 1 reserves
// nothing and gets the next free id.
int AllocatePluginEventIds(int count)
{
    return s_PluginEventIdCounter.fetch_add(count > 0 ? count : 0, std::memory_order_relaxed) + 1;
}

PluginGraphicsInterface s_GraphicsInterface = {&GetPluginRenderer, &AddDeviceEventCallback,
                                               &RemoveDeviceEventCallback, &AllocatePluginEventIds};

void CreateRegistryCallback(void*)
{
    CreatePluginInterfaceRegistry();
}

void DestroyRegistryCallback(void*)
{
    DestroyPluginInterfaceRegistry();
}

// Order -1: the plugin table's initialisers and early plugin loads find it made.
RegisterRuntimeInitializeAndCleanup s_RegistryLifetime(&CreateRegistryCallback, &DestroyRegistryCallback, -1);
} // namespace

PluginInterfaceTable* GetPluginInterfaces()
{
    return s_Registry != nullptr ? &s_InterfaceTable : nullptr;
}

void CreatePluginInterfaceRegistry()
{
    if (s_Registry != nullptr)
        return;
    PluginRegistry* registry = MOXEL_NEW(PluginRegistry, kMemPermanent);
    {
        std::unique_lock<std::shared_mutex> lock(s_InterfacesLock);
        s_Registry = registry;
    }
    s_PluginRenderer.store(kGfxRendererNull, std::memory_order_relaxed);
    s_PluginEventIdCounter.store(7, std::memory_order_relaxed);
    AddInterface(kPluginGraphicsInterfaceGUID, &s_GraphicsInterface);
}

void DestroyPluginInterfaceRegistry()
{
    // The registered interfaces belong to those who registered them.
    PluginRegistry* registry = nullptr;
    {
        std::unique_lock<std::shared_mutex> lock(s_InterfacesLock);
        registry = s_Registry;
        s_Registry = nullptr;
    }
    MOXEL_DELETE(registry, kMemPermanent);
}

int GetPluginRenderer()
{
    return s_PluginRenderer.load(std::memory_order_relaxed);
}

void SetPluginRenderer(int renderer)
{
    s_PluginRenderer.store(renderer, std::memory_order_relaxed);
}

void RegisterRenderingExtPlugin(void* library, RenderingExtEventFunction event,
                                RenderingExtQueryFunction query)
{
    if (s_Registry == nullptr || (event == nullptr && query == nullptr))
        return;
    s_Registry->renderingExtensions.push_back(RenderingExtPlugin{library, event, query});
}

int GetRenderingExtPluginCount()
{
    return s_Registry != nullptr ? static_cast<int>(s_Registry->renderingExtensions.size()) : 0;
}

const RenderingExtPlugin* GetRenderingExtPlugins()
{
    return s_Registry != nullptr ? s_Registry->renderingExtensions.data() : nullptr;
}

void RegisterShaderCompilerExtPlugin(void* library, ShaderCompilerExtEventFunction event)
{
    if (s_Registry == nullptr || event == nullptr)
        return;
    s_Registry->shaderCompilerExtensions.push_back(ShaderCompilerExtPlugin{library, event});
}

int GetShaderCompilerExtPluginCount()
{
    return s_Registry != nullptr ? static_cast<int>(s_Registry->shaderCompilerExtensions.size()) : 0;
}

const ShaderCompilerExtPlugin* GetShaderCompilerExtPlugins()
{
    return s_Registry != nullptr ? s_Registry->shaderCompilerExtensions.data() : nullptr;
}
