#pragma once
// OpenAddressingTable: a hash table kept in one power-of-two array of buckets, searched with
// triangular probing, in the manner of the object model's instance-ID map. It starts with (and
// after Clear returns to) 32 buckets, grows when an insertion would fill more than half of the
// buckets (deleted ones included; a rebuild drops those), and considers shrinking at the first
// insertion after erasures once fewer than a fifth of the buckets hold live entries, never going
// below 32. Erasing leaves a deleted bucket behind so that later entries of the same probe
// sequence are still found.
//
// The bucket type and its rules come from Traits:
//   using Key; using Bucket;
//   static std::uint32_t Hash(Key); static Key KeyOf(const Bucket&);
//   static bool IsEmpty(const Bucket&), IsDeleted(const Bucket&), Holds(const Bucket&, Key);
//   static void MakeEmpty(Bucket&), MakeDeleted(Bucket&);
//   static bool Claim(Bucket&, Key): turns a free bucket into one holding key (the caller fills
//     the rest); false for a key the bucket type cannot hold (a reserved value).
// Buckets are allocated lazily under the table's memory label, so an unused table costs nothing;
// an allocation failure leaves the table as it was (Insert then gives null). One thread at a
// time; a bucket pointer is valid until the next insertion, Clear or destruction.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"

template <class Traits>
class OpenAddressingTable
{
public:
    using Key = typename Traits::Key;
    using Bucket = typename Traits::Bucket;

    static constexpr std::size_t kMinimumBucketCount = 32;

    explicit OpenAddressingTable(MemLabelIdentifier label) : m_Label(label) {}
    ~OpenAddressingTable() { MOXEL_FREE(m_Label, m_Buckets); }
    OpenAddressingTable(const OpenAddressingTable&) = delete;
    OpenAddressingTable& operator=(const OpenAddressingTable&) = delete;

    // The bucket holding key, or null.
    Bucket* Find(Key key)
    {
        if (m_Used == m_Deleted)
            return nullptr;
        const std::size_t mask = m_BucketCount - 1;
        std::size_t index = Traits::Hash(key) & mask;
        for (std::size_t probe = 1; probe <= m_BucketCount; ++probe)
        {
            Bucket& bucket = m_Buckets[index];
            if (Traits::IsEmpty(bucket))
                return nullptr;
            if (!Traits::IsDeleted(bucket) && Traits::Holds(bucket, key))
                return &bucket;
            index = (index + probe) & mask;
        }
        return nullptr;
    }
    const Bucket* Find(Key key) const { return const_cast<OpenAddressingTable*>(this)->Find(key); }

    // The bucket of key; a new one (inserted set, only the key filled) when key was absent. Null
    // for a key the buckets cannot hold, or when the table was full and could not grow.
    Bucket* Insert(Key key, bool& inserted)
    {
        inserted = false;
        Bucket* bucket = nullptr;
        if (m_Buckets != nullptr)
        {
            // One pass finds the key or, on its way to an empty bucket, the first free place.
            const std::size_t mask = m_BucketCount - 1;
            std::size_t index = Traits::Hash(key) & mask;
            for (std::size_t probe = 1; probe <= m_BucketCount; ++probe)
            {
                Bucket& candidate = m_Buckets[index];
                if (Traits::IsEmpty(candidate))
                {
                    if (bucket == nullptr)
                        bucket = &candidate;
                    break;
                }
                if (Traits::IsDeleted(candidate))
                {
                    if (bucket == nullptr)
                        bucket = &candidate;
                }
                else if (Traits::Holds(candidate, key))
                    return &candidate;
                index = (index + probe) & mask;
            }
        }
        // The place found stands unless the table has to be rebuilt first.
        if (m_Buckets == nullptr || m_ConsiderShrink || m_Used + 1 > m_BucketCount / 2)
        {
            if (!MakeRoomForOneMore())
                return nullptr;
            bucket = FreeBucketFor(m_Buckets, m_BucketCount, key);
        }
        if (bucket == nullptr || !Traits::Claim(*bucket, key))
            return nullptr;
        if (Traits::IsDeleted(*bucket))
            --m_Deleted;
        else
            ++m_Used;
        inserted = true;
        return bucket;
    }

    // Grows (or shrinks first, after erasures) at once to what additional insertions of new keys
    // would make of the table one by one.
    bool Reserve(std::size_t additional)
    {
        if (additional == 0)
            return true;
        if (m_Buckets == nullptr)
            return Rehash(BucketsFor(additional, kMinimumBucketCount));
        ConsiderShrinking();
        if (m_Used + additional <= m_BucketCount / 2)
            return true;
        return Rehash(BucketsFor(m_Used - m_Deleted + additional, m_BucketCount));
    }

    // Starts loading the first bucket of key's probe sequence into the cache, for a Find or
    // Insert soon after.
    void Prefetch(Key key) const
    {
        if (m_Buckets != nullptr)
            __builtin_prefetch(m_Buckets + (Traits::Hash(key) & (m_BucketCount - 1)));
    }

    // Takes the entry of a bucket Find or Insert returned out of the table.
    void Erase(Bucket* bucket)
    {
        Traits::MakeDeleted(*bucket);
        ++m_Deleted;
        m_ConsiderShrink = true;
    }
    bool Erase(Key key)
    {
        Bucket* bucket = Find(key);
        if (bucket == nullptr)
            return false;
        Erase(bucket);
        return true;
    }

    // Back to no entries and the first 32 buckets (allocated at the next insertion).
    void Clear()
    {
        MOXEL_FREE(m_Label, m_Buckets);
        m_Buckets = nullptr;
        m_BucketCount = 0;
        m_Used = 0;
        m_Deleted = 0;
        m_ConsiderShrink = false;
    }

    std::size_t GetLiveCount() const { return m_Used - m_Deleted; }
    bool IsEmpty() const { return m_Used == m_Deleted; }
    // 32 for a table that has not allocated yet.
    std::size_t GetBucketCount() const { return m_BucketCount != 0 ? m_BucketCount : kMinimumBucketCount; }

    // Calls visit(bucket) for every live bucket, in table order.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (std::size_t i = 0; i < m_BucketCount && m_Used != m_Deleted; ++i)
        {
            const Bucket& bucket = m_Buckets[i];
            if (!Traits::IsEmpty(bucket) && !Traits::IsDeleted(bucket))
                visit(bucket);
        }
    }

private:
    // The first free or deleted bucket on key's probe sequence; null when there is none.
    static Bucket* FreeBucketFor(Bucket* buckets, std::size_t bucketCount, Key key)
    {
        const std::size_t mask = bucketCount - 1;
        std::size_t index = Traits::Hash(key) & mask;
        for (std::size_t probe = 1; probe <= bucketCount; ++probe)
        {
            Bucket& bucket = buckets[index];
            if (Traits::IsEmpty(bucket) || Traits::IsDeleted(bucket))
                return &bucket;
            index = (index + probe) & mask;
        }
        return nullptr;
    }

    // The smallest power of two of at least minimum buckets that keeps entries below half full.
    static std::size_t BucketsFor(std::size_t entries, std::size_t minimum)
    {
        std::size_t count = kMinimumBucketCount;
        while (count < minimum || entries >= count / 2)
            count *= 2;
        return count;
    }

    void ConsiderShrinking()
    {
        if (!m_ConsiderShrink)
            return;
        m_ConsiderShrink = false;
        const std::size_t live = m_Used - m_Deleted;
        if (live < m_BucketCount / 5 && m_BucketCount > kMinimumBucketCount)
        {
            std::size_t count = m_BucketCount / 2;
            while (count > kMinimumBucketCount && live < count / 5)
                count /= 2;
            Rehash(count);
        }
    }

    bool MakeRoomForOneMore()
    {
        if (m_Buckets == nullptr)
            return Rehash(kMinimumBucketCount);
        ConsiderShrinking();
        if (m_Used + 1 <= m_BucketCount / 2)
            return true;
        // A rebuild drops the deleted buckets; it keeps the size when that makes room enough, and
        // doubles when the live entries alone would fill half of it.
        return Rehash(BucketsFor(m_Used - m_Deleted + 1, m_BucketCount));
    }

    bool Rehash(std::size_t bucketCount)
    {
        auto* buckets = static_cast<Bucket*>(MOXEL_MALLOC_ALIGNED(
            m_Label, bucketCount * sizeof(Bucket), alignof(Bucket) > 16 ? alignof(Bucket) : 16));
        if (buckets == nullptr)
            return false;
        for (std::size_t i = 0; i < bucketCount; ++i)
            Traits::MakeEmpty(buckets[i]);
        std::size_t live = 0;
        for (std::size_t i = 0; i < m_BucketCount; ++i)
        {
            const Bucket& bucket = m_Buckets[i];
            if (Traits::IsEmpty(bucket) || Traits::IsDeleted(bucket))
                continue;
            *FreeBucketFor(buckets, bucketCount, Traits::KeyOf(bucket)) = bucket;
            ++live;
        }
        MOXEL_FREE(m_Label, m_Buckets);
        m_Buckets = buckets;
        m_BucketCount = bucketCount;
        m_Used = live;
        m_Deleted = 0;
        return true;
    }

    MemLabelIdentifier m_Label;
    Bucket* m_Buckets = nullptr;
    std::size_t m_BucketCount = 0;
    std::size_t m_Used = 0;    // buckets that are not empty, deleted ones included
    std::size_t m_Deleted = 0; // buckets holding the deleted mark
    bool m_ConsiderShrink = false;
};
