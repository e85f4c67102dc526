#pragma once
// The messages a renderer sends to its game object's scripts when it becomes visible to some
// camera and when no camera sees it any more.
// Registered before the entry point runs, like every module's messages; numbered at engine start.

#include "Runtime/BaseClasses/MessageIdentifier.h"

extern MessageIdentifier kOnBecameVisible;
extern MessageIdentifier kOnBecameInvisible;
