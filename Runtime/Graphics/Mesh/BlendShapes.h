#pragma once
// Building and reading a mesh's blend-shape frames (the data lives in Mesh::GetBlendShapeData):
// adding a frame from full per-vertex offset arrays (kept sparse: only vertices that move), reading
// one back as full arrays, and the index checks of the script accessors. Each operation checks
// everything before it changes anything and returns null, or the message of what it refused (the
// script layer raises it as an ArgumentException). Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Mesh/MeshStoredTypes.h"

class Mesh;

// A caller's array of offsets; data null when not given.
struct BlendShapeDeltas
{
    const Vector3f* data;
    std::uint32_t length;
};
struct BlendShapeDeltasOut
{
    Vector3f* data;
    std::uint32_t length;
};

// Appends a frame of the given weight to the channel of that name: a new channel after the last,
// or the last channel itself when it has that name (the weight must then exceed its last frame's).
// Every given array must have one entry per vertex.
const char* AddBlendShape(Mesh& mesh, const core::string& name, BlendShapeDeltas vertices, BlendShapeDeltas normals,
                          BlendShapeDeltas tangents, float weight);
// Writes frame frameIndex of channel shapeIndex into the given arrays (one entry per vertex),
// zeros where the frame does not move a vertex or has no normals or tangents.
const char* GetBlendShapeFrameVertices(const Mesh& mesh, int shapeIndex, int frameIndex, BlendShapeDeltasOut vertices,
                                       BlendShapeDeltasOut normals, BlendShapeDeltasOut tangents);
// The accessors' checks: the channel index, and with frameIndex not -1 also the frame index.
const char* CheckBlendShapeIndex(const BlendShapeData& shapes, int shapeIndex);
const char* CheckBlendShapeFrameIndex(const BlendShapeData& shapes, int shapeIndex, int frameIndex);

// Appends the vertices that move by more than 1e-5 (position, normal or tangent offset) and
// describes them in frame.
void BuildBlendShapeFrame(BlendShapeDeltas vertices, BlendShapeDeltas normals, BlendShapeDeltas tangents,
                          dynamic_array<BlendShapeVertex>& outVertices, MeshBlendShape& frame, std::uint32_t vertexCount);
// Zeros the given arrays (vertexCount entries) and scatters the frame's offsets into them.
void ExtractBlendShapeFrame(BlendShapeDeltasOut vertices, BlendShapeDeltasOut normals, BlendShapeDeltasOut tangents,
                            const BlendShapeData& shapes, const MeshBlendShape& frame, std::uint32_t vertexCount);
