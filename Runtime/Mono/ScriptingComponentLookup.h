#pragma once
// The component lookups of the script API's fast paths and by-name forms: the first own component
// of a game object that matches a System.Type, the component named by a type name (an engine
// class or a script class), and the caller's result slot they write into. Main thread only.

#include "Runtime/Mono/ScriptingMethods.h"

class GameObject;

// The wrapper of the game object's first own component (list order) matching the type as the
// component queries match it; null when none. A null type raises ArgumentException "Type cannot
// be null." (does not return): call from an internal call only.
ScriptingObjectPtr FindOwnComponentOfSystemType(GameObject& go, ScriptingObjectPtr type);

// By name: an engine class of exactly that name derived from Component gives the game object's
// first component of it (or null); any other name is a script class name (namespace, last dot,
// class), or failing a script of that name, the full class name of one of the game object's
// script components; the first script component of that class or a derived one is returned.
// Null for the empty name and when nothing matches.
ScriptingObjectPtr FindComponentByTypeName(GameObject& go, const char* name);

// Stores a managed reference into a slot the managed caller handed over (a ref or out argument),
// through the collector's write barrier.
void StoreScriptingObjectSlot(ScriptingObjectPtr* slot, ScriptingObjectPtr value);
