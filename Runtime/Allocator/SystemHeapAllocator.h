#pragma once
// An allocator that hands every request straight to the system heap. The sanitizer build routes
// every memory label to it (unless MOXEL_SYSTEM_HEAP_ALLOCATOR=0 in the environment) so that the
// address sanitizer sees each block on its own instead of the inside of a pool. It claims every pointer, so
// it is only used as the one allocator of the process.

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

class SystemHeapAllocator : public BaseAllocator
{
public:
    explicit SystemHeapAllocator(const char* name) : BaseAllocator(name) {}

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* ptr, size_t size, int align) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

private:
    Mutex m_CounterLock;
};
