#pragma once
// Brings up the scripting host's side of the object model once the runtime runs and the engine
// assembly is loaded: the MonoManager, the object bridge over GC handles and the component bridge,
// all installed process-wide, and then the domain's tables (the domain-load callbacks and the
// core-library table). StopScriptingBridges drops the tables, uninstalls and frees them again.
// Main thread.

#include "Runtime/Mono/MonoTypes.h"

class MonoManager;
class MonoObjectScriptingBridge;

// False (and nothing installed) without an engine image, when memory runs out or when the runtime
// lays out its objects otherwise than the engine reads them; a second start while running keeps
// the first.
bool StartScriptingBridges(MonoImage* engineImage);
void StopScriptingBridges();

// Null while stopped.
MonoObjectScriptingBridge* GetMonoObjectScriptingBridge();
