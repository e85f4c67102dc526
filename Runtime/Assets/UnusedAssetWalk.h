#pragma once
// The reachability machinery of the collection of unused assets. The collection makes one row per
// loaded object, maps instance IDs to rows, records its roots as reached and then walks the work
// list: each reached row's object reports what it references (GameObject and Transform by direct
// field access, every other class through its reference-remap transfer), and every referenced
// object that has a row and is not reached yet is reached in turn. Objects of the classes in the
// skip set are reached without their references being visited. The walk loads nothing: only
// objects that already have rows are found. It runs on the main thread; the rows, the map and the
// work list belong to one collection. The skip set is built once after class registration and only
// read afterwards.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

// One bit per run-time type index: objects of a class whose bit is set are reached, but their
// references are not visited. Indices past the table (an object whose class has no cached index)
// are never set.
class UnusedAssetSkipBitset
{
public:
    static constexpr std::uint32_t kBitCount = RuntimeTypeArray::kMaxRuntimeTypes;

    void ClearAll();
    void Set(std::uint32_t typeIndex);
    bool Test(std::uint32_t typeIndex) const
    {
        return typeIndex < kBitCount && (m_Words[typeIndex / 32] & (1u << (typeIndex % 32))) != 0;
    }

private:
    std::uint32_t m_Words[kBitCount / 32] = {};
};

// Clears the set, then sets the bit of every registered, numbered class whose own registration
// carries the no-reference-traversal attribute with a non-null value (derived classes do not
// inherit it). Run once during engine initialization, after all classes are registered.
void BuildUnusedAssetSkipBitset();
// The set the walk reads. Mutable for the start-up step that builds it and for tests.
UnusedAssetSkipBitset& GetUnusedAssetSkipBitset();

// One row per loaded object.
struct CollectedObject
{
    static constexpr std::uint32_t kTypeIndexMask = 0x1FFFFFFFu;
    static constexpr std::uint32_t kReachedBit = 1u << 29;
    static constexpr std::uint32_t kPersistentBit = 1u << 30;
    // The object's hide flags hold 32: it stays loaded whatever references it.
    static constexpr std::uint32_t kKeepLoadedBit = 1u << 31;
    static constexpr int kKeepLoadedHideFlag = 32;

    Object* object;
    std::uint32_t bits;

    // The row of a loaded object: its cached type index, persistent and keep-loaded bits, not
    // reached.
    static CollectedObject Make(Object* object);
    std::uint32_t GetTypeIndex() const { return bits & kTypeIndexMask; }
    bool IsReached() const { return (bits & kReachedBit) != 0; }
    bool IsPersistent() const { return (bits & kPersistentBit) != 0; }
    bool IsKeptLoaded() const { return (bits & kKeepLoadedBit) != 0; }
};

// Instance ID to row index: open addressing over a power-of-two bucket array (at least 32
// buckets, grown when more than half full), with the keys -1 (empty) and -2 (deleted) reserved,
// so those two IDs are never entered.
class CollectedObjectIndexMap
{
public:
    static constexpr std::int32_t kEmptyKey = -1;
    static constexpr std::int32_t kDeletedKey = -2;
    static constexpr std::size_t kMinimumBucketCount = 32;

    explicit CollectedObjectIndexMap(MemLabelIdentifier label = kMemDynamicArray) : m_Buckets(label) {}

    // Empties the map and sizes it so that count entries go in without growing. False, with an
    // error, when the buckets could not be had (the map is then empty).
    bool Reset(std::size_t count);
    // False when id is a reserved key, already present, or the map could not grow (reported).
    bool Insert(InstanceID id, std::int32_t row);
    // The row of id, or -1.
    std::int32_t Find(InstanceID id) const;
    std::size_t GetSize() const { return m_Size; }
    std::size_t GetBucketCount() const { return m_Buckets.size(); }

private:
    struct Bucket
    {
        std::int32_t key;
        std::int32_t row;
    };
    bool Rehash(std::size_t bucketCount);
    static void Place(dynamic_array<Bucket>& buckets, InstanceID id, std::int32_t row);

    dynamic_array<Bucket> m_Buckets;
    std::size_t m_Size = 0;
};

// What the walk uses of one collection: the rows, the map from instance ID to row, the rows made
// roots before the walk (walked last to first), and the managed-heap calculation of the walk.
struct UnusedAssetCollector
{
    UnusedAssetCollector() : rows(kMemTempAlloc), roots(kMemDynamicArray) {}

    dynamic_array<CollectedObject> rows;
    CollectedObjectIndexMap rowMap;
    dynamic_array<std::int32_t> roots;
    // Roots not yet taken by the walk; atomic so that several walkers could share the root list.
    std::atomic<std::int32_t> rootsLeft{0};
    bool includeManagedReferences = false;
    void* managedLivenessState = nullptr;
};

class ReferenceWalker;

// The mapping the reference-remap transfers of the default walk see: every ID met is reached and
// returned unchanged, so the walk never changes a reference.
class ReachabilityFunctor : public InstanceIDMapping
{
public:
    explicit ReachabilityFunctor(ReferenceWalker& walker) : m_Walker(walker) {}
    InstanceID Remap(InstanceID id, TransferMetaFlags metaFlags);
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) override
    {
        return Remap(oldID, metaFlags);
    }

private:
    ReferenceWalker& m_Walker;
};

// The context of one walk: the collector, the rows reached but not walked yet, and the functor.
// The object model reports references to it through UnusedAssetReferenceVisitor. The work list has
// room for every row from the start (a row is queued at most once), so marking never allocates,
// also while the managed heap is walked with the scripting runtime's world stopped.
class ReferenceWalker : public UnusedAssetReferenceVisitor
{
public:
    explicit ReferenceWalker(UnusedAssetCollector& collector)
        : m_Collector(collector), m_WorkList(kMemDynamicArray), m_Functor(*this)
    {
        m_WorkList.reserve(collector.rows.size());
    }

    // Reaches the row of id when there is one and it is not reached yet.
    void MarkInstanceIDReachable(InstanceID id) override;

    UnusedAssetCollector& GetCollector() { return m_Collector; }
    dynamic_array<std::int32_t>& GetWorkList() { return m_WorkList; }
    ReachabilityFunctor& GetFunctor() { return m_Functor; }

private:
    UnusedAssetCollector& m_Collector;
    dynamic_array<std::int32_t> m_WorkList;
    ReachabilityFunctor m_Functor;
};

// (Re)builds the row map from the rows that are not reached yet.
void CreateCollectedObjectIndexMap(UnusedAssetCollector& collector);
// Sets the row's reached bit and, unless its class is in the skip set, queues it. Callers record
// a row only while it is unreached, so a row is queued at most once.
void SetObjectReached(std::int32_t row, UnusedAssetCollector& collector,
                      dynamic_array<std::int32_t>& workList);
// The row of id, or -1 (also for 0 and for an empty map).
std::int32_t FindCollectedObjectIndex(InstanceID id, const UnusedAssetCollector& collector);
// The managed-heap scan's report of the engine objects it reached.
void ReachScriptReferencedObjects(Object* const* objects, std::size_t count, ReferenceWalker& walker);
// Visits the references of one row's object.
void CollectReferencesOfObject(ReferenceWalker& walker, std::int32_t row);
// Pops the work list into CollectReferencesOfObject until it is empty.
void WalkReachedObjects(ReferenceWalker& walker);
// The mark loop: while roots are left, the last untaken root is walked and then the work list
// drained; the work list is drained once more at the end.
void WalkFromRoots(ReferenceWalker& walker);
