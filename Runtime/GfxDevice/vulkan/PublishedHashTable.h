#pragma once
// An open-addressing hash table whose lookups take no lock, for the caches that recording threads
// consult on every draw (a program's pipelines and descriptor sets). Power-of-two bucket counts
// from 32, triangular probing, never more than half full. Changes (inserts, removals, growth) are
// made under the table's mutex, which the caller holds through the Locked operations.
//
// Publication: an entry's key and value are written while its bucket is still empty and the
// bucket's state word is set last (release); a reader compares a key only after it has seen the
// word (acquire). Entries are never rewritten: a removal only marks the bucket dead, and a reader
// that still finds the entry live was ordered before the removal. Growth builds a new bucket array
// from the live entries and publishes it whole. Replaced arrays may still be probed by readers: they
// go to the deferred release queue when one is given, else they stay until the table is destroyed
// (tables that only grow keep less than their live array that way).
//
// Traits: static std::uint32_t Hash(const Key&); static bool Equal(const Key& stored, const Key& probed).

#include <atomic>
#include <cstdint>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/vulkan/VKResource.h"
#include "Runtime/Threads/Mutex.h"

constexpr std::uint64_t kPublishedTableInitialBuckets = 32;

template <class Key, class Value, class Traits>
class PublishedHashTable
{
public:
    explicit PublishedHashTable(DeferredReleaseQueue* retireQueue = nullptr)
        : m_Current(CreateBuckets(kPublishedTableInitialBuckets)), m_RetireQueue(retireQueue)
    {
    }
    ~PublishedHashTable() { FreeChain(m_Current.load(std::memory_order_relaxed)); }
    PublishedHashTable(const PublishedHashTable&) = delete;
    PublishedHashTable& operator=(const PublishedHashTable&) = delete;

    // Without a lock: the live entry's value, or false.
    bool Find(const Key& key, std::uint32_t hash, Value& value) const
    {
        const Buckets& buckets = *m_Current.load(std::memory_order_acquire);
        const Entry* entry = Probe(buckets, key, hash);
        if (entry == nullptr)
            return false;
        value = entry->value;
        return true;
    }

    Mutex& GetMutex() { return m_Mutex; }

    // The live entry's value, or null; the mutex held.
    const Value* FindLocked(const Key& key, std::uint32_t hash) const
    {
        const Entry* entry = Probe(*m_Current.load(std::memory_order_relaxed), key, hash);
        return entry != nullptr ? &entry->value : nullptr;
    }

    // Adds an entry for a key that is not in the table; the mutex held.
    void InsertLocked(const Key& key, std::uint32_t hash, const Value& value)
    {
        Buckets* current = m_Current.load(std::memory_order_relaxed);
        if (current->used + 1 > current->bucketCount / 2)
            current = Rebuild(*current);
        Place(*current, key, hash, value);
    }

    // Marks every live entry for which match(key, value) holds dead, after calling
    // removed(key, value) for it; the mutex held.
    template <class Match, class Removed>
    void RemoveLocked(Match match, Removed removed)
    {
        Buckets& buckets = *m_Current.load(std::memory_order_relaxed);
        for (std::uint64_t i = 0; i < buckets.bucketCount; ++i)
        {
            Entry& entry = buckets.entries[i];
            if (entry.state.load(std::memory_order_relaxed) == kLive && match(entry.key, entry.value))
            {
                removed(entry.key, entry.value);
                entry.state.store(kDead, std::memory_order_seq_cst);
                --buckets.live;
            }
        }
    }

    // visit(key, value) for every live entry; the mutex held.
    template <class Visit>
    void ForEachLocked(Visit visit) const
    {
        const Buckets& buckets = *m_Current.load(std::memory_order_relaxed);
        for (std::uint64_t i = 0; i < buckets.bucketCount; ++i)
            if (buckets.entries[i].state.load(std::memory_order_relaxed) == kLive)
                visit(buckets.entries[i].key, buckets.entries[i].value);
    }

    // Back to 32 empty buckets, every array freed at once: only while no reader can probe.
    void ResetLocked()
    {
        Buckets* current = m_Current.load(std::memory_order_relaxed);
        m_Current.store(CreateBuckets(kPublishedTableInitialBuckets), std::memory_order_release);
        FreeChain(current);
    }

    std::uint64_t GetBucketCount() const { return m_Current.load(std::memory_order_acquire)->bucketCount; }
    std::uint64_t GetLiveCount() const { return m_Current.load(std::memory_order_acquire)->live; }

private:
    enum : std::uint32_t
    {
        kEmpty = 0,
        kLive = 1,
        kDead = 2,
    };
    struct Entry
    {
        Key key;
        Value value;
        std::atomic<std::uint32_t> state;
    };
    struct Buckets
    {
        std::uint64_t bucketCount;
        std::uint64_t used; // live and dead entries
        std::uint64_t live;
        Buckets* retired;   // arrays this one replaced, kept while no queue takes them
        Entry* entries;
    };
    // A replaced array handed to the deferred release queue.
    class RetiredBuckets : public VKResource
    {
    public:
        explicit RetiredBuckets(Buckets* buckets) : m_Buckets(buckets) {}
        ~RetiredBuckets() override { FreeChain(m_Buckets); }

    private:
        Buckets* m_Buckets;
    };

    static Buckets* CreateBuckets(std::uint64_t bucketCount)
    {
        Buckets* buckets = MOXEL_NEW(Buckets, kMemGfxDevice);
        buckets->bucketCount = bucketCount;
        buckets->used = 0;
        buckets->live = 0;
        buckets->retired = nullptr;
        buckets->entries = static_cast<Entry*>(MOXEL_MALLOC_ALIGNED(kMemGfxDevice, sizeof(Entry) * bucketCount, 16));
        for (std::uint64_t i = 0; i < bucketCount; ++i)
            new (&buckets->entries[i].state) std::atomic<std::uint32_t>(kEmpty);
        return buckets;
    }

    static void FreeChain(Buckets* buckets)
    {
        while (buckets != nullptr)
        {
            Buckets* retired = buckets->retired;
            MOXEL_FREE(kMemGfxDevice, buckets->entries);
            MOXEL_DELETE(buckets, kMemGfxDevice);
            buckets = retired;
        }
    }

    // The live entry of the key, or null. Dead entries are stepped over: the probe only ends at an
    // empty bucket, of which a half-full table always has one.
    static const Entry* Probe(const Buckets& buckets, const Key& key, std::uint32_t hash)
    {
        const std::uint64_t mask = buckets.bucketCount - 1;
        std::uint64_t position = hash & mask;
        for (std::uint64_t step = 1;; ++step)
        {
            const Entry& entry = buckets.entries[position];
            const std::uint32_t state = entry.state.load(std::memory_order_acquire);
            if (state == kEmpty)
                return nullptr;
            if (state == kLive && Traits::Equal(entry.key, key) &&
                entry.state.load(std::memory_order_seq_cst) == kLive)
                return &entry;
            position = (position + step) & mask;
        }
    }

    static void Place(Buckets& buckets, const Key& key, std::uint32_t hash, const Value& value)
    {
        const std::uint64_t mask = buckets.bucketCount - 1;
        std::uint64_t position = hash & mask;
        for (std::uint64_t step = 1; buckets.entries[position].state.load(std::memory_order_relaxed) != kEmpty; ++step)
            position = (position + step) & mask;
        Entry& entry = buckets.entries[position];
        new (&entry.key) Key(key);
        new (&entry.value) Value(value);
        entry.state.store(kLive, std::memory_order_release);
        ++buckets.used;
        ++buckets.live;
    }

    // A new array for the live entries and one more, at most half full; published, the old one
    // retired.
    Buckets* Rebuild(Buckets& old)
    {
        std::uint64_t count = kPublishedTableInitialBuckets;
        while (count / 2 < old.live + 1)
            count *= 2;
        Buckets* rebuilt = CreateBuckets(count);
        for (std::uint64_t i = 0; i < old.bucketCount; ++i)
        {
            const Entry& entry = old.entries[i];
            if (entry.state.load(std::memory_order_relaxed) == kLive)
                Place(*rebuilt, entry.key, Traits::Hash(entry.key), entry.value);
        }
        m_Current.store(rebuilt, std::memory_order_release);
        if (m_RetireQueue != nullptr)
        {
            RetiredBuckets* retired = MOXEL_NEW(RetiredBuckets, kMemGfxDevice, &old);
            m_RetireQueue->Release(retired, true);
        }
        else
        {
            rebuilt->retired = &old;
        }
        return rebuilt;
    }

    std::atomic<Buckets*> m_Current;
    DeferredReleaseQueue* m_RetireQueue;
    mutable Mutex m_Mutex;
};
