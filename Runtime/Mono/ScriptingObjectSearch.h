#pragma once
// Scripts list the loaded objects of a type: every one but those hidden from searches (mode 0),
// those of the scenes alone (mode 1: made at run time, and, for game objects and components, active
// in the hierarchy; scriptable objects and other loose objects count), or all (mode 2). A script
// class or interface yields only objects whose managed class is or implements it. Main thread.

#include "Runtime/Mono/ScriptingMethods.h"

enum ScriptingObjectSearchMode : int
{
    kSearchIncludingAssets = 0,
    kSearchSceneObjects = 1,
    kSearchAllObjects = 2,
};

// A new array of the type's class holding the wrappers found, by instance ID; null (logged) for a
// type that is none or does not derive from the engine's Object.
ScriptingObjectPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int mode);
