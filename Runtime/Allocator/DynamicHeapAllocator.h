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

#include "Kits/TLSF/tlsf.h"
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

    // The cache alone, for the memory manager's direct route on the main thread, which takes the
    // full route when these give nothing: a cached block for a request of 1 to 1,024 bytes with
    // 16-byte alignment, or null; and true when a freed block went into its pool's cache (counted
    // as freed), false leaving the block alone. Heaps with locking have no cache and always say no.
    [[gnu::always_inline]] void* AllocateCached(size_t size)
    {
        if (!m_UseCache || size - 1 >= kLargestCachedRequest)
            return nullptr;
        const size_t rounded = (size + kCacheGranule - 1) & ~(kCacheGranule - 1);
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
    static constexpr size_t kCacheGranule = 16;
    static constexpr size_t kCacheClassCount = 68; // block sizes below 1,088 bytes
    static constexpr size_t kLargestCachedRequest = 1024;
    static constexpr std::uint32_t kCacheBlocksPerClass = 32;

    // A freed block waiting in its pool's cache: the link is laid over the block's own first bytes.
    struct CachedBlock
    {
        CachedBlock* next;
    };

    struct PoolRecord
    {
        PoolRecord* prev; // towards the front of its list
        PoolRecord* next; // towards the least recently used end
        tlsf_t tlsf;
        void* memory;
        std::uint32_t size;
        std::int32_t liveBlocks;
        // Freed blocks by block size / 16, used only by heaps without locking; each list holds at
        // most kCacheBlocksPerClass blocks, so a block is found on it by a short walk.
        std::uint32_t cachedBlocks;
        std::uint8_t cacheCounts[kCacheClassCount];
        CachedBlock* cacheHeads[kCacheClassCount];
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
        // Every block of class c holds at least c * 16 bytes; rounded is a multiple of 16.
        const size_t sizeClass = rounded / kCacheGranule;
        CachedBlock* block = pool->cacheHeads[sizeClass];
        if (block == nullptr)
            return nullptr;
        pool->cacheHeads[sizeClass] = block->next;
        --pool->cacheCounts[sizeClass];
        --pool->cachedBlocks;
        ++pool->liveBlocks;
        RegisterAllocation(tlsf_block_size(block), 0);
        return block;
    }
    [[gnu::always_inline]] bool CacheFreedBlock(PoolRecord* pool, void* ptr, size_t blockSize)
    {
        const size_t sizeClass = blockSize / kCacheGranule;
        if (sizeClass >= kCacheClassCount || pool->cacheCounts[sizeClass] >= kCacheBlocksPerClass ||
            (reinterpret_cast<std::uintptr_t>(ptr) & (kCacheGranule - 1)) != 0)
            return false;
        auto* block = static_cast<CachedBlock*>(ptr);
        block->next = pool->cacheHeads[sizeClass];
        pool->cacheHeads[sizeClass] = block;
        ++pool->cacheCounts[sizeClass];
        ++pool->cachedBlocks;
        return true;
    }
    // The cached free: the pool keeps at least one other live block, so it stays.
    [[gnu::always_inline]] bool CacheIfNotLast(PoolRecord* pool, void* ptr, size_t blockSize)
    {
        if (pool->liveBlocks <= 1 || !CacheFreedBlock(pool, ptr, blockSize))
            return false;
        RegisterDeallocation(blockSize, 0);
        --pool->liveBlocks;
        return true;
    }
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
