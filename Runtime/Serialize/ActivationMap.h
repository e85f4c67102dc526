#pragma once
// ActivationMap: the persistent manager's objects that were produced for a load and are not in
// the instance-ID map yet, by instance ID. The records are kept in the order they were inserted
// (a load inserts its objects in ascending ID order, so its awake queue comes out sorted), and an
// open-addressing index (instance-ID-map rules: empty key -1, deleted key -2, 32 buckets at start
// and after every Clear, grown when half full, shrunk below a fifth) finds them by ID. The
// persistent manager guards it with its activation lock; record pointers stay valid only until the
// next change of the map, so callers take what they need under that lock.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/OpenAddressingTable.h"

class Object;

// An object produced for a load and not yet in the instance-ID map. A placeholder (readRequested
// false) was produced only so a reference to it could be handed out on the loading thread.
struct ActivationRecord
{
    InstanceID instanceID = 0; // 0 once the record was erased
    Object* object = nullptr;
    bool completed = false; // read, and its threaded awake step ran
    bool readRequested = false;
};

class ActivationMap
{
public:
    ActivationMap();
    ActivationMap(const ActivationMap&) = delete;
    ActivationMap& operator=(const ActivationMap&) = delete;

    ActivationRecord* Find(InstanceID id);
    // The record of id, looked for first at position (where Insert put it, or PositionOf gave);
    // positions move only when erasures compact the records.
    ActivationRecord* FindNear(InstanceID id, std::size_t position);
    std::size_t PositionOf(const ActivationRecord* record) const
    {
        return static_cast<std::size_t>(record - m_Records.data());
    }
    // Inserts a record for an ID that has none; null when the ID is 0, -1 or -2, already present,
    // or the memory could not be had. position receives where the record went.
    ActivationRecord* Insert(const ActivationRecord& record, std::size_t& position);
    void Erase(ActivationRecord* record);
    // Room for additional records at once: the index grows as that many insertions would grow it.
    void Reserve(std::size_t additional);
    // No records, and the index back to 32 buckets.
    void Clear();

    // Starts loading the index bucket of id into the cache, for a Find or Insert soon after.
    void Prefetch(InstanceID id) const { m_Index.Prefetch(id); }

    std::size_t GetLiveCount() const { return m_Index.GetLiveCount(); }
    bool IsEmpty() const { return m_Index.IsEmpty(); }
    std::size_t GetBucketCount() const { return m_Index.GetBucketCount(); }

    // visit(const ActivationRecord&) for every record, in insertion order. The objects of the
    // records a little further on are fetched into the cache meanwhile, since visitors look at
    // them.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        constexpr std::size_t kPrefetchDistance = 8;
        const std::size_t count = m_Records.size();
        for (std::size_t i = 0; i < count; ++i)
        {
            if (i + kPrefetchDistance < count)
                __builtin_prefetch(m_Records[i + kPrefetchDistance].object);
            const ActivationRecord& record = m_Records[i];
            if (record.instanceID != 0)
                visit(record);
        }
    }

private:
    struct IndexTraits
    {
        struct Bucket
        {
            std::int32_t key;
            std::uint32_t position;
        };
        using Key = InstanceID;
        static constexpr std::int32_t kEmptyKey = -1;
        static constexpr std::int32_t kDeletedKey = -2;

        static std::uint32_t Hash(Key key);
        static Key KeyOf(const Bucket& bucket) { return bucket.key; }
        static bool IsEmpty(const Bucket& bucket) { return bucket.key == kEmptyKey; }
        static bool IsDeleted(const Bucket& bucket) { return bucket.key == kDeletedKey; }
        static bool Holds(const Bucket& bucket, Key key) { return bucket.key == key; }
        static void MakeEmpty(Bucket& bucket) { bucket = Bucket{kEmptyKey, 0}; }
        static void MakeDeleted(Bucket& bucket) { bucket.key = kDeletedKey; }
        static bool Claim(Bucket& bucket, Key key)
        {
            if (key == kEmptyKey || key == kDeletedKey)
                return false;
            bucket.key = key;
            return true;
        }
    };

    // Drops the erased records once they outnumber the live ones, renumbering the index.
    void CompactIfSparse();

    dynamic_array<ActivationRecord> m_Records;
    OpenAddressingTable<IndexTraits> m_Index;
};
