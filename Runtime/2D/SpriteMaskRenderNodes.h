#pragma once
// What a sprite mask's render node carries in its custom data.

#include <cstdint>

struct SharedMeshData;

// A reference on the sprite's mesh, released with the node, and whether the node draws the mask
// at its back position (1) or its front one (0).
struct SpriteMaskNodeData
{
    SharedMeshData* mesh;
    std::uint32_t isBackEntry;
};

// The per-node data a sprite mask takes from its node queue's page buffer.
constexpr std::uint32_t kSpriteMaskNodeDataSize = 24;
static_assert(sizeof(SpriteMaskNodeData) <= kSpriteMaskNodeDataSize);
