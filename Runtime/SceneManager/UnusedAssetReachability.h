#pragma once
// What the object model tells the collection of unreferenced assets while it walks the objects
// that are reachable. The collection implements UnusedAssetCollectionState: an ID it tracks and
// has not seen yet is recorded as reachable and queued for a scan of its own references. The
// walk runs on the main thread.

#include "Runtime/BaseClasses/BaseObject.h"

class UnusedAssetCollectionState
{
public:
    virtual ~UnusedAssetCollectionState() = default;
    // Never called with 0.
    virtual void MarkInstanceIDReachable(InstanceID id) = 0;
};

// A bare instance ID; 0 (no object) is ignored.
inline void MarkInstanceIDReachable(InstanceID id, UnusedAssetCollectionState& state)
{
    if (id != 0)
        state.MarkInstanceIDReachable(id);
}

// The object's instance ID; a null object is ignored.
inline void ReportObjectReachable(const Object* object, UnusedAssetCollectionState& state)
{
    if (object != nullptr)
        MarkInstanceIDReachable(object->GetInstanceID(), state);
}
