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

void DestroyObjectsByInstanceID(const InstanceID* ids, int count)
{
    const InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr)
        return;
    for (int start = 0; start < count; start += static_cast<int>(BatchDelete::kMaxCapacity))
    {
        const int end = count - start < static_cast<int>(BatchDelete::kMaxCapacity)
                            ? count
                            : start + static_cast<int>(BatchDelete::kMaxCapacity);
        BatchDelete batch(static_cast<std::uint64_t>(end - start));
        for (int i = start; i < end; ++i)
        {
            const InstanceIdMap::iterator found = map->Find(ids[i]);
            if (found != map->end() && found->value != nullptr)
                batch.items[batch.count++] = found->value;
        }
        batch.Commit();
    }
}
