#include "Platform/Linux/Screen/ScreenManagerLinux.h"

#include <algorithm>
#include <cstdlib>

#include "Platform/Linux/Input/PointerState.h"
#include "Platform/Linux/Window/DisplayList.h"
#include "Platform/Linux/Window/GLContext.h"
#include "Platform/Linux/Window/GraphicsContextRegistry.h"
#include "Platform/Linux/Window/SDLWindows.h"
#include "Platform/Linux/Window/ScopedDeviceOwnership.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVKSwapChain.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSettingsAccess.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
constexpr int kMinimumInitialSize = 100;
constexpr std::uint32_t kDownscaledSurfaceFlags = 2048;
constexpr std::uint32_t kDownscaledSurfaceSRGBFlag = 4;
constexpr int kDownscaledDepthFormat = 2;

int CurrentRenderer()
{
    const GfxDevice* device = GetCurrentGfxDevice();
    return device != nullptr ? device->GetRenderer() : -1;
}

GfxDeviceGLES* GetRealOpenGLCoreDevice()
{
    GfxDevice* device = GetRealGfxDevice();
    if (device == nullptr || device->GetRenderer() != kGfxRendererOpenGLCore)
        return nullptr;
    return static_cast<GfxDeviceGLES*>(device);
}

// The back buffer becomes the active render target again.
void ActivateBackBuffer(GfxDevice& device)
{
    RenderTargetSetup setup;
    setup.color[0] = device.GetBackBufferColorSurface();
    setup.colorCount = 1;
    setup.depth = device.GetBackBufferDepthSurface();
    device.SetRenderTargets(setup);
}

void UpdateScreenManagerStep()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr || !screen->ApplyPendingResolution())
        return;
    // The frame rendered before the change is not presented; the next one is, at once.
    SetFramePendingPresent(false);
    SetPresentImmediately(true);
}

// Whether the pointer is over the screen, bounds included; a batch run has no pointer.
void UpdateCursorInsideWindowStep()
{
    ScreenManager* screen = GetScreenManagerPtr();
    const InputManager* input = GetInputManagerPtr();
    if (IsBatchmode() || screen == nullptr || input == nullptr)
        return;
    const Vector2f& pointer = input->GetMousePosition();
    screen->SetCursorInsideWindow(pointer.x >= 0.0f && pointer.y >= 0.0f &&
                                  pointer.x <= static_cast<float>(screen->GetWidth()) &&
                                  pointer.y <= static_cast<float>(screen->GetHeight()));
}
} // namespace

const Resolution kStandardResolutions[kStandardResolutionCount] = {
    {640, 480, 0},      {720, 480, 0},   {768, 480, 0},    {800, 480, 0},     {854, 480, 0},
    {960, 540, 0},      {1024, 576, 0},  {800, 600, 0},    {1024, 600, 0},    {960, 640, 0},
    {1024, 640, 0},     {1136, 640, 0},  {960, 720, 0},    {1152, 720, 0},    {1280, 720, 0},
    {1024, 768, 0},     {1152, 768, 0},  {1280, 768, 0},   {1366, 768, 0},    {1280, 800, 0},
    {1152, 864, 0},     {1280, 864, 0},  {1440, 900, 0},   {1600, 900, 0},    {1280, 960, 0},
    {1440, 960, 0},     {1280, 1024, 0}, {1600, 1024, 0},  {1400, 1050, 0},   {1680, 1050, 0},
    {1920, 1080, 0},    {2560, 1080, 0}, {2048, 1152, 0},  {1600, 1200, 0},   {1920, 1200, 0},
    {1792, 1344, 0},    {1856, 1392, 0}, {1920, 1440, 0},  {2160, 1440, 0},   {2304, 1440, 0},
    {2560, 1440, 0},    {3440, 1440, 0}, {2048, 1536, 0},  {2560, 1600, 0},   {2880, 1800, 0},
    {3200, 1800, 0},    {2560, 1920, 0}, {2560, 2048, 0},  {3200, 2048, 0},   {3840, 2160, 0},
    {4096, 2160, 0},    {5120, 2160, 0}, {3200, 2400, 0},  {3840, 2400, 0},   {3200, 2560, 0},
    {4096, 2560, 0},    {5120, 2880, 0}, {4096, 3072, 0},  {5120, 3200, 0},   {5760, 3240, 0},
    {5120, 4096, 0},    {6400, 4096, 0}, {7680, 4320, 0},  {10080, 4320, 0},  {6400, 4800, 0},
    {7680, 4800, 0},    {8192, 5120, 0}, {15360, 8640, 0}, {30720, 17280, 0}, {61440, 34560, 0},
    {122880, 69120, 0},
};

void BuildSupportedResolutions(dynamic_array<Resolution>& list, int desktopWidth, int desktopHeight)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    for (const Resolution& standard : kStandardResolutions)
    {
        if (settings != nullptr && !settings->IsAspectRatioSupported(standard.width, standard.height))
            continue;
        if (standard.width > desktopWidth || standard.height > desktopHeight)
            continue;
        Resolution entry = standard;
        entry.refreshRate = 60;
        list.push_back(entry);
    }
}

int FindNearestResolution(const dynamic_array<Resolution>& list, int width, int height)
{
    return FindClosestResolution(list, width, height);
}

ScreenManagerLinux::ScreenManagerLinux() : m_SupportedResolutions(kMemDynamicArray) {}

ScreenManagerLinux::~ScreenManagerLinux()
{
    // With a real device the window goes with the screen manager; otherwise SDL's shut-down takes it.
    const GfxDevice* device = GetCurrentGfxDevice();
    if (IsGfxDeviceCreated() && device != nullptr && device->GetRenderer() != kGfxRendererNull)
    {
        DestroyDownscaledViewport();
        if (GetMainWindow() == m_Window)
            SetMainWindow(nullptr);
        DestroySDLWindow(m_Window);
        m_Window = nullptr;
    }
}

void ScreenManagerLinux::ReadDesktopMode(int displayIndex)
{
    GetDesktopMode(std::max(0, displayIndex), m_DesktopWidth, m_DesktopHeight, m_DesktopRefreshRate);
    LogPrintf("Desktop is %d x %d @ %d Hz\n", m_DesktopWidth, m_DesktopHeight, m_DesktopRefreshRate);
}

bool ScreenManagerLinux::CreateMainWindow(bool, int width, int height, bool fullscreen, int selectedDisplay,
                                          bool popupWindow)
{
    m_PopupWindow = popupWindow;
    m_SelectedDisplay = selectedDisplay;
    const bool stereo = HasCommandLineArgument("enable-stereoscopic3d");
    if (!IsGfxDeviceCreated() || CurrentRenderer() == kGfxRendererOpenGLCore)
        SetDefaultGLAttributes(stereo);
    m_Stereoscopic = stereo;
    ReadDesktopMode(m_SelectedDisplay);

    if (width == -1 && height == -1 && fullscreen)
    {
        width = m_DesktopWidth;
        height = m_DesktopHeight;
    }
    else if (height < kMinimumInitialSize || width < kMinimumInitialSize)
    {
        LogPrintf("Invalid initial resolution %d x %d - forcing to %d x %d\n", width, height,
                  kMinimumInitialSize, kMinimumInitialSize);
        width = height = kMinimumInitialSize;
    }
    if (m_SelectedDisplay >= 0)
        GetDisplayOrigin(m_SelectedDisplay, m_DisplayX, m_DisplayY);

    const PlayerSettings* settings = GetPlayerSettingsPtr();
    const bool resizable = !fullscreen && settings != nullptr && settings->resizableWindow;
    const char* title = settings != nullptr ? settings->GetProductName().c_str() : "";
    SetWindow(CreateSDLMainWindow(title, m_DisplayX, m_DisplayY, width, height, fullscreen, resizable));
    m_SupportedResolutions.clear();
    BuildSupportedResolutions(m_SupportedResolutions, m_DesktopWidth, m_DesktopHeight);
    return m_Window != nullptr;
}

bool ScreenManagerLinux::InitializeWithoutWindow()
{
    m_IsFullscreen = false;
    ApplyScreenSize(640, 480, false, nullptr);
    return true;
}

void ScreenManagerLinux::SetWindow(SDL_Window* window)
{
    ScopedDeviceOwnership ownership;
    m_Window = window;
    GLContext* master = GetMasterGraphicsContext();
    if (IsGfxDeviceCreated() && CurrentRenderer() == kGfxRendererOpenGLCore && master != nullptr)
        master->SetWindow(window);
    SetMainWindow(window);
}

bool ScreenManagerLinux::ApplyWindowedResolution(int width, int height)
{
    // A size of 0 or less is no window size: the least is one pixel.
    width = std::max(width, 1);
    height = std::max(height, 1);
    m_UsingNativeDesktopResolution = false;
    ReleaseDownscaledViewport();
    RestoreBackBuffer();
    LogPrintf("resizing window to %d x %d\n", width, height);
    if (m_IsFullscreen)
        SetSDLWindowFullscreen(m_Window, false);
    SetSDLWindowSize(m_Window, width, height);
    m_Width = m_WindowWidth = width;
    m_Height = m_WindowHeight = height;
    m_IsFullscreen = false;
    return true;
}

void ScreenManagerLinux::ApplyFullscreenResolution(int width, int height, int refreshRate, bool glCore)
{
    // A dimension of 0 or less asks for no particular size: the desktop's.
    const bool native = width <= 0 || height <= 0 || height >= m_DesktopHeight || width >= m_DesktopWidth;
    m_UsingNativeDesktopResolution = native;
    if (native)
    {
        LogPrintf("Using native desktop resolution %d x %d\n", m_DesktopWidth, m_DesktopHeight);
        width = m_DesktopWidth;
        height = m_DesktopHeight;
    }
    ReleaseDownscaledViewport();
    m_WindowWidth = m_DesktopWidth;
    m_WindowHeight = m_DesktopHeight;
    RestoreBackBuffer();
    LogPrintf("requesting fullscreen %d x %d at %d Hz\n", width, height, refreshRate);
    m_Width = width;
    m_Height = height;
    m_IsFullscreen = true;
    SetSDLWindowFullscreen(m_Window, true);
    // Other renderers draw a smaller fullscreen size without a downscaled back buffer.
    if (glCore && (width < m_WindowWidth || height < m_WindowHeight))
        SetupDownscaledViewport(width, height);
}

int ScreenManagerLinux::GetDisplayCount() const
{
    return std::max(1, ::GetDisplayCount());
}

bool ScreenManagerLinux::IsDisplayActive(int displayIndex) const
{
    return ::IsDisplayActive(displayIndex);
}

bool ScreenManagerLinux::SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate)
{
    LogPrintf("requesting resize %d x %d\n", width, height);
    if (IsBatchmode())
        return false;
    m_RefreshRate = refreshRate;
    const int renderer = CurrentRenderer();
    const bool glCore = renderer == kGfxRendererOpenGLCore;
    if (fullscreen)
        ApplyFullscreenResolution(width, height, refreshRate, glCore);
    else
        ApplyWindowedResolution(width, height);
    ReadDesktopMode(m_SelectedDisplay);
    OnResolutionChanged(glCore ? GetCurrentGraphicsContext() : nullptr, renderer);
    return true;
}

void ScreenManagerLinux::OnResolutionChanged(GLContext* context, int renderer)
{
    PlayerPrefs::SetInt("Screenmanager Resolution Width", m_Width);
    PlayerPrefs::SetInt("Screenmanager Resolution Height", m_Height);
    PlayerPrefs::SetInt("Screenmanager Is Fullscreen mode", m_IsFullscreen ? 1 : 0);
    PlayerPrefs::SetInt("MoxelSelectMonitor", m_SelectedDisplay);
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int vSyncCount = quality != nullptr ? quality->GetCurrent().vSyncCount : 0;
    if (renderer == kGfxRendererOpenGLCore)
        SetVSyncCount(context, vSyncCount);
    // The Vulkan device presents through a swap chain made for the window at the screen size (a
    // screen smaller than the window is copied up at each present); it is rebuilt for every change.
    if (renderer == kGfxRendererVulkan && m_Window != nullptr)
    {
        const int samples = quality != nullptr ? std::max(1, quality->GetCurrent().antiAliasing) : 1;
        InitializeOrResetSwapChain(m_Window, m_WindowWidth, m_WindowHeight, m_Width, m_Height, m_RefreshRate,
                                   m_IsFullscreen, false, vSyncCount, samples);
    }
    ApplyScreenSize(m_Width, m_Height, m_IsFullscreen, context);
    ResetInputAxes();
    // SDL's cursor state follows the window change.
    SetShowCursor(m_RequestedShowCursor);
    SetLockCursor(m_CursorLockMode);
}

void ScreenManagerLinux::ApplyScreenSize(int width, int height, bool fullscreen, GLContext* context)
{
    ScopedDeviceOwnership ownership;
    if (GetRealOpenGLCoreDevice() != nullptr && context != nullptr)
    {
        context->Activate(false);
        SetCurrentGraphicsContext(context);
    }
    m_Width = width;
    m_Height = height;
    if (GfxDevice* device = GetCurrentGfxDevice())
        device->GetFrameStats().SetScreenMemory(width, height, 4, 4, 4);
    GetGlobalCallbackLists().screenResolutionChanged.Invoke(static_cast<std::uint32_t>(width),
                                                            static_cast<std::uint32_t>(height), fullscreen);
}

void ScreenManagerLinux::GetResolutions(dynamic_array<Resolution>& out)
{
    out.assign(m_SupportedResolutions.begin(), m_SupportedResolutions.end());
}

Resolution ScreenManagerLinux::GetCurrentResolution()
{
    Resolution desktop;
    desktop.width = m_DesktopWidth;
    desktop.height = m_DesktopHeight;
    desktop.refreshRate = m_DesktopRefreshRate;
    return desktop;
}

void ScreenManagerLinux::SetShowCursor(bool show)
{
    m_RequestedShowCursor = show;
    // A hidden cursor shows again once it leaves a windowed window.
    const bool applied = show || (!m_IsFullscreen && !m_CursorInsideWindow);
    if (applied == m_AppliedShowCursor)
        return;
    ShowSDLCursor(applied);
    m_AppliedShowCursor = applied;
}

void ScreenManagerLinux::SetLockCursor(int mode)
{
    if (!m_AllowCursorLock)
    {
        m_CursorLockMode = kCursorUnlocked;
        SetRelativeMouseMode(false);
        CaptureMouse(false);
        return;
    }
    m_CursorLockMode = mode;
    switch (mode)
    {
    case kCursorUnlocked:
        SetRelativeMouseMode(false);
        CaptureMouse(false);
        break;
    case kCursorLocked:
        SetRelativeMouseMode(true);
        break;
    case kCursorConfined:
        SetRelativeMouseMode(false);
        CaptureMouse(true);
        break;
    default:
        break;
    }
}

void ScreenManagerLinux::OnWindowMoved(int displayIndex)
{
    if (m_MultiDisplayActive || displayIndex == m_SelectedDisplay)
        return;
    m_SelectedDisplay = displayIndex;
    ReadDesktopMode(displayIndex);
    m_SupportedResolutions.clear();
    BuildSupportedResolutions(m_SupportedResolutions, m_DesktopWidth, m_DesktopHeight);
    PlayerPrefs::SetInt("MoxelSelectMonitor", displayIndex);
}

void ScreenManagerLinux::OnWindowResized(int width, int height)
{
    // Reports of no size carry nothing to follow.
    if (m_MultiDisplayActive || width <= 0 || height <= 0)
        return;
    if (width == m_WindowWidth && height == m_WindowHeight)
        return;
    bool viewport = false;
    if (!m_IsFullscreen)
    {
        m_Width = m_WindowWidth = width;
        m_Height = m_WindowHeight = height;
    }
    else
    {
        LogPrintf("Changing real window size to %d x %d\n", width, height);
        m_WindowWidth = width;
        m_WindowHeight = height;
        if (m_UsingNativeDesktopResolution)
        {
            m_Width = width;
            m_Height = height;
        }
        else
        {
            viewport = true;
            if (width <= m_Width && height <= m_Height)
            {
                LogPrintf("Ignoring window size change to %dx%d : waiting for fullscreen at %dx%d\n", width,
                          height, m_Width, m_Height);
                return;
            }
        }
    }
    const int renderer = CurrentRenderer();
    GLContext* context = GetCurrentGraphicsContext();
    if (m_IsFullscreen && renderer == kGfxRendererOpenGLCore)
        ReleaseDownscaledViewport();
    OnResolutionChanged(context, renderer);
    if (viewport && renderer == kGfxRendererOpenGLCore)
        SetupDownscaledViewport(m_Width, m_Height);
}

Vector2f ScreenManagerLinux::WindowToScreenPosition(const Vector2f& windowPosition) const
{
    // Without a window (batch mode) the two sizes are one.
    const float scaleX =
        m_WindowWidth > 0 ? static_cast<float>(m_Width) / static_cast<float>(m_WindowWidth) : 1.0f;
    const float scaleY =
        m_WindowHeight > 0 ? static_cast<float>(m_Height) / static_cast<float>(m_WindowHeight) : 1.0f;
    return Vector2f(windowPosition.x * scaleX, windowPosition.y * scaleY);
}

bool ScreenManagerLinux::EnterMultiDisplayMode()
{
    if (!m_MultiDisplayTried)
    {
        m_MultiDisplayTried = true;
        const DisplayInfo* main = GetDisplayInfo(0);
        if (main != nullptr)
            m_MultiDisplayActive =
                SetResolutionImmediate(main->renderingWidth, main->renderingHeight, true, 0);
    }
    return m_MultiDisplayActive;
}

void ScreenManagerLinux::SetupDownscaledViewport(int width, int height)
{
    LogPrintf("Setting up downscaled viewport at %d x %d\n", m_Width, m_Height);
    ScopedDeviceOwnership ownership;
    GfxDevice* device = GetCurrentGfxDevice();
    if (device == nullptr)
        return;
    const std::uint32_t colorFlags =
        kDownscaledSurfaceFlags | (GetActiveColorSpace() == 1 ? kDownscaledSurfaceSRGBFlag : 0);
    m_DownscaledColor.object = device->CreateRenderColorSurface(0, width, height, 1, 1, 2, 0, colorFlags);
    m_DownscaledDepth.object = device->CreateRenderDepthSurface(
        0, width, height, 1, 1, 2, kDownscaledDepthFormat, kDownscaledSurfaceFlags);
    m_SavedColor = device->CloneRenderSurface(device->GetBackBufferColorSurface());
    m_SavedDepth = device->CloneRenderSurface(device->GetBackBufferDepthSurface());
    device->SetBackBufferColorDepthSurface(m_DownscaledColor.object, m_DownscaledDepth.object);
    ActivateBackBuffer(*device);
}

void ScreenManagerLinux::BlitDownscaledViewport()
{
    if (!m_DownscaledColor.IsValid())
        return;
    GfxDeviceGLES* device = GetRealOpenGLCoreDevice();
    if (device == nullptr)
        return;
    GLApi& api = device->GetApi();
    const ContextBoundHandle downscaled = device->GetDefaultFramebuffer();
    const ContextBoundHandle window = api.MakeHandle(0);
    // The window's borders are cleared first; clearing after the copy would erase the frame.
    api.BindFramebuffer(kGLFramebufferDraw, window);
    api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
              ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), false, 1.0f, 0);
    // The downscaled framebuffer reads its only colour attachment already.
    api.Blit(downscaled, 1, window, ContextBoundHandle{}, 0, 0, m_Width, m_Height, 0, 0, m_WindowWidth,
             m_WindowHeight, 0);
    api.BindFramebuffer(kGLFramebufferRead, window);
}

void ScreenManagerLinux::RestoreBackBuffer()
{
    ScopedDeviceOwnership ownership;
    GfxDevice* device = GetCurrentGfxDevice();
    if (!IsGfxDeviceCreated() || device == nullptr)
        return;
    if (m_SavedColor != nullptr || m_SavedDepth != nullptr)
    {
        device->SetBackBufferColorDepthSurface(m_SavedColor, m_SavedDepth);
        device->DeallocRenderSurface(m_SavedColor);
        device->DeallocRenderSurface(m_SavedDepth);
        m_SavedColor = m_SavedDepth = nullptr;
        ActivateBackBuffer(*device);
    }
    else if (GfxDeviceGLES* gl = GetRealOpenGLCoreDevice())
    {
        GLApi& api = gl->GetApi();
        api.BindFramebuffer(kGLFramebufferRead, api.MakeHandle(0));
        api.BindFramebuffer(kGLFramebufferDraw, api.MakeHandle(0));
    }
}

void ScreenManagerLinux::DestroyDownscaledViewport()
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (device == nullptr)
        return;
    if (m_SavedColor != nullptr || m_SavedDepth != nullptr)
        RestoreBackBuffer();
    device->DestroyRenderSurface(m_DownscaledColor);
    device->DestroyRenderSurface(m_DownscaledDepth);
}

void ScreenManagerLinux::ReleaseDownscaledViewport()
{
    if (IsGfxDeviceCreated())
        DestroyDownscaledViewport();
}

void CreateScreenManager()
{
    if (GetScreenManagerPtr() != nullptr)
        return;
    SetScreenManager(MOXEL_NEW(ScreenManagerLinux, kMemManager));
    GetPlayerLoopCallbacks().UpdateScreenManager = &UpdateScreenManagerStep;
    GetPlayerLoopCallbacks().UpdateCursorInsideWindow = &UpdateCursorInsideWindowStep;
}

void DestroyScreenManager()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    GetPlayerLoopCallbacks().UpdateScreenManager = nullptr;
    GetPlayerLoopCallbacks().UpdateCursorInsideWindow = nullptr;
    SetScreenManager(nullptr);
    MOXEL_DELETE(screen, kMemManager);
}
