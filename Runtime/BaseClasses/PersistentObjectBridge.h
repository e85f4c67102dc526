#pragma once
// The persistent manager's side of object lookup and deletion, as the object model calls it: the
// manager of serialized files installs one PersistentObjectBridge. Until it does, no ID belongs to
// a file: loads and loading-thread lookups find nothing, nothing is available on disk, and making
// an object unpersistent only clears its persistent bit.

#include "Runtime/BaseClasses/ObjectDefines.h"

class Object;

class PersistentObjectBridge
{
public:
    virtual ~PersistentObjectBridge() = default;
    // The object a positive ID maps to, read from its file when needed; null when the ID belongs to
    // no file or cannot be read.
    virtual Object* LoadObject(InstanceID id) = 0;
    // For the loading thread: the registered object, one produced by a load and not integrated
    // yet, or one read now on the calling thread without registering it.
    virtual Object* FindObjectForLoadingThread(InstanceID id) = 0;
    // Among the objects produced by loads and not integrated yet; never loads.
    virtual Object* FindObjectBeingLoaded(InstanceID id) = 0;
    virtual bool IsObjectAvailableOnDisk(InstanceID id) = 0;
    // Forgets the ID's file location and clears the loaded object's persistent bit; mode 1 also
    // notes the path ID for the file.
    virtual void MakeObjectUnpersistent(InstanceID id, int mode) = 0;
};

// Null uninstalls; the caller keeps ownership.
void SetPersistentObjectBridge(PersistentObjectBridge* bridge);
PersistentObjectBridge* GetPersistentObjectBridge();
