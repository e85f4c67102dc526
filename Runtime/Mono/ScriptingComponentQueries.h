#pragma once
// Scripts ask a game object for its components by System.Type: the first one or all, on the game
// object alone, on it and its descendants, or on it and its ancestors, with or without inactive
// game objects. The type may be an engine class (its components and those of derived classes), a
// script class (script components of it or a derived class) or an interface (every component whose
// managed class implements it). All matches come back as a new array or are written into a
// caller's List<T>. Main thread only.

#include "Runtime/Mono/ScriptingMethods.h"

class GameObject;

struct ScriptingComponentQuery
{
    GameObject* gameObject = nullptr;
    // The System.Type searched for.
    ScriptingObjectPtr type = nullptr;
    // A List<T> the matches are written into instead of a new array; may be null.
    ScriptingObjectPtr resultList = nullptr;
    bool recursive = false;
    bool single = false;
    bool includeInactive = false;
    // 0: the game object and its descendants; 1: it and its ancestors.
    int direction = 0;
    // The array's element class is the searched class, else the engine's Component.
    bool typedResult = false;
};

// The first match's wrapper (single), a new array of all matches, or null after filling the
// list. A null type raises ArgumentException (does not return): call from an internal call only.
ScriptingObjectPtr ScriptingGetComponents(const ScriptingComponentQuery& query);
