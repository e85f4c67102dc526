#pragma once
// The script-facing services that act on behaviours and objects by name: calling a method of every
// script on a game object, its ancestors or its subtree (SendMessage, SendMessageUpwards,
// BroadcastMessage); calling a behaviour's method by name later, once or repeatedly (Invoke,
// InvokeRepeating, CancelInvoke, IsInvoking); the scripts' Destroy and DestroyImmediate; and
// Resources.UnloadAsset. A called method may destroy anything, the game object itself included:
// the walks find every object again by instance ID before they go on. Main thread only.

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/ScriptingMethods.h"

class GameObject;
class MonoBehaviour;
class Object;

// Calls the instance method of that name (with the optional argument) on every script component
// of the active game object that has it, in component order; true when one was called. A method
// returning an enumerator starts a coroutine. Stops once the game object was destroyed.
bool SendScriptMessage(GameObject& go, const char* name, ScriptingObjectPtr argument);
// The game object, then its parent's game object and so on to the root.
bool SendScriptMessageUpwards(GameObject& go, const char* name, ScriptingObjectPtr argument);
// The game object, then the children it has now, depth first.
bool BroadcastScriptMessage(GameObject& go, const char* name, ScriptingObjectPtr argument);

// Queues a call of the behaviour's method of that name after time seconds, repeated every
// repeatRate seconds unless it is 0. A rate that is neither 0 nor above 0.00001 raises a managed
// exception (does not return); call from an internal call only.
void ScheduleInvoke(MonoBehaviour& behaviour, const char* name, float time, float repeatRate);
// Removes the behaviour's queued invokes of that name / all of them.
void CancelInvokeByName(MonoBehaviour& behaviour, const char* name);
void CancelAllInvokes(MonoBehaviour& behaviour);
bool IsInvokingByName(const MonoBehaviour& behaviour, const char* name);
bool IsInvokingAny(const MonoBehaviour& behaviour);

// Destroys the object after delay seconds (at once when 0 or less, the behaviours of a game
// object and of its direct children switched off now). Refused with an error outside play.
void ScriptDestroyObject(InstanceID id, float delay);
// Destroys the object now, under the rules of immediate destruction.
void ScriptDestroyObjectImmediate(Object* object);
// Unloads a single asset loaded from a file now (a scriptable object hears OnDisable first); a
// later reference loads it again. Objects made at run time, game objects, components and asset
// bundles are refused with an error.
void ScriptUnloadAsset(Object* object);
