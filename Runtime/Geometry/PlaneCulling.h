#pragma once
// Culling of boxes and spheres against plane sets whose normals point inwards: a shape is culled
// when it lies wholly outside some plane; touching a plane from inside keeps it. The plane-group
// forms test four planes per step from a component-wise layout made by PreparePlaneGroups. Pure
// functions; nothing allocates.

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"

// Four planes stored component-wise: lane i of each array belongs to plane i of the group.
struct alignas(16) PlaneGroup4
{
    float normalX[4];
    float normalY[4];
    float normalZ[4];
    float distance[4];
};

// Four values per axis, lane i belonging to box i of a packed set of four boxes.
struct alignas(16) PackedVector3x4
{
    float x[4];
    float y[4];
    float z[4];
};

// The box in lane (0 to 3) of a packed set.
AABB GetPackedAABB(const PackedVector3x4& centers, const PackedVector3x4& extents, int lane);

bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
// Tests the planes whose index bit is set in mask (at most 32 planes).
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask);
// The first count planes; a set larger than a mask holds is tested whole.
bool TestPlanesAABB(const Plane* planes, int count, const AABB& box);

// Writes ceil(count / 4) groups, the spare lanes of the last repeating the last plane. Returns the
// padded plane count (0 for count <= 0).
int PreparePlaneGroups(const Plane* planes, int count, PlaneGroup4* out);
// planeCount may be the padded count or the original one.
bool IntersectAABBPlaneGroups(const AABB& box, const PlaneGroup4* groups, int planeCount);
// sphere holds centre x, y, z and radius.
bool IntersectSpherePlaneGroups(const float sphere[4], const PlaneGroup4* groups, int planeCount);

// How far the point lies outside the nearest plane it is outside of; 0 inside all of them.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count);

// True when some box of the array overlaps one of the four packed boxes (touching counts).
bool AnyBoxOverlapsPackedBoxes(const PackedVector3x4& centers, const PackedVector3x4& extents,
                               const AABB* boxes, uint64_t count);
