#pragma once
// ScreenManagerLinux: the player's screen manager on SDL2. It owns the main window and follows
// resolution and fullscreen requests (fullscreen is always the desktop-sized borderless kind; a
// fullscreen size below the desktop's renders into a downscaled back buffer on the OpenGL core
// renderer that is stretched to the window when presenting), the window's resize and move
// events, the desktop mode of its display, the supported resolutions, and the cursor's visibility
// and lock. After every size change it records the mode in the player prefs, resizes the device's
// back-buffer statistics and tells the screen-resolution listeners. Main thread only.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Math/Vector2.h"

class GLContext;
struct SDL_Window;

class ScreenManagerLinux : public ScreenManager
{
public:
    ScreenManagerLinux();
    ~ScreenManagerLinux() override;

    // Opens the main window (the entry point applies the initial mode afterwards with
    // SetResolutionImmediate). Sizes below 100 pixels become 100 x 100; both -1 in fullscreen
    // take the desktop size. False when the window could not be made.
    bool CreateMainWindow(bool batchMode, int width, int height, bool fullscreen, int selectedDisplay,
                          bool popupWindow);
    // Batch mode or no graphics: a 640 x 480 windowed screen without a window.
    bool InitializeWithoutWindow();
    SDL_Window* GetWindow() const { return m_Window; }
    // Stores the window; the master OpenGL context then draws to it.
    void SetWindow(SDL_Window* window);

    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override;
    void GetResolutions(dynamic_array<Resolution>& out) override;
    // The desktop mode of the window's display.
    Resolution GetCurrentResolution() override;
    bool GetShowCursor() const override { return m_RequestedShowCursor; }
    void SetShowCursor(bool show) override;
    int GetLockCursor() const override { return m_CursorLockMode; }
    void SetLockCursor(int mode) override;
    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    bool IsStereoscopic() const override { return m_Stereoscopic; }
    // From the display list; 1 while it is empty (no video, the null device).
    int GetDisplayCount() const override;
    bool IsDisplayActive(int displayIndex) const override;
    bool IsMultiDisplayActive() const override { return m_MultiDisplayActive; }

    // SDL window events.
    void OnWindowMoved(int displayIndex);
    void OnWindowResized(int width, int height);
    // A position in window pixels as a position in pixels of the (possibly downscaled) screen.
    Vector2f WindowToScreenPosition(const Vector2f& windowPosition) const;
    // Before every swap: draws the downscaled image over the whole window when one is in use.
    void BlitDownscaledViewport();
    // The first call switches the window to fullscreen at display 0's size; every call answers
    // whether that worked.
    bool EnterMultiDisplayMode();
    // Destroys the downscaled back buffer when a graphics device exists.
    void ReleaseDownscaledViewport();

    int GetWindowWidth() const { return m_WindowWidth; }
    int GetWindowHeight() const { return m_WindowHeight; }
    int GetSelectedDisplay() const { return m_SelectedDisplay; }
    int GetDesktopWidth() const { return m_DesktopWidth; }
    int GetDesktopHeight() const { return m_DesktopHeight; }
    bool IsUsingNativeDesktopResolution() const { return m_UsingNativeDesktopResolution; }
    bool HasDownscaledViewport() const { return m_DownscaledColor.IsValid(); }

private:
    void ReadDesktopMode(int displayIndex);
    void OnResolutionChanged(GLContext* context, int renderer);
    void ApplyScreenSize(int width, int height, bool fullscreen, GLContext* context);
    void SetupDownscaledViewport(int width, int height);
    void RestoreBackBuffer();
    void DestroyDownscaledViewport();
    bool ApplyWindowedResolution(int width, int height);
    void ApplyFullscreenResolution(int width, int height, int refreshRate, bool glCore);

    SDL_Window* m_Window = nullptr;
    bool m_RequestedShowCursor = true;
    int m_CursorLockMode = kCursorUnlocked;
    bool m_AppliedShowCursor = true;
    int m_DesktopWidth = 0;
    int m_DesktopHeight = 0;
    int m_DesktopRefreshRate = 0;
    dynamic_array<Resolution> m_SupportedResolutions;
    int m_Width = 0;
    int m_Height = 0;
    int m_WindowWidth = 0;
    int m_WindowHeight = 0;
    int m_DisplayX = 0;
    int m_DisplayY = 0;
    int m_RefreshRate = 60;
    int m_SelectedDisplay = -1;
    bool m_PopupWindow = false;
    bool m_Stereoscopic = false;
    RenderSurfaceHandle m_DownscaledColor;
    RenderSurfaceHandle m_DownscaledDepth;
    RenderSurface* m_SavedColor = nullptr;
    RenderSurface* m_SavedDepth = nullptr;
    bool m_UsingNativeDesktopResolution = false;
    bool m_MultiDisplayActive = false;
    bool m_MultiDisplayTried = false;
};

// The standard (width, height) pairs the supported resolutions are chosen from, in order.
constexpr int kStandardResolutionCount = 71;
extern const Resolution kStandardResolutions[kStandardResolutionCount];

// Appends, in table order at 60 Hz, every standard resolution that fits the desktop and whose
// aspect ratio the player settings allow (every ratio without player settings).
void BuildSupportedResolutions(dynamic_array<Resolution>& list, int desktopWidth, int desktopHeight);
// The index of the entry nearest (width, height) by |dw| + |dh|, the first one on ties; -1 for an
// empty list.
int FindNearestResolution(const dynamic_array<Resolution>& list, int width, int height);

// Makes the screen manager and writes its two player-loop steps (pending resolutions, and the
// cursor tested against the window); DestroyScreenManager removes both and deletes it.
void CreateScreenManager();
void DestroyScreenManager();
