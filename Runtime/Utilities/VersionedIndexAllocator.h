#pragma once
// Hands out small integer indices (1 to 16,777,215) with an 8-bit version, so that a stale handle
// (version << 24 | index) can be told from the live one. Freed indices are reused last freed first,
// each reuse bumping the version. One thread at a time; the owner serialises access.
// Freeing an index that is not allocated, and allocating beyond the 24-bit index space, are refused
// with an error report; the free list stays intact.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

class VersionedIndexAllocator
{
public:
    static constexpr std::uint32_t kIndexMask = 0x00FFFFFFu;
    static constexpr int kVersionShift = 24;

    explicit VersionedIndexAllocator(MemLabelIdentifier label);

    // 0 (never a valid index) when the index space is used up or the table cannot grow.
    std::uint32_t Allocate();
    // The new version in bits 24 to 31, the index in bits 0 to 23; 0 on failure.
    std::uint32_t AllocateHandle();
    // False, with a report, for an index that is not currently allocated.
    bool Free(std::uint32_t index);
    bool FreeHandle(std::uint32_t handle);
    bool IsValid(std::uint32_t handle) const;
    void FreeAll();
    // Releases the table; the object must be constructed again before further use.
    void Destroy();

    std::uint32_t GetEntryCount() const { return static_cast<std::uint32_t>(m_Entries.size()); }

private:
    bool IsAllocated(std::uint32_t index) const;

    dynamic_array<std::uint32_t> m_Entries;
    std::uint32_t m_FreeHead;
};
