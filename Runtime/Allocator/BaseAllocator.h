#pragma once
// The interface of every engine allocator. The memory manager routes labelled requests to objects
// of this class; the alignment that reaches an allocator from the manager is always a multiple of
// 16. Counters are kept beside the data so that they stay cheap enough to leave on.

#include <atomic>
#include <cstddef>
#include <cstdint>

// A statistic an allocator updates under its own lock and any thread may read (the memory
// overview prints them while other threads allocate): a relaxed atomic. Writers are serialised by
// that lock, so an update is a plain load and store, as cheap as a plain count.
template <typename T>
class AllocatorCounter
{
public:
    AllocatorCounter(T value = 0) : m_Value(value) {}
    AllocatorCounter& operator=(const AllocatorCounter& other) { return *this = T(other); }
    AllocatorCounter& operator=(T value)
    {
        m_Value.store(value, std::memory_order_relaxed);
        return *this;
    }
    operator T() const { return m_Value.load(std::memory_order_relaxed); }
    AllocatorCounter& operator+=(T delta) { return *this = T(*this) + delta; }
    AllocatorCounter& operator-=(T delta) { return *this = T(*this) - delta; }
    AllocatorCounter& operator++() { return *this += 1; }
    AllocatorCounter& operator--() { return *this -= 1; }
    // For counters that several threads update without a common lock: an atomic addition that
    // gives the new value, and a raise to at least value.
    T FetchAdd(T delta) { return m_Value.fetch_add(delta, std::memory_order_relaxed) + delta; }
    // Takes one off unless the value is at or below minimum; false, unchanged, then.
    bool DecrementAbove(T minimum)
    {
        T current = m_Value.load(std::memory_order_relaxed);
        while (current > minimum)
        {
            if (m_Value.compare_exchange_weak(current, current - 1, std::memory_order_relaxed))
                return true;
        }
        return false;
    }
    void RaiseTo(T value)
    {
        T current = m_Value.load(std::memory_order_relaxed);
        while (current < value && !m_Value.compare_exchange_weak(current, value, std::memory_order_relaxed))
        {
        }
    }

private:
    std::atomic<T> m_Value;
};

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() = default;

    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, int align) = 0;
    virtual void* Reallocate(void* ptr, size_t size, int align) = 0;
    virtual void Deallocate(void* ptr) = 0;
    // Frees ptr when this allocator owns it; false (and nothing changed) otherwise.
    virtual bool TryDeallocate(void* ptr);
    virtual bool Contains(const void* ptr) const = 0;
    virtual size_t GetPtrSize(const void* ptr) const = 0;
    // False for a front whose calling thread has no allocator behind it.
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return m_AllocatedBytes; }
    virtual size_t GetReservedMemorySize() const { return m_ReservedBytes; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakAllocatedBytes; }
    virtual size_t GetBookkeepingMemorySize() const { return m_BookkeepingBytes; }
    virtual int GetNumberOfAllocations() const { return m_NumAllocations; }

    virtual void ThreadInitialize(BaseAllocator* /*threadAllocator*/) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool /*cleanup*/) {}

    const char* GetName() const { return m_Name; }
    int GetIdentifier() const { return m_Identifier; }

protected:
    // Counter updates shared by the implementations; callers hold whatever lock guards the data.
    // Each counter is read and written once (they are atomics, which the compiler does not merge).
    void RegisterAllocation(size_t allocatedBytes, size_t bookkeepingBytes)
    {
        const std::uint64_t allocated = m_AllocatedBytes + allocatedBytes;
        m_AllocatedBytes = allocated;
        if (bookkeepingBytes != 0)
            m_BookkeepingBytes += bookkeepingBytes;
        ++m_NumAllocations;
        if (allocated > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = allocated;
    }
    void RegisterDeallocation(size_t allocatedBytes, size_t bookkeepingBytes)
    {
        m_AllocatedBytes -= allocatedBytes;
        if (bookkeepingBytes != 0)
            m_BookkeepingBytes -= bookkeepingBytes;
        --m_NumAllocations;
    }
    // The same for allocators whose counters are also updated outside their lock (the locking heaps
    // with thread caches): every update is an atomic read-modify-write, so none is lost and the peak
    // is the largest total the allocated bytes ever reached.
    void RegisterAllocationShared(size_t allocatedBytes, size_t bookkeepingBytes)
    {
        const std::uint64_t allocated = m_AllocatedBytes.FetchAdd(allocatedBytes);
        if (bookkeepingBytes != 0)
            m_BookkeepingBytes.FetchAdd(bookkeepingBytes);
        m_NumAllocations.FetchAdd(1);
        m_PeakAllocatedBytes.RaiseTo(allocated);
    }
    void RegisterDeallocationShared(size_t allocatedBytes, size_t bookkeepingBytes)
    {
        m_AllocatedBytes.FetchAdd(0 - static_cast<std::uint64_t>(allocatedBytes));
        if (bookkeepingBytes != 0)
            m_BookkeepingBytes.FetchAdd(0 - static_cast<std::uint64_t>(bookkeepingBytes));
        m_NumAllocations.FetchAdd(-1);
    }
    void UpdatePeak()
    {
        if (m_AllocatedBytes > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = m_AllocatedBytes;
    }

    const char* m_Name;
    int m_Identifier;
    AllocatorCounter<int> m_NumAllocations = 0;
    AllocatorCounter<std::uint64_t> m_AllocatedBytes = 0;
    AllocatorCounter<std::uint64_t> m_ReservedBytes = 0;
    AllocatorCounter<std::uint64_t> m_PeakAllocatedBytes = 0;
    AllocatorCounter<std::uint64_t> m_BookkeepingBytes = 0;
};

// Low-level system allocation: the memory that allocators reserve and their own records.
void* LowLevelAllocate(size_t size);                // memalign with alignment 16
void* LowLevelReallocate(void* ptr, size_t size);   // realloc
void LowLevelFree(void* ptr, size_t size);          // free; the size is informational
void* LowLevelCallocate(size_t count, size_t size); // zero-filled; an overflowing product is reported, null
