#pragma once
// The vertex transformer of batched drawing: writes a run of one mesh's vertices into a batch of
// another stride, positions (and normals and tangents, when the source has them) through the
// mesh's world matrix, the mesh's block of colour and texture coordinates copied as it is, and
// constant values for channels the batch has but the mesh lacks.
//
// One batch vertex, in this order: position (3 floats), normal (3 floats, when the source has one
// or its default is asked for), the default colour (4 bytes) and default first texture coordinate
// (2 floats) when asked for, the copied block, tangent (4 floats, when the source has one or its
// default is asked for).

#include <cstdint>

class Matrix4x4f;

// Flags of TransformVertices: defaults to write, and whether transformed normals are normalised
// again (a non-uniformly scaled mesh).
enum VertexTransformFlags : std::uint32_t
{
    kTransformWriteDefaultNormal = 1,
    kTransformWriteDefaultColor = 2,
    kTransformWriteDefaultTexCoord0 = 4,
    kTransformWriteDefaultTangent = 8,
    kTransformRenormalizeNormals = 0x10,
};

// Default values: normal (0, 0, -1), white colour, texture coordinate (0, 0), tangent (1, 0, 0, -1).
// normalOffset and tangentOffset are byte offsets from a source position (-1: none); block (null
// when blockBytes is 0) advances by blockStride per vertex. Returns the destination stride.
std::uint32_t TransformVertices(std::uint8_t* destination, const Matrix4x4f& matrix,
                                std::uint32_t vertexCount, const std::uint8_t* positions, int normalOffset,
                                int tangentOffset, std::uint32_t sourceStride, const std::uint8_t* block,
                                std::uint32_t blockStride, std::uint32_t blockBytes, std::uint32_t flags);

// The destination stride TransformVertices writes for these inputs.
std::uint32_t GetTransformedVertexStride(bool hasNormal, bool hasTangent, std::uint32_t blockBytes,
                                         std::uint32_t flags);
