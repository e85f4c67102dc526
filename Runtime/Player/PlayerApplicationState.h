#pragma once
// The player's application-level state changes: pausing and resuming (SetPlayerPause), the window
// focus and its message, running in the background, the first pause and focus messages once the
// first scene is in, and the low-memory notification. The quit lives in PlayerQuit.h. Main thread.

// Moves the pause state (0 running, 1 requested, 2 paused). A request while paused, an unchanged
// state, a change before the build settings are loaded and one a VR device refuses do nothing.
// Entering 1 or 2 pauses the media (the audio module's sound), entering 0 resumes them; the next
// time step counts as the first after the change. Entering 2 releases the cursor (not inside the
// window, no locking); entering 0 puts the input at rest. Entering 2, and leaving it for 0, with
// sendMessages fires the pause-changed callbacks and sends "OnApplicationPause" (true when paused)
// to every object; a request withdrawn before it was applied (1 to 0) announces nothing. A VR
// device is told of every change to 0 or 2.
void SetPlayerPause(int state, bool sendMessages);

// With build settings loaded: keeps the window's focus, puts the input at rest when the focus is
// lost (keys released in another window never reach this one) and sends "OnApplicationFocus" with
// it to every object (also when it did not change). The window layer calls it on focus events.
void SetApplicationFocus(bool focused);
// False until start-up stores the window's focus.
bool IsApplicationFocused();

// The player settings' runInBackground; false without player settings.
bool GetRunInBackground();
// Stores the setting. Switching it on while paused (or with a pause requested) resumes as
// SetPlayerPause(0, true) does; switching it off takes effect at the next loss of focus.
void SetRunInBackground(bool value);
// Whether a loss of focus leaves the player running: the setting, or a VR device that keeps the
// game running; false without player settings. Such a device also holds the setting unchanged.
bool ShouldRunInBackground();

// "OnApplicationPause" (true when paused) to every object, then SetApplicationFocus with the
// window's focus.
void SendInitialApplicationMessages();

// For a platform that learns of memory pressure: the low-memory callbacks, then the engine
// assembly's Application.CallLowMemory (its exception is logged).
void SendLowMemoryNotification();
