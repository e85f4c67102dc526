#pragma once
// Cooking of collision geometry into kit meshes: a convex hull (at most 256 vertices, optionally
// inflated by the skin width) or a triangle mesh of 16-bit triangles, flipped when the transform
// mirrors an odd number of axes. Positions are first carried by the upper 3x3 of the transform
// when the transform type (bits 1 uniform, 2 non-uniform, 4 odd negative scale) is not 0. The
// cooking parameters in force are replaced for the call and restored on every path. Main thread
// only; null or false without a running physics engine.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

namespace physx
{
class PxOutputStream;
} // namespace physx

// What a failed convex cooking reports names the source.
struct CollisionSource
{
    const char* name;
    std::int32_t instanceID;
};

// Cooks positions (transformed in place) and triangles into stream; false when the kit refuses.
bool CookCollisionData(dynamic_array<Vector3f>& positions, const dynamic_array<std::uint16_t>& triangles,
                       bool convex, bool inflate, const Matrix4x4f& transform, int transformType,
                       physx::PxOutputStream& stream, const CollisionSource& source);

// Cooks with the given skin width and creates the kit mesh: a physx::PxConvexMesh (convex) or a
// physx::PxTriangleMesh carrying one reference for the caller; null when cooking failed.
void* CreatePxMeshFromCollisionData(dynamic_array<Vector3f>& positions,
                                    const dynamic_array<std::uint16_t>& triangles, bool convex, bool inflate,
                                    const Matrix4x4f& transform, int transformType, float skinWidth,
                                    const CollisionSource& source);
