#pragma once
// The two vertex layouts of line and trail strips in the device's dynamic geometry buffer, and the
// render-node callbacks that draw such a strip from the chunk its renderer's camera cache names.
// Plain vertices (24 bytes): position, colour (4 bytes), texture coordinate. Lit vertices (52
// bytes): position, normal, colour, texture coordinate, tangent. Strips are built in world space
// and drawn with the identity world matrix.

#include <cstdint>

#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Renderers/LineGeometryJobs.h"

class VertexFormat;

// The channels of each layout (ShaderChannel bits): position, colour and texture coordinate 0;
// the lit layout adds the normal and the tangent.
constexpr std::uint32_t kLineVertexChannels = 0x0D;
constexpr std::uint32_t kLineLitVertexChannels = 0x8F;

// The shared format of lit (true) or plain vertices; null without memory.
const VertexFormat* GetLineVertexFormat(bool lit);

// A line or trail node's custom data: the camera cache its geometry was built into, and how many
// vertices the strip has.
struct LineGeometryDrawBlock
{
    LineRendererCameraCache cache;
    std::uint32_t vertexCount;
};

// Draws the node's strip (its custom data a LineGeometryDrawBlock) with the identity world matrix
// and the node's properties; nothing without custom data or a valid chunk.
void DrawDynamicGeometryNode(const RenderNode* nodes, std::uint32_t nodeIndex, std::uint32_t channels,
                             std::int32_t subMeshIndex);
// Draws the strips of a batch of such nodes with one draw of the first node's chunk, one range a
// node.
void DrawDynamicGeometryNodesBatched(const RenderNode* nodes, const MeshNodeBatch& batch, std::uint32_t channels);
