#include "Runtime/Allocator/DynamicHeapAllocator.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadIdentity.h"

struct DynamicHeapAllocator::LargeAllocationRecord
{
    LargeAllocationRecord* next;
    void* raw;
    void* user;
    size_t rawSize; // requested size + align + 7
    size_t requestedSize;
};

namespace
{
constexpr int kLargeAllocationProbes = 5;
constexpr double kProbePauseSeconds = 0.05;

constexpr int kLockSpinAttempts = 64;

// The heap holds its lock only for a few list operations, so a thread that finds it taken is
// better off retrying for a moment than sleeping: two threads sharing a locking heap (a worker
// allocating while the main thread frees its blocks) would otherwise wake each other through the
// kernel on nearly every call.
void LockBriefly(Mutex& mutex)
{
    for (int attempt = 0; attempt < kLockSpinAttempts; ++attempt)
    {
        if (mutex.TryLock())
            return;
        __builtin_ia32_pause();
    }
    mutex.Lock();
}

class ConditionalLock
{
public:
    ConditionalLock(Mutex& mutex, bool lock) : m_Mutex(lock ? &mutex : nullptr)
    {
        if (m_Mutex != nullptr)
            LockBriefly(*m_Mutex);
    }
    ~ConditionalLock()
    {
        if (m_Mutex != nullptr)
            m_Mutex->Unlock();
    }
    ConditionalLock(const ConditionalLock&) = delete;
    ConditionalLock& operator=(const ConditionalLock&) = delete;

private:
    Mutex* m_Mutex;
};

unsigned FloorLog2(size_t value)
{
    return 63u - static_cast<unsigned>(__builtin_clzll(value));
}

// The request rounded up to the alignment and then to the granule of its TLSF size class, so that
// every block of the class the request maps to can hold it. False when the rounding overflows.
bool RoundRequest(size_t size, size_t align, size_t& rounded)
{
    size_t value = 0;
    if (__builtin_add_overflow(size, align - 1, &value))
        return false;
    value &= ~(align - 1);
    if (value > 32)
    {
        const size_t granule = size_t(1) << FloorLog2(value / 32);
        if (__builtin_add_overflow(value, granule - 1, &value))
            return false;
        value &= ~(granule - 1);
    }
    rounded = value;
    return true;
}

// Large blocks carry their size in front of the user pointer: the word before it holds
// (requested size << 1) | padding flag, the u32 before that the padding length, and the padding
// itself is filled with 0xAA.
void WriteLargeHeader(std::uint8_t* raw, size_t padding, size_t requestedSize)
{
    std::uint8_t* user = raw + padding + sizeof(std::uint64_t);
    memset(raw, 0xAA, padding);
    if (padding != 0)
    {
        const std::uint32_t length = static_cast<std::uint32_t>(padding);
        memcpy(user - sizeof(std::uint64_t) - sizeof(std::uint32_t), &length, sizeof(length));
    }
    const std::uint64_t header = (static_cast<std::uint64_t>(requestedSize) << 1) | (padding != 0 ? 1u : 0u);
    memcpy(user - sizeof(header), &header, sizeof(header));
}

size_t ReadLargeRequestedSize(const void* user)
{
    std::uint64_t header = 0;
    memcpy(&header, static_cast<const std::uint8_t*>(user) - sizeof(header), sizeof(header));
    return static_cast<size_t>(header >> 1);
}

void IgnoreBlock(void* /*ptr*/, size_t /*size*/, int /*used*/, void* /*user*/) {}
} // namespace

DynamicHeapAllocator::DynamicHeapAllocator(std::uint32_t poolSize, size_t smallRequestThreshold,
                                           bool useLocking, std::uint64_t reservedWord, const char* name)
    : BaseAllocator(name), m_ReservedWord(reservedWord), m_SmallRequestThreshold(smallRequestThreshold),
      m_UseLocking(useLocking), m_PoolSize(poolSize), m_UseCache(!useLocking)
{
}

DynamicHeapAllocator::~DynamicHeapAllocator()
{
    Mutex::AutoLock lock(m_Lock);
    if (m_ThreadCaching)
        DetachThreadCaches();
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        PoolRecord* pool = list->next;
        while (pool != nullptr)
        {
            PoolRecord* next = pool->next;
            tlsf_destroy(pool->tlsf);
            LowLevelFree(pool->memory, pool->size);
            LowLevelFree(pool, sizeof(PoolRecord));
            pool = next;
        }
        *list = PoolList();
    }
    // Blocks still live when the allocator goes away would otherwise never be returned.
    while (m_LargeAllocations != nullptr)
    {
        LargeAllocationRecord* record = m_LargeAllocations;
        m_LargeAllocations = record->next;
        LowLevelFree(record->raw, record->rawSize);
        LowLevelFree(record, sizeof(LargeAllocationRecord));
    }
}

// Part of Allocate, kept apart for reading; inlined so that the common case makes no call.
[[gnu::always_inline]] inline void* DynamicHeapAllocator::AllocateFromPools(size_t size, size_t rounded,
                                                                            int align)
{
    PoolList& list = rounded < m_SmallRequestThreshold ? m_SmallPools : m_LargePools;
    PoolRecord* pool = list.next;
    void* block = pool != nullptr ? tlsf_memalign(pool->tlsf, static_cast<size_t>(align), rounded) : nullptr;
    // Nearly every request is served by the most recently used pool; the search stays out of line.
    if (__builtin_expect(block == nullptr, 0))
    {
        if (pool != nullptr && pool->cache.Count() != 0)
        {
            DrainCache(pool);
            block = tlsf_memalign(pool->tlsf, static_cast<size_t>(align), rounded);
        }
        if (block == nullptr)
        {
            pool = SearchPools(list, size, rounded, align, block);
            if (pool == nullptr)
                return nullptr;
        }
    }
    AddLiveBlocks(pool, 1);
    CountAllocation(tlsf_block_size(block), 0);
    return block;
}

bool DynamicHeapAllocator::TakeFromCache(PoolRecord* pool, void* ptr)
{
    if (pool->cache.Remove(ptr, tlsf_block_size(ptr)))
        return true;
    return m_ThreadCaches != nullptr && TakeFromThreadCaches(ptr);
}

void DynamicHeapAllocator::DrainCache(PoolRecord* pool)
{
    pool->cache.RemoveAll([pool](void* block) { tlsf_free(pool->tlsf, block); });
}

void DynamicHeapAllocator::DrainAllCaches()
{
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        for (PoolRecord* pool = list->next; pool != nullptr; pool = pool->next)
            DrainCache(pool);
    }
}

void DynamicHeapAllocator::ReleaseCachedSuccessors(PoolRecord* pool, void* ptr)
{
    // Free neighbours are always merged, so what follows a block is a used block, or one free
    // block and then a used one. A cached one among them goes back to TLSF, which merges it.
    for (;;)
    {
        int free = 0;
        void* next = tlsf_next_block(ptr, &free);
        if (next != nullptr && free != 0)
            next = tlsf_next_block(next, &free);
        if (next == nullptr || free != 0 || !TakeFromCache(pool, next))
            return;
        tlsf_free(pool->tlsf, next);
    }
}

void* DynamicHeapAllocator::Allocate(size_t size, int align)
{
    // The main-thread heaps serve most small requests of the memory manager (which always asks
    // for 16-byte alignment) from the front pool's cache; for those the rounding is the granule.
    if (align == static_cast<int>(kCacheGranule))
    {
        if (void* block = AllocateCached(size))
            return block;
        if (m_ThreadCaching)
        {
            if (void* block = AllocateFromThreadCache(size))
                return block;
        }
    }
    return AllocateUncached(size, align);
}

void* DynamicHeapAllocator::AllocateUncached(size_t size, int align)
{
    ConditionalLock lock(m_Lock, m_UseLocking);
    size_t rounded = 0;
    if (!RoundRequest(size, static_cast<size_t>(align), rounded))
    {
        ReportLogMessage("Size overflow in allocator.", 0, __FILE__, __LINE__, kLogModeRegistrationError, 0,
                         0, 0);
        return nullptr;
    }
    if (size < m_PoolSize)
    {
        if (void* block = AllocateFromPools(size, rounded, align))
        {
            // The pool that served is at the front of its list.
            if (m_ThreadCaching && align == static_cast<int>(kCacheGranule) && size - 1 < kLargestCachedRequest)
                RefillThreadCache((rounded < m_SmallRequestThreshold ? m_SmallPools : m_LargePools).next, size);
            return block;
        }
    }
    return AllocateLarge(size, align);
}

DynamicHeapAllocator::PoolRecord* DynamicHeapAllocator::SearchPools(PoolList& list, size_t size,
                                                                    size_t rounded, int align, void*& block)
{
    const size_t alignment = static_cast<size_t>(align);
    // Requests of a quarter of the pool size or more would fragment the pools: only the most
    // recently used pool is asked for them.
    const bool frontOnly = size >= m_PoolSize / 4;
    if (!frontOnly)
    {
        for (PoolRecord* pool = list.prev; pool != nullptr && pool != list.next; pool = pool->prev)
        {
            block = tlsf_memalign(pool->tlsf, alignment, rounded);
            if (block == nullptr && pool->cache.Count() != 0)
            {
                // A pool counts as full only once its cached blocks are back in TLSF.
                DrainCache(pool);
                block = tlsf_memalign(pool->tlsf, alignment, rounded);
            }
            if (block != nullptr)
            {
                MoveToFront(list, pool);
                return pool;
            }
        }
    }
    // So do the blocks in the threads' caches: before the heap takes a new pool, or the system
    // heap serves a request only the front pool may, they go back and the pools are asked again.
    if (m_ThreadCaches != nullptr && DrainThreadCaches())
    {
        for (PoolRecord* pool = list.next; pool != nullptr; pool = frontOnly ? nullptr : pool->next)
        {
            block = tlsf_memalign(pool->tlsf, alignment, rounded);
            if (block != nullptr)
            {
                MoveToFront(list, pool);
                return pool;
            }
        }
    }
    if (frontOnly)
        return nullptr;
    PoolRecord* pool = CreatePool(list, rounded);
    if (pool == nullptr)
        return nullptr;
    block = tlsf_memalign(pool->tlsf, alignment, rounded);
    if (block == nullptr)
    {
        // A pool halved under memory pressure may be too small for the request.
        ReleasePool(list, pool);
        return nullptr;
    }
    return pool;
}

DynamicHeapAllocator::PoolRecord* DynamicHeapAllocator::CreatePool(PoolList& list, size_t rounded)
{
    std::uint32_t poolSize = m_PoolSize;
    void* memory = LowLevelAllocate(poolSize);
    while (memory == nullptr)
    {
        poolSize /= 2;
        if (poolSize <= 2 * rounded)
            return nullptr;
        memory = LowLevelAllocate(poolSize);
    }
    auto* pool = static_cast<PoolRecord*>(LowLevelAllocate(sizeof(PoolRecord)));
    tlsf_t tlsf = pool != nullptr ? tlsf_create_with_pool(memory, poolSize) : nullptr;
    if (tlsf == nullptr)
    {
        LowLevelFree(pool, sizeof(PoolRecord));
        LowLevelFree(memory, poolSize);
        return nullptr;
    }
    *pool = PoolRecord{};
    pool->tlsf = tlsf;
    pool->memory = memory;
    pool->size = poolSize;
    m_ReservedBytes += poolSize;
    LinkAtFront(list, pool);
    if (m_ThreadCaching)
        IndexPool(pool);
    return pool;
}

void* DynamicHeapAllocator::AllocateLarge(size_t size, int align)
{
    const size_t alignment = static_cast<size_t>(align);
    // Cannot overflow: the request passed the rounding, which refuses anything this close to the top.
    const size_t rawSize = size + alignment + 7;
    void* raw = nullptr;
    for (int probe = 1;; ++probe)
    {
        raw = LowLevelAllocate(rawSize);
        if (raw != nullptr)
            break;
        if (probe == kLargeAllocationProbes)
        {
            LogPrintf(
                "DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                static_cast<unsigned long long>(size));
            return nullptr;
        }
        LogPrintf(
            "DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation "
            "%llu.\n",
            probe, static_cast<unsigned long long>(size));
        Thread::Sleep(probe * kProbePauseSeconds);
    }
    auto* record = static_cast<LargeAllocationRecord*>(LowLevelAllocate(sizeof(LargeAllocationRecord)));
    if (record == nullptr)
    {
        LowLevelFree(raw, rawSize);
        return nullptr;
    }

    auto* rawBytes = static_cast<std::uint8_t*>(raw);
    const size_t padding =
        alignment - 1 - ((reinterpret_cast<std::uintptr_t>(rawBytes) + 7) & (alignment - 1));
    std::uint8_t* user = rawBytes + padding + sizeof(std::uint64_t);
    *record = LargeAllocationRecord{nullptr, raw, user, rawSize, size};
    m_ReservedBytes += size;
    {
        Mutex::AutoLock lock(m_Lock);
        record->next = m_LargeAllocations;
        m_LargeAllocations = record;
    }
    WriteLargeHeader(rawBytes, padding, size);
    CountAllocation(size, rawSize - size);
    return user;
}

void DynamicHeapAllocator::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

bool DynamicHeapAllocator::TryDeallocate(void* ptr)
{
    // The main-thread heaps end most small frees in the cache of the block's pool: no lock, no
    // call. The pool keeps at least one other live block, so it stays.
    if (m_UseCache && ptr != nullptr)
    {
        PoolList* list = &m_SmallPools;
        PoolRecord* pool = FindPoolInList(*list, ptr);
        if (pool == nullptr)
        {
            list = &m_LargePools;
            pool = FindPoolInList(*list, ptr);
        }
        if (pool == nullptr)
            return DeallocateLarge(ptr);
        if (CacheIfNotLast(pool, ptr, tlsf_block_size(ptr)))
            return true;
        DeallocatePoolBlock(*list, pool, ptr);
        return true;
    }
    if (m_ThreadCaching && ptr != nullptr && DeallocateToThreadCache(ptr))
        return true;
    return TryDeallocateLocked(ptr);
}

bool DynamicHeapAllocator::TryDeallocateLocked(void* ptr)
{
    if (ptr == nullptr)
        return true;
    ConditionalLock lock(m_Lock, m_UseLocking);
    PoolList* list = nullptr;
    if (PoolRecord* pool = FindPool(ptr, &list))
    {
        DeallocatePoolBlock(*list, pool, ptr);
        return true;
    }
    return DeallocateLarge(ptr);
}

[[gnu::noinline]] void DynamicHeapAllocator::DeallocatePoolBlock(PoolList& list, PoolRecord* pool, void* ptr)
{
    CountDeallocation(tlsf_block_size(ptr), 0);
    // The last live block takes the pool, and the blocks it and the threads cache, back to the
    // system; unless a thread took a block of it from its cache meanwhile.
    if (AddLiveBlocks(pool, -1) == 0 && (m_ThreadCaches == nullptr || !RecallPoolBlocks(pool)))
        ReleasePool(list, pool);
    else
        tlsf_free(pool->tlsf, ptr);
}

[[gnu::noinline]] bool DynamicHeapAllocator::DeallocateLarge(void* ptr)
{
    LargeAllocationRecord* record = FindLargeAllocation(ptr);
    if (record == nullptr)
        return false;
    ReleaseLargeAllocation(record);
    return true;
}

void DynamicHeapAllocator::CountResize(size_t newSize, size_t oldSize)
{
    if (m_ThreadCaching)
    {
        m_PeakAllocatedBytes.RaiseTo(m_AllocatedBytes.FetchAdd(newSize));
        m_AllocatedBytes.FetchAdd(0 - static_cast<std::uint64_t>(oldSize));
        return;
    }
    m_AllocatedBytes += newSize;
    UpdatePeak();
    m_AllocatedBytes -= oldSize;
}

void* DynamicHeapAllocator::Reallocate(void* ptr, size_t size, int align)
{
    if (ptr == nullptr)
        return Allocate(size, align);
    if (size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }

    ConditionalLock lock(m_Lock, m_UseLocking);
    const size_t alignment = static_cast<size_t>(align);
    size_t oldSize = 0;
    if (PoolRecord* pool = FindPool(ptr, nullptr))
    {
        oldSize = tlsf_block_size(ptr);
        size_t rounded = 0;
        // A size that cannot be rounded goes to Allocate below, which reports it; handing TLSF a
        // wrapped size of 0 would free the block.
        if (!__builtin_add_overflow(size, alignment - 1, &rounded))
        {
            rounded &= ~(alignment - 1);
            if (pool->cache.Count() != 0 || m_ThreadCaches != nullptr)
                ReleaseCachedSuccessors(pool, ptr);
            if (void* block = tlsf_realloc_aligned(pool->tlsf, ptr, alignment, rounded))
            {
                CountResize(tlsf_block_size(block), oldSize);
                return block;
            }
        }
    }
    else
    {
        oldSize = ReadLargeRequestedSize(ptr);
    }

    void* block = Allocate(size, align);
    if (block != nullptr)
    {
        memcpy(block, ptr, size < oldSize ? size : oldSize);
        Deallocate(ptr);
    }
    return block;
}

bool DynamicHeapAllocator::Contains(const void* ptr) const
{
    ConditionalLock lock(m_Lock, m_UseLocking || !CurrentThreadIsMainThread());
    return ContainsUnlocked(ptr);
}

size_t DynamicHeapAllocator::GetPtrSize(const void* ptr) const
{
    if (ptr == nullptr)
        return 0;
    ConditionalLock lock(m_Lock, m_UseLocking || !CurrentThreadIsMainThread());
    if (FindPool(ptr, nullptr) != nullptr)
        return tlsf_block_size(const_cast<void*>(ptr));
    return ReadLargeRequestedSize(ptr);
}

bool DynamicHeapAllocator::CheckIntegrity()
{
    Mutex::AutoLock lock(m_Lock);
    // TLSF checks its own lists, which the cached blocks are not on.
    if (m_UseCache)
        DrainAllCaches();
    if (m_ThreadCaches != nullptr)
        DrainThreadCaches();
    bool consistent = true;
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        for (PoolRecord* pool = list->next; pool != nullptr; pool = pool->next)
        {
            if (tlsf_check(pool->tlsf) != 0)
                consistent = false;
            tlsf_walk_pool(tlsf_get_pool(pool->tlsf), IgnoreBlock, nullptr);
        }
    }
    return consistent;
}

DynamicHeapAllocator::PoolRecord* DynamicHeapAllocator::FindPool(const void* ptr, PoolList** list) const
{
    for (const PoolList* candidate : {&m_SmallPools, &m_LargePools})
    {
        if (PoolRecord* pool = FindPoolInList(*candidate, ptr))
        {
            if (list != nullptr)
                *list = const_cast<PoolList*>(candidate);
            return pool;
        }
    }
    return nullptr;
}

DynamicHeapAllocator::LargeAllocationRecord* DynamicHeapAllocator::FindLargeAllocation(const void* ptr) const
{
    for (LargeAllocationRecord* record = m_LargeAllocations; record != nullptr; record = record->next)
    {
        if (record->user == ptr)
            return record;
    }
    return nullptr;
}

bool DynamicHeapAllocator::ContainsUnlocked(const void* ptr) const
{
    return FindPool(ptr, nullptr) != nullptr || FindLargeAllocation(ptr) != nullptr;
}

void DynamicHeapAllocator::LinkAtFront(PoolList& list, PoolRecord* pool)
{
    Mutex::AutoLock lock(m_Lock);
    pool->prev = nullptr;
    pool->next = list.next;
    if (list.next != nullptr)
        list.next->prev = pool;
    else
        list.prev = pool;
    list.next = pool;
}

void DynamicHeapAllocator::Unlink(PoolList& list, PoolRecord* pool)
{
    Mutex::AutoLock lock(m_Lock);
    if (pool->prev != nullptr)
        pool->prev->next = pool->next;
    else
        list.next = pool->next;
    if (pool->next != nullptr)
        pool->next->prev = pool->prev;
    else
        list.prev = pool->prev;
    pool->prev = nullptr;
    pool->next = nullptr;
}

void DynamicHeapAllocator::MoveToFront(PoolList& list, PoolRecord* pool)
{
    Mutex::AutoLock lock(m_Lock);
    Unlink(list, pool);
    LinkAtFront(list, pool);
}

void DynamicHeapAllocator::ReleasePool(PoolList& list, PoolRecord* pool)
{
    if (m_ThreadCaching)
        UnindexPool(pool);
    Unlink(list, pool);
    tlsf_destroy(pool->tlsf);
    LowLevelFree(pool->memory, pool->size);
    // A pool halved under memory pressure holds less than the configured pool size.
    m_ReservedBytes -= pool->size;
    LowLevelFree(pool, sizeof(PoolRecord));
}

void DynamicHeapAllocator::ReleaseLargeAllocation(LargeAllocationRecord* record)
{
    CountDeallocation(record->requestedSize, record->rawSize - record->requestedSize);
    m_ReservedBytes -= record->requestedSize;
    {
        Mutex::AutoLock lock(m_Lock);
        LargeAllocationRecord** link = &m_LargeAllocations;
        while (*link != record)
            link = &(*link)->next;
        *link = record->next;
    }
    LowLevelFree(record->raw, record->rawSize);
    LowLevelFree(record, sizeof(LargeAllocationRecord));
}
