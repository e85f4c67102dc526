#include "Platform/Linux/Window/GraphicsContextRegistry.h"

#include <algorithm>

#include "Platform/Linux/Screen/ScreenManagerLinux.h"
#include "Platform/Linux/Window/GLContext.h"
#include "Platform/Linux/Window/ScopedDeviceOwnership.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
GLContext* s_MasterContext = nullptr;
GLContext* s_CurrentContext = nullptr;
int s_CreatedContextLevel = 0;
bool s_ContextsDisabled = false;
SDL_Window* s_MainWindow = nullptr;

// The OpenGL device's API layer, when the real device is the OpenGL device.
GLApi* GetDeviceGLApi()
{
    GfxDevice* device = GetRealGfxDevice();
    if (device == nullptr || !IsOpenGLRenderer(device->GetRenderer()))
        return nullptr;
    return &static_cast<GfxDeviceGLES*>(device)->GetApi();
}

// Finishes the GL work and clears the current framebuffer to opaque black, then makes SDL's
// current window and context current again.
void ClearCurrentFramebuffer()
{
    SDL_Window* window = GetCurrentGLWindow();
    SDL_GLContext context = GetCurrentGLContextHandle();
    if (GLApi* api = GetDeviceGLApi(); api != nullptr && api->IsInitialized())
    {
        api->Submit(kGLSubmitFinish);
        api->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                   ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), false, 1.0f, 0);
    }
    MakeGLContextCurrent(window, context);
}

bool IsThreadedGraphics()
{
    return GetGfxThreadingMode() == kGfxThreadingModeThreaded;
}

GLContext* MasterContextService()
{
    return GetMasterGraphicsContext();
}

bool ActivateContextService(GLContext* context, bool silent)
{
    return context != nullptr && context->Activate(silent);
}

bool MakeContextCurrentService(GLContext* context)
{
    return context != nullptr && context->MakeCurrent();
}

bool IsContextCurrentService(GLContext* context)
{
    return context != nullptr && GetCurrentGLContextHandle() == context->GetContext();
}

void* CurrentContextHandleService()
{
    return GetCurrentGLContextHandle();
}

const GLPlatformServices kServices = {
    &GetSDLGLProcAddress,
    &MasterContextService,
    &GetCurrentGraphicsContext,
    &SetCurrentGraphicsContext,
    &ActivateContextService,
    &MakeContextCurrentService,
    &IsContextCurrentService,
    &CurrentContextHandleService,
    &PresentMainWindow,
    &IsGraphicsContextValid,
    &AcquireGraphicsContext,
    &ReleaseGraphicsContext,
    &DestroyMasterGraphicsContext,
};
} // namespace

GLContext* CreateGraphicsContext(int, SDL_Window* window)
{
    ScopedDeviceOwnership ownership;
    if (s_ContextsDisabled)
        return nullptr;
    SDL_GLContext context = CreateGLCoreContext(window);
    if (context == nullptr)
        return nullptr;
    GLContext* record = MOXEL_NEW(GLContext, kMemGfxDevice, window, context);
    if (record == nullptr)
    {
        DeleteGLContext(context);
        return nullptr;
    }
    ClearCurrentFramebuffer();
    return record;
}

void CreateMasterGraphicsContext(int level, SDL_Window* window)
{
    ScopedDeviceOwnership ownership;
    if (s_ContextsDisabled)
        return;
    if (GLContext* master = CreateGraphicsContext(level, window))
    {
        s_MasterContext = master;
        s_CreatedContextLevel = GetRequestedGLContextLevel();
    }
}

GLContext* GetMasterGraphicsContext()
{
    return s_MasterContext;
}

bool HasMasterGraphicsContext()
{
    return s_MasterContext != nullptr;
}

void SetMasterGraphicsContext(GLContext* context)
{
    s_MasterContext = context;
}

GLContext* GetCurrentGraphicsContext()
{
    return s_CurrentContext;
}

void SetCurrentGraphicsContext(GLContext* context)
{
    s_CurrentContext = context;
}

bool ActivateCurrentGraphicsContext()
{
    return s_CurrentContext != nullptr && s_CurrentContext->Activate(false);
}

int GetCreatedContextLevel()
{
    return s_CreatedContextLevel;
}

void SetCreatedContextLevel(int level)
{
    s_CreatedContextLevel = level;
}

int GetRequestedContextLevel()
{
    const int forced = GetForcedGLContextLevel();
    return forced != kGLContextLevelNone ? forced : GetGLDeviceContextLevel();
}

void SetGLContextsDisabled(bool disabled)
{
    s_ContextsDisabled = disabled;
}

void DestroyGraphicsContext(GLContext** contextHandle)
{
    if (contextHandle == nullptr || *contextHandle == nullptr)
        return;
    if (*contextHandle == s_MasterContext)
    {
        ErrorString("GetMasterGraphicsContext() == contextHandle");
        return;
    }
    ScopedDeviceOwnership ownership;
    if (*contextHandle == s_CurrentContext)
        s_CurrentContext = s_MasterContext;
    DeleteGLContext((*contextHandle)->GetContext());
    MOXEL_DELETE(*contextHandle, kMemGfxDevice);
    *contextHandle = nullptr;
}

void DestroyMasterGraphicsContext()
{
    if (s_MasterContext == nullptr)
        return;
    ScopedDeviceOwnership ownership;
    MakeGLContextCurrent(nullptr, nullptr);
    DeleteGLContext(s_MasterContext->GetContext());
    if (s_CurrentContext == s_MasterContext)
        s_CurrentContext = nullptr;
    MOXEL_DELETE(s_MasterContext, kMemGfxDevice);
    s_MasterContext = nullptr;
}

void SetVSyncCount(GLContext* context, int vSyncCount)
{
    ScopedDeviceOwnership ownership;
    if (context != nullptr)
        SetGLSwapInterval(std::min(vSyncCount, GetGraphicsCaps()->maxVSyncCount));
}

void PresentMainWindow(GLContext* context)
{
    ScopedDeviceOwnership ownership;
    if (context == nullptr)
        return;
    if (ScreenManager* screen = GetScreenManagerPtr())
        static_cast<ScreenManagerLinux*>(screen)->BlitDownscaledViewport();
    SwapGLWindow(context->GetWindow());
}

bool IsGraphicsContextValid()
{
    return s_MasterContext != nullptr;
}

bool HandleGraphicsContextLoss(bool& recreated)
{
    recreated = false;
    return true;
}

bool AcquireGraphicsContext()
{
    if (!IsThreadedGraphics())
        return true;
    return s_CurrentContext != nullptr && s_CurrentContext->MakeCurrent();
}

void ReleaseGraphicsContext()
{
    if (IsThreadedGraphics())
        MakeGLContextCurrent(nullptr, nullptr);
}

SDL_Window* GetMainWindow()
{
    return s_MainWindow;
}

void SetMainWindow(SDL_Window* window)
{
    s_MainWindow = window;
}

void InstallGLPlatformServices()
{
    SetGLPlatformServices(&kServices);
}
