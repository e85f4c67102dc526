#pragma once
// Convex polygons cut by planes. Polygons come as vertex runs: all vertices back to back and one u8
// count per polygon, each polygon's vertices in boundary order. The kept side of a plane is
// dot(normal, p) + distance >= 0 (points on the plane stay). Where a boundary crosses the plane the
// crossing is also appended to a caller-owned cut-point list, so a caller can close a clipped
// solid with the cut face. Pure functions, callable from any thread.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"

// Room a cut-point list must have: cutCount is a u8 and never passes it.
constexpr int kMaxPolygonCutPoints = 255;

// Clips one polygon. The output starts with what the first edge (vertex 0 to 1) emits, so a polygon
// entirely inside comes back rotated by one (vertex 1 first). clipped must hold 2 * vertexCount
// vertices (a convex polygon gains at most one, a point run that is not convex up to one per edge). Each
// crossing is appended to cutPoints[cutCount++]; once the list is full further crossings are reported and not
// recorded. True when at least one vertex remains; a polygon of 2 or fewer vertices, or one whose result
// would exceed 255 vertices, gives clippedCount 0 and false.
bool ClipPolygonByPlane(uint8_t vertexCount, const Vector3f* vertices, const Plane& plane,
                        uint8_t& clippedCount, Vector3f* clipped, uint8_t& cutCount, Vector3f* cutPoints);

// Enlarges rect by the clip-space positions (after the perspective divide) of the polygons' parts
// on the kept side of clipPlane, then clamps its x and y to [-1, 1]. A vertex with |w| <= 1e-7
// counts as (0, 0, 0). The caller starts rect empty. At most 64 polygons and 256 clipped vertices
// in all are taken; polygons beyond that are reported and left out.
void CalculateClippedPolygonsScreenRect(const Vector3f* vertices, const uint8_t* counts, uint8_t polygonCount,
                                        const Plane& clipPlane, const Matrix4x4f& viewProjection,
                                        MinMaxAABB& rect);

// Cuts the frustum slice (eight corners, near face 0-3 then far face 4-7) with the box and appends,
// for every point of the remaining solid, the point and usually right after it its extrusion along
// -direction to where that ray leaves the box. Appends nothing when the slice misses the box.
// False when memory runs out or the fixed capacities are exceeded (reported).
bool ClipAndExtrudeFrustumSlice(const Vector3f slice[8], const Vector3f& direction, const MinMaxAABB& box,
                                dynamic_array<Vector3f>& out);
