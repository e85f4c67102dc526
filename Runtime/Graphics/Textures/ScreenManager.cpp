#include "Runtime/Graphics/Textures/ScreenManager.h"

#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;

bool CurrentScreenSize(int& width, int& height)
{
    if (s_ScreenManager == nullptr)
        return false;
    width = s_ScreenManager->GetWidth();
    height = s_ScreenManager->GetHeight();
    return true;
}
} // namespace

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

void ScreenManager::SetFullscreen(bool fullscreen)
{
    if (IsFullscreen() == fullscreen)
        return;
    SetResolutionImmediate(GetWidth(), GetHeight(), fullscreen, GetCurrentResolution().refreshRate);
}

void ScreenManager::SetAllowCursorHide(bool allow)
{
    m_AllowCursorHide = allow;
    if (!allow)
        SetShowCursor(true);
}

namespace
{
// Orientations of the default-orientation indices.
constexpr int kOrientationOfIndex[4] = {1, 2, 4, 3};
} // namespace

void ScreenManager::SetScreenOrientationFromIndex(int index)
{
    if (index >= 0 && index < 4)
        SetScreenOrientation(kOrientationOfIndex[index]);
}

void ScreenManager::SetRequestedOrientationFromIndex(int index)
{
    if (index >= 0 && index < 4)
        SetRequestedOrientation(kOrientationOfIndex[index]);
}

int FindClosestResolution(const dynamic_array<Resolution>& resolutions, int width, int height)
{
    int chosenWidth = 0;
    int chosenHeight = 0;
    return FindClosestResolution(resolutions, width, height, chosenWidth, chosenHeight);
}

int FindClosestResolution(const dynamic_array<Resolution>& resolutions, int width, int height, int& chosenWidth,
                          int& chosenHeight)
{
    int best = -1;
    long long bestDistance = 0;
    for (std::size_t i = 0; i < resolutions.size(); ++i)
    {
        const long long dx = static_cast<long long>(resolutions[i].width) - width;
        const long long dy = static_cast<long long>(resolutions[i].height) - height;
        const long long distance = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
        if (best == -1 || distance < bestDistance)
        {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    chosenWidth = best >= 0 ? resolutions[static_cast<std::size_t>(best)].width : 0;
    chosenHeight = best >= 0 ? resolutions[static_cast<std::size_t>(best)].height : 0;
    return best;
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
    SetGfxScreenSizeQuery(screenManager != nullptr ? &CurrentScreenSize : nullptr);
}
