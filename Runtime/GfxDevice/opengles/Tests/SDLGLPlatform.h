#pragma once
// Test helper: one SDL window with an OpenGL 4.5 core context, or an OpenGL ES 3.2 one (through
// SDL's offscreen driver on Mesa's EGL, or through an X server), and the OpenGL device's platform services
// over it, the way the player's window layer provides them over its own window. The tests can withhold the
// master context or one entry point, and count presents and context destruction.

#include <SDL2/SDL.h>

#include <cstring>

#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"

struct SDLGLPlatform
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLContext* current = nullptr;
    bool provideMaster = true;
    const char* missingEntryPoint = nullptr;
    int presents = 0;
    int destroys = 0;

    GLContext* Record() { return reinterpret_cast<GLContext*>(this); }

    // Makes the window and its context; false (with SDL's error) when either fails.
    // A version of 0.0 asks for 4.5 core or ES 3.2.
    bool Create(int width, int height, bool embedded = false, int major = 0, int minor = 0)
    {
        if (major == 0)
        {
            major = embedded ? 3 : 4;
            minor = embedded ? 2 : 5;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            embedded ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window = SDL_CreateWindow("", 0, 0, width, height, SDL_WINDOW_OPENGL);
        if (window == nullptr)
            return false;
        context = SDL_GL_CreateContext(window);
        return context != nullptr;
    }

    void Destroy()
    {
        if (context != nullptr)
            SDL_GL_DeleteContext(context);
        if (window != nullptr)
            SDL_DestroyWindow(window);
        context = nullptr;
        window = nullptr;
    }

    // The services of the platform made current with Install; one platform at a time.
    static inline SDLGLPlatform* s_Installed = nullptr;

    void Install()
    {
        s_Installed = this;
        SetGLPlatformServices(&kServices);
    }
    static void Uninstall()
    {
        SetGLPlatformServices(nullptr);
        s_Installed = nullptr;
    }

    static inline const GLPlatformServices kServices = {
        [](const char* name) -> void*
        {
            if (s_Installed->missingEntryPoint != nullptr &&
                std::strcmp(name, s_Installed->missingEntryPoint) == 0)
                return nullptr;
            return SDL_GL_GetProcAddress(name);
        },
        []() -> GLContext* { return s_Installed->provideMaster ? s_Installed->Record() : nullptr; },
        []() -> GLContext* { return s_Installed->current; },
        [](GLContext* context) { s_Installed->current = context; },
        [](GLContext*, bool) { return SDL_GL_MakeCurrent(s_Installed->window, s_Installed->context) == 0; },
        [](GLContext*) { return SDL_GL_MakeCurrent(s_Installed->window, s_Installed->context) == 0; },
        [](GLContext*) { return SDL_GL_GetCurrentContext() == s_Installed->context; },
        []() -> void* { return SDL_GL_GetCurrentContext(); },
        [](GLContext* context)
        {
            if (context != nullptr)
            {
                ++s_Installed->presents;
                SDL_GL_SwapWindow(s_Installed->window);
            }
        },
        []() { return s_Installed->provideMaster; },
        []() { return SDL_GL_MakeCurrent(s_Installed->window, s_Installed->context) == 0; },
        []() { SDL_GL_MakeCurrent(nullptr, nullptr); },
        []() { ++s_Installed->destroys; },
    };
};
