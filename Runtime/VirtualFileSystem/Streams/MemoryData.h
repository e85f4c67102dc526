#pragma once
// MemoryData: a reference-counted, lock-guarded store of bytes behind in-memory files and archives
// built or read in memory. Several streams on different threads may share one store: every
// operation takes the store's own recursive mutex, and Map keeps it until Unmap (so a view is
// unmapped on the thread that mapped it, and nobody changes the store meanwhile).
//
// The creator holds the first reference; a holder that keeps a pointer calls Retain, and whoever
// drops the last reference through Release destroys the store and frees it under the label it
// was allocated with. Bytes that were never written read as zeros.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class MemoryData
{
public:
    // label: the label this object is allocated under (MOXEL_NEW with the same label).
    explicit MemoryData(MemLabelIdentifier label) : m_Label(label), m_RefCount(1) {}
    virtual ~MemoryData() = default;
    MemoryData(const MemoryData&) = delete;
    MemoryData& operator=(const MemoryData&) = delete;

    // Locks the store and gives one contiguous view of all its bytes (null when empty); the lock
    // is held until Unmap, which must follow every successful Map. False (and not locked) when no
    // view could be made.
    virtual bool Map(void** view) = 0;
    // Releases a view given by Map and the lock.
    virtual void Unmap(void* view) = 0;
    // Copies out at most size bytes from offset, never past the end; returns the count.
    virtual std::uint64_t Read(std::uint64_t offset, std::uint64_t size, void* buffer) = 0;
    // Copies in, growing the store where the kind allows; returns the count stored.
    virtual std::uint64_t Write(std::uint64_t offset, std::uint64_t size, const void* data) = 0;
    virtual void Resize(std::uint64_t size) = 0;
    virtual std::uint64_t GetSize() = 0;
    // An independent copy with one reference, or null when the kind cannot be copied.
    virtual MemoryData* Clone() = 0;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the store.
    void Release();
    std::int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelIdentifier GetLabel() const { return m_Label; }

private:
    MemLabelIdentifier m_Label;
    std::atomic<std::int32_t> m_RefCount;
};
