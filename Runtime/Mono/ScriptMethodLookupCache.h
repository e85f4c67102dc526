#pragma once
// Script methods found by class and name without searching the class again: SendMessage and
// animation events call methods by name many times per frame. The answer for a class and name is
// kept, a missing method too, until the scripting domain is reloaded (the old assemblies' methods
// are gone then). Keys hash the class and the name; the name is kept beside the answer and
// compared on every hit, so two names of one hash never share an answer. Main thread only.

#include "Runtime/Mono/ScriptingMethods.h"

// The instance method of that name in the class or its bases; empty when there is none.
ScriptingMethodHandle FindMethodCached(ScriptingClassPtr klass, const char* name);
// Forgets every answer; runs after each domain reload.
void ClearScriptMethodLookupCache();
// How many answers are kept.
std::size_t GetScriptMethodLookupCacheSize();
