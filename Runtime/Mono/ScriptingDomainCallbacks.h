#pragma once
// Tables of managed classes and methods that modules look up by name point into the current
// scripting domain: they are built after each domain load and dropped before each unload. A
// module's getter builds its table when it is missing and then, once, registers its builder and
// its free function here; OnScriptingDomainLoaded and OnScriptingDomainUnloading (in
// CorlibScriptingClasses.h) run them in registration order. Each list holds 65 entries and is
// never emptied. Main thread.

#include "Runtime/Mono/ScriptingMethods.h"

// Appends onLoad to the load list and onUnload to the unload list; a full list refuses its entry
// with an error.
void RegisterScriptingDomainCallbacks(void (*onLoad)(), void (*onUnload)());

void InvokeScriptingDomainLoadCallbacks();
void InvokeScriptingDomainUnloadCallbacks();

// The method of that name (any parameter count, in the class or its bases) of a core-library
// class; logs "Unable to find method %s in corlib %s.%s" and gives the empty handle when the class
// or the method is missing.
ScriptingMethodHandle FindCorlibMethod(const char* nameSpace, const char* className, const char* methodName);
