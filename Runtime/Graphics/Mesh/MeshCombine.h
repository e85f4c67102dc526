#pragma once
// Mesh combining: several meshes, each optionally through its own matrix, merged into one
// destination mesh (the script's Mesh.CombineMeshes), and the two steps of static batching
// (vertices into a new mesh, then the inputs' indices as one sub-mesh each). The vertex step takes
// the union of the inputs' channels, transforms positions, normals and tangents, moves lightmap
// coordinates by each input's scale and offset, and appends bone weights and bind poses; the index
// step offsets each input's triangles and reverses those of mirroring matrices. Indices are 16-bit:
// combinations of more than 65536 vertices are refused. Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Mesh;

// One input of a combine.
struct CombineInstance
{
    Mesh* mesh = nullptr;
    // Its channels take precedence over the mesh's (renderers with additional vertex streams).
    Mesh* additionalStreamsMesh = nullptr;
    std::int32_t subMeshIndex = 0;
    Matrix4x4f transform = Matrix4x4f().SetIdentity();
    Vector4f lightmapScaleOffset = Vector4f(1, 1, 0, 0);
    Vector4f realtimeLightmapScaleOffset = Vector4f(1, 1, 0, 0);
    // Where the mesh's vertices start in the combined mesh (the static-batching index step).
    std::int32_t vertexOffset = 0;
};

using CombineInstances = dynamic_array<CombineInstance>;

// The most vertices a combined mesh may have: its indices are 16-bit.
constexpr std::uint32_t kMaxCombinedVertexCount = 65536;

// Checks the inputs (reporting each one skipped), then rebuilds dest's vertices from the usable
// ones, its sub-meshes from their indices (one merged sub-mesh or one per input), its bounds, and
// adapts its formats to the device. Nothing changes when dest is not readable or is an input.
void CombineMeshes(const CombineInstances& inputs, Mesh& dest, bool mergeSubMeshes, bool useMatrices);
// Rebuilds dest's vertex data, name and skinning data from the usable inputs (unusable ones are
// skipped silently). False, with an error and dest unchanged, past kMaxCombinedVertexCount.
bool CombineMeshVertices(const CombineInstances& inputs, const core::string& name, Mesh& dest, bool useMatrices);
// Rebuilds dest's sub-meshes from the inputs' sub-mesh triangles; the vertex offset of each input
// is its own vertexOffset or the running sum of the earlier inputs' vertex counts.
void CombineMeshIndices(const CombineInstances& inputs, Mesh& dest, bool mergeSubMeshes, bool useInstanceVertexOffsets);
// Writes the input's sub-mesh triangles plus its vertex offset into out (reversed when the
// transform mirrors) and returns how many; 0, with an error, when an index would pass 65535.
std::uint32_t AppendTransformedSubMeshIndices(dynamic_array<std::uint32_t>& scratch, const CombineInstance& input,
                                              bool useInstanceVertexOffset, std::uint32_t& runningVertexOffset,
                                              std::uint16_t* out);
