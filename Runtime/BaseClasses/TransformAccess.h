#pragma once
// The handle of one transform as a node of its hierarchy block: which block, and which node in it.
// It stays valid until the block is rebuilt, resized, dissolved or the node moves to another block;
// the hierarchy-change dispatch tells interested systems when that happens.

#include <cstdint>

struct TransformHierarchy;

struct TransformAccess
{
    TransformHierarchy* hierarchy;
    std::uint32_t index;

    bool operator==(const TransformAccess& other) const
    {
        return hierarchy == other.hierarchy && index == other.index;
    }
};
