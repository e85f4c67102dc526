#pragma once
// The engine's general heap: memory drawn from the system in pools managed with TLSF
// (Two-Level Segregated Fit), and requests of a quarter of the pool size or more taken straight
// from the system heap behind a small header. Empty pools go back to the system at once.
// With use locking every operation holds the recursive lock; without it only the main thread
// allocates and frees, and other threads may only ask Contains and GetPtrSize.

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

    void* AllocateFromPools(size_t size, size_t rounded, int align);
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
    LargeAllocationRecord* m_LargeAllocations = nullptr;
};
