#pragma once
// ScreenManager: the engine's one view of the game window and its screen: the size the game
// renders at, fullscreen, pending resolution requests (applied at most once per frame), the
// cursor's visibility and lock, the sleep timeout, orientation and autorotation. The platform's
// subclass (ScreenManagerLinux) does the real work; this base keeps the shared state and answers
// with defaults. There is one instance, made by the platform's CreateScreenManager and reached
// through GetScreenManager; it is used on the main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

struct Resolution
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t refreshRate = 0;
};

class ScreenManager
{
public:
    enum Autorotation : int
    {
        kAutorotatePortrait = 1,
        kAutorotatePortraitUpsideDown = 2,
        kAutorotateLandscapeLeft = 4,
        kAutorotateLandscapeRight = 8,
    };

    // Cursor lock modes.
    enum CursorLockMode : int
    {
        kCursorUnlocked = 0,
        kCursorLocked = 1,
        kCursorConfined = 2,
    };

    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Stores the four values as the pending request; the next ApplyPendingResolution applies it.
    virtual void RequestResolution(int width, int height, bool fullscreen, int preferredRefreshRate);
    // Applies the pending request, each value not asked for taken from the current state, and
    // clears it; false when nothing was pending.
    virtual bool ApplyPendingResolution();
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate);
    // Selects the display the frame draws into next; nothing to do where the device selects it.
    virtual void PrepareDisplay(int displayIndex);
    // The displays a frame may draw into, at least 1; display 0 is always active, the others once
    // the platform activated them.
    virtual int GetDisplayCount() const { return 1; }
    virtual bool IsDisplayActive(int displayIndex) const { return displayIndex == 0; }
    virtual void GetResolutions(dynamic_array<Resolution>& out);
    virtual Resolution GetDisplayResolution();
    virtual Resolution GetCurrentResolution();
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    virtual int GetLockCursor() const { return kCursorUnlocked; }
    virtual void SetLockCursor(int) {}
    virtual int GetScreenTimeout() const { return -1; }
    virtual void SetScreenTimeout(int) {}
    virtual bool GetIsFocused() const { return true; }
    virtual bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    // Records whether the mouse is inside the window and shows or hides the cursor to match: a
    // locked cursor stays hidden.
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Requests again what is pending, or the current state where nothing is: takes effect at the
    // next ApplyPendingResolution.
    virtual void RefreshPendingResolution();
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullscreen() const { return m_IsFullscreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual bool IsMultiDisplayActive() const { return false; }
    virtual void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    // Sets or clears the Autorotation bits.
    virtual void SetAutorotation(int bits, bool enabled);

    // Switches the mode at the current size and refresh rate; nothing when already in it.
    void SetFullscreen(bool fullscreen);
    // While hiding is not allowed the cursor is shown.
    void SetAllowCursorHide(bool allow);
    bool GetAllowCursorHide() const { return m_AllowCursorHide; }
    // A default-orientation index 0, 1, 2, 3 as the orientation 1, 2, 4, 3; other indices change
    // nothing.
    void SetScreenOrientationFromIndex(int index);
    void SetRequestedOrientationFromIndex(int index);

    // Only the pending fullscreen value: -1 none, 0 windowed, 1 fullscreen.
    void SetRequestedFullscreen(bool fullscreen) { m_RequestedFullscreen = fullscreen ? 1 : 0; }
    int GetRequestedFullscreen() const { return m_RequestedFullscreen; }
    bool IsFullscreenRequested() const { return m_RequestedFullscreen == 1; }
    // While locking is not allowed (no input focus, paused, quitting) the cursor is unlocked.
    void SetAllowCursorLock(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    int GetAutorotation() const { return m_Autorotation; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }

protected:
    struct Mode
    {
        int width;
        int height;
        bool fullscreen;
        int refreshRate;
    };
    // Each pending value, or the current one where none is pending.
    Mode PendingOrCurrentMode();

    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullscreen = -1;
    int m_RequestedRefreshRate = -1;
    bool m_AllowCursorHide = true;
    bool m_AllowCursorLock = true;
    bool m_CursorInsideWindow = false;
    bool m_IsFullscreen = false;
    int m_Autorotation = 0;
    int m_ScreenOrientation = 1;
    int m_RequestedOrientation = 0;
};

// The index of the first resolution nearest to the size (the least sum of the width and height
// differences); -1 for an empty list. The twin also gives the chosen size (0 x 0 for none).
int FindClosestResolution(const dynamic_array<Resolution>& resolutions, int width, int height);
int FindClosestResolution(const dynamic_array<Resolution>& resolutions, int width, int height,
                          int& chosenWidth, int& chosenHeight);

// The one screen manager, or null before it is created and after it is destroyed.
ScreenManager& GetScreenManager();
ScreenManager* GetScreenManagerPtr();
// The platform that creates the screen manager stores it here (null when it destroys it).
void SetScreenManager(ScreenManager* screenManager);
