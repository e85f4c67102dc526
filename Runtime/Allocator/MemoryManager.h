#pragma once
// The process-wide memory manager. It owns a small fixed set of allocators, routes each labelled
// request to the allocator that serves its label (and, for the paired allocators, to the part that
// serves the calling thread), finds the owner of any pointer handed back, reports failures with a
// memory overview and keeps per-allocator statistics.
//
// It is built lazily, on the first call of any entry point, inside a static arena, and serves
// every request from the "ALLOC_FALLBACK" heap until the main thread has run
// InitializeMainThreadAllocators. The manager and its allocators are never destroyed.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/Mutex.h"

class BaseAllocator;
class DualThreadAllocator;
class DynamicHeapAllocator;
class StackAllocator;
class TLSAllocator;

// What AddCustomAllocator returns when every custom slot is taken.
constexpr MemLabelIdentifier kMemInvalidCustomLabel = static_cast<MemLabelIdentifier>(-1);

class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr size_t kMainThreadTempAllocatorSize = 1024 * 1024;
    static constexpr size_t kMinimumTempAllocatorRequest = 1024 * 1024;

    MemoryManager();

    void* Allocate(size_t size, size_t align, MemLabelIdentifier label, int options, const char* file,
                   int line);
    void* Reallocate(void* ptr, size_t size, size_t align, MemLabelIdentifier label, int options,
                     const char* file, int line);
    void Deallocate(void* ptr, MemLabelIdentifier label);
    // The free entry points' forms of Allocate and Deallocate, with the main thread's direct route
    // to the pairs' main parts (MemoryManager.cpp).
    void* AllocateRouted(size_t size, size_t align, MemLabelIdentifier label, int options, const char* file,
                         int line);
    void DeallocateRouted(void* ptr, MemLabelIdentifier label);
    // The shortest part of that route, inline in the entry points: a main-thread request of a
    // paired label served from the cache of the pair's main heap (null when it cannot be), and a
    // main-thread free that the cache takes (false when it does not).
    void* AllocateCachedOnMainThread(size_t size, size_t align, MemLabelIdentifier label);
    bool DeallocateCachedOnMainThread(void* ptr, MemLabelIdentifier label);
    // Frees a block whose label is unknown.
    void DeallocateByPointer(void* ptr);

    void InitializeMainThreadAllocators();
    void ThreadInitialize(size_t tempAllocatorSize);
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);
    void TempAllocatorFrameMaintenance();

    BaseAllocator* GetAllocator(MemLabelIdentifier label);
    BaseAllocator* GetAllocatorContainingPtr(const void* ptr);
    MemLabelIdentifier GetCorrespondingThreadLabel(MemLabelIdentifier label) const;

    // Custom allocators get labels from kMemFirstCustomLabel on; kMemCustomLabelCount slots exist.
    // When every slot is taken the request is refused: an error is reported and the result is
    // kMemInvalidCustomLabel.
    MemLabelIdentifier AddCustomAllocator(BaseAllocator* allocator);
    BaseAllocator* GetAllocatorFromCustomLabel(MemLabelIdentifier label);
    void RemoveCustomAllocator(MemLabelIdentifier label);

    int GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetAllocatorAtIndex(int index) const;
    int GetAllocatorIndex(const BaseAllocator* allocator) const;
    const char* GetAllocatorName(int index) const;

    size_t GetTotalAllocatedMemory();
    size_t GetTotalReservedMemory();
    size_t GetTotalUnusedReservedMemory();
    size_t GetTempAllocatorSize();
    bool SetTempAllocatorRequestedSize(size_t size);

    void OutOfMemoryError(size_t size, size_t align, MemLabelIdentifier label, int line, const char* file);

    bool IsReady() const { return m_AllocatorsReady; }
    bool IsMainThreadInitialized() const { return m_MainThreadInitialized; }
    bool IsDebugAllocatorMode() const { return m_DebugAllocatorMode; }
    // Every label is served by the system heap (see MOXEL_SYSTEM_HEAP_SWITCH in MemoryManager.cpp).
    bool IsSystemHeapMode() const { return m_SystemHeapMode; }
    BaseAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }

private:
    struct LabelRoute
    {
        BaseAllocator* allocator;
        MemLabelIdentifier threadLabel; // 0 = the label itself
        // The allocator again when it is a main/other-thread pair, else null: the main thread
        // reaches the pair's main part through it without the pair's own dispatch.
        DualThreadAllocator* pair;
        // That pair's main part, whose freed-block cache the main thread reaches directly.
        DynamicHeapAllocator* mainHeap;
    };

    int RegisterAllocator(BaseAllocator* allocator, BaseAllocator* mainPart, BaseAllocator* threadPart);
    // Builds the allocator set and marks the manager ready (steps shared by the main thread's
    // initialisation and a main thread's first ThreadInitialize).
    void InitializeAllocatorSet();
    void BuildAllocatorSet();
    StackAllocator* CreateStackAllocator(size_t blockSize);
    template <class Query>
    size_t SumOverAllocators(Query query);
    void BuildDebugAllocatorSet();
    void BuildSystemHeapAllocatorSet();
    void RouteLabel(MemLabelIdentifier label, BaseAllocator* allocator)
    {
        m_Routes[label].allocator = allocator;
        m_Routes[label].pair = nullptr;
        m_Routes[label].mainHeap = nullptr;
    }
    void RouteLabel(MemLabelIdentifier label, DualThreadAllocator* pair, DynamicHeapAllocator* mainHeap);
    // The pair serving a regular label on the main thread's direct route, or null.
    DualThreadAllocator* MainThreadPair(MemLabelIdentifier label) const
    {
        return label >= 0 && label < kMemRegularLabelCount ? m_Routes[label].pair : nullptr;
    }
    BaseAllocator* FindOwner(const void* ptr);
    bool OverflowCheck(size_t size, size_t align, int options);

    int m_AllocatorCount = 0;
    bool m_MainThreadInitialized = false;
    bool m_AllocatorsReady = false;
    bool m_DebugAllocatorMode = false; // every regular label is served by the first registered allocator
    bool m_SystemHeapMode = false;
    TLSAllocator* m_TempAllocatorFront = nullptr;
    BaseAllocator* m_FallbackAllocator = nullptr;
    BaseAllocator* m_Allocators[kMaxAllocators] = {};
    BaseAllocator* m_MainParts[kMaxAllocators] = {};
    BaseAllocator* m_ThreadParts[kMaxAllocators] = {};
    Mutex m_CustomLock;
    std::uint64_t m_CustomSlots[kMemCustomLabelCount];
    std::uint64_t m_FreeSlotHead = 0;
    LabelRoute m_Routes[kMemRegularLabelCount] = {};
};

// The manager, built on first call.
MemoryManager& GetMemoryManager();
