#include "Runtime/Assets/UnusedAssetWalk.h"

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/BaseClasses/ClassAttributes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
UnusedAssetSkipBitset s_SkipBitset;

std::size_t BucketCountFor(std::size_t count)
{
    // At most half full once count entries are in.
    std::size_t buckets = CollectedObjectIndexMap::kMinimumBucketCount;
    while (buckets / 2 < count)
        buckets *= 2;
    return buckets;
}

bool IsReservedKey(InstanceID id)
{
    return id == CollectedObjectIndexMap::kEmptyKey || id == CollectedObjectIndexMap::kDeletedKey;
}

void ReachRow(std::int32_t row, UnusedAssetCollector& collector, dynamic_array<std::int32_t>& workList)
{
    if (row >= 0 && !collector.rows[static_cast<std::size_t>(row)].IsReached())
        SetObjectReached(row, collector, workList);
}

void ReachObject(const Object* object, ReferenceWalker& walker)
{
    if (object != nullptr)
        walker.MarkInstanceIDReachable(object->GetInstanceID());
}

void WalkTransform(const Transform& transform, bool persistent, ReferenceWalker& walker)
{
    if (persistent)
        transform.MarkDependencies(walker);
    for (std::size_t i = 0; i < transform.GetChildrenCount(); ++i)
        ReachObject(transform.GetChild(i), walker);
    ReachObject(transform.GetParent(), walker);
}

void WalkWithRemapTransfer(Object& object, ReferenceWalker& walker)
{
    PPtrRemapTransfer transfer(kNoTransferFlags, false);
    transfer.SetIDMapping(&walker.GetFunctor());
    object.VirtualTransferRemap(transfer);
}
} // namespace

void UnusedAssetSkipBitset::ClearAll()
{
    for (std::uint32_t& word : m_Words)
        word = 0;
}

void UnusedAssetSkipBitset::Set(std::uint32_t typeIndex)
{
    if (typeIndex < kBitCount)
        m_Words[typeIndex / 32] |= 1u << (typeIndex % 32);
}

void BuildUnusedAssetSkipBitset()
{
    s_SkipBitset.ClearAll();
    const TypeInfo* attribute = GetNoReferenceTraversalAttributeType();
    const RuntimeTypeArray& types = GetRuntimeTypes();
    for (std::uint32_t i = 0; i < types.count; ++i)
    {
        const TypeInfo* type = types.types[i];
        if (type != nullptr && type->typeIndex != kUndefinedTypeIndex && HasClassAttribute(type, attribute))
            s_SkipBitset.Set(type->typeIndex);
    }
}

UnusedAssetSkipBitset& GetUnusedAssetSkipBitset()
{
    return s_SkipBitset;
}

CollectedObject CollectedObject::Make(Object* object)
{
    std::uint32_t bits = object->GetCachedTypeIndex() & kTypeIndexMask;
    if (object->IsPersistent())
        bits |= kPersistentBit;
    if ((object->GetHideFlags() & kKeepLoadedHideFlag) != 0)
        bits |= kKeepLoadedBit;
    return CollectedObject{object, bits};
}

bool CollectedObjectIndexMap::Reset(std::size_t count)
{
    m_Buckets.clear();
    m_Size = 0;
    if (!m_Buckets.resize(BucketCountFor(count), Bucket{kEmptyKey, -1}))
    {
        m_Buckets.clear();
        ErrorString(FormatString("The row map of the unused-asset collection could not make room for %zu "
                                 "objects.",
                                 count)
                        .c_str());
        return false;
    }
    return true;
}

void CollectedObjectIndexMap::Place(dynamic_array<Bucket>& buckets, InstanceID id, std::int32_t row)
{
    const std::size_t mask = buckets.size() - 1;
    std::size_t position = InstanceIdHash(static_cast<std::uint32_t>(id)) & mask;
    // Triangular steps visit every bucket of a power-of-two table.
    for (std::size_t step = 1; buckets[position].key != kEmptyKey; ++step)
        position = (position + step) & mask;
    buckets[position] = Bucket{id, row};
}

bool CollectedObjectIndexMap::Rehash(std::size_t bucketCount)
{
    dynamic_array<Bucket> buckets(m_Buckets.get_memory_label());
    if (!buckets.resize(bucketCount, Bucket{kEmptyKey, -1}))
    {
        ErrorString(FormatString("The row map of the unused-asset collection could not grow to %zu buckets.",
                                 bucketCount)
                        .c_str());
        return false;
    }
    for (const Bucket& bucket : m_Buckets)
    {
        if (!IsReservedKey(bucket.key))
            Place(buckets, bucket.key, bucket.row);
    }
    m_Buckets.swap(buckets);
    return true;
}

bool CollectedObjectIndexMap::Insert(InstanceID id, std::int32_t row)
{
    if (IsReservedKey(id) || Find(id) >= 0)
        return false;
    if (m_Buckets.empty() || (m_Size + 1) * 2 > m_Buckets.size())
    {
        if (!Rehash(BucketCountFor(m_Size + 1)))
            return false;
    }
    Place(m_Buckets, id, row);
    ++m_Size;
    return true;
}

std::int32_t CollectedObjectIndexMap::Find(InstanceID id) const
{
    if (m_Size == 0 || IsReservedKey(id))
        return -1;
    const std::size_t mask = m_Buckets.size() - 1;
    std::size_t position = InstanceIdHash(static_cast<std::uint32_t>(id)) & mask;
    for (std::size_t step = 1; step <= m_Buckets.size(); ++step)
    {
        const Bucket& bucket = m_Buckets[position];
        if (bucket.key == id)
            return bucket.row;
        if (bucket.key == kEmptyKey)
            return -1;
        position = (position + step) & mask;
    }
    return -1;
}

InstanceID ReachabilityFunctor::Remap(InstanceID id, TransferMetaFlags)
{
    m_Walker.MarkInstanceIDReachable(id);
    return id;
}

void ReferenceWalker::MarkInstanceIDReachable(InstanceID id)
{
    ReachRow(FindCollectedObjectIndex(id, m_Collector), m_Collector, m_WorkList);
}

void CreateCollectedObjectIndexMap(UnusedAssetCollector& collector)
{
    if (!collector.rowMap.Reset(collector.rows.size() * 2))
        return;
    for (std::size_t i = 0; i < collector.rows.size(); ++i)
    {
        const CollectedObject& row = collector.rows[i];
        // Reached rows never need to be found again.
        if (row.object != nullptr && !row.IsReached())
            collector.rowMap.Insert(row.object->GetInstanceID(), static_cast<std::int32_t>(i));
    }
}

void SetObjectReached(std::int32_t row, UnusedAssetCollector& collector,
                      dynamic_array<std::int32_t>& workList)
{
    CollectedObject& entry = collector.rows[static_cast<std::size_t>(row)];
    entry.bits |= CollectedObject::kReachedBit;
    if (s_SkipBitset.Test(entry.GetTypeIndex()))
        return;
    if (!workList.push_back(row))
    {
        // An object whose references go unvisited could have them destroyed while in use.
        ErrorString("The unused-asset collection ran out of memory for its work list; the collection cannot "
                    "be trusted.");
    }
}

std::int32_t FindCollectedObjectIndex(InstanceID id, const UnusedAssetCollector& collector)
{
    if (id == 0)
        return -1;
    return collector.rowMap.Find(id);
}

void ReachScriptReferencedObjects(Object* const* objects, std::size_t count, ReferenceWalker& walker)
{
    for (std::size_t i = 0; i < count; ++i)
        ReachObject(objects[i], walker);
}

void CollectReferencesOfObject(ReferenceWalker& walker, std::int32_t row)
{
    const CollectedObject entry = walker.GetCollector().rows[static_cast<std::size_t>(row)];
    if (entry.object == nullptr)
        return;
    const std::uint32_t typeIndex = entry.GetTypeIndex();
    // Only the exact classes get their own walk.
    if (typeIndex == TypeOf<GameObject>()->typeIndex)
    {
        if (entry.IsPersistent())
            static_cast<const GameObject*>(entry.object)->MarkDependencies(walker);
        return;
    }
    if (typeIndex == TypeOf<Transform>()->typeIndex)
    {
        WalkTransform(*static_cast<const Transform*>(entry.object), entry.IsPersistent(), walker);
        return;
    }
    if (UnusedAssetScanFunction scan = FindUnusedAssetScanFunction(entry.object->GetTypeInfo()->classID))
    {
        const UnusedAssetCollector& collector = walker.GetCollector();
        const UnusedAssetScanContext context{walker, entry.IsPersistent(), collector.includeManagedReferences,
                                             collector.managedLivenessState};
        if (scan(*entry.object, context))
            return;
    }
    WalkWithRemapTransfer(*entry.object, walker);
}

void WalkReachedObjects(ReferenceWalker& walker)
{
    dynamic_array<std::int32_t>& workList = walker.GetWorkList();
    while (!workList.empty())
    {
        const std::int32_t row = workList.back();
        workList.pop_back();
        CollectReferencesOfObject(walker, row);
    }
}

void WalkFromRoots(ReferenceWalker& walker)
{
    UnusedAssetCollector& collector = walker.GetCollector();
    for (;;)
    {
        const std::int32_t left = collector.rootsLeft.fetch_sub(1, std::memory_order_acq_rel);
        if (left <= 0)
        {
            collector.rootsLeft.store(0, std::memory_order_relaxed);
            break;
        }
        CollectReferencesOfObject(walker, collector.roots[static_cast<std::size_t>(left - 1)]);
        WalkReachedObjects(walker);
    }
    WalkReachedObjects(walker);
}
