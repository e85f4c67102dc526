#pragma once
// The managed wrappers of engine objects. Every engine object that scripts see has at most one
// wrapper, an instance of the managed class the MonoManager keeps for the object's class (or for
// its nearest base that has one), made the first time native code hands the object to managed
// code and held by the object through a strong, pinned GC handle. The wrapper carries the object's
// address in its native-pointer field (ScriptingObjectLayout.h); when the object is destroyed the
// field is cleared and the wrapper lives on as a husk with no instance ID. Native instances that
// are not engine objects but embed a ScriptingGCHandle first (tracked references) get wrappers the
// same way. Any thread attached to the runtime may ask: an existing wrapper is read without a
// lock, and binding a new one happens under the instance-ID lock, so two threads asking at once
// both get the one that was bound first.

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/ObjectScriptingBridge.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingMethods.h"

class Object;
struct TypeInfo;

// The object's wrapper, made on demand. Null for null, for an object whose class makes its own
// managed instance (script behaviours) while it has none, when no managed class stands for the
// object's class or its bases, and when the runtime makes no object.
ScriptingObjectPtr ScriptingWrapperForObject(Object* object);
// Binds wrapper (a new managed object) to the object unless it has one already; returns the
// wrapper in use afterwards. An unused new object is left unbound to the collector.
ScriptingObjectPtr CreateScriptingWrapperForObject(ScriptingObjectPtr wrapper, Object* object);
// A new object of the class bound to the object (or the wrapper it had); null when the runtime
// makes none.
ScriptingObjectPtr NewScriptingObjectForEngineObject(ScriptingClassPtr klass, Object* object);
// The same, with the class's parameterless constructor run on the new wrapper once it is bound
// (its exception in *exception); a wrapper the object had already is returned as it is.
ScriptingObjectPtr NewScriptingObjectForEngineObjectConstructed(ScriptingClassPtr klass, Object* object,
                                                                ScriptingObjectPtr* exception);

// Null for 0; else the wrapper of the object with that ID, loading a stored object that is not in
// memory; null when there is no such object.
ScriptingObjectPtr InstanceIDToScriptingObject(InstanceID id);
// The managed object a script transfer turns an instance ID into. Without kTransferLoadingThread in
// the flags it is InstanceIDToScriptingObject; with it, an object in memory is looked up and
// wrapped under the instance-ID lock, and one that is not is found or loaded by the persistent
// manager's loading-thread lookup.
ScriptingObjectPtr GetScriptingObjectForInstanceID(InstanceID id, int transferFlags);
ScriptingObjectPtr ResolveInstanceIDForScriptTransfer(InstanceID id, void* unusedA, void* unusedB,
                                                      int transferFlags);

// The MonoManager's class for the type (null when it has none or there is no manager); the second
// walks up the bases while the entry is null, stopping before Object's type.
ScriptingClassPtr GetScriptingClassForTypeEntry(const TypeInfo* type);
ScriptingClassPtr GetScriptingClassForTypeOrBase(const TypeInfo* type);

// The wrapper of a native instance whose first member is the holder; a wrapper that was
// collected is replaced by a new one bound to the same holder. Null for a null holder or class,
// and for a class whose objects have no room for the native pointer (reported).
ScriptingObjectPtr ScriptingWrapperForTrackedReference(ScriptingGCHandle* holder, ScriptingClassPtr klass);

// A new one-dimensional array of the element class holding the objects in order, stored through
// the collector's write barrier; null for a negative count or a null class.
ScriptingArrayPtr CreateScriptingObjectArray(const ScriptingObjectPtr* objects, int count,
                                             ScriptingClassPtr elementClass);
