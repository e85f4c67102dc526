#include "Runtime/BaseClasses/BatchDelete.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/PersistentObjectBridge.h"

void BatchDelete::Reset(std::uint64_t requested)
{
    count = 0;
    capacity = requested < kMaxCapacity ? requested : kMaxCapacity;
}

void BatchDelete::Add(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        if (PersistentObjectBridge* bridge = GetPersistentObjectBridge())
            bridge->MakeObjectUnpersistent(object->GetInstanceID(), 1);
        else
            object->SetIsPersistent(false);
    }
    // A batch sized too small for what its caller queues grows to the full size.
    if (count >= capacity)
    {
        Commit();
        Reset(kMaxCapacity);
    }
    items[count++] = object;
}

void BatchDelete::Commit()
{
    if (count == 0)
        return;
    InstanceIdMap::AutoLock lock;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        Object::Unregister(items[i]);
        Object::DestructAndFree(items[i]);
    }
    count = 0;
}
