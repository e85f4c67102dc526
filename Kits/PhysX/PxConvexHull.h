#pragma once
// Convex hull of a point cloud by the quickhull method, limited to a number of vertices: the hull
// grows from a tetrahedron of extreme points by always adding the point farthest outside, so a hull
// that stops at the limit keeps the points that matter most. Faces come out as triangles wound
// counter-clockwise seen from outside. Temporary storage under the Physics label.

#include "Kits/PhysX/PxMath.h"
#include "Runtime/Core/Containers/DynamicArray.h"

namespace physx
{
// False when the points are fewer than four distinct ones, not finite or all in one plane (within
// the tolerance relative to the cloud's size); the outputs are then empty.
bool ComputeConvexHull(const PxVec3* points, PxU32 count, PxU32 vertexLimit,
                       dynamic_array<PxVec3>& outVertices, dynamic_array<PxU32>& outTriangles);
} // namespace physx
