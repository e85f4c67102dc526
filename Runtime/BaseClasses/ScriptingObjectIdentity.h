#pragma once
// Built into the scripting host's library (Tools/Layers.txt): it reads the wrapper's layout, which
// the host owns and checks against the runtime.
// From a managed wrapper to the engine object behind it. The scripting host keeps the engine
// object's address in the wrapper's native-pointer field, the first field after the managed object
// header; binding writes it and unbinding (when the object is destroyed) clears it, so a wrapper
// that outlived its object leads to no ID. Main thread only, like the wrappers themselves.

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/ObjectScriptingBridge.h"

// The instance ID of the wrapper's engine object; 0 for a null wrapper or an empty field.
InstanceID ScriptingObjectToInstanceID(ScriptingObjectPtr wrapper);
