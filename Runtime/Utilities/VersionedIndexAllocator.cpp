#include "Runtime/Utilities/VersionedIndexAllocator.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Entry 0: next field all ones and version 0, so no handle can ever match it.
constexpr std::uint32_t kReservedEntry = 0x00FFFFFFu;
constexpr std::uint32_t kMaxEntries = 0x01000000u; // indices 0 to 2^24 - 1
constexpr std::uint32_t kDestroyedFreeHead = 0xFFFFFFFFu;
} // namespace

VersionedIndexAllocator::VersionedIndexAllocator(MemLabelIdentifier label) : m_Entries(label), m_FreeHead(1)
{
    m_Entries.push_back(kReservedEntry);
}

bool VersionedIndexAllocator::IsAllocated(std::uint32_t index) const
{
    return index != 0 && index < m_Entries.size() && (m_Entries[index] & kIndexMask) == index;
}

std::uint32_t VersionedIndexAllocator::AllocateHandle()
{
    if (m_Entries.empty() || m_FreeHead > m_Entries.size())
    {
        ErrorString("VersionedIndexAllocator used after Destroy");
        return 0;
    }
    if (m_FreeHead == m_Entries.size())
    {
        if (m_Entries.size() >= kMaxEntries)
        {
            ErrorString("VersionedIndexAllocator: all 16777215 indices are in use");
            return 0;
        }
        if (!m_Entries.push_back((m_FreeHead + 1) & kIndexMask))
            return 0;
    }
    const std::uint32_t index = m_FreeHead;
    const std::uint32_t entry = m_Entries[index];
    m_FreeHead = entry & kIndexMask;
    const std::uint32_t version = ((entry >> kVersionShift) + 1) & 0xFFu;
    const std::uint32_t handle = (version << kVersionShift) | index;
    m_Entries[index] = handle;
    return handle;
}

std::uint32_t VersionedIndexAllocator::Allocate()
{
    return AllocateHandle() & kIndexMask;
}

bool VersionedIndexAllocator::Free(std::uint32_t index)
{
    if (!IsAllocated(index))
    {
        ErrorString("VersionedIndexAllocator: freeing an index that is not allocated");
        return false;
    }
    m_Entries[index] = (m_Entries[index] & ~kIndexMask) | m_FreeHead;
    m_FreeHead = index;
    return true;
}

bool VersionedIndexAllocator::FreeHandle(std::uint32_t handle)
{
    return Free(handle & kIndexMask);
}

bool VersionedIndexAllocator::IsValid(std::uint32_t handle) const
{
    const std::uint32_t index = handle & kIndexMask;
    return index != 0 && index < m_Entries.size() && m_Entries[index] == handle;
}

void VersionedIndexAllocator::FreeAll()
{
    const std::uint32_t count = GetEntryCount();
    for (std::uint32_t index = 1; index < count; ++index)
    {
        if (IsAllocated(index))
            Free(index);
    }
}

void VersionedIndexAllocator::Destroy()
{
    m_Entries.clear();
    m_FreeHead = kDestroyedFreeHead;
}
