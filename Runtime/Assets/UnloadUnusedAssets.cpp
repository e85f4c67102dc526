#include "Runtime/Assets/UnloadUnusedAssets.h"

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/PreloadOperation.h"
#include "Runtime/Assets/UnusedAssetWalk.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;

double MillisecondsSince(std::int64_t start)
{
    return static_cast<double>(GetPreloadClockNanoseconds() - start) / 1000000.0;
}

std::uint64_t LiveObjectCount()
{
    InstanceIdMap* map = GetInstanceIdMap();
    return map != nullptr ? map->GetLiveCount() : 0;
}

// The exact-class tests of the collection, resolved once per run.
struct ClassIndices
{
    std::uint32_t gameObject;
    std::uint32_t transform;
    std::uint32_t monoBehaviour;
    const TypeInfo* component;
    const TypeInfo* assetBundle;

    ClassIndices()
        : gameObject(TypeOf<GameObject>()->typeIndex), transform(TypeOf<Transform>()->typeIndex),
          monoBehaviour(kUndefinedTypeIndex), component(TypeOf<Component>()), assetBundle(TypeOf<AssetBundle>())
    {
        if (const TypeInfo* type = GetCoreClassType(kMonoBehaviourClassID))
            monoBehaviour = type->typeIndex;
    }
};

enum class RowRole
{
    kDropped,
    kRoot,
    kCandidate,
};

RowRole ClassifyRow(const CollectedObject& row, const ClassIndices& classes)
{
    const std::uint32_t type = row.GetTypeIndex();
    const Object& object = *row.object;
    if (object.IsDerivedFrom(classes.assetBundle))
        return RowRole::kDropped;
    if (!row.IsPersistent())
    {
        // Game objects and transforms made at run time are never collected here, nor roots.
        if (type == classes.gameObject || type == classes.transform)
            return RowRole::kDropped;
        if (type == classes.monoBehaviour)
        {
            const bool attached = static_cast<const Component&>(object).GetGameObjectPtr() != nullptr;
            return attached || row.IsKeptLoaded() ? RowRole::kRoot : RowRole::kCandidate;
        }
        if (object.IsDerivedFrom(classes.component))
            return RowRole::kRoot;
    }
    return row.IsKeptLoaded() ? RowRole::kRoot : RowRole::kCandidate;
}

void FindLiveObjects(UnusedAssetCollector& collector)
{
    InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr)
        return;
    collector.rows.reserve(map->GetLiveCount());
    for (InstanceIdMap::iterator it = map->begin(); it != map->end(); ++it)
    {
        if (it->value != nullptr)
            collector.rows.push_back(CollectedObject::Make(it->value));
    }
    collector.roots.reserve(collector.rows.size());
    const ClassIndices classes;
    size_t j = 0;
    while (j < collector.rows.size())
    {
        switch (ClassifyRow(collector.rows[j], classes))
        {
        case RowRole::kDropped:
            // The last row takes this place and is examined here next.
            collector.rows[j] = collector.rows.back();
            collector.rows.pop_back();
            continue;
        case RowRole::kRoot:
            SetObjectReached(static_cast<std::int32_t>(j), collector, collector.roots);
            break;
        case RowRole::kCandidate:
            break;
        }
        ++j;
    }
}

// Marks the IDs while they name rows that are not reached yet; the rows join the root list.
void MarkRoots(const dynamic_array<InstanceID>& ids, UnusedAssetCollector& collector)
{
    for (const InstanceID id : ids)
    {
        const std::int32_t row = FindCollectedObjectIndex(id, collector);
        if (row >= 0 && !collector.rows[static_cast<size_t>(row)].IsReached())
            SetObjectReached(row, collector, collector.roots);
    }
}

// Without a managed calculation every object that has a managed wrapper may still be used by script
// code: all of them stay.
void MarkEveryObjectWithWrapper(ReferenceWalker& walker)
{
    for (const CollectedObject& row : walker.GetCollector().rows)
    {
        if (row.object != nullptr && row.object->GetScriptingHandle().HasTarget())
            walker.MarkInstanceIDReachable(row.object->GetInstanceID());
    }
}

void MarkObjects(UnusedAssetCollector& collector, std::uint64_t objectCountAtStart)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        if (Object* manager = GetManagerPtrFromContext(slot))
            ids.push_back(manager->GetInstanceID());
    }
    if (AssetBundleManager* bundles = GetAssetBundleManager())
        bundles->CollectRequestedObjects(ids);
    MarkRoots(ids, collector);
    collector.rootsLeft.store(static_cast<std::int32_t>(collector.roots.size()), std::memory_order_release);

    ReferenceWalker walker(collector);
    const ManagedReferenceQueries* managed =
        collector.includeManagedReferences ? GetManagedReferenceQueries() : nullptr;
    if (managed != nullptr && managed->begin != nullptr)
    {
        collector.managedLivenessState = managed->begin(collector.rows.size(), walker);
        if (collector.managedLivenessState == nullptr)
            MarkEveryObjectWithWrapper(walker);
    }
    GetGlobalCallbackLists().unusedAssetsFound.Invoke(walker);
    if (collector.managedLivenessState != nullptr && managed->markFromStatics != nullptr)
        managed->markFromStatics(collector.managedLivenessState);

    WalkFromRoots(walker);

    if (collector.managedLivenessState != nullptr && managed->end != nullptr)
        managed->end(collector.managedLivenessState);
    collector.managedLivenessState = nullptr;
    if (LiveObjectCount() != objectCountAtStart)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                    "crashes.");
}

void DeleteObjects(const UnusedAssetCollector& collector)
{
    dynamic_array<InstanceID> unreached(kMemDynamicArray);
    dynamic_array<InstanceID> scriptObjects(kMemDynamicArray);
    const ClassIndices classes;
    for (const CollectedObject& row : collector.rows)
    {
        if (row.IsReached() || row.object == nullptr)
            continue;
        unreached.push_back(row.object->GetInstanceID());
        if (row.GetTypeIndex() == classes.monoBehaviour)
            scriptObjects.push_back(row.object->GetInstanceID());
    }
    const ManagedReferenceQueries* managed = GetManagedReferenceQueries();
    if (managed != nullptr && managed->runDisableCallbacks != nullptr)
    {
        for (const InstanceID id : scriptObjects)
        {
            if (Object* object = InstanceIDToObjectThreadSafe(id, false))
                managed->runDisableCallbacks(*object);
        }
    }
    // The objects keep their place in their files: a later reference loads them again.
    DestroyObjectsByInstanceID(unreached.data(), static_cast<int>(unreached.size()));
}
} // namespace

void UnloadUnusedAssets(bool includeManagedReferences)
{
    const std::int64_t start = GetPreloadClockNanoseconds();
    const std::uint64_t objectCountAtStart = LiveObjectCount();
    UnusedAssetCollector collector;
    collector.includeManagedReferences = includeManagedReferences;

    FindLiveObjects(collector);
    const double findLiveMs = MillisecondsSince(start);

    std::int64_t phase = GetPreloadClockNanoseconds();
    CreateCollectedObjectIndexMap(collector);
    const double mappingMs = MillisecondsSince(phase);

    phase = GetPreloadClockNanoseconds();
    MarkObjects(collector, objectCountAtStart);
    const double markMs = MillisecondsSince(phase);

    phase = GetPreloadClockNanoseconds();
    DeleteObjects(collector);
    const double deleteMs = MillisecondsSince(phase);

    const std::uint64_t objectCountNow = LiveObjectCount();
    LogPrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
              static_cast<int>(objectCountAtStart) - static_cast<int>(objectCountNow), static_cast<int>(objectCountNow));
    LogPrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f "
              "ms)\n\n",
              MillisecondsSince(start), findLiveMs, mappingMs, markMs, deleteMs);
}
