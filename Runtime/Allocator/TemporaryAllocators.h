#pragma once
// The allocators tuned for how the engine uses memory across threads:
// - StackAllocator: one per engine thread, a bump allocator in one block whose blocks are freed in
//   roughly reverse order; what does not fit goes to the overflow label's allocator.
// - TLSAllocator: the "ALLOC_TEMP_THREAD" front that sends TempAlloc to the calling thread's own
//   StackAllocator.
// - ThreadsafeLinearAllocator: lock-free linear allocation for memory that jobs allocate on one
//   thread and free on another within four frames.
// - DualThreadAllocator: a main-thread heap without locking and a locking heap for every other
//   thread; a main-heap block freed by another thread is queued and freed by the main thread later.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/Mutex.h"

// Used only by its own thread. The statistics are the one exception: the TLSAllocator front sums
// them from any thread, so they are kept in atomics (written by the owner alone, read by anyone).
class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, MemLabelIdentifier overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    void FrameMaintenance(bool cleanup) override;

    size_t GetAllocatedMemorySize() const override { return m_Allocated.load(std::memory_order_relaxed); }
    size_t GetReservedMemorySize() const override { return m_Reserved.load(std::memory_order_relaxed); }
    size_t GetPeakAllocatedMemorySize() const override { return m_Peak.load(std::memory_order_relaxed); }
    size_t GetBookkeepingMemorySize() const override { return m_Bookkeeping.load(std::memory_order_relaxed); }
    int GetNumberOfAllocations() const override { return m_Count.load(std::memory_order_relaxed); }

    // Asks for a new block size; applied at once when nothing is live, else at a frame maintenance.
    void RequestSize(size_t size);
    size_t GetBlockSize() const { return m_BlockSize; }
    MemLabelIdentifier GetOverflowLabel() const { return m_OverflowLabel; }

    // The most recent live allocation (the top of the stack), or null when nothing is live.
    const void* GetLastAllocation() const { return m_LastAllocation; }
    bool InBlock(const void* ptr) const;

private:
    BaseAllocator* GetOverflowAllocator() const;
    void ResizeBlock(size_t size);
    // Single-writer counter updates: the owning thread is the only one that changes them.
    void AddToCounters(std::int64_t allocatedDelta, std::int64_t bookkeepingDelta, int countDelta);

    std::uint8_t* m_Block;
    size_t m_BlockSize;
    size_t m_RequestedSize;
    MemLabelIdentifier m_OverflowLabel;
    std::uint8_t* m_LastAllocation = nullptr;

    std::atomic<std::uint64_t> m_Allocated{0};
    std::atomic<std::uint64_t> m_Reserved{0};
    std::atomic<std::uint64_t> m_Peak{0};
    std::atomic<std::uint64_t> m_Bookkeeping{0};
    std::atomic<int> m_Count{0};
};

// One per process: every instance shares the one per-thread slot. The table of thread allocators
// is guarded by its lock, also while the statistics are summed, so that a thread ending at the same
// time cannot destroy an allocator that is being read.
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreadAllocators = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    bool IsAssigned() const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookkeepingMemorySize() const override;
    void ThreadInitialize(BaseAllocator* threadAllocator) override;
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    // The calling thread's stack allocator, or null.
    StackAllocator* GetCurrentAllocator() const;

private:
    template <class Query>
    size_t SumOverThreadAllocators(Query query) const;

    StackAllocator* m_ThreadAllocators[kMaxThreadAllocators] = {};
    mutable Mutex m_TableLock;
};

// Allocation and free are lock-free; the lock is taken only to change the current block. Each
// block's used bytes and live allocations share one atomic word, so a block is emptied for reuse
// only by an exchange that sees no live allocation in the same instant: a thread still holding an
// old block index can never be handed memory that overlaps a live allocation.
class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxFrames = 4;

    ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    void FrameMaintenance(bool cleanup) override;

private:
    struct Block
    {
        std::uint8_t* memory;
        // Low 32 bits: used bytes; high 32 bits: live allocations.
        std::atomic<std::uint64_t> state;
    };

    // Takes a block for new allocations; the lock is held (or the object is being constructed).
    bool AcquireBlock();
    // Empties block index and makes it current when nothing in it is live any more; lock held.
    bool RecycleBlock(int index);
    void* AllocateOverflow(size_t need, size_t size, int align);
    void* FinishAllocation(std::uint8_t* rawStart, size_t size, int align, int blockIndex, bool overflow);

    Block* m_Blocks = nullptr;
    std::atomic<int> m_CurrentBlock{-1};
    std::atomic<int> m_BlockCount{0};
    std::atomic<int> m_OverflowCount{0};
    int m_BlockSize;
    int m_MaxBlocks;
    Mutex m_Lock;
    std::atomic<int> m_FrameIndex{0};
    std::atomic<int> m_FrameCounts[kMaxFrames] = {};
};

class DualThreadAllocator : public BaseAllocator
{
public:
    DualThreadAllocator(const char* name, std::uint64_t reservedWord, BaseAllocator* mainPart,
                        BaseAllocator* threadPart);
    ~DualThreadAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    bool CheckIntegrity() override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookkeepingMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;
    int GetNumberOfAllocations() const override;
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    BaseAllocator* GetMainPart() const { return m_MainPart; }
    BaseAllocator* GetThreadPart() const { return m_ThreadPart; }

    // Allocate and TryDeallocate as they run on the main thread, for callers that know they are on
    // it (the memory manager's direct route): the queued frees of other threads are flushed first,
    // then the main part serves.
    void* AllocateOnMainThread(size_t size, int align)
    {
        if (__builtin_expect(HasQueuedFrees(), 0))
            FlushDeferredFrees(*m_DeferredList.load(std::memory_order_acquire));
        return m_MainPart->Allocate(size, align);
    }
    // Whether other threads queued frees of main-part blocks that the main thread's next
    // allocation has to flush. The flag is only a hint; the flush itself runs under the list's lock.
    bool HasQueuedFrees() const
    {
        const DeferredFreeList* list = m_DeferredList.load(std::memory_order_acquire);
        return list != nullptr && list->hasPending.load(std::memory_order_relaxed);
    }
    bool TryDeallocateOnMainThread(void* ptr)
    {
        return m_MainPart->TryDeallocate(ptr) || m_ThreadPart->TryDeallocate(ptr);
    }

private:
    // Main-part blocks freed by other threads, waiting for the main thread. The lock guards the
    // pointer array, its count and capacity; the flush swaps the filled array for the spare one under
    // the lock and frees the blocks outside it, so that freeing threads never wait for those frees.
    // The spare array is touched by the main thread alone.
    struct DeferredFreeList
    {
        void** pointers;
        std::uint32_t count;
        std::uint32_t capacity;
        std::atomic<bool> hasPending;
        BaseAllocator* mainPart;
        BaseAllocator* threadPart;
        Mutex lock;
        void** sparePointers;
        std::uint32_t spareCapacity;
    };

    BaseAllocator* GetCurrentPart() const;
    BaseAllocator* GetOtherPart() const;
    DeferredFreeList* GetOrCreateDeferredList();
    bool QueueDeferredFree(void* ptr);
    void FlushDeferredFrees(DeferredFreeList& list);
    void ReleaseDeferredArrays(DeferredFreeList& list);

    std::uint64_t m_ReservedWord;
    BaseAllocator* m_MainPart;
    BaseAllocator* m_ThreadPart;
    std::atomic<DeferredFreeList*> m_DeferredList{nullptr};
};
