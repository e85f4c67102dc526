#include "Runtime/Allocator/BaseAllocator.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<int> s_NextAllocatorIdentifier{0};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_Identifier(s_NextAllocatorIdentifier.fetch_add(1, std::memory_order_relaxed) + 1)
{
}

bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

void* LowLevelAllocate(size_t size)
{
    return memalign(16, size);
}

void* LowLevelReallocate(void* ptr, size_t size)
{
    return realloc(ptr, size);
}

void LowLevelFree(void* ptr, size_t /*size*/)
{
    free(ptr);
}

void* LowLevelCallocate(size_t count, size_t size)
{
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total))
    {
        ReportLogMessage("Overflow in memory allocator.", 0, "", __LINE__, kLogModeRegistrationError, 0, 0,
                         0);
        return nullptr;
    }
    void* block = LowLevelAllocate(total);
    if (block != nullptr)
        memset(block, 0, total);
    return block;
}
