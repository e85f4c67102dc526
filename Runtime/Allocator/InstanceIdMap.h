#pragma once
// The object model's map from instance ID to live object: an open-addressing table of power-of-two
// size, Robert Jenkins' 32-bit integer hash and triangular probing, with reserved keys for empty
// (-1) and deleted (-2) buckets, so those two IDs can never be stored. This file holds the map's
// layout, creation, lookup, insertion and erasure; the object model decides who locks the map.
// Find takes no lock and allocates nothing. Insert may replace the bucket array, so no Find may run
// on another thread while a write is under way: writers hold the instance-ID lock and lock-free
// readers are the main thread's, which also does the writes that happen while it reads.

#include <cstddef>
#include <cstdint>

class Object;

// Robert Jenkins' six-shift 32-bit integer mix.
inline std::uint32_t InstanceIdHash(std::uint32_t key)
{
    key = (key + 0x7ED55D16u) + (key << 12);
    key = (key ^ 0xC761C23Cu) ^ (key >> 19);
    key = (key + 0x165667B1u) + (key << 5);
    key = (key + 0xD3A2646Cu) ^ (key << 9);
    key = (key + 0xFD7046C5u) + (key << 3);
    key = (key ^ 0xB55A4F09u) ^ (key >> 16);
    return key;
}

class InstanceIdMap
{
public:
    struct Bucket
    {
        std::int32_t key;
        Object* value;
    };
    static_assert(sizeof(Bucket) == 16, "buckets are 16 bytes");

    static constexpr std::int32_t kEmptyKey = -1;
    static constexpr std::int32_t kDeletedKey = -2;
    static constexpr std::uint64_t kMinimumBucketCount = 32;
    static constexpr std::uint64_t kCreationBucketCountLimit = 131071; // doubling stops above this

    class iterator
    {
    public:
        iterator(const InstanceIdMap* map, Bucket* bucket, Bucket* end)
            : m_Map(map), m_Bucket(bucket), m_End(end)
        {
        }
        Bucket& operator*() const { return *m_Bucket; }
        Bucket* operator->() const { return m_Bucket; }
        // Moves past empty buckets, and past deleted ones while the map has any; stops at the end.
        iterator& operator++();
        bool operator==(const iterator& other) const { return m_Bucket == other.m_Bucket; }
        bool operator!=(const iterator& other) const { return m_Bucket != other.m_Bucket; }
        Bucket* GetBucket() const { return m_Bucket; }

    private:
        void SkipUnused();

        const InstanceIdMap* m_Map;
        Bucket* m_Bucket;
        Bucket* m_End;
        friend class InstanceIdMap;
    };

    // The process-wide recursive instance-ID lock that guards every write to the object model's
    // map; it exists from static initialisation to process exit.
    static void Lock();
    static void Unlock();
    class AutoLock
    {
    public:
        AutoLock() { Lock(); }
        ~AutoLock() { Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;
    };

    // The map as the object model creates it: 131,072 empty buckets under label STL in a map
    // object under label BaseObject. Null when the memory could not be had.
    static InstanceIdMap* Create();
    static void Destroy(InstanceIdMap* map);

    // The bucket holding instanceID, or end().
    iterator Find(const int& instanceID) const;
    // Enters {instanceID, object}; an ID already present keeps its entry. Grows the table when it
    // passes half full, dropping deleted buckets, and considers shrinking after erasures. False
    // for the reserved keys, a present ID, or a full table that could not grow.
    bool Insert(std::int32_t instanceID, Object* object);
    // Makes room for additional entries at once, as that many insertions would; for writers that
    // enter a batch.
    void Reserve(std::uint64_t additional);
    // Starts loading the first bucket of the ID's probe sequence into the cache, for a lookup or
    // insertion soon after; the caller may write to the map, or holds the instance-ID lock.
    void Prefetch(std::int32_t instanceID) const
    {
        if (m_Table != nullptr)
            __builtin_prefetch(m_Table + GetBucketIndexForKey(instanceID));
    }
    // Leaves a deleted bucket behind; false when the ID is not present.
    bool Erase(std::int32_t instanceID);
    iterator begin() const;
    iterator end() const;

    std::uint64_t GetBucketIndexForKey(std::int32_t key) const
    {
        return InstanceIdHash(static_cast<std::uint32_t>(key)) & (m_BucketCount - 1);
    }
    std::uint64_t GetLiveCount() const { return m_ElementCount - m_DeletedCount; }

    // The map's state; tests and diagnostics read it.
    std::uint64_t m_DeletedCount = 0;
    bool m_UseDeleted = false;
    bool m_UseEmpty = false;
    std::int32_t m_DeletedKey = 0;
    std::int32_t m_EmptyKey = 0;
    Bucket* m_Table = nullptr;
    std::uint64_t m_BucketCount = 0;
    std::uint64_t m_ElementCount = 0; // buckets holding a key other than the empty key
    std::uint64_t m_ShrinkThreshold = 0;
    std::uint64_t m_EnlargeThreshold = 0;
    bool m_ConsiderShrink = false;

private:
    bool Rehash(std::uint64_t bucketCount);
    // Shrinks after erasures left the table sparse, then grows it (once) so that additional new
    // entries go in without growing again: the resizing that many single insertions would do.
    void ConsiderShrinking();
    void MakeRoomFor(std::uint64_t additional);
};
