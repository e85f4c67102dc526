#include "Runtime/Allocator/BatchAllocator.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// A refused entry's variable is cleared at once, as the failed commit clears the recorded ones.
void ClearVariable(void* destination, int parentIndex)
{
    if (parentIndex == -1 && destination != nullptr)
        *static_cast<void**>(destination) = nullptr;
}
} // namespace

void BatchAllocator::AllocateField(void* destination, int parentIndex, size_t elementSize, size_t count,
                                   size_t align)
{
    if (m_EntryCount >= kMaxEntries)
    {
        ErrorString("BatchAllocator: more than 32 arrays in one batch");
        m_Failed = true;
        ClearVariable(destination, parentIndex);
        return;
    }
    if (align == 0 || (align & (align - 1)) != 0)
    {
        ErrorString("BatchAllocator: alignment must be a power of two");
        m_Failed = true;
        ClearVariable(destination, parentIndex);
        return;
    }
    const std::uint64_t offset = (m_TotalSize + align - 1) & ~static_cast<std::uint64_t>(align - 1);
    std::uint64_t size = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(elementSize), static_cast<std::uint64_t>(count),
                               &size) ||
        offset < m_TotalSize || offset + size < offset)
    {
        ErrorString("BatchAllocator: the batch size overflows");
        m_Failed = true;
        ClearVariable(destination, parentIndex);
        return;
    }
    const std::uintptr_t place = reinterpret_cast<std::uintptr_t>(destination);
    if (parentIndex == -1
            ? destination == nullptr
            : (parentIndex < 0 || static_cast<std::uint64_t>(parentIndex) >= m_EntryCount ||
               place > m_Entries[parentIndex].size || m_Entries[parentIndex].size - place < sizeof(void*)))
    {
        ErrorString("BatchAllocator: the address has no valid place to go");
        m_Failed = true;
        ClearVariable(destination, parentIndex);
        return;
    }
    Entry& entry = m_Entries[m_EntryCount++];
    entry.parentIndex = parentIndex;
    entry.offset = offset;
    entry.size = size;
    entry.destination = place;
    m_TotalSize = offset + size;
    m_Alignment = ((m_Alignment - 1) | (align - 1)) + 1;
}

void BatchAllocator::AlignToCacheLine()
{
    m_TotalSize = (m_TotalSize + 63) & ~std::uint64_t{63};
    if (m_Alignment < 64)
        m_Alignment = 64;
}

void BatchAllocator::WriteNullToVariables()
{
    for (std::uint64_t i = 0; i < m_EntryCount; ++i)
    {
        if (m_Entries[i].parentIndex == -1)
            *reinterpret_cast<void**>(m_Entries[i].destination) = nullptr;
    }
}

bool BatchAllocator::Commit(MemLabelIdentifier label)
{
    if (m_Failed)
    {
        WriteNullToVariables();
        return false;
    }
    // No entry would hold the block's address, so nobody could free it.
    if (m_EntryCount == 0)
        return true;
    char* base = static_cast<char*>(
        AllocateWithLabel(m_TotalSize, m_Alignment, label, kAllocDefault, __FILE__, __LINE__));
    if (base == nullptr)
    {
        WriteNullToVariables();
        return false;
    }
    for (std::uint64_t i = 0; i < m_EntryCount; ++i)
    {
        const Entry& entry = m_Entries[i];
        void* address = base + entry.offset;
        if (entry.parentIndex == -1)
            *reinterpret_cast<void**>(entry.destination) = address;
        else
            memcpy(base + m_Entries[entry.parentIndex].offset + entry.destination, &address, sizeof address);
    }
    return true;
}
