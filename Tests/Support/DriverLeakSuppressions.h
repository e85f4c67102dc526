#pragma once
// Test helper for tests that load GPU and windowing drivers (Mesa, its LLVM back end, SDL2): those
// drivers keep blocks for themselves until the process ends, and Mesa unloads its driver modules
// when the last context goes, after which the leak checker cannot name them. KeepDriverLibrariesLoaded
// pins every shared library loaded so far, so that their blocks are named, and the suppressions
// below then skip exactly those libraries. Call it after the first context was made.
//
// Some blocks of Mesa's drivers are reachable only from the drivers' own data, so once a driver is
// unloaded (the Vulkan loader drops it with the last instance, Mesa its OpenGL driver with the last
// display) they read as leaks of a module the checker cannot name. PinGraphicsDrivers loads the
// software drivers up front and keeps them for the process: call it before the first instance or
// context. kPinnedGraphicsDrivers lists them for a child process to preload.

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <string>

inline void KeepDriverLibrariesLoaded()
{
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr)
        return;
    char line[4096];
    while (std::fgets(line, sizeof(line), maps) != nullptr)
    {
        const char* path = std::strchr(line, '/');
        if (path == nullptr || std::strstr(path, ".so") == nullptr)
            continue;
        std::string library(path);
        if (!library.empty() && library.back() == '\n')
            library.pop_back();
        // A second reference that is never dropped; NODELETE keeps it past any dlclose.
        dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
    std::fclose(maps);
}

// Mesa's OpenGL software driver and Vulkan's lavapipe, separated by blanks.
constexpr const char kPinnedGraphicsDrivers[] =
    "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so /usr/lib/x86_64-linux-gnu/libvulkan_lvp.so";

inline void PinGraphicsDrivers()
{
    std::string drivers(kPinnedGraphicsDrivers);
    for (std::size_t begin = 0; begin < drivers.size();)
    {
        std::size_t end = drivers.find(' ', begin);
        if (end == std::string::npos)
            end = drivers.size();
        // Never dropped; NODELETE keeps the driver past the loaders' own dlclose.
        dlopen(drivers.substr(begin, end - begin).c_str(), RTLD_LAZY | RTLD_NODELETE);
        begin = end + 1;
    }
}

// LD_PRELOAD for a child process that draws: the pinned drivers, after the address sanitizer's
// runtime when this process runs with it (the sanitizer must come first in the library list).
inline std::string GraphicsDriverPreload()
{
    std::string sanitizer;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "/libasan.so") != nullptr)
                *static_cast<std::string*>(data) = info->dlpi_name;
            return 0;
        },
        &sanitizer);
    return sanitizer.empty() ? std::string(kPinnedGraphicsDrivers) : sanitizer + " " + kPinnedGraphicsDrivers;
}

#define MOXEL_DRIVER_LEAK_SUPPRESSIONS                                                                       \
    "leak:swrast_dri.so\n"                                                                                  \
    "leak:libgallium\n"                                                                                     \
    "leak:libLLVM\n"                                                                                        \
    "leak:libEGL_mesa.so\n"                                                                                 \
    "leak:libGLX_mesa.so\n"                                                                                 \
    "leak:libglapi.so\n"                                                                                    \
    "leak:libSDL2\n"                                                                                        \
    "leak:libX11.so\n"                                                                                      \
    "leak:libdbus-1.so\n"                                                                                   \
    "leak:libvulkan_lvp.so\n"                                                                               \
    "leak:libVkLayer_khronos_validation.so\n"
