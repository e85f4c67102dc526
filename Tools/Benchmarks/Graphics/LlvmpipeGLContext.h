#pragma once
// The graphics benchmarks' OpenGL context: SDL's offscreen driver over Mesa's EGL on llvmpipe, the
// driver really drawing and copying (no GALLIUM_NOOP), one 64 x 64 window whose context stays
// current on the main thread, and the OpenGL device over it. Made by the first case that needs it;
// the process ends with it.

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/SDLGLPlatform.h"

inline GfxDeviceGLES& LlvmpipeGLDevice()
{
    static GfxDeviceGLES* device = []
    {
        static SDLGLPlatform platform;
        unsetenv("GALLIUM_NOOP");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || !platform.Create(64, 64))
        {
            std::fprintf(stderr, "GraphicsBenchmarks: no GL context (%s)\n", SDL_GetError());
            std::abort();
        }
        platform.Install();
        if (SDL_GL_MakeCurrent(platform.window, platform.context) != 0)
        {
            std::fprintf(stderr, "GraphicsBenchmarks: the GL context cannot be made current (%s)\n", SDL_GetError());
            std::abort();
        }
        auto* made = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLCore));
        if (made == nullptr)
        {
            std::fprintf(stderr, "GraphicsBenchmarks: no OpenGL device\n");
            std::abort();
        }
        return made;
    }();
    return *device;
}

// A GL entry point asked from SDL; call once the context exists (after LlvmpipeGLDevice).
template <typename T>
T GetGLEntryPoint(const char* name)
{
    return reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
}
