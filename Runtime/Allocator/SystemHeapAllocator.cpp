#include "Runtime/Allocator/SystemHeapAllocator.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

void* SystemHeapAllocator::Allocate(size_t size, int align)
{
    void* block = memalign(static_cast<size_t>(align), size);
    if (block == nullptr)
        return nullptr;
    const size_t usable = malloc_usable_size(block);
    Mutex::AutoLock lock(m_CounterLock);
    // What the system heap hands out is all that this allocator holds of it.
    m_ReservedBytes += usable;
    RegisterAllocation(usable, 0);
    return block;
}

void* SystemHeapAllocator::Reallocate(void* ptr, size_t size, int align)
{
    if (ptr == nullptr)
        return Allocate(size, align);
    if (size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    const size_t oldSize = malloc_usable_size(ptr);
    void* block = Allocate(size, align);
    if (block == nullptr)
        return nullptr;
    memcpy(block, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return block;
}

void SystemHeapAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    {
        const size_t usable = malloc_usable_size(ptr);
        Mutex::AutoLock lock(m_CounterLock);
        m_ReservedBytes -= usable;
        RegisterDeallocation(usable, 0);
    }
    free(ptr);
}

bool SystemHeapAllocator::TryDeallocate(void* ptr)
{
    Deallocate(ptr);
    return true;
}

bool SystemHeapAllocator::Contains(const void* /*ptr*/) const
{
    return true;
}

size_t SystemHeapAllocator::GetPtrSize(const void* ptr) const
{
    return malloc_usable_size(const_cast<void*>(ptr));
}
