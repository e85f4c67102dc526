#include "Runtime/Player/UnloadAllObjects.h"

#include <algorithm>

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TypeSortOrderTable.h"

namespace
{
// Objects with this hide flag survive scene unloads and go in the later passes.
constexpr int kHideFlagDontUnload = 4;

bool IsRootGameObject(GameObject& go)
{
    Transform* transform = go.QueryComponent<Transform>();
    return transform == nullptr || transform->GetParent() == nullptr;
}

void DestroyRootGameObjects(bool includeSurvivors)
{
    dynamic_array<std::int32_t> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(TypeOf<GameObject>(), ids, false);
    for (std::int32_t id : ids)
    {
        // An earlier destroy may have taken this one with its tree.
        Object* object = InstanceIDToObject(id, false);
        if (object == nullptr || !object->IsDerivedFrom<GameObject>() || object->IsPersistent())
            continue;
        if (!includeSurvivors && (object->GetHideFlags() & kHideFlagDontUnload) != 0)
            continue;
        if (IsRootGameObject(*static_cast<GameObject*>(object)))
            DestroyObjectChecked(object, false);
    }
}

// The script objects the scene destruction left (scriptable objects, behaviours of assets) get
// their disable step from the scripting host before anything is deleted, in execution order.
void RunScriptDisableCallbacks()
{
    const ManagedReferenceQueries* managed = GetManagedReferenceQueries();
    const TypeInfo* scriptType = FindTypeByName("MonoBehaviour");
    if (managed == nullptr || managed->runDisableCallbacks == nullptr || scriptType == nullptr)
        return;
    dynamic_array<std::int32_t> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(scriptType, ids, false);
    std::stable_sort(ids.begin(), ids.end(), &CompareInstanceIDsByExecutionOrder);
    for (std::int32_t id : ids)
    {
        // An earlier callback may have destroyed it.
        if (Object* object = InstanceIDToObject(id, false))
            managed->runDisableCallbacks(*object);
    }
}

// Clears every manager slot that points at the object, so that no slot is left dangling.
void ForgetManagerSlots(const Object* object)
{
    for (std::int32_t slot = 0; slot < kManagerCount; ++slot)
        if (GetManagerPtrFromContext(slot) == object)
            SetManagerPtrInContext(slot, nullptr);
}

// Deletes the live objects that keep passes; the caller holds the instance-ID lock. The IDs are
// taken first and looked up again one by one: a deletion may take other objects with it.
template <class Predicate>
void DeleteLiveObjects(Predicate keep)
{
    InstanceIdMap* map = GetInstanceIdMap();
    dynamic_array<std::int32_t> ids(kMemTempAlloc);
    for (InstanceIdMap::iterator it = map->begin(); it != map->end(); ++it)
        if (it->value != nullptr && !keep(*it->value))
            ids.push_back(it->key);
    for (std::int32_t id : ids)
    {
        const InstanceIdMap::iterator found = map->Find(id);
        if (found == map->end() || found->value == nullptr)
            continue;
        Object* object = found->value;
        ForgetManagerSlots(object);
        DeleteObjectUnlocked(object);
    }
}

bool IsManager(const Object& object)
{
    return object.IsDerivedFrom<GameManager>();
}
} // namespace

void UnloadAllObjects()
{
    GlobalCallbackLists& callbacks = GetGlobalCallbackLists();
    callbacks.beforeDestroyGameObjects.Invoke();
    DestroyRootGameObjects(false);
    DestroyRootGameObjects(true);
    RunScriptDisableCallbacks();
    {
        InstanceIdMap::AutoLock lock;
        DeleteLiveObjects(
            [](const Object& object)
            { return IsManager(object) || (object.GetHideFlags() & kHideFlagDontUnload) != 0; });
        callbacks.afterDestroyGameObjects.Invoke();
        DeleteLiveObjects([](const Object& object) { return IsManager(object); });
        // The player settings in slot 0 outlive the other managers.
        PersistentObjectManager* persistent = GetPersistentObjectManager();
        for (std::int32_t slot = kManagerCount - 1; slot >= 1; --slot)
        {
            Object* manager = GetManagerPtrFromContext(slot);
            if (manager == nullptr)
                continue;
            if (persistent != nullptr && manager->IsPersistent())
                persistent->MakeObjectUnpersistent(manager->GetInstanceID(), false);
            SetManagerPtrInContext(slot, nullptr);
            DeleteObjectUnlocked(manager);
        }
        DeleteLiveObjects([](const Object&) { return false; });
    }
    callbacks.afterDestroyAllObjects.Invoke();
}
