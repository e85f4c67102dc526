#pragma once
// Least-significant-digit radix sorter over 32-bit keys (unsigned, signed or float bit patterns).
// It keeps its rank list between calls, so sorting the same keys again, or sorting by several keys
// one after another, starts from the order the previous call produced; every pass is stable.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class RadixSorter
{
public:
    explicit RadixSorter(MemLabelIdentifier label = kMemGeometry) : m_Label(label) {}
    ~RadixSorter();
    RadixSorter(const RadixSorter&) = delete;
    RadixSorter& operator=(const RadixSorter&) = delete;

    // Afterwards GetRanks() lists the key indices in ascending key order. False (ranks unusable)
    // when the rank arrays cannot be allocated.
    bool Sort(const uint32_t* keys, uint32_t count, bool signedKeys);
    bool SortFloats(const float* keys, uint32_t count);
    // Sets the ranks to the identity order 0, 1, 2 ...
    void ResetRanks();

    const uint32_t* GetRanks() const { return m_Ranks; }

private:
    bool PrepareRanks(uint32_t count);
    void SwapRanks();

    MemLabelIdentifier m_Label;
    uint32_t m_Histogram[4][256] = {};
    uint32_t m_Offsets[256] = {};
    uint32_t m_Capacity = 0;
    // Number of keys the current rank list orders; a call with another count starts from identity.
    uint32_t m_RankCount = 0;
    uint32_t* m_Ranks = nullptr;
    uint32_t* m_Ranks2 = nullptr;
};
