#pragma once
// The script class MoxelEngine.AsyncOperation: a managed object that holds one reference on an
// engine operation (a scene load or unload, an asset request, ...) in its native-pointer field.
// Scripts read whether it is done, its progress, its priority and whether a finished scene load
// may activate; the object's finalizer (or an explicit release by the engine's own managed code)
// gives the reference back, once.

#include "Runtime/BaseClasses/ObjectScriptingBridge.h"

class AsyncOperation;

// A new managed AsyncOperation that takes over the caller's reference on operation; null for a
// null operation. When the managed object cannot be made the reference is released.
ScriptingObjectPtr WrapAsyncOperationForScripts(AsyncOperation* operation);

// Registers the internal calls; one of the static binding registrars.
void RegisterAsyncOperationBindings();
