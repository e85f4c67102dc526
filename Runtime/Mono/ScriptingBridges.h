#pragma once
// Brings up the scripting host's side of the object model once the engine assembly is loaded into
// the domain: the object bridge over GC handles and wrapper binding, the component bridge and the
// scene events' notifications of the managed scene manager, all installed process-wide. The MonoManager starts them after each domain load and stops them
// before the domain's tables go; StopScriptingBridges also serves the runtime's shutdown. Main
// thread.

class MonoObjectScriptingBridge;

// False (and nothing installed) when memory runs out or when the runtime lays out its objects
// otherwise than the engine reads them; a start while running keeps the bridges running.
bool StartScriptingBridges();
void StopScriptingBridges();

// Null while stopped.
MonoObjectScriptingBridge* GetMonoObjectScriptingBridge();
