#include "Runtime/GfxDevice/opengles/DisplaySetGLES.h"

#include <algorithm>
#include <atomic>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"

namespace
{
constexpr int kMaxDisplays = 8;

std::atomic<const GLDisplayServices*> s_DisplayServices{nullptr};

const GLDisplayServices* DisplayServices()
{
    return s_DisplayServices.load(std::memory_order_acquire);
}
} // namespace

void SetGLDisplayServices(const GLDisplayServices* services)
{
    s_DisplayServices.store(services, std::memory_order_release);
}

void DisplaySetGLES::Close(Display& display)
{
    const GLDisplayServices* services = DisplayServices();
    // The device's record of the context would outlive it and be found again for a new context
    // at the same address.
    if (m_Registry != nullptr && display.context != nullptr)
        m_Registry->DestroyContext(display.context);
    if (display.window != nullptr && services != nullptr)
        services->destroyWindow(display.window, display.context);
    display = Display{};
}

bool DisplaySetGLES::Resize()
{
    const GLDisplayServices* services = DisplayServices();
    const int count = services != nullptr ? std::clamp(services->getDisplayCount(), 0, kMaxDisplays) : 0;
    for (std::size_t i = static_cast<std::size_t>(count); i < m_Displays.size(); ++i)
        Close(m_Displays[i]);
    m_Displays.resize(static_cast<std::size_t>(count), Display{});
    return !m_Displays.empty();
}

void DisplaySetGLES::Shutdown()
{
    for (Display& display : m_Displays)
        Close(display);
    m_Displays.clear();
}

bool DisplaySetGLES::Open(int index)
{
    const GLDisplayServices* services = DisplayServices();
    GLDisplayInfo info = {};
    if (services == nullptr || index <= 0 || index >= GetCount() || !services->getDisplayInfo(index, info) ||
        info.primary || !info.present)
        return false;
    Display& display = m_Displays[static_cast<std::size_t>(index)];
    if (display.window != nullptr)
        return true;
    display.index = index;
    display.width = info.width;
    display.height = info.height;
    display.window = services->createWindow(index, info.width, info.height);
    if (display.window == nullptr)
        return false;
    display.context = services->createContext(display.window);
    if (display.context == nullptr)
    {
        Close(display);
        return false;
    }
    return true;
}

bool DisplaySetGLES::Activate(GfxDevice& device, int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    const Display& display = m_Displays[static_cast<std::size_t>(index)];
    if (display.window == nullptr)
        return false;
    device.SetActiveContext(display.context);
    device.SetViewport(RectInt{0, 0, display.width, display.height});
    return true;
}

bool DisplaySetGLES::PresentAll(GfxDevice& device)
{
    const GLDisplayServices* displays = DisplayServices();
    const GLPlatformServices* platform = GetGLPlatformServices();
    if (m_Displays.empty() || displays == nullptr || platform == nullptr)
        return false;
    bool presented = false;
    for (const Display& display : m_Displays)
    {
        if (display.window == nullptr || !platform->activateContext(display.context, false))
            continue;
        device.SetActiveContext(display.context);
        displays->swapWindow(display.window);
        presented = true;
    }
    // The main window's current context (the one the device renders it with, not the master)
    // becomes active again for the main present and the next frame.
    if (presented)
        device.SetActiveContext(platform->getCurrentContext());
    return presented;
}
