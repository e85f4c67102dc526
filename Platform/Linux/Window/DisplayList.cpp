#include "Platform/Linux/Window/DisplayList.h"

#include <cstring>

#include "Platform/Linux/Screen/ScreenManagerLinux.h"
#include "Platform/Linux/Window/SDLWindows.h"
#include "Platform/Linux/Window/ScopedDeviceOwnership.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"

namespace
{
DisplayInfo s_Displays[kMaxDisplays];
int s_DisplayCount = 0;

bool IsListed(int index)
{
    return index >= 0 && index < s_DisplayCount;
}
} // namespace

bool BuildDisplayList()
{
    ClearDisplayList();
    if (GetForcedGfxRenderer() == kGfxRendererNull)
        return false;
    const int count = GetNumDisplays();
    for (int i = 0; i < count && i < kMaxDisplays; ++i)
    {
        DisplayInfo& display = s_Displays[i];
        display = DisplayInfo();
        int x = 0, y = 0, width = 0, height = 0;
        GetDisplayBoundsRect(i, x, y, width, height);
        display.index = display.deviceIndex = i;
        display.systemWidth = display.renderingWidth = width;
        display.systemHeight = display.renderingHeight = height;
        display.systemX = display.renderingX = x;
        display.systemY = display.renderingY = y;
        std::strncpy(display.name, GetSDLDisplayName(i), sizeof(display.name) - 1);
        display.connected = true;
        display.primary = i == 0;
        s_DisplayCount = i + 1;
    }
    if (s_DisplayCount > 0)
    {
        s_Displays[0].connected = true;
        s_Displays[0].active = true;
    }
    return true;
}

int GetDisplayCount()
{
    return s_DisplayCount;
}

const DisplayInfo* GetDisplayInfo(int index)
{
    return IsListed(index) ? &s_Displays[index] : nullptr;
}

int GetMainDisplayIndex()
{
    return 0;
}

bool IsDisplayActive(int index)
{
    if (index == 0)
        return true;
    return IsListed(index) && s_Displays[index].active;
}

void GetDisplaySystemSize(int index, int& width, int& height)
{
    if (!IsListed(index))
        return;
    width = s_Displays[index].systemWidth;
    height = s_Displays[index].systemHeight;
}

void GetDisplayRenderingSize(int index, int& width, int& height)
{
    if (index == 0)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            width = screen->GetWidth();
            height = screen->GetHeight();
        }
        return;
    }
    if (!IsListed(index))
        return;
    width = s_Displays[index].renderingWidth;
    height = s_Displays[index].renderingHeight;
}

bool ActivateDisplay(int index)
{
    if (!IsListed(index) || !s_Displays[index].connected)
        return false;
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return false;
    const bool result = static_cast<ScreenManagerLinux*>(screen)->EnterMultiDisplayMode();
    if (result && index > 0)
    {
        GfxDevice* device = GetRealGfxDevice();
        GfxDevice* owner = IsRenderThread() ? nullptr : GetCurrentGfxDevice();
        if (owner != nullptr)
            owner->AcquireThreadOwnership();
        s_Displays[index].active =
            device != nullptr && device->GetDisplayHandle(s_Displays[index].deviceIndex);
        if (owner != nullptr)
            owner->ReleaseThreadOwnership();
    }
    return result;
}

bool SetDisplayParams(int, bool, int, int, int, int)
{
    return false;
}

bool GetDisplayRelativeMousePosition(float, float, float& x, float& y)
{
    x = 0.0f;
    y = 0.0f;
    return false;
}

void ClearDisplayList()
{
    for (DisplayInfo& display : s_Displays)
        display = DisplayInfo();
    s_DisplayCount = 0;
}
