#include "Platform/Linux/Window/SDLLifetime.h"

#include <SDL2/SDL.h>

#include "Platform/Linux/Input/CustomCursors.h"
#include "Platform/Linux/Input/GameControllers.h"
#include "Platform/Linux/Input/PointerState.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// What the input scripts and the software cursor reach through the input library while SDL runs.
const PlatformInputHooks kInputHooks = {&ResetInputAxes,          &GetJoystickNames,        &IsJoystickPreconfigured,
                                        &SetCursor,               &GetCurrentCursorTexture, &GetCurrentCursorHotspot,
                                        &SetDefaultCursor};
} // namespace

bool InitializeSDL(bool controllersOnly)
{
    SDL_SetMainReady();
    const Uint32 flags = controllersOnly ? SDL_INIT_GAMECONTROLLER
                                         : (SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    if (SDL_Init(flags) == 0)
    {
        SetPlatformInputHooks(&kInputHooks);
        return true;
    }
    LogPrintf("SDL could not start: %s\n", SDL_GetError());
    return false;
}

void ShutdownSDL()
{
    SetPlatformInputHooks(nullptr);
    // SDL frees what is left of its cursors and devices itself: ours go first, so no handle is
    // freed twice.
    CleanupCursors();
    CloseGameControllers();
    SDL_Quit();
}
