#include "Runtime/Graphics/Textures/ScreenManager.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;
}

void ScreenManager::RequestResolution(int width, int height, bool fullscreen, int preferredRefreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen ? 1 : 0;
    m_RequestedRefreshRate = preferredRefreshRate;
}

ScreenManager::Mode ScreenManager::PendingOrCurrentMode()
{
    Mode mode;
    mode.refreshRate =
        m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    mode.fullscreen = m_RequestedFullscreen != -1 ? m_RequestedFullscreen == 1 : IsFullscreen();
    mode.height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    mode.width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    return mode;
}

bool ScreenManager::ApplyPendingResolution()
{
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullscreen == -1 &&
        m_RequestedRefreshRate == -1)
        return false;
    const Mode mode = PendingOrCurrentMode();
    // The request is used up whatever the platform made of it.
    SetResolutionImmediate(mode.width, mode.height, mode.fullscreen, mode.refreshRate);
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreen = m_RequestedRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

void ScreenManager::PrepareDisplay(int) {}

void ScreenManager::GetResolutions(dynamic_array<Resolution>& out)
{
    out.clear();
}

Resolution ScreenManager::GetDisplayResolution()
{
    return GetCurrentResolution();
}

Resolution ScreenManager::GetCurrentResolution()
{
    Resolution current;
    current.width = GetWidth();
    current.height = GetHeight();
    current.refreshRate = 0;
    return current;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    // While the cursor is locked this makes the wish to see it false: it stays hidden after
    // unlocking until a script shows it again.
    SetShowCursor(GetShowCursor() && GetLockCursor() != kCursorLocked);
}

void ScreenManager::RefreshPendingResolution()
{
    const Mode mode = PendingOrCurrentMode();
    RequestResolution(mode.width, mode.height, mode.fullscreen, mode.refreshRate);
}

void ScreenManager::SetAutorotation(int bits, bool enabled)
{
    if (enabled)
        m_Autorotation |= bits;
    else
        m_Autorotation &= ~bits;
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(kCursorUnlocked);
}

ScreenManager& GetScreenManager()
{
    return *s_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}

void SetScreenManager(ScreenManager* screenManager)
{
    s_ScreenManager = screenManager;
}
