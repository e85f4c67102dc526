#include "Platform/Linux/Window/GLContext.h"

#include <SDL2/SDL.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
// The first request may lie outside the table; after it every desktop level is tried at most once.
constexpr int kMaximumContextAttempts = 1 + (kGLContextLevelLast - kGLContextLevelFirstDesktop + 1);

void SetCoreVersionAttributes(int level)
{
    int major = 0;
    int minor = 0;
    GLContextLevelToVersion(level, &major, &minor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
}

bool LogFailedActivation(bool made, SDL_GLContext context)
{
    if (!made)
        LogPrintf("GLContext: failed to activate %p\n", context);
    return made;
}
} // namespace

bool GLContext::Activate(bool silent)
{
    GfxDevice* owner = CurrentThreadIsMainThread() ? GetCurrentGfxDevice() : nullptr;
    if (owner != nullptr)
        owner->AcquireThreadOwnership();
    const bool made = LogFailedActivation(MakeGLContextCurrent(m_Window, m_Context), m_Context);
    if (owner != nullptr)
        owner->ReleaseThreadOwnership();
    if (!silent && IsGfxDeviceCreated())
    {
        GfxDevice* device = CurrentThreadIsMainThread() ? GetCurrentGfxDevice() : GetRealGfxDevice();
        if (device != nullptr && IsOpenGLRenderer(device->GetRenderer()))
            device->SetActiveContext(this);
    }
    return made;
}

bool GLContext::MakeCurrent()
{
    return LogFailedActivation(MakeGLContextCurrent(m_Window, m_Context), m_Context);
}

void SetDefaultGLAttributes(bool stereo)
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    if (stereo)
        SDL_GL_SetAttribute(SDL_GL_STEREO, 1);
}

void RequestGLCoreContextLevel(int level)
{
    if (level < kGLContextLevelFirstDesktop || level > kGLContextLevelLast)
        level = kGLContextLevelCore45;
    SetCoreVersionAttributes(level);
}

int GetRequestedGLContextLevel()
{
    int major = 0;
    int minor = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    return GLVersionToContextLevel(major, minor, false);
}

SDL_GLContext CreateGLCoreContext(SDL_Window* window)
{
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = nullptr;
    for (int attempt = 1; context == nullptr; ++attempt)
    {
        context = SDL_GL_CreateContext(window);
        if (context != nullptr)
            break;
        const int level = GetRequestedGLContextLevel();
        // 3.2 is the last level; a driver whose version attributes never settle in the table is
        // given up on once every level had its try.
        if (level == kGLContextLevelCore32 || attempt >= kMaximumContextAttempts)
        {
            LogPrintf("Unable to find a supported OpenGL core profile\n");
            return nullptr;
        }
        SetCoreVersionAttributes(level == kGLContextLevelNone ? kGLContextLevelCore45 : level - 1);
    }
    LogPrintf("New context %p created with attributes:\n", context);
    SDL_GL_MakeCurrent(window, previous);
    return context;
}

bool MakeGLContextCurrent(SDL_Window* window, SDL_GLContext context)
{
    return SDL_GL_MakeCurrent(window, context) == 0;
}

void DeleteGLContext(SDL_GLContext context)
{
    if (context != nullptr)
        SDL_GL_DeleteContext(context);
}

void SwapGLWindow(SDL_Window* window)
{
    SDL_GL_SwapWindow(window);
}

bool SetGLSwapInterval(int interval)
{
    return SDL_GL_SetSwapInterval(interval) == 0;
}

void* GetSDLGLProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

SDL_GLContext GetCurrentGLContextHandle()
{
    return SDL_GL_GetCurrentContext();
}

SDL_Window* GetCurrentGLWindow()
{
    return SDL_GL_GetCurrentWindow();
}
