#pragma once
// Registration of the remote-screen bridge module with the engine's module initialisation, which calls it
// once, in the engine's fixed module order. The module has no script interface; its initialise
// callback opens the bridge when the player was started with "nscreenid" and fills its player-loop
// step, and its clean-up callback closes and deletes it. Main thread only.

// Registers the NScreenBridge class and the module's three callbacks (an empty internal-call one).
void RegisterRemoteScreenModule();

// The module's callbacks, in the order the engine runs them.
void InitializeRemoteScreenBridge();
void ShutdownRemoteScreenBridge();
// The open bridge, or null.
class NScreenBridge;
NScreenBridge* GetRemoteScreenBridge();
