#pragma once
// Deforming vertices by a renderer's blend-shape weights on the processor, before skinning: each
// channel's weight picks the frame (or the two frames around it) and the factor each is added
// with. Positions, normals and tangents are 32-bit floats at the vertex start and at their
// offsets. Offsets of vertices past the vertex count are skipped. Any thread; the inputs are read
// only.

#include <cstdint>

#include "Runtime/Graphics/Mesh/MeshStoredTypes.h"

struct BlendShapeApplyInput
{
    const std::uint8_t* source;
    std::uint32_t stride;
    std::uint32_t normalOffset;
    std::uint32_t tangentOffset;
    bool hasNormals;
    bool hasTangents;
    std::uint32_t vertexCount;
    // One weight per channel, in channel order (weightCount may be below the channel count).
    const float* weights;
    std::uint32_t weightCount;
    const BlendShapeData* shapes;
};

// destination (vertexCount x stride bytes) = the source plus every weighted frame's offsets.
void ApplyBlendShapes(const BlendShapeApplyInput& input, std::uint8_t* destination);
// Adds frame's offsets times factor (at most 1; nothing at or below 0.0001) into destination.
void ApplyBlendShapeFrame(std::uint32_t frame, const BlendShapeApplyInput& input, std::uint8_t* destination,
                          float factor);
// The same offsets for four vertices only, into positions and normals laid out as the x of the
// four, then their y, then their z.
void ApplyBlendShapesToVertices(const BlendShapeApplyInput& input, const std::uint32_t vertexIndex[4],
                                float positions[12], float normals[12]);
