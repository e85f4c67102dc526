#pragma once
// Instance IDs and finding objects by them. Run-time objects get negative even IDs from one
// process-wide counter (-12, -14, ...); objects of serialized files get positive IDs from the
// persistent manager. Every write to the instance-ID map happens under the recursive instance-ID
// lock; main-thread lookups read the map without it, the loading thread uses the locked forms.
// A dead ID simply resolves to null.

#include <cstdint>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class Object;
struct TypeInfo;

// Atomic; never hands out the same ID twice. Aborts with an error once the negative 32-bit range
// is used up rather than wrapping into IDs that are taken or reserved.
InstanceID NextRuntimeInstanceID();
// Sets the counter as if lastHandedOut had been the last ID given, so tests can reach the end of
// the range.
void SetNextRuntimeInstanceIDCounter(std::int64_t lastHandedOut);

// The process-wide map; null outside the object model's run-time initialisation and clean-up.
// InstanceIdMap::Lock and Unlock take and release the instance-ID lock.
InstanceIdMap* GetInstanceIdMap();
void SetInstanceIdMap(InstanceIdMap* map);

// Makes an object of the class with its factory; neither reset nor woken. id 0 gives it a new
// run-time ID and registers it whatever the mode (without the lock for mode 2); a given id is
// registered by mode 0 (locked) and mode 2, not by mode 1. Null for a null type or factory, or
// when the factory makes nothing (no ID is used then).
Object* ProduceObject(const TypeInfo* type, InstanceID id, MemLabelIdentifier label, ObjectCreationMode mode);

// onLoadingThread asks the persistent manager's loading-thread lookup; otherwise the map, then a
// load of a positive ID.
Object* InstanceIDToObject(InstanceID id, bool onLoadingThread);
// takeLock: the map under the lock, then the objects being loaded; never loads. Without it, the
// main-thread path of InstanceIDToObject.
Object* InstanceIDToObjectThreadSafe(InstanceID id, bool takeLock);
// Null for IDs <= 0 (run-time objects are never loadable).
Object* LoadPersistentObject(InstanceID id);
// Live in the map, or stored in a loaded file and not stripped; never loads.
bool IsObjectAvailable(InstanceID id);
// Replaces by 0 every ID that is in the map; the caller holds the lock.
void FilterUnloadedInstanceIDs(std::int32_t* ids, std::int32_t count);

// The class-testing dereference: the object for the ID when it is of the class or derives from it.
Object* InstanceIDToObjectOfType(InstanceID id, const TypeInfo* type);
// The searches by class over all live objects are Object::FindObjectsOfType and its relatives.
