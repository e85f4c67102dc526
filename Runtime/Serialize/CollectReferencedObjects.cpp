#include "Runtime/Serialize/CollectReferencedObjects.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

namespace
{
// Collects every reference met; the new ones wait on the work list to be entered.
class ReferenceCollector : public InstanceIDMapping
{
public:
    ReferenceCollector(InstanceIDOrderedSet<kMemSceneManager>& out, dynamic_array<InstanceID>& work)
        : m_Out(out), m_Work(work)
    {
    }
    InstanceID MapInstanceID(InstanceID id, TransferMetaFlags) override
    {
        if (id != 0 && m_Out.insert(id).second)
            m_Work.push_back(id);
        return id;
    }

private:
    InstanceIDOrderedSet<kMemSceneManager>& m_Out;
    dynamic_array<InstanceID>& m_Work;
};
} // namespace

void CollectReferencedObjects(Object& object, InstanceIDOrderedSet<kMemSceneManager>& out)
{
    // An explicit work list: reference chains of any length cannot exhaust the call stack.
    dynamic_array<InstanceID> work(kMemTempAlloc);
    ReferenceCollector collector(out, work);
    collector.MapInstanceID(object.GetInstanceID(), kNoMetaFlags);
    while (!work.empty())
    {
        const InstanceID id = work.back();
        work.pop_back();
        // Never loads: an object not in memory is collected, not entered.
        Object* current = InstanceIDToObjectThreadSafe(id, true);
        if (current == nullptr)
            continue;
        PPtrRemapTransfer transfer(kNoTransferFlags, false);
        transfer.SetIDMapping(&collector);
        current->VirtualTransferRemap(transfer);
    }
}
