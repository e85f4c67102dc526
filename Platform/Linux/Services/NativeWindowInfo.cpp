#include "Platform/Linux/Services/NativeWindowInfo.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "Runtime/Logging/LogAssert.h"

bool GetNativeWindowInfo(NativeWindowInfo& info, SDL_Window* window)
{
    info = {};
    if (window == nullptr)
        return false;
    SDL_SysWMinfo system;
    SDL_VERSION(&system.version);
    if (!SDL_GetWindowWMInfo(window, &system))
    {
        LogPrintf("Error getting system window info: %s\n", SDL_GetError());
        return false;
    }
    if (system.subsystem != SDL_SYSWM_X11)
    {
        LogPrintf("Unsupported backend %d\n", static_cast<int>(system.subsystem));
        return false;
    }
    info.kind = kNativeWindowX11;
    info.display = system.info.x11.display;
    info.window = system.info.x11.window;
    return true;
}
