#pragma once
// Test helper for tests that load GPU and windowing drivers (Mesa, its LLVM back end, SDL2): those
// drivers keep blocks for themselves until the process ends, and Mesa unloads its driver modules
// when the last context goes, after which the leak checker cannot name them. KeepDriverLibrariesLoaded
// pins every shared library loaded so far, so that their blocks are named, and the suppressions
// below then skip exactly those libraries. Call it after the first context was made.

#include <dlfcn.h>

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
