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

    // Asks for a new block size; applied at once when nothing is live, else at a frame maintenance.
    void RequestSize(size_t size);
    size_t GetBlockSize() const { return m_BlockSize; }
    MemLabelIdentifier GetOverflowLabel() const { return m_OverflowLabel; }
};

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
};

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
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

private:
    std::uint64_t m_ReservedWord;
    BaseAllocator* m_MainPart;
    BaseAllocator* m_ThreadPart;
};
