#pragma once
// Point, box and sphere queries. Which contacts count differs per routine and callers depend on
// it: the plain box-box and box-sphere tests are strict (touching shapes do not intersect), the
// Inclusive forms, the min-max box tests and the containment tests count touching as inside.
// Pure functions; nothing allocates or reports.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Matrix4x4.h"

// Closest point of the box (the point itself inside or on the box) and its squared distance.
void GetClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance);
float SqrDistancePointAABB(const Vector3f& point, const AABB& box);
bool AABBContainsPoint(const AABB& box, const Vector3f& point);
bool MinMaxAABBContainsPoint(const MinMaxAABB& box, const Vector3f& point);
bool AABBContainsAABB(const AABB& inner, const AABB& outer);
// Squared distance to the infinite line of the ray; a zero direction gives NaN.
float SqrDistancePointLine(const Ray& line, const Vector3f& point);

bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// out = the overlap box when the boxes meet (flat for boxes sharing a face); untouched otherwise.
bool IntersectionAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
bool IntersectSphereSphere(const Sphere& a, const Sphere& b);
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
bool IntersectAABBSphereInclusive(const AABB& box, const Sphere& sphere);
// A local-space box under m against a world-space sphere (strict). scaleClass is what
// ClassifyMatrixScale gives for m. With skewed axes the answer is conservative: it may report an
// intersection that is not there, never miss one.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, int scaleClass,
                                    const Sphere& sphere);
