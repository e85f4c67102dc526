#pragma once
// Instanced batch drawing: one render-loop batch of render nodes that share a material pass drawn
// with GPU instancing. The nodes' per-instance values (world and inverse matrices, LOD fades,
// sprite colours and flips, and the instanced properties of their property blocks) are written
// into the arrays of instance stores of at most the pass's instance capacity; each array set is
// handed to the device once and drawn by as many instanced draws as the geometry changes within
// it, each told its first array slot through "moxel_BaseInstanceID". Runs on the thread that
// records the draws.

#include <cstdint>

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/Graphics/InstancedArrayDrawing.h"

struct InstancingProps;
class ShaderPropertyStore;

// What sprite renderers put first in their nodes' custom data for the sprite arrays.
struct SpriteInstanceData
{
    float color[4];
    std::uint8_t flipX;
    std::uint8_t flipY;
};

// The renderer type's geometry of one batch item (its node and draw word, for meshes the sub-mesh
// index) with the channels the pass wants; false when there is nothing to draw.
using InstancedGeometryFunc = bool (*)(const RenderNode& node, std::uint32_t channels, std::uint32_t drawWord,
                                       InstancedGeometry& out);

// Writes count instances' values into slots firstSlot .. firstSlot + count - 1 of every array of
// the store. The property block of the first item's node is the layout of the whole range: every
// node of it carries a block of that layout. Slots past an array's end are not written.
void FillInstanceArrays(const InstancingProps& props, ShaderPropertyStore& store, std::uint32_t firstSlot,
                        const MeshNodeBatchEntry* items, std::uint32_t count, const RenderNode* nodes);

// Draws the items with instancing under the pass's InstancingProps (its instance capacity not 0).
void RenderInstancedBatch(const InstancingProps& props, const RenderNode* nodes,
                          const MeshNodeBatchEntry* items, std::uint32_t itemCount, std::uint32_t channels,
                          InstancedGeometryFunc geometry);
