#pragma once
// A renderer's place in the drawing order, as culling sorts it and a render node carries it:
// sortKey packs ((layer + 0x8000) & 0xFFFF) << 16 | (order + 0x8000); sortingGroup holds the
// sorting group's ID in bits 12..31 (0xFFFFF: none) and the order within the group in bits 0..11.

#include <cstdint>

struct SortingEntry
{
    std::uint32_t sortKey = 0x80008000u;
    std::uint32_t sortingGroup = 0xFFFFF000u;
};
