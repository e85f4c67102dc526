#pragma once
// The engine's general heap: memory drawn from the system in pools managed with TLSF
// (Two-Level Segregated Fit), and requests of a quarter of the pool size or more taken straight
// from the system heap behind a small header. Empty pools go back to the system at once.
// With use locking every operation holds the recursive lock; without it only the main thread
// allocates and frees, and other threads may only ask Contains and GetPtrSize.
//
// Without locking (the main-thread heaps) each pool keeps a small cache of freed blocks of up to
// about a kilobyte, a bounded list per 16-byte size class, in front of TLSF: most small requests are
// served from it and most small frees end in it, without a TLSF search or merge. A cached block
// counts as freed: the statistics and the pool's live blocks drop when it enters the cache and rise
// when it leaves, so a pool whose last live block is freed is released at once with whatever it
// caches. TLSF sees the cached blocks as used, so they are handed back to it (merged with their
// neighbours) wherever its answer could differ: before a reallocation tries to grow into the
// blocks that follow, before a pool is found too full for a request, and before the integrity
// check.
//
// With thread caches (EnableThreadCaches, the locking heaps of the threads other than the main one)
// every thread keeps such a cache of its own in front of the heap, so that most small requests and
// frees take no lock and do not wait for the other threads; see DynamicHeapThreadCache.cpp.

#include <atomic>
#include <cstdint>

#include "Kits/TLSF/tlsf.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/FreedBlockLists.h"
#include "Runtime/Threads/Mutex.h"

struct DynamicHeapThreadCache;

class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(std::uint32_t poolSize, size_t smallRequestThreshold, bool useLocking,
                         std::uint64_t reservedWord, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    bool CheckIntegrity() override;
    // Drains the calling thread's cache of this heap (a thread's caches also drain when it ends).
    void ThreadCleanup() override;

    // Gives every thread a bounded cache of freed small blocks in front of this locking heap; for
    // the heaps of the threads other than the main one, called before any other thread uses it.
    // False (and the heap stays as it was) for a heap without locking, or when the process already
    // has as many heaps with thread caches as a thread can keep caches for.
    bool EnableThreadCaches();

    // The cache alone, for the memory manager's direct route on the main thread, which takes the
    // full route when these give nothing: a cached block for a request of 1 to 1,024 bytes with
    // 16-byte alignment, or null; and true when a freed block went into its pool's cache (counted
    // as freed), false leaving the block alone. Heaps with locking have no cache and always say no.
    [[gnu::always_inline]] void* AllocateCached(size_t size)
    {
        if (!m_UseCache || size - 1 >= kLargestCachedRequest)
            return nullptr;
        const size_t rounded = RoundToGranule(size);
        return AllocateFromCache(rounded < m_SmallRequestThreshold ? m_SmallPools : m_LargePools, rounded);
    }
    [[gnu::always_inline]] bool DeallocateCached(void* ptr)
    {
        if (!m_UseCache || ptr == nullptr)
            return false;
        PoolRecord* pool = FindPoolInList(m_SmallPools, ptr);
        if (pool == nullptr)
            pool = FindPoolInList(m_LargePools, ptr);
        return pool != nullptr && CacheIfNotLast(pool, ptr, tlsf_block_size(ptr));
    }

private:
    struct PoolRecord;
    struct PoolList
    {
        PoolRecord* prev = nullptr; // least recently used end
        PoolRecord* next = nullptr; // most recently used end (front)
    };
    struct LargeAllocationRecord;

    // The freed-block cache of the unlocked heaps.
    static constexpr size_t kCacheGranule = FreedBlockLists::kGranule;
    static constexpr size_t kLargestCachedRequest = FreedBlockLists::kLargestRequest;
    static constexpr std::uint32_t kCacheBlocksPerClass = 32;

    struct PoolRecord
    {
        PoolRecord* prev; // towards the front of its list
        PoolRecord* next; // towards the least recently used end
        tlsf_t tlsf;
        void* memory;
        std::uint32_t size;
        // Updated atomically in the heaps with thread caches, whose caches change it outside the lock.
        AllocatorCounter<std::int32_t> liveBlocks;
        // Freed blocks, used only by heaps without locking; each list holds at most
        // kCacheBlocksPerClass blocks, so a block is found on it by a short walk.
        FreedBlockLists cache;
    };

    [[gnu::always_inline]] static bool PoolHolds(const PoolRecord* pool, const void* ptr)
    {
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(pool->memory);
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(ptr);
        return address >= start && address - start < pool->size;
    }
    [[gnu::always_inline]] static PoolRecord* FindPoolInList(const PoolList& list, const void* ptr)
    {
        for (PoolRecord* pool = list.next; pool != nullptr; pool = pool->next)
        {
            if (PoolHolds(pool, ptr))
                return pool;
        }
        return nullptr;
    }

    [[gnu::always_inline]] void* AllocateFromCache(PoolList& list, size_t rounded)
    {
        PoolRecord* pool = list.next;
        if (pool == nullptr)
            return nullptr;
        void* block = pool->cache.Pop(FreedBlockLists::ClassOfRequest(rounded));
        if (block == nullptr)
            return nullptr;
        ++pool->liveBlocks;
        RegisterAllocation(tlsf_block_size(block), 0);
        return block;
    }
    // The cached free: the pool keeps at least one other live block, so it stays.
    [[gnu::always_inline]] bool CacheIfNotLast(PoolRecord* pool, void* ptr, size_t blockSize)
    {
        if (pool->liveBlocks <= 1 || !FreedBlockLists::Holds(ptr, blockSize) ||
            !pool->cache.Push(ptr, blockSize, kCacheBlocksPerClass))
            return false;
        RegisterDeallocation(blockSize, 0);
        --pool->liveBlocks;
        return true;
    }
    // Takes ptr off the cache that holds it (its pool's, or any thread's); false when it is not
    // cached.
    bool TakeFromCache(PoolRecord* pool, void* ptr);
    // Hands every cached block of the pool back to TLSF.
    void DrainCache(PoolRecord* pool);
    void DrainAllCaches();
    // Hands the cached blocks that directly follow ptr's block (with free blocks between) back to
    // TLSF, so that a reallocation sees the neighbours it would see without the cache.
    void ReleaseCachedSuccessors(PoolRecord* pool, void* ptr);

    static size_t RoundToGranule(size_t size) { return (size + kCacheGranule - 1) & ~(kCacheGranule - 1); }

    // Counter and live-block updates: plain in the heaps whose counters only one thread or the
    // lock holder changes, atomic in the heaps with thread caches.
    void CountAllocation(size_t allocatedBytes, size_t bookkeepingBytes)
    {
        if (m_ThreadCaching)
            RegisterAllocationShared(allocatedBytes, bookkeepingBytes);
        else
            RegisterAllocation(allocatedBytes, bookkeepingBytes);
    }
    void CountDeallocation(size_t allocatedBytes, size_t bookkeepingBytes)
    {
        if (m_ThreadCaching)
            RegisterDeallocationShared(allocatedBytes, bookkeepingBytes);
        else
            RegisterDeallocation(allocatedBytes, bookkeepingBytes);
    }
    // A pool block's size change in place: the new size counts before the old one goes.
    void CountResize(size_t newSize, size_t oldSize);
    std::int32_t AddLiveBlocks(PoolRecord* pool, std::int32_t delta)
    {
        if (m_ThreadCaching)
            return pool->liveBlocks.FetchAdd(delta);
        return pool->liveBlocks += delta;
    }

    // The per-thread caches of freed blocks in front of a locking heap (DynamicHeapThreadCache.cpp).
    // A block in a thread's cache counts as freed: the statistics and its pool's live blocks drop
    // when it enters and rise when it leaves. A block enters only while its pool keeps another live
    // block; when a pool's last live block is freed, its blocks are taken out of every cache and
    // the pool is released. The owning thread works on its cache under the cache's own lock alone;
    // everything that touches other threads' caches holds the heap lock first.
    using ThreadCache = DynamicHeapThreadCache;
    friend struct DynamicHeapThreadCache;
    static constexpr std::uint32_t kThreadCacheBlocksPerClass = 32;
    static constexpr std::uint32_t kThreadCacheRefill = 8;
    static constexpr int kIndexedPoolCount = 32;
    // Pools whose blocks may be cached, found without the lock: the range word (start address in
    // the low 48 bits, size in kilobytes above) is set after the pool and cleared before it goes.
    struct IndexedPool
    {
        std::atomic<std::uint64_t> range{0};
        std::atomic<PoolRecord*> pool{nullptr};
    };
    void* AllocateFromThreadCache(size_t size);
    bool DeallocateToThreadCache(void* ptr);
    // The calling thread's cache for this heap, locked; null when it has none and none can be made.
    ThreadCache* AcquireThreadCache();
    ThreadCache* AttachThreadCache(ThreadCache* cache);
    // Under the lock, after pool served a cacheable request: more blocks of the request's class
    // from it for the calling thread's cache, when that class is empty there.
    void RefillThreadCache(PoolRecord* pool, size_t size);
    // Under the lock: half of a full class of the thread's cache back to TLSF.
    void FlushThreadCacheClass(ThreadCache* cache, size_t sizeClass);
    // Under the lock: the blocks of every thread's cache back to TLSF; false when they held none.
    bool DrainThreadCaches();
    bool TakeFromThreadCaches(const void* ptr);
    // Under the lock, for a pool whose last live block was freed: its blocks out of every cache.
    // They go with the pool when it stays empty; they go back to TLSF when a cache's owner took one
    // meanwhile, which the result says (true: the pool is in use again).
    bool RecallPoolBlocks(PoolRecord* pool);
    // Under the lock: the pool's blocks out of every thread's cache, each handed to release.
    template <class Release>
    void TakePoolBlocksFromThreadCaches(PoolRecord* pool, Release&& release);
    void ReturnCachedBlock(void* block);
    // Under the lock, when the heap goes: every cache forgets its blocks and this heap.
    void DetachThreadCaches();
    void IndexPool(PoolRecord* pool);
    void UnindexPool(PoolRecord* pool);
    PoolRecord* FindIndexedPool(const void* ptr) const;
    // Under the lock: the thread's cache empties back to TLSF and leaves this heap.
    void ReleaseThreadCache(ThreadCache* cache);

    void* AllocateUncached(size_t size, int align);
    void* AllocateFromPools(size_t size, size_t rounded, int align);
    // The locking heaps' free, and the main-thread heaps' when the cache does not take the block.
    bool TryDeallocateLocked(void* ptr);
    void DeallocatePoolBlock(PoolList& list, PoolRecord* pool, void* ptr);
    // False when ptr is no large allocation of this heap either.
    bool DeallocateLarge(void* ptr);
    // The pool that serves a request the front pool could not: another pool of the list or a new
    // one; null when none can. block receives the allocation.
    PoolRecord* SearchPools(PoolList& list, size_t size, size_t rounded, int align, void*& block);
    PoolRecord* CreatePool(PoolList& list, size_t rounded);
    void* AllocateLarge(size_t size, int align);
    // Owner lookups; the caller holds the lock whenever another thread could change the lists.
    PoolRecord* FindPool(const void* ptr, PoolList** list) const;
    LargeAllocationRecord* FindLargeAllocation(const void* ptr) const;
    bool ContainsUnlocked(const void* ptr) const;
    // List changes, always made under the lock so that other threads may search the lists.
    void LinkAtFront(PoolList& list, PoolRecord* pool);
    void Unlink(PoolList& list, PoolRecord* pool);
    void MoveToFront(PoolList& list, PoolRecord* pool);
    void ReleasePool(PoolList& list, PoolRecord* pool);
    void ReleaseLargeAllocation(LargeAllocationRecord* record);

    std::uint64_t m_ReservedWord;
    size_t m_SmallRequestThreshold;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    mutable Mutex m_Lock;
    bool m_UseLocking;
    std::uint32_t m_PoolSize;
    bool m_UseCache;
    bool m_ThreadCaching = false;
    int m_ThreadCacheSlot = -1;
    ThreadCache* m_ThreadCaches = nullptr; // every thread's cache of this heap, under the lock
    std::atomic<int> m_IndexedPoolCount{0};
    IndexedPool m_IndexedPools[kIndexedPoolCount];
    LargeAllocationRecord* m_LargeAllocations = nullptr;
};
