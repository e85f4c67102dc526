#pragma once
// How a scriptable object comes into being from script code: a MonoBehaviour attached to no game
// object, bound to a class derived from the engine's ScriptableObject, made from a System.Type,
// from the name of a script, or for a managed object script code made with new (allowed, with a
// warning). Main thread only: the objects wake here.

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/ScriptingMethods.h"

class Object;

// Reset, reset from the owner, then, when awake is set, AwakeFromLoad as for an object made from
// code.
void ResetAndAwakeObject(Object& object, bool awake);

// The new object's managed instance; null for a null type and for a class that does not derive
// from ScriptableObject (logged), or when no instance could be made.
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool awake);
// The same for the script of that name; null with an error when there is none, when it is no
// scriptable object or when its class did not compile. Nothing is made before the checks pass.
ScriptingObjectPtr CreateScriptableObjectByName(const core::string& className);
// For the managed ScriptableObject constructor: an object not yet bound to an engine object (made
// with new) gets one, with a warning. An object already bound is left as it is.
void CreateScriptableObjectForManagedInstance(ScriptingObjectPtr object);
