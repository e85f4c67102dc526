#pragma once
// The message sent to every active game object once a scene has been loaded by a single-mode
// load; the argument is its build index.
// Registered before the entry point runs, like every module's messages; numbered at engine start.

#include "Runtime/BaseClasses/MessageIdentifier.h"

extern MessageIdentifier kOnLevelWasLoaded;
