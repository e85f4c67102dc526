#include "Runtime/GfxDevice/NativePlugins.h"

#include <dlfcn.h>

#include <functional>
#include <map>

#include "Platform/Linux/Services/NativePlugins.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
typedef void (*SetGraphicsDeviceFunction)(void* device, int deviceType, int eventType);
typedef void (*RenderEventFunction)(int eventID);
typedef int (*GetAudioEffectDefinitionsFunction)(void* definitions);
typedef void (*PluginLoadFunction)(PluginInterfaceTable* interfaces);
typedef void (*PluginUnloadFunction)();

struct PluginRecord
{
    void* library;
    SetGraphicsDeviceFunction setGraphicsDevice;
    RenderEventFunction renderEvent;
    GetAudioEffectDefinitionsFunction getAudioEffectDefinitions;
    PluginLoadFunction pluginLoad;
    PluginUnloadFunction pluginUnload;
    RenderingExtEventFunction renderingExtEvent;
    RenderingExtQueryFunction renderingExtQuery;
    ShaderCompilerExtEventFunction shaderCompilerExtEvent;
};

typedef std::map<core::string, core::string, std::less<>,
                 stl_allocator<std::pair<const core::string, core::string>, kMemString>>
    PathMap;

struct PluginTable
{
    Mutex mutex;
    dynamic_array<PluginRecord> records{kMemDynamicArray};
    PathMap paths;
};

PluginTable* s_Plugins = nullptr;

template <class Function>
Function LookUpEntryPoint(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

// Data and scripts name plugins: such a name must stay inside the folders it is looked up in.
bool IsAcceptablePluginName(const core::string& name)
{
    return !name.empty() && name[0] != '/' && !PathHasComponent(name, core::string(".."));
}

// Calls function with the device usable on this thread: directly on the render thread, else
// inside the device's thread ownership.
template <class Function>
void WithDeviceOwnership(GfxDevice* device, Function function)
{
    const bool takeOwnership = device != nullptr && !IsRenderThread();
    const bool owned = takeOwnership && device->AcquireThreadOwnership();
    function();
    if (owned)
        device->ReleaseThreadOwnership();
}

GfxDevice* GetCreatedDevice()
{
    return IsGfxDeviceCreated() ? GetRealGfxDevice() : nullptr;
}

void CreateTableCallback(void*)
{
    CreateNativePluginTable();
}

void DestroyTableCallback(void*)
{
    DestroyNativePluginTable();
}

RegisterRuntimeInitializeAndCleanup s_TableLifetime(&CreateTableCallback, &DestroyTableCallback, 0);
} // namespace

core::string ResolveNativePluginPath(const char* name)
{
    const core::string pluginName(name != nullptr ? name : "", kMemString);
    if (!IsAcceptablePluginName(pluginName))
    {
        ErrorString(
            FormatString("Refusing to load the native plugin \"%s\": a plugin name may not be empty or "
                         "absolute, nor contain \"..\".",
                         pluginName.c_str())
                .c_str());
        return core::string(kMemString);
    }
    core::string embedded = GetDataFolderPath();
    for (const char* folder : {"Mono", "MonoEmbedRuntime", "x86_64"})
        embedded = AppendPathName(embedded, core::string(folder));
    embedded = AppendPathName(embedded, pluginName);
    if (PathIsFileCreated(embedded))
        return embedded;
    const core::string found = FindNativePluginPath(pluginName.c_str());
    return found.empty() ? pluginName : found;
}

core::string LoadNativePlugin(const char* name, void** handle)
{
    if (handle != nullptr)
        *handle = nullptr;
    if (s_Plugins == nullptr)
        return core::string(name != nullptr ? name : "", kMemString);
    const core::string key(name != nullptr ? name : "", kMemString);
    core::string path(kMemString);
    {
        Mutex::AutoLock lock(s_Plugins->mutex);
        PathMap::iterator found = s_Plugins->paths.find(key);
        if (found == s_Plugins->paths.end())
            found = s_Plugins->paths.emplace(key, ResolveNativePluginPath(key.c_str())).first;
        path = found->second;
    }
    if (path.empty() || path == key)
        return path;

    LogPrintf("Loading native plugin %s\n", path.c_str());
    void* library = dlopen(path.c_str(), RTLD_NOW);
    if (library == nullptr)
    {
        const char* reason = dlerror();
        ErrorString(FormatString("Couldn't open %s, error: %s", path.c_str(), reason != nullptr ? reason : "")
                        .c_str());
        return path;
    }
    RegisterNativePlugin(library);
    if (handle != nullptr)
        *handle = library;
    return path;
}

void RegisterNativePlugin(void* library)
{
    if (s_Plugins == nullptr || library == nullptr)
        return;
    PluginRecord record;
    record.library = library;
    record.setGraphicsDevice = LookUpEntryPoint<SetGraphicsDeviceFunction>(library, "MoxelSetGraphicsDevice");
    record.renderEvent = LookUpEntryPoint<RenderEventFunction>(library, "MoxelRenderEvent");
    record.getAudioEffectDefinitions =
        LookUpEntryPoint<GetAudioEffectDefinitionsFunction>(library, "MoxelGetAudioEffectDefinitions");
    record.pluginLoad = LookUpEntryPoint<PluginLoadFunction>(library, "MoxelPluginLoad");
    record.pluginUnload = LookUpEntryPoint<PluginUnloadFunction>(library, "MoxelPluginUnload");
    record.renderingExtEvent = LookUpEntryPoint<RenderingExtEventFunction>(library, "MoxelRenderingExtEvent");
    record.renderingExtQuery = LookUpEntryPoint<RenderingExtQueryFunction>(library, "MoxelRenderingExtQuery");
    record.shaderCompilerExtEvent =
        LookUpEntryPoint<ShaderCompilerExtEventFunction>(library, "MoxelShaderCompilerExtEvent");

    Mutex::AutoLock lock(s_Plugins->mutex);
    for (const PluginRecord& existing : s_Plugins->records)
    {
        if (existing.library == library)
            return;
    }
    s_Plugins->records.push_back(record);

    GfxDevice* device = GetCreatedDevice();
    if (record.pluginLoad != nullptr)
    {
        WithDeviceOwnership(device,
                            [&]
                            {
                                record.pluginLoad(GetPluginInterfaces());
                                // The plugin may have changed the context's state behind the device.
                                if (device != nullptr && IsOpenGLRenderer(device->GetRenderer()))
                                    device->InvalidateState();
                            });
    }
    if (device != nullptr && record.setGraphicsDevice != nullptr)
    {
        WithDeviceOwnership(
            device,
            [&] { record.setGraphicsDevice(device->GetNativeGfxDevice(), device->GetRenderer(), 0); });
    }
    RegisterRenderingExtPlugin(library, record.renderingExtEvent, record.renderingExtQuery);
    RegisterShaderCompilerExtPlugin(library, record.shaderCompilerExtEvent);
}

void LoadPreloadedNativePlugins(const dynamic_array<core::string>& names)
{
    for (const core::string& name : names)
    {
        LoadNativePlugin(name.c_str());
        SendGraphicsDeviceEventToPlugins(nullptr, kGfxRendererNull, 0);
    }
}

void SendGraphicsDeviceEventToPlugins(void* nativeDevice, int deviceType, int eventType)
{
    if (eventType == 0)
        SetPluginRenderer(deviceType);
    GetGlobalCallbackLists().graphicsDeviceEvent.Invoke(eventType);
    if (s_Plugins == nullptr)
        return;
    Mutex::AutoLock lock(s_Plugins->mutex);
    // Indexed: a plugin called here may load another, which appends to the table.
    for (std::size_t i = 0; i < s_Plugins->records.size(); ++i)
    {
        if (SetGraphicsDeviceFunction setGraphicsDevice = s_Plugins->records[i].setGraphicsDevice)
            setGraphicsDevice(nativeDevice, deviceType, eventType);
    }
}

void IssuePluginRenderEvent(int eventID)
{
    GfxDevice* device = GetCreatedDevice();
    if (device == nullptr || s_Plugins == nullptr)
        return;
    Mutex::AutoLock lock(s_Plugins->mutex);
    for (std::size_t i = 0; i < s_Plugins->records.size(); ++i)
    {
        if (RenderEventFunction renderEvent = s_Plugins->records[i].renderEvent)
        {
            device->BeginPluginEvent();
            renderEvent(eventID);
            device->EndPluginEvent();
        }
    }
}

int GetNativePluginCount()
{
    if (s_Plugins == nullptr)
        return 0;
    Mutex::AutoLock lock(s_Plugins->mutex);
    return static_cast<int>(s_Plugins->records.size());
}

int GetPluginAudioEffectDefinitions(int index, void* definitions)
{
    if (s_Plugins == nullptr)
        return 0;
    Mutex::AutoLock lock(s_Plugins->mutex);
    if (index < 0 || index >= static_cast<int>(s_Plugins->records.size()))
        return 0;
    GetAudioEffectDefinitionsFunction function = s_Plugins->records[index].getAudioEffectDefinitions;
    return function != nullptr ? function(definitions) : 0;
}

void UnloadAllNativePlugins()
{
    if (s_Plugins == nullptr)
        return;
    Mutex::AutoLock lock(s_Plugins->mutex);
    for (const PluginRecord& record : s_Plugins->records)
    {
        if (record.pluginUnload != nullptr)
            record.pluginUnload();
        dlclose(record.library);
    }
    s_Plugins->records.clear();
    s_Plugins->paths.clear();
}

void CreateNativePluginTable()
{
    if (s_Plugins == nullptr)
        s_Plugins = MOXEL_NEW(PluginTable, kMemDefault);
}

void DestroyNativePluginTable()
{
    MOXEL_DELETE(s_Plugins, kMemDefault);
    s_Plugins = nullptr;
}
