#pragma once
// The application messages the player sends to every active game object: pausing and resuming
// (true while paused), window focus (true when focused), and the quit, which a script may cancel.
// Registered before the entry point runs, like every module's messages; numbered at engine start.

#include "Runtime/BaseClasses/MessageIdentifier.h"

extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;
extern MessageIdentifier kOnApplicationQuit;
