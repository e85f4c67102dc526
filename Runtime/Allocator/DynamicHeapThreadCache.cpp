// The per-thread caches of freed blocks in front of a locking DynamicHeapAllocator.
//
// Every thread that allocates from or frees into such a heap gets a cache of its own: bounded
// lists of freed blocks of up to about a kilobyte by 16-byte class. A request of the class is
// served from the list and a free ends on it, under the cache's own lock, which only the owning
// thread takes as a rule, so neither waits for the other threads. An empty class is refilled with a
// few blocks from the pool that served the request, and half of a full class goes back to TLSF, so
// one heap lock serves several operations even when one thread allocates what another frees.
//
// Counting: a cached block counts as freed, in the statistics (atomically, as the owner changes them
// without the heap lock) and in its pool's live blocks. A block only enters a cache while its pool
// keeps another live block, so every pool with cached blocks has a live one; when a pool's last live
// block is freed, the heap takes that pool's blocks out of every cache and releases the pool, unless
// an owner took one of them meanwhile. Pools whose blocks may be cached are indexed, so that the
// owner finds a block's pool without the lock.
//
// The caches go back to TLSF wherever the heap's answer could differ without them: before it takes
// a new pool (or serves from the system heap a request only its front pool may serve), before an
// in-place reallocation looks at the blocks that follow, and before the integrity check.
//
// Locks: the heap lock comes before a cache lock; the owner never takes the heap lock while it
// holds its cache's. The caches of a thread are drained into their heaps when the thread ends (and
// by the heap's ThreadCleanup); a heap outlives the threads that use it, and when it goes its
// caches forget it.

#include <new>

#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Threads/SpinPause.h"

struct DynamicHeapThreadCache
{
    std::atomic<bool> busy{false};
    DynamicHeapAllocator* heap = nullptr; // changed with busy held, under the heap's lock
    DynamicHeapThreadCache* previous = nullptr; // the heap's list of caches, under its lock
    DynamicHeapThreadCache* next = nullptr;
    FreedBlockLists blocks;

    void Lock()
    {
        while (busy.exchange(true, std::memory_order_acquire))
        {
            while (busy.load(std::memory_order_relaxed))
                SpinPause();
        }
    }
    void Unlock() { busy.store(false, std::memory_order_release); }

    // At the end of the calling thread: every cache back into its heap, and freed.
    static void ReleaseCallingThreadCaches();
};

namespace
{
// A block in a thread's cache keeps its pool in its second word, after the lists' link (every
// block has room for three words).
constexpr int kPoolWord = 1;

// Heaps with thread caches at once, each with its place in every thread's table.
constexpr int kThreadCacheSlotCount = 16;
std::atomic<std::uint32_t> g_ThreadCacheSlotsInUse{0};

thread_local DynamicHeapThreadCache* t_ThreadCaches[kThreadCacheSlotCount];
thread_local bool t_ThreadCachesReleased = false;

// Made on the thread's first cache; its destructor runs when the thread ends.
struct ThreadCacheReleaser
{
    bool armed = false;
    ~ThreadCacheReleaser()
    {
        if (armed)
            DynamicHeapThreadCache::ReleaseCallingThreadCaches();
    }
};
thread_local ThreadCacheReleaser t_ThreadCacheReleaser;

constexpr int kRangeSizeShift = 48;
constexpr std::uint64_t kRangeStartMask = (std::uint64_t(1) << kRangeSizeShift) - 1;
constexpr size_t kRangeSizeUnit = 1024;
} // namespace

void DynamicHeapThreadCache::ReleaseCallingThreadCaches()
{
    // Frees after this point (other thread-exit handlers) take the heaps' locked route.
    t_ThreadCachesReleased = true;
    for (DynamicHeapThreadCache*& cache : t_ThreadCaches)
    {
        if (cache == nullptr)
            continue;
        cache->Lock();
        DynamicHeapAllocator* heap = cache->heap;
        cache->Unlock();
        if (heap != nullptr)
        {
            Mutex::AutoLock lock(heap->m_Lock);
            heap->ReleaseThreadCache(cache);
        }
        cache->~DynamicHeapThreadCache();
        LowLevelFree(cache, sizeof(DynamicHeapThreadCache));
        cache = nullptr;
    }
}

bool DynamicHeapAllocator::EnableThreadCaches()
{
    if (!m_UseLocking || m_ThreadCaching)
        return m_ThreadCaching;
    std::uint32_t used = g_ThreadCacheSlotsInUse.load(std::memory_order_relaxed);
    for (;;)
    {
        const std::uint32_t free = ~used & ((std::uint32_t(1) << kThreadCacheSlotCount) - 1);
        if (free == 0)
            return false;
        const int slot = __builtin_ctz(free);
        if (g_ThreadCacheSlotsInUse.compare_exchange_weak(used, used | (std::uint32_t(1) << slot),
                                                          std::memory_order_acq_rel))
        {
            m_ThreadCacheSlot = slot;
            break;
        }
    }
    Mutex::AutoLock lock(m_Lock);
    m_ThreadCaching = true;
    return true;
}

void DynamicHeapAllocator::DetachThreadCaches()
{
    // The blocks go with the pools, which the destructor frees next.
    for (ThreadCache* cache = m_ThreadCaches; cache != nullptr;)
    {
        ThreadCache* next = cache->next;
        cache->Lock();
        cache->blocks.RemoveAll([](void*) {});
        cache->heap = nullptr;
        cache->previous = nullptr;
        cache->next = nullptr;
        cache->Unlock();
        cache = next;
    }
    m_ThreadCaches = nullptr;
    m_ThreadCaching = false;
    g_ThreadCacheSlotsInUse.fetch_and(~(std::uint32_t(1) << m_ThreadCacheSlot), std::memory_order_acq_rel);
    m_ThreadCacheSlot = -1;
}

DynamicHeapAllocator::ThreadCache* DynamicHeapAllocator::AcquireThreadCache()
{
    if (t_ThreadCachesReleased)
        return nullptr;
    ThreadCache*& slot = t_ThreadCaches[m_ThreadCacheSlot];
    if (slot == nullptr)
    {
        void* memory = LowLevelAllocate(sizeof(ThreadCache));
        if (memory == nullptr)
            return nullptr;
        slot = new (memory) ThreadCache();
        t_ThreadCacheReleaser.armed = true;
    }
    ThreadCache* cache = slot;
    cache->Lock();
    if (__builtin_expect(cache->heap == this, 1))
        return cache;
    cache->Unlock();
    return AttachThreadCache(cache);
}

DynamicHeapAllocator::ThreadCache* DynamicHeapAllocator::AttachThreadCache(ThreadCache* cache)
{
    // The cache is new, or its heap was destroyed and this one took its place in the table.
    Mutex::AutoLock lock(m_Lock);
    cache->Lock();
    cache->heap = this;
    cache->previous = nullptr;
    cache->next = m_ThreadCaches;
    if (m_ThreadCaches != nullptr)
        m_ThreadCaches->previous = cache;
    m_ThreadCaches = cache;
    return cache;
}

void DynamicHeapAllocator::ReleaseThreadCache(ThreadCache* cache)
{
    cache->Lock();
    if (cache->heap != this)
    {
        cache->Unlock();
        return;
    }
    cache->blocks.RemoveAll([this](void* block) { ReturnCachedBlock(block); });
    cache->heap = nullptr;
    cache->Unlock();
    if (cache->previous != nullptr)
        cache->previous->next = cache->next;
    else
        m_ThreadCaches = cache->next;
    if (cache->next != nullptr)
        cache->next->previous = cache->previous;
    cache->previous = nullptr;
    cache->next = nullptr;
}

void DynamicHeapAllocator::ThreadCleanup()
{
    if (!m_ThreadCaching || t_ThreadCachesReleased)
        return;
    ThreadCache* cache = t_ThreadCaches[m_ThreadCacheSlot];
    if (cache == nullptr)
        return;
    Mutex::AutoLock lock(m_Lock);
    ReleaseThreadCache(cache);
}

void* DynamicHeapAllocator::AllocateFromThreadCache(size_t size)
{
    if (size - 1 >= kLargestCachedRequest)
        return nullptr;
    ThreadCache* cache = AcquireThreadCache();
    if (cache == nullptr)
        return nullptr;
    void* block = cache->blocks.Pop(FreedBlockLists::ClassOfRequest(RoundToGranule(size)));
    // Under the cache's lock, so that a pool whose last live block is being freed sees it taken.
    if (block != nullptr)
        AddLiveBlocks(static_cast<PoolRecord*>(static_cast<void**>(block)[kPoolWord]), 1);
    cache->Unlock();
    if (block != nullptr)
        CountAllocation(tlsf_block_size(block), 0);
    return block;
}

bool DynamicHeapAllocator::DeallocateToThreadCache(void* ptr)
{
    PoolRecord* pool = FindIndexedPool(ptr);
    if (pool == nullptr)
        return false;
    const size_t blockSize = tlsf_block_size(ptr);
    if (!FreedBlockLists::Holds(ptr, blockSize))
        return false;
    ThreadCache* cache = AcquireThreadCache();
    if (cache == nullptr)
        return false;
    const size_t sizeClass = blockSize / kCacheGranule;
    if (cache->blocks.CountInClass(sizeClass) >= kThreadCacheBlocksPerClass)
    {
        cache->Unlock();
        {
            Mutex::AutoLock lock(m_Lock);
            FlushThreadCacheClass(cache, sizeClass);
        }
        cache->Lock();
    }
    // Only the owner adds to its cache, so the class has room now; the pool keeps another live
    // block, or the free takes the locked route, which releases the pool.
    bool cached = false;
    if (pool->liveBlocks.DecrementAbove(1))
    {
        static_cast<void**>(ptr)[kPoolWord] = pool;
        cached = cache->blocks.Push(ptr, blockSize, kThreadCacheBlocksPerClass);
        if (!cached)
            AddLiveBlocks(pool, 1);
    }
    cache->Unlock();
    if (cached)
        CountDeallocation(blockSize, 0);
    return cached;
}

void DynamicHeapAllocator::RefillThreadCache(PoolRecord* pool, size_t size)
{
    if (FindIndexedPool(pool->memory) != pool)
        return;
    const size_t rounded = RoundToGranule(size);
    const size_t sizeClass = FreedBlockLists::ClassOfRequest(rounded);
    ThreadCache* cache = AcquireThreadCache();
    if (cache == nullptr)
        return;
    if (cache->blocks.CountInClass(sizeClass) == 0)
    {
        // The extra blocks count as freed from the start: neither the statistics nor the pool's
        // live blocks see them until the owner hands them out.
        for (std::uint32_t taken = 1; taken < kThreadCacheRefill; ++taken)
        {
            void* block = tlsf_memalign(pool->tlsf, kCacheGranule, rounded);
            if (block == nullptr)
                break;
            const size_t blockSize = tlsf_block_size(block);
            if (blockSize / kCacheGranule != sizeClass || !FreedBlockLists::Holds(block, blockSize))
            {
                tlsf_free(pool->tlsf, block);
                break;
            }
            static_cast<void**>(block)[kPoolWord] = pool;
            cache->blocks.Push(block, blockSize, kThreadCacheBlocksPerClass);
        }
    }
    cache->Unlock();
}

void DynamicHeapAllocator::FlushThreadCacheClass(ThreadCache* cache, size_t sizeClass)
{
    cache->Lock();
    while (cache->blocks.CountInClass(sizeClass) > kThreadCacheBlocksPerClass / 2)
        ReturnCachedBlock(cache->blocks.Pop(sizeClass));
    cache->Unlock();
}

void DynamicHeapAllocator::ReturnCachedBlock(void* block)
{
    // A pool with cached blocks has a live one too, and goes only under the lock the caller holds.
    PoolRecord* pool = FindPool(block, nullptr);
    tlsf_free(pool->tlsf, block);
}

bool DynamicHeapAllocator::DrainThreadCaches()
{
    bool drained = false;
    for (ThreadCache* cache = m_ThreadCaches; cache != nullptr; cache = cache->next)
    {
        cache->Lock();
        drained = drained || cache->blocks.Count() != 0;
        cache->blocks.RemoveAll([this](void* block) { ReturnCachedBlock(block); });
        cache->Unlock();
    }
    return drained;
}

bool DynamicHeapAllocator::TakeFromThreadCaches(const void* ptr)
{
    const size_t blockSize = tlsf_block_size(const_cast<void*>(ptr));
    for (ThreadCache* cache = m_ThreadCaches; cache != nullptr; cache = cache->next)
    {
        cache->Lock();
        const bool taken = cache->blocks.Remove(ptr, blockSize);
        cache->Unlock();
        if (taken)
            return true;
    }
    return false;
}

template <class Release>
void DynamicHeapAllocator::TakePoolBlocksFromThreadCaches(PoolRecord* pool, Release&& release)
{
    for (ThreadCache* cache = m_ThreadCaches; cache != nullptr; cache = cache->next)
    {
        cache->Lock();
        cache->blocks.RemoveUnless([pool](void* block) { return !PoolHolds(pool, block); }, release);
        cache->Unlock();
    }
}

bool DynamicHeapAllocator::RecallPoolBlocks(PoolRecord* pool)
{
    // The recalled blocks are chained through their first word.
    void* recalled = nullptr;
    TakePoolBlocksFromThreadCaches(pool,
                                   [&recalled](void* block)
                                   {
                                       *static_cast<void**>(block) = recalled;
                                       recalled = block;
                                   });
    // Every cache has been seen: no owner can take a block of the pool any more.
    if (pool->liveBlocks == 0)
        return false;
    while (recalled != nullptr)
    {
        void* next = *static_cast<void**>(recalled);
        tlsf_free(pool->tlsf, recalled);
        recalled = next;
    }
    return true;
}

void DynamicHeapAllocator::IndexPool(PoolRecord* pool)
{
    const std::uint64_t start = reinterpret_cast<std::uintptr_t>(pool->memory);
    if (pool->size % kRangeSizeUnit != 0 || (start & ~kRangeStartMask) != 0 ||
        pool->size / kRangeSizeUnit >= (std::uint64_t(1) << (64 - kRangeSizeShift)))
        return;
    const std::uint64_t range = start | (std::uint64_t(pool->size / kRangeSizeUnit) << kRangeSizeShift);
    const int count = m_IndexedPoolCount.load(std::memory_order_relaxed);
    int index = 0;
    while (index < count && m_IndexedPools[index].range.load(std::memory_order_relaxed) != 0)
        ++index;
    // With every entry taken the pool is not indexed, and its blocks take the locked route.
    if (index == kIndexedPoolCount)
        return;
    m_IndexedPools[index].pool.store(pool, std::memory_order_relaxed);
    m_IndexedPools[index].range.store(range, std::memory_order_release);
    if (index == count)
        m_IndexedPoolCount.store(count + 1, std::memory_order_release);
}

void DynamicHeapAllocator::UnindexPool(PoolRecord* pool)
{
    const int count = m_IndexedPoolCount.load(std::memory_order_relaxed);
    for (int index = 0; index < count; ++index)
    {
        if (m_IndexedPools[index].pool.load(std::memory_order_relaxed) != pool)
            continue;
        m_IndexedPools[index].range.store(0, std::memory_order_release);
        m_IndexedPools[index].pool.store(nullptr, std::memory_order_relaxed);
        return;
    }
}

DynamicHeapAllocator::PoolRecord* DynamicHeapAllocator::FindIndexedPool(const void* ptr) const
{
    // The pool of a live or cached block stays in its entry until the block is freed, so the entry
    // that holds the address is read whole; the others may change meanwhile.
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(ptr);
    const int count = m_IndexedPoolCount.load(std::memory_order_acquire);
    for (int index = 0; index < count; ++index)
    {
        const std::uint64_t range = m_IndexedPools[index].range.load(std::memory_order_acquire);
        const std::uint64_t start = range & kRangeStartMask;
        if (range != 0 && address - start < (range >> kRangeSizeShift) * kRangeSizeUnit)
            return m_IndexedPools[index].pool.load(std::memory_order_relaxed);
    }
    return nullptr;
}
