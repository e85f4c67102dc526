// The four per-scene managers of a scene record: found among the objects of its level file, made
// with default values where the file has none, installed into the manager context while the scene
// is active, destroyed with the scene and kept by the collection of unused assets.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/SceneManager/RuntimeScene.h"
#include "Runtime/Serialize/LoadedObjectAwakeQueue.h"

namespace
{
// The class of a per-scene slot, null when the build has none or only its record (its module is
// not part of the build).
const TypeInfo* LevelManagerType(int slot)
{
    const TypeInfo* type = GetManagerContext().m_ManagerTypes[RuntimeScene::kFirstLevelManagerContextIndex + slot];
    return HasClassImplementation(type) ? type : nullptr;
}

// The object under the ID: the live one, else the one its file provides; null for none.
Object* Resolve(InstanceID id)
{
    return id != 0 ? InstanceIDToObject(id, false) : nullptr;
}
} // namespace

void RuntimeScene::ClearLevelManagerSlots()
{
    for (InstanceID& slot : m_LevelManagers)
        slot = 0;
}

void RuntimeScene::CreateMissingLevelManagers()
{
    for (int slot = 0; slot < kLevelManagerCount; ++slot)
    {
        const TypeInfo* type = LevelManagerType(slot);
        if (type == nullptr || Resolve(m_LevelManagers[slot]) != nullptr)
            continue;
        Object* manager = ProduceObject(type, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
        {
            // A class without a body in this build has nothing to make.
            m_LevelManagers[slot] = 0;
            continue;
        }
        manager->Reset();
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        manager->SetName(type->name);
        m_LevelManagers[slot] = manager->GetInstanceID();
    }
}

void RuntimeScene::FindLevelManagers(const LoadedObjectAwakeQueue& loadedObjects)
{
    ClearLevelManagerSlots();
    const TypeInfo* levelManagerBase = TypeOf<LevelGameManager>();
    for (int slot = 0; slot < kLevelManagerCount; ++slot)
    {
        const TypeInfo* type = LevelManagerType(slot);
        if (type == nullptr)
            continue;
        for (int bucket = 0; bucket < LoadedObjectAwakeQueue::kBucketCount; ++bucket)
        {
            for (const LoadedObjectAwakeQueue::Item& item : loadedObjects.GetBucket(bucket))
            {
                // Exactly the slot's class: a subclass is some other manager.
                if (item.type != type)
                    continue;
                if (Resolve(m_LevelManagers[slot]) != nullptr)
                {
                    ErrorString(FormatString("Multiple managers are loaded of type: %s", type->name).c_str());
                    continue;
                }
                Object* found = Resolve(item.instanceID);
                m_LevelManagers[slot] =
                    found != nullptr && found->IsDerivedFrom(levelManagerBase) ? item.instanceID : 0;
            }
        }
    }
    CreateMissingLevelManagers();
}

void RuntimeScene::CreateLevelManagers()
{
    ClearLevelManagerSlots();
    CreateMissingLevelManagers();
}

void RuntimeScene::InstallLevelManagers()
{
    for (int slot = 0; slot < kLevelManagerCount; ++slot)
    {
        if (Object* manager = Resolve(m_LevelManagers[slot]))
            SetManagerPtrInContext(kFirstLevelManagerContextIndex + slot, manager);
    }
}

void RuntimeScene::DestroyLevelManagers()
{
    for (InstanceID& slot : m_LevelManagers)
    {
        DestroyObjectChecked(Resolve(slot), true);
        slot = 0;
    }
}

Object* RuntimeScene::GetLevelManager(int contextIndex) const
{
    const int slot = contextIndex - kFirstLevelManagerContextIndex;
    if (slot < 0 || slot >= kLevelManagerCount)
        return nullptr;
    return Resolve(m_LevelManagers[slot]);
}

bool RuntimeScene::IsLevelManager(const Object* object) const
{
    if (object == nullptr)
        return false;
    for (const InstanceID slot : m_LevelManagers)
    {
        if (Resolve(slot) == object)
            return true;
    }
    return false;
}

void RuntimeScene::MarkLevelManagersReachable(UnusedAssetReferenceVisitor& visitor) const
{
    for (const InstanceID slot : m_LevelManagers)
        MarkInstanceIDReachable(slot, visitor);
}
