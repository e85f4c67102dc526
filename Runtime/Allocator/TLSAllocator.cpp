#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/TemporaryAllocators.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The calling thread's stack allocator; one slot shared by every front.
thread_local StackAllocator* s_CurrentThreadAllocator = nullptr;
std::atomic<int> s_InstanceCount{0};
} // namespace

TLSAllocator::TLSAllocator(const char* name) : BaseAllocator(name)
{
    if (s_InstanceCount.load(std::memory_order_relaxed) != 0)
        ReportLogMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", 0,
                         __FILE__, __LINE__, kLogModeError, 0, 0, 0);
    s_InstanceCount.fetch_add(1, std::memory_order_relaxed);
}

TLSAllocator::~TLSAllocator()
{
    s_InstanceCount.fetch_sub(1, std::memory_order_relaxed);
}

StackAllocator* TLSAllocator::GetCurrentAllocator() const
{
    return s_CurrentThreadAllocator;
}

bool TLSAllocator::IsAssigned() const
{
    return s_CurrentThreadAllocator != nullptr;
}

void* TLSAllocator::Allocate(size_t size, int align)
{
    StackAllocator* allocator = s_CurrentThreadAllocator;
    return allocator != nullptr ? allocator->Allocate(size, align) : nullptr;
}

void* TLSAllocator::Reallocate(void* ptr, size_t size, int align)
{
    StackAllocator* allocator = s_CurrentThreadAllocator;
    return allocator != nullptr ? allocator->Reallocate(ptr, size, align) : nullptr;
}

void TLSAllocator::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

bool TLSAllocator::TryDeallocate(void* ptr)
{
    StackAllocator* allocator = s_CurrentThreadAllocator;
    return allocator != nullptr && allocator->TryDeallocate(ptr);
}

bool TLSAllocator::Contains(const void* ptr) const
{
    const StackAllocator* allocator = s_CurrentThreadAllocator;
    if (allocator == nullptr)
        return false;
    const void* last = allocator->GetLastAllocation();
    if (ptr == last || (last != nullptr && allocator->InBlock(ptr)))
        return true;
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(allocator->GetOverflowLabel());
    return overflow != nullptr && overflow->Contains(ptr);
}

size_t TLSAllocator::GetPtrSize(const void* ptr) const
{
    // Overflow blocks carry their own allocator's header, so only the stack allocator can tell.
    if (const StackAllocator* allocator = s_CurrentThreadAllocator)
        return allocator->GetPtrSize(ptr);
    std::uint32_t sizeAndFlag = 0;
    memcpy(&sizeAndFlag, static_cast<const std::uint8_t*>(ptr) - 8, sizeof(sizeAndFlag));
    return sizeAndFlag >> 1;
}

template <class Query>
size_t TLSAllocator::SumOverThreadAllocators(Query query) const
{
    Mutex::AutoLock lock(m_TableLock);
    size_t total = 0;
    for (const StackAllocator* allocator : m_ThreadAllocators)
    {
        if (allocator != nullptr)
            total += query(*allocator);
    }
    return total;
}

size_t TLSAllocator::GetAllocatedMemorySize() const
{
    return SumOverThreadAllocators([](const StackAllocator& a) { return a.GetAllocatedMemorySize(); });
}

size_t TLSAllocator::GetReservedMemorySize() const
{
    return SumOverThreadAllocators([](const StackAllocator& a) { return a.GetReservedMemorySize(); });
}

size_t TLSAllocator::GetBookkeepingMemorySize() const
{
    return SumOverThreadAllocators([](const StackAllocator& a) { return a.GetBookkeepingMemorySize(); });
}

void TLSAllocator::ThreadInitialize(BaseAllocator* threadAllocator)
{
    auto* allocator = static_cast<StackAllocator*>(threadAllocator);
    s_CurrentThreadAllocator = allocator;
    if (allocator == nullptr)
        return;
    // A thread beyond the table's size still works; it is just left out of the statistics.
    Mutex::AutoLock lock(m_TableLock);
    for (StackAllocator*& entry : m_ThreadAllocators)
    {
        if (entry == nullptr)
        {
            entry = allocator;
            break;
        }
    }
}

void TLSAllocator::ThreadCleanup()
{
    StackAllocator* allocator = s_CurrentThreadAllocator;
    if (allocator == nullptr)
        return;
    s_CurrentThreadAllocator = nullptr;
    {
        Mutex::AutoLock lock(m_TableLock);
        for (StackAllocator*& entry : m_ThreadAllocators)
        {
            if (entry == allocator)
            {
                entry = nullptr;
                break;
            }
        }
    }
    MOXEL_DELETE(allocator, kMemManager);
}

void TLSAllocator::FrameMaintenance(bool cleanup)
{
    if (StackAllocator* allocator = s_CurrentThreadAllocator)
        allocator->FrameMaintenance(cleanup);
}
