#include "Runtime/VirtualFileSystem/Streams/ContiguousMemoryData.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
constexpr size_t kBufferAlignment = 16;
} // namespace

ContiguousMemoryData::ContiguousMemoryData(MemLabelIdentifier label, void* data, std::uint64_t size,
                                           bool takeOwnership)
    : MemoryData(label), m_DataLabel(label), m_Data(nullptr), m_Size(0), m_Capacity(0), m_Owned(true)
{
    if (data != nullptr)
    {
        if (size == 0)
        {
            // Nothing to keep; an adopted buffer is ours to free now.
            if (takeOwnership)
                MOXEL_FREE(label, data);
            return;
        }
        m_Data = static_cast<std::uint8_t*>(data);
        m_Size = static_cast<size_t>(size);
        m_Capacity = m_Size;
        m_Owned = takeOwnership;
        return;
    }
    if (size != 0)
        Reallocate(static_cast<size_t>(size));
}

ContiguousMemoryData::~ContiguousMemoryData()
{
    if (m_Owned)
        MOXEL_FREE(m_DataLabel, m_Data);
}

ContiguousMemoryData* ContiguousMemoryData::Create(MemLabelIdentifier label, void* data, std::uint64_t size,
                                                   bool takeOwnership)
{
    ContiguousMemoryData* store = MOXEL_NEW(ContiguousMemoryData, label, label, data, size, takeOwnership);
    if (store == nullptr && data != nullptr && takeOwnership)
        MOXEL_FREE(label, data);
    return store;
}

// Moves the stored bytes into an owned buffer of exactly capacity bytes.
bool ContiguousMemoryData::Reallocate(size_t capacity)
{
    std::uint8_t* grown = static_cast<std::uint8_t*>(
        AllocateWithLabel(capacity, kBufferAlignment, m_DataLabel, kAllocDefault, "", __LINE__));
    if (grown == nullptr)
        return false;
    if (m_Size != 0)
        std::memcpy(grown, m_Data, m_Size);
    if (m_Owned)
        MOXEL_FREE(m_DataLabel, m_Data);
    m_Data = grown;
    m_Capacity = capacity;
    m_Owned = true;
    return true;
}

std::uint64_t ContiguousMemoryData::Read(std::uint64_t offset, std::uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (offset >= m_Size)
        return 0;
    const std::uint64_t n = size < m_Size - offset ? size : m_Size - offset;
    std::memcpy(buffer, m_Data + offset, static_cast<size_t>(n));
    return n;
}

std::uint64_t ContiguousMemoryData::Write(std::uint64_t offset, std::uint64_t size, const void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size > UINT64_MAX - offset)
        size = UINT64_MAX - offset;
    if (size == 0)
        return 0;
    const std::uint64_t end = offset + size;
    if (!m_Owned)
    {
        if (offset >= m_Capacity)
            return 0;
        if (end > m_Capacity)
            size = m_Capacity - offset;
    }
    else if (end > m_Capacity)
    {
        const std::uint64_t doubled = static_cast<std::uint64_t>(m_Capacity) * 2;
        const std::uint64_t wanted = end > doubled ? end : doubled;
        if (wanted > SIZE_MAX / 2 || !Reallocate(static_cast<size_t>(wanted)))
            return 0;
    }
    // A gap between the old end and this write would otherwise hand out whatever the buffer held.
    if (offset > m_Size)
        std::memset(m_Data + m_Size, 0, static_cast<size_t>(offset - m_Size));
    std::memcpy(m_Data + offset, data, static_cast<size_t>(size));
    if (offset + size > m_Size)
        m_Size = static_cast<size_t>(offset + size);
    return size;
}

void ContiguousMemoryData::Resize(std::uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size > SIZE_MAX / 2)
        return;
    const size_t n = static_cast<size_t>(size);
    if (n > m_Capacity && !Reallocate(n))
        return;
    if (n > m_Size)
        std::memset(m_Data + m_Size, 0, n - m_Size);
    m_Size = n;
}

std::uint64_t ContiguousMemoryData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

bool ContiguousMemoryData::IsBorrowed()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Owned;
}

bool ContiguousMemoryData::Map(void** view)
{
    m_Mutex.Lock();
    *view = m_Size != 0 ? m_Data : nullptr;
    return true;
}

void ContiguousMemoryData::Unmap(void*)
{
    m_Mutex.Unlock();
}

MemoryData* ContiguousMemoryData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    void* bytes = nullptr;
    if (m_Size != 0)
    {
        bytes = AllocateWithLabel(m_Size, kBufferAlignment, kMemFile, kAllocDefault, "", __LINE__);
        if (bytes == nullptr)
            return nullptr;
        std::memcpy(bytes, m_Data, m_Size);
    }
    return Create(kMemFile, bytes, m_Size, true);
}
