#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/TemporaryAllocators.h"
#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
constexpr std::uint32_t kMinimumDeferredCapacity = 128;

// Guards the creation of every pair's deferred list. Built on first use and never destroyed, so
// that a thread freeing memory during process exit still finds it.
Mutex& DeferredListCreationLock()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* lock = new (storage) Mutex();
    return *lock;
}
} // namespace

DualThreadAllocator::DualThreadAllocator(const char* name, std::uint64_t reservedWord,
                                         BaseAllocator* mainPart, BaseAllocator* threadPart)
    : BaseAllocator(name), m_ReservedWord(reservedWord), m_MainPart(mainPart), m_ThreadPart(threadPart)
{
}

// The parts and the deferred list belong to the owner, which releases the list through
// FrameMaintenance with cleanup.
DualThreadAllocator::~DualThreadAllocator() = default;

BaseAllocator* DualThreadAllocator::GetCurrentPart() const
{
    return CurrentThreadIsMainThread() ? m_MainPart : m_ThreadPart;
}

BaseAllocator* DualThreadAllocator::GetOtherPart() const
{
    return CurrentThreadIsMainThread() ? m_ThreadPart : m_MainPart;
}

void* DualThreadAllocator::Allocate(size_t size, int align)
{
    if (CurrentThreadIsMainThread())
        return AllocateOnMainThread(size, align);
    return m_ThreadPart->Allocate(size, align);
}

bool DualThreadAllocator::TryDeallocate(void* ptr)
{
    if (CurrentThreadIsMainThread())
        return TryDeallocateOnMainThread(ptr);
    if (m_ThreadPart->TryDeallocate(ptr))
        return true;
    // Another thread may not touch the main part: its blocks wait for the main thread. Anything
    // the main part does not hold is not ours, and queueing it would hand a foreign pointer to it.
    if (!m_MainPart->Contains(ptr))
        return false;
    return QueueDeferredFree(ptr);
}

void DualThreadAllocator::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

DualThreadAllocator::DeferredFreeList* DualThreadAllocator::GetOrCreateDeferredList()
{
    DeferredFreeList* list = m_DeferredList.load(std::memory_order_acquire);
    if (list != nullptr)
        return list;

    Mutex::AutoLock creationLock(DeferredListCreationLock());
    list = m_DeferredList.load(std::memory_order_acquire);
    if (list != nullptr)
        return list;
    void* memory = AllocateWithLabel(sizeof(DeferredFreeList), 16, kMemManager, kAllocDefault, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    list = new (memory) DeferredFreeList{nullptr, 0, 0, {false}, m_MainPart, m_ThreadPart, {}, nullptr, 0};
    m_DeferredList.store(list, std::memory_order_release);
    return list;
}

bool DualThreadAllocator::QueueDeferredFree(void* ptr)
{
    DeferredFreeList* list = GetOrCreateDeferredList();
    if (list == nullptr)
        return false;

    Mutex::AutoLock lock(list->lock);
    if (list->count == list->capacity)
    {
        const std::uint32_t doubled = list->capacity * 2;
        const std::uint32_t capacity =
            doubled > kMinimumDeferredCapacity ? doubled : kMinimumDeferredCapacity;
        void* grown = list->threadPart->Reallocate(list->pointers, capacity * sizeof(void*), 16);
        // Out of memory: the block cannot be queued and stays allocated.
        if (grown == nullptr)
            return false;
        list->pointers = static_cast<void**>(grown);
        list->capacity = capacity;
    }
    list->pointers[list->count++] = ptr;
    list->hasPending.store(true, std::memory_order_relaxed);
    return true;
}

void DualThreadAllocator::FlushDeferredFrees(DeferredFreeList& list)
{
    void** queued = nullptr;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
    {
        Mutex::AutoLock lock(list.lock);
        list.hasPending.store(false, std::memory_order_relaxed);
        if (list.count == 0)
            return;
        queued = list.pointers;
        count = list.count;
        capacity = list.capacity;
        list.pointers = list.sparePointers;
        list.capacity = list.spareCapacity;
        list.count = 0;
        list.sparePointers = nullptr;
        list.spareCapacity = 0;
    }
    // Outside the lock: other threads keep queueing into the spare array meanwhile.
    for (std::uint32_t index = 0; index < count; ++index)
        list.mainPart->Deallocate(queued[index]);

    // When nobody queued meanwhile (there was no spare to queue into) the drained array becomes the
    // queue again; else it is kept as the spare for the next flush.
    Mutex::AutoLock lock(list.lock);
    if (list.pointers == nullptr)
    {
        list.pointers = queued;
        list.capacity = capacity;
    }
    else
    {
        list.sparePointers = queued;
        list.spareCapacity = capacity;
    }
}

void DualThreadAllocator::ReleaseDeferredArrays(DeferredFreeList& list)
{
    {
        Mutex::AutoLock lock(list.lock);
        list.threadPart->Deallocate(list.pointers);
        list.pointers = nullptr;
        list.count = 0;
        list.capacity = 0;
    }
    list.threadPart->Deallocate(list.sparePointers);
    list.sparePointers = nullptr;
    list.spareCapacity = 0;
}

void* DualThreadAllocator::Reallocate(void* ptr, size_t size, int align)
{
    if (ptr == nullptr)
        return Allocate(size, align);
    BaseAllocator* current = GetCurrentPart();
    if (current->Contains(ptr))
        return current->Reallocate(ptr, size, align);

    // The block lives in the other part: move it into this thread's part.
    const size_t oldSize = GetOtherPart()->GetPtrSize(ptr);
    void* moved = Allocate(size, align);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, ptr, size < oldSize ? size : oldSize);
    Deallocate(ptr);
    return moved;
}

bool DualThreadAllocator::Contains(const void* ptr) const
{
    return GetCurrentPart()->Contains(ptr) || GetOtherPart()->Contains(ptr);
}

size_t DualThreadAllocator::GetPtrSize(const void* ptr) const
{
    if (GetCurrentPart()->Contains(ptr))
        return GetCurrentPart()->GetPtrSize(ptr);
    if (GetOtherPart()->Contains(ptr))
        return GetOtherPart()->GetPtrSize(ptr);
    return 0;
}

bool DualThreadAllocator::CheckIntegrity()
{
    bool intact = m_ThreadPart->CheckIntegrity();
    if (CurrentThreadIsMainThread())
        intact = m_MainPart->CheckIntegrity() && intact;
    return intact;
}

size_t DualThreadAllocator::GetAllocatedMemorySize() const
{
    return m_MainPart->GetAllocatedMemorySize() + m_ThreadPart->GetAllocatedMemorySize();
}

size_t DualThreadAllocator::GetReservedMemorySize() const
{
    return m_MainPart->GetReservedMemorySize() + m_ThreadPart->GetReservedMemorySize();
}

size_t DualThreadAllocator::GetBookkeepingMemorySize() const
{
    return m_MainPart->GetBookkeepingMemorySize() + m_ThreadPart->GetBookkeepingMemorySize();
}

size_t DualThreadAllocator::GetPeakAllocatedMemorySize() const
{
    return m_MainPart->GetPeakAllocatedMemorySize() + m_ThreadPart->GetPeakAllocatedMemorySize();
}

int DualThreadAllocator::GetNumberOfAllocations() const
{
    return m_MainPart->GetNumberOfAllocations() + m_ThreadPart->GetNumberOfAllocations();
}

void DualThreadAllocator::FrameMaintenance(bool cleanup)
{
    // Only the main thread may free into the main part.
    if (!CurrentThreadIsMainThread())
        return;
    DeferredFreeList* list = m_DeferredList.load(std::memory_order_acquire);
    if (list == nullptr)
        return;
    FlushDeferredFrees(*list);
    if (!cleanup)
        return;
    ReleaseDeferredArrays(*list);
    ThreadCleanup();
}

void DualThreadAllocator::ThreadCleanup()
{
    // The thread part's cache of the calling thread goes back into it, on every thread.
    m_ThreadPart->ThreadCleanup();
    if (!CurrentThreadIsMainThread())
        return;
    DeferredFreeList* list = m_DeferredList.load(std::memory_order_acquire);
    if (list == nullptr)
        return;
    FlushDeferredFrees(*list);
    // Also when no cleanup maintenance ran first, so that the arrays are not lost with the record.
    ReleaseDeferredArrays(*list);
    m_DeferredList.store(nullptr, std::memory_order_release);
    list->~DeferredFreeList();
    FreeWithLabel(list, kMemManager);
}
