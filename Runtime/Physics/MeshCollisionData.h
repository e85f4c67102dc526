#pragma once
// The collision geometry of a mesh and its cooking: the mesh's positions with exact duplicates
// merged (+0 and -0 are one), one list of 16-bit triangles gathered from every sub-mesh (strips
// converted, other topologies refused) indexing the merged positions, and a map from each mesh
// vertex to its merged position. Problems are reported as errors against the mesh, followed by
// its description. The mesh is only read. Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class Mesh;
struct BoneWeights4;

// False when the mesh has no vertices (no message), keeps no CPU copy of them, holds a position
// that is not finite, or a sub-mesh has no indices, an index past the vertices or a topology other
// than triangles and strips. vertices and remap are only written past the first two checks.
bool ExtractCollisionData(const Mesh& mesh, dynamic_array<Vector3f>& vertices,
                          dynamic_array<std::uint16_t>& triangles, dynamic_array<std::uint16_t>& remap);

// Vertex welding: equal positions (float equality, so +0 and -0 are one and a NaN never matches
// anything) are merged in place, first occurrences kept in order; remap gets one entry per input
// vertex, its welded index, and the indices are rewritten through it. True when anything merged;
// false with positions and indices unchanged (remap then the identity) when nothing did. More
// vertices than 16-bit indices can name, or an index past the vertices, are refused with an error
// before anything changes: false with remap empty. Any thread; no shared state.
constexpr std::uint32_t kMaxWeldVertexCount = 65536;
bool WeldVertexPositions(dynamic_array<Vector3f>& vertices, dynamic_array<std::uint16_t>& indices,
                         dynamic_array<std::uint16_t>& remap);
// The same, merging only vertices whose skin records also match: every weight within
// kWeldWeightTolerance and every bone index equal. The kept records move with their positions.
// An empty skin array welds positions alone; one of another length than the positions is refused.
constexpr float kWeldWeightTolerance = 1e-6f;
bool WeldVertexPositionsWithSkin(dynamic_array<Vector3f>& vertices, dynamic_array<BoneWeights4>& skin,
                                 dynamic_array<std::uint16_t>& indices, dynamic_array<std::uint16_t>& remap);

// The mesh's collision geometry cooked into a kit convex mesh (convex) or triangle mesh, carrying
// one reference for the caller; null when extraction or cooking failed (both report why).
void* CreatePxMeshFromMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& transform,
                           int transformType, float skinWidth);

// The mesh's collision geometry cooked into its stored form for a target platform (2 when
// platformFlag, else 0), untransformed; out is emptied and its storage freed when that fails.
void CookMeshToBytes(const Mesh& mesh, bool convex, bool inflate, bool platformFlag,
                     dynamic_array<std::uint8_t>& out);
