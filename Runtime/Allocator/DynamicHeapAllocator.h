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

#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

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

private:
    struct PoolRecord;
    struct PoolList
    {
        PoolRecord* prev = nullptr; // least recently used end
        PoolRecord* next = nullptr; // most recently used end (front)
    };
    struct LargeAllocationRecord;
    struct CachedBlock;

    // The freed-block cache of the unlocked heaps.
    static constexpr size_t kCacheGranule = 16;
    static constexpr size_t kCacheClassCount = 68; // block sizes below 1,088 bytes
    static constexpr size_t kLargestCachedRequest = 1024;
    static constexpr std::uint32_t kCacheBlocksPerClass = 32;
    void* AllocateFromCache(PoolList& list, size_t rounded);
    bool CacheFreedBlock(PoolRecord* pool, void* ptr, size_t blockSize);
    // Takes ptr off its pool's cache; false when it is not cached.
    bool TakeFromCache(PoolRecord* pool, void* ptr);
    // Hands every cached block of the pool back to TLSF.
    void DrainCache(PoolRecord* pool);
    void DrainAllCaches();
    // Hands the cached blocks that directly follow ptr's block (with free blocks between) back to
    // TLSF, so that a reallocation sees the neighbours it would see without the cache.
    void ReleaseCachedSuccessors(PoolRecord* pool, void* ptr);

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
    static PoolRecord* FindPoolInList(const PoolList& list, const void* ptr);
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
    LargeAllocationRecord* m_LargeAllocations = nullptr;
};
