#pragma once
// The headless player as the frame benchmarks run it: SDL's dummy video driver, the null device,
// the engine started over a data folder as the player starts it, events pumped but never a quit,
// and the time step without its frame-rate wait, so that frames run back to back.

#include <SDL2/SDL.h>

#include <cstdlib>

#include "Platform/Linux/Screen/ScreenManagerLinux.h"
#include "Platform/Linux/Window/GraphicsContextRegistry.h"
#include "Platform/Linux/Window/SDLLifetime.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/PlayerEventSource.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Time/TimeManager.h"

namespace headlessplayer
{
class PumpingEvents final : public PlayerEventSource
{
public:
    void PumpWindowEvents() override
    {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
        {
        }
    }
    bool IsQuitRequested() const override { return false; }
    void SetQuitRequested(bool) override {}
};

inline void UpdateTimeWithoutPacing()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->Update();
}

// The frame loop's quit test.
inline bool NeverQuit(bool)
{
    return false;
}

// Starts the engine over the folder; null on success, else what failed. No scene is loaded.
inline const char* StartEngine(const core::string& dataFolder)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!InitializeSDL(false))
        return "SDL could not start";
    EnginePlatformHooks hooks;
    hooks.createScreenManager = &CreateScreenManager;
    hooks.disableGraphicsContexts = &SetGLContextsDisabled;
    hooks.destroyScreenManager = &DestroyScreenManager;
    SetEnginePlatformHooks(hooks);
    SetForcedGfxRenderer(kGfxRendererNull);
    if (!PlayerInitEngineNoGraphics(dataFolder, dataFolder) || !PlayerInitEngineGraphics(true))
        return "the engine could not start over the data folder";
    static_cast<ScreenManagerLinux&>(GetScreenManager()).InitializeWithoutWindow();
    return nullptr;
}

// Frames pump the window events and step time without waiting.
inline void RunFramesBackToBack()
{
    static PumpingEvents events;
    SetPlayerEventSource(&events);
    GetPlayerLoopCallbacks().UpdateTime = &UpdateTimeWithoutPacing;
}
} // namespace headlessplayer
