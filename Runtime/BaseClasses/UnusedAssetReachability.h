#pragma once
// What the object model tells the collection of unused assets while it walks the objects that are
// reachable. The collection implements UnusedAssetReferenceVisitor: an ID it tracks and has not
// reached yet is recorded as reachable and queued for a scan of its own references; IDs it does not
// track are ignored. Modules that keep objects alive on their own (the scene manager's per-scene
// managers, say) mark them through the same visitor from their marking hooks. The walk runs on the
// main thread.

#include <cstddef>

#include "Runtime/BaseClasses/BaseObject.h"

class UnusedAssetReferenceVisitor
{
public:
    virtual ~UnusedAssetReferenceVisitor() = default;
    // Never called with 0.
    virtual void MarkInstanceIDReachable(InstanceID id) = 0;
};

// A bare instance ID; 0 (no object) is ignored.
inline void MarkInstanceIDReachable(InstanceID id, UnusedAssetReferenceVisitor& visitor)
{
    if (id != 0)
        visitor.MarkInstanceIDReachable(id);
}

inline void MarkObjectReachable(const Object& object, UnusedAssetReferenceVisitor& visitor)
{
    MarkInstanceIDReachable(object.GetInstanceID(), visitor);
}

// A null object is ignored.
inline void MarkObjectPointerReachable(const Object* object, UnusedAssetReferenceVisitor& visitor)
{
    if (object != nullptr)
        MarkObjectReachable(*object, visitor);
}

// How the collection scans one reached object of a class whose references it follows by hand
// instead of through the reference-remapping transfer (the common scene classes, for speed, and
// script objects, whose managed heap replaces their serialized references). The module of each such
// class registers its function by ClassID; it applies to exactly that class, not to subclasses.
struct UnusedAssetScanContext
{
    UnusedAssetReferenceVisitor& visitor;
    // The object is stored in a serialized file (persistent): its game object is marked too.
    bool fromFile;
    bool includeManagedReferences;
    // The managed liveness calculation running while includeManagedReferences holds; may be null.
    void* managedLivenessState;
};
// Returns false when the object is to be scanned like any other class after all.
typedef bool (*UnusedAssetScanFunction)(Object& object, const UnusedAssetScanContext& context);
// At most 16 classes; false when full or when the class has one already. Static initialisation or
// the main thread.
bool RegisterUnusedAssetScanFunction(ClassID classID, UnusedAssetScanFunction function);
UnusedAssetScanFunction FindUnusedAssetScanFunction(ClassID classID);

// What the scripting host tells the collection about the managed heap. Installed while a scripting
// runtime runs; without it no managed reference keeps anything.
struct ManagedReferenceQueries
{
    // Begins one calculation that marks, through visitor, the engine object behind every managed
    // wrapper script code still reaches; capacity is the number of objects the collection tracks.
    // Null when no calculation could start: every object with a managed wrapper then counts as
    // reached.
    void* (*begin)(std::size_t capacity, UnusedAssetReferenceVisitor& visitor);
    // What the managed statics reach.
    void (*markFromStatics)(void* state);
    // What a script object's managed instance and its running coroutines reach.
    void (*markFromScriptObject)(void* state, Object& scriptObject);
    void (*end)(void* state);
    // The disable callbacks a script object runs before the collection destroys it, and at
    // shutdown before the objects are deleted.
    void (*runDisableCallbacks)(Object& scriptObject);
};
const ManagedReferenceQueries* SetManagedReferenceQueries(const ManagedReferenceQueries* queries);
const ManagedReferenceQueries* GetManagedReferenceQueries();
