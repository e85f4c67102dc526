#pragma once
// Triangle queries: sphere against triangle (inclusive) and triangle against triangle by the
// interval-overlap test, with the segment the two share. Pure functions; nothing allocates.

#include "Runtime/Geometry/Sphere.h"

// Squared distance from p to the triangle; a flat (zero-area) triangle whose nearest region is its
// interior gives the largest finite float.
float SqrDistancePointTriangle(const Vector3f& p, const Vector3f& p0, const Vector3f& p1, const Vector3f& p2);
bool IntersectSphereTriangle(const Sphere& sphere, const Vector3f& p0, const Vector3f& p1,
                             const Vector3f& p2);

// coplanar is 1 when the first triangle lies in the second's plane; then the answer is the 2-D
// overlap test and the segment is not written. Otherwise a hit writes the ends of the shared segment
// (equal when the triangles touch at one point).
bool IntersectTriangleTriangleWithSegment(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2,
                                          const Vector3f& u0, const Vector3f& u1, const Vector3f& u2,
                                          int& coplanar, Vector3f& segmentStart, Vector3f& segmentEnd);
bool IntersectTriangleTriangle(const Vector3f& v0, const Vector3f& v1, const Vector3f& v2, const Vector3f& u0,
                               const Vector3f& u1, const Vector3f& u2, bool& coplanar);
