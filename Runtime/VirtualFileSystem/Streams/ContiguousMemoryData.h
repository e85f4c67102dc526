#pragma once
// ContiguousMemoryData: a byte store in one buffer, either its own or a caller's. A caller's
// buffer is wrapped without copying: borrowed (never freed, never grown: writes are cut at its
// end) or adopted (freed with the store's label). An owned buffer grows by doubling; bytes
// between the old end and a later write or resize read as zeros. Any thread may use it.

#include <cstddef>
#include <cstdint>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryData.h"

class ContiguousMemoryData : public MemoryData
{
public:
    // With data: the store holds those size bytes, adopting the buffer (allocated under label)
    // when takeOwnership is set and borrowing it otherwise. Without data: size bytes of capacity
    // are reserved and the store starts empty. The object itself is allocated under label.
    ContiguousMemoryData(MemLabelIdentifier label, void* data, std::uint64_t size, bool takeOwnership);
    ~ContiguousMemoryData() override;

    static ContiguousMemoryData* Create(MemLabelIdentifier label, void* data, std::uint64_t size,
                                        bool takeOwnership);

    // The buffer itself (null when empty); nothing is copied.
    bool Map(void** view) override;
    void Unmap(void* view) override;
    std::uint64_t Read(std::uint64_t offset, std::uint64_t size, void* buffer) override;
    std::uint64_t Write(std::uint64_t offset, std::uint64_t size, const void* data) override;
    // Grows the capacity to exactly size when it is smaller (a borrowed buffer is first copied
    // into an owned one).
    void Resize(std::uint64_t size) override;
    std::uint64_t GetSize() override;
    // A copy under the label File that owns a copy of the stored bytes.
    MemoryData* Clone() override;

    bool IsBorrowed();

private:
    bool Reallocate(size_t capacity);

    MemLabelIdentifier m_DataLabel;
    std::uint8_t* m_Data;
    size_t m_Size;
    size_t m_Capacity;
    bool m_Owned;
    Mutex m_Mutex;
};
