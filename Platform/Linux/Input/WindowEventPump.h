#pragma once
// The window event pump: once per iteration of the frame loop it drains SDL2's event queue and
// turns every event the player cares about into input-manager state (keys, mouse buttons, typed
// text, joystick axes), input events for the GUI's queue, screen-manager notifications (resizes,
// moves, focus), the player's focus and pause changes, quit requests and game-controller state;
// then it posts the frame's mouse motion, scroll and pointer position. Main thread only, after
// SDL's video and controllers started.
//
// A quit (SDL's quit event, which SIGINT and SIGTERM become, or the window's close) raises the
// input manager's two quit flags, also while the player is paused.

#include "Runtime/Player/PlayerEventSource.h"

union SDL_Event;

void PumpWindowEvents();
void HandleWindowEvent(const SDL_Event& event);

// The player's event source over the pump: the quit request is the input manager's quit flags, or
// a flag of its own while there is no input manager.
class WindowEventSource final : public PlayerEventSource
{
public:
    void PumpWindowEvents() override;
    bool IsQuitRequested() const override;
    void SetQuitRequested(bool requested) override;
    void EnableScreenSaver(bool enable) override;
};
