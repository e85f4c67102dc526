#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"

VulkanEntryPoints g_VulkanAPI;

namespace
{
bool s_ExitHandlerRegistered = false;

void UnloadAtExit()
{
    UnloadVulkanLibrary();
}

void ClearEntryPoints()
{
    std::memset(&g_VulkanAPI, 0, sizeof(g_VulkanAPI) - sizeof(g_VulkanAPI.library));
}

// Looks the bootstrap entries up in order and stops at the first missing one.
bool LoadBootstrapEntryPoints(void* library)
{
#define MOXEL_VULKAN_LOAD_BOOTSTRAP(name)                                                                    \
    g_VulkanAPI.name = reinterpret_cast<PFN_##name>(dlsym(library, #name));                                  \
    if (g_VulkanAPI.name == nullptr)                                                                         \
        return false;
#define MOXEL_VULKAN_SKIP(name)
    MOXEL_VULKAN_ENTRY_POINTS(MOXEL_VULKAN_LOAD_BOOTSTRAP, MOXEL_VULKAN_SKIP, MOXEL_VULKAN_SKIP, MOXEL_VULKAN_SKIP,
                              MOXEL_VULKAN_SKIP, MOXEL_VULKAN_SKIP)
#undef MOXEL_VULKAN_LOAD_BOOTSTRAP
    return true;
}
} // namespace

bool LoadVulkanLibrary()
{
    return LoadVulkanLibraryFrom("libvulkan.so.1");
}

bool LoadVulkanLibraryFrom(const char* libraryPath)
{
    if (g_VulkanAPI.library != nullptr)
        return true;
    ClearEntryPoints();
    void* library = dlopen(libraryPath, RTLD_NOW);
    if (library == nullptr)
        return false;
    g_VulkanAPI.library = library;
    if (!LoadBootstrapEntryPoints(library))
    {
        LogPrintf("Failed to load bootstrap Vulkan functions.");
        UnloadVulkanLibrary();
        return false;
    }
    if (!s_ExitHandlerRegistered)
    {
        s_ExitHandlerRegistered = true;
        std::atexit(UnloadAtExit);
    }
    return true;
}

void LoadVulkanInstanceFunctions(VkInstance instance)
{
#define MOXEL_VULKAN_LOAD_INSTANCE(name)                                                                     \
    g_VulkanAPI.name = reinterpret_cast<PFN_##name>(g_VulkanAPI.vkGetInstanceProcAddr(instance, #name));
    MOXEL_VULKAN_ENTRY_POINTS(MOXEL_VULKAN_SKIP, MOXEL_VULKAN_LOAD_INSTANCE, MOXEL_VULKAN_LOAD_INSTANCE,
                              MOXEL_VULKAN_LOAD_INSTANCE, MOXEL_VULKAN_LOAD_INSTANCE, MOXEL_VULKAN_LOAD_INSTANCE)
#undef MOXEL_VULKAN_LOAD_INSTANCE
}

void UnloadVulkanLibrary()
{
    ClearEntryPoints();
    if (g_VulkanAPI.library != nullptr)
    {
        dlclose(g_VulkanAPI.library);
        g_VulkanAPI.library = nullptr;
    }
}

const char* FindMissingVulkanEntryPoint(bool withSurface, bool withSwapchain, bool withXlibSurface)
{
#define MOXEL_VULKAN_REQUIRE(name)                                                                           \
    if (g_VulkanAPI.name == nullptr)                                                                         \
        return #name;
#define MOXEL_VULKAN_REQUIRE_SURFACE(name)                                                                   \
    if (withSurface && g_VulkanAPI.name == nullptr)                                                          \
        return #name;
#define MOXEL_VULKAN_REQUIRE_SWAPCHAIN(name)                                                                 \
    if (withSwapchain && g_VulkanAPI.name == nullptr)                                                        \
        return #name;
#define MOXEL_VULKAN_REQUIRE_XLIB(name)                                                                      \
    if (withXlibSurface && g_VulkanAPI.name == nullptr)                                                      \
        return #name;
    MOXEL_VULKAN_ENTRY_POINTS(MOXEL_VULKAN_REQUIRE, MOXEL_VULKAN_REQUIRE, MOXEL_VULKAN_REQUIRE_SURFACE,
                              MOXEL_VULKAN_REQUIRE_SWAPCHAIN, MOXEL_VULKAN_SKIP, MOXEL_VULKAN_REQUIRE_XLIB)
#undef MOXEL_VULKAN_REQUIRE
#undef MOXEL_VULKAN_REQUIRE_SURFACE
#undef MOXEL_VULKAN_REQUIRE_SWAPCHAIN
#undef MOXEL_VULKAN_REQUIRE_XLIB
#undef MOXEL_VULKAN_SKIP
    return nullptr;
}
