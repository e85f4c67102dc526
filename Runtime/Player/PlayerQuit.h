#pragma once
// The quit: the request (a window's close, a quit event or a script raises it, a script listening
// to "OnApplicationQuit" may cancel it), the message to the game, and the ordered shutdown of the
// engine once the quit goes ahead. The request is the input manager's two quit flags, raised and
// cleared together, kept by the window layer's event source while there is no input manager.
// Main thread.

// Application.Quit: raises the request; the frame loop runs the quit at the end of the iteration.
void RequestPlayerQuit();
// Application.CancelQuit: clears the request; during "OnApplicationQuit" this cancels the quit.
void CancelPlayerQuit();
bool IsPlayerQuitRequested();

// Raises the request, sends "OnApplicationQuit" to every object and, unless a script cancelled the
// request meanwhile (never with force), stops the video textures, tells the network managers, lets
// go of the cursor and stops the loading that is still under way. True at once, with nothing sent,
// without player settings.
bool SendApplicationQuit(bool force);

// The quit sequence: paused, the quit sent (a cancelled quit returns false with the player running
// again, also when it was paused before), then the shutdown: the quit-accepted callbacks, the
// preload manager, the player prefs, the engine, the scripting runtime, the job system, the
// persistent manager and the background reader. True once done.
bool PlayerQuit(bool force);
