#pragma once
// What the frame loop and the quit sequence need of the window side: pumping the window events that
// are pending, and the quit request that a window's close event, a quit event (SIGINT and SIGTERM
// become one) or a script raises and a script may cancel again. The platform's window layer
// installs one at start-up; without one nothing is pumped and no quit is ever requested. Main
// thread only.

class PlayerEventSource
{
public:
    virtual ~PlayerEventSource() = default;
    // Handles every pending event.
    virtual void PumpWindowEvents() = 0;
    virtual bool IsQuitRequested() const = 0;
    // Raises (true) or cancels (false) the quit request.
    virtual void SetQuitRequested(bool requested) = 0;
    // Allows (true) or prevents (false) the screen saver.
    virtual void EnableScreenSaver(bool) {}
};

// The caller keeps ownership; null removes it.
void SetPlayerEventSource(PlayerEventSource* source);
PlayerEventSource* GetPlayerEventSource();
