#pragma once
// The player's application-level state changes: pausing and resuming (SetPlayerPause), the first
// pause and focus messages once the first scene is in, and the quit sequence that ends in the
// engine's shutdown (PlayerQuit). Main thread.

// Moves the pause state (0 running, 1 requested, 2 paused). A request while paused, an unchanged
// state and a change before the build settings are loaded do nothing. Entering 2 or 0 with
// sendMessages fires the pause-changed callbacks and sends "OnApplicationPause" (true when paused)
// to every object.
void SetPlayerPause(int state, bool sendMessages);

// With build settings loaded: keeps the window's focus and sends "OnApplicationFocus" with it to
// every object (also when it did not change). The window layer calls it on focus events.
void SetApplicationFocus(bool focused);
// False until start-up stores the window's focus.
bool IsApplicationFocused();

// "OnApplicationPause" (true when paused) to every object, then SetApplicationFocus with the
// window's focus.
void SendInitialApplicationMessages();

// Raises the quit request and sends "OnApplicationQuit" to every object; false when a script
// cancelled the request meanwhile (never with force). True at once without player settings.
bool SendApplicationQuit(bool force);

// The quit sequence: paused, the quit sent (a cancelled quit returns false with the player running
// again), then the shutdown: the before-shutdown callbacks, the preload manager, the player prefs,
// the engine, the job system, the persistent manager and the background reader. True once done.
bool PlayerQuit(bool force);
