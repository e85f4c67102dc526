#pragma once
// Ray, segment and plane queries. Distances are in multiples of the ray direction unless a routine
// asks for a unit direction. Degenerate input (zero directions, parallel planes, flat triangles)
// gives the documented "no hit" rather than a failure. Pure functions; nothing allocates.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Math/Vector2.h"

// The direction must be unit length. t0 is negative when the origin is inside the sphere.
bool IntersectRaySphere(const Ray& ray, const Sphere& sphere);
bool IntersectRaySphereDistances(const Ray& ray, const Sphere& sphere, float& t0, float& t1);

// Slab test. A zero direction component whose slab bound comes out NaN (the origin on a face)
// leaves the interval as it was, so such rays still hit. tMin is negative when the origin is
// inside the box; a box wholly behind the origin is no hit.
bool IntersectRayAABBInterval(const Ray& ray, const AABB& box, float& tMin, float& tMax);
bool IntersectRayAABBDistance(const Ray& ray, const AABB& box, float& t);
bool IntersectRayAABB(const Ray& ray, const AABB& box);

// Two-sided. A direction within 1e-6 of parallel is no hit with t untouched; otherwise t is written
// and the answer is t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
// One-sided: only planes the ray meets against their normal count.
bool IntersectRayPlaneFrontFace(const Ray& ray, const Plane& plane, float& t);
// Nearest front-face plane hit: its distance and index, or -1 and index -1.
float FindNearestPlaneHit(const Ray& ray, const Plane* planes, int count, int& index);

// Two-sided; hits on an edge and at t = 0 count. t is written only on a hit.
bool IntersectRayTriangleDistance(const Ray& ray, const Vector3f& p0, const Vector3f& p1, const Vector3f& p2,
                                  float& t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& p0, const Vector3f& p1, const Vector3f& p2);

bool IntersectSegmentPlane(const Vector3f& start, const Vector3f& end, const Plane& plane, Vector3f& point);
// The segment a-b against the infinite line through c and d; the segment parameter may overshoot
// [0, 1] by 1e-5.
bool IntersectSegmentLine2D(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d,
                            Vector2f& point);
