#pragma once
// Collects the sizes and alignments of several related arrays, allocates one block for all of
// them and writes each array's address where the caller asked: into a variable, or into a pointer
// field inside an earlier array of the same block (parent index and byte offset). Lives on the
// caller's stack for one function; the block is freed as one with the committing label. Bad
// entries (too many, a size that overflows, a bad alignment or parent) are reported and make the
// commit fail: then null is written to the variables and nothing is allocated.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class BatchAllocator
{
public:
    static constexpr int kMaxEntries = 32;

    BatchAllocator() = default;

    // With parentIndex -1, destination is the variable (void**) that receives the address; else it
    // is the byte offset of a pointer field inside entry parentIndex's sub-block.
    void AllocateField(void* destination, int parentIndex, size_t elementSize, size_t count, size_t align);
    template <class T>
    void Allocate(T*& destination, size_t count)
    {
        AllocateField(&destination, -1, sizeof(T), count, alignof(T));
    }
    void AlignToCacheLine();
    // One allocation for every entry, then the address writes. False when an entry was bad or the
    // memory could not be had.
    bool Commit(MemLabelIdentifier label);

    std::uint64_t GetTotalSize() const { return m_TotalSize; }
    std::uint64_t GetAlignment() const { return m_Alignment; }
    std::uint64_t GetEntryCount() const { return m_EntryCount; }

private:
    struct Entry
    {
        std::int32_t parentIndex;
        std::uint64_t offset;
        std::uint64_t size;
        std::uintptr_t destination;
    };

    void WriteNullToVariables();

    std::uint64_t m_TotalSize = 0;
    std::uint64_t m_EntryCount = 0;
    std::uint64_t m_Alignment = 4;
    Entry m_Entries[kMaxEntries] = {};
    bool m_Failed = false;
};
