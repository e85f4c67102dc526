#pragma once
// Capsule queries: point containment (strict) and overlap with spheres and other capsules
// (inclusive), on the closest points of segments. Pure functions; nothing allocates.

#include "Runtime/Geometry/Capsule.h"
#include "Runtime/Geometry/Sphere.h"

// a / b kept within [0, 1]: 0 for a <= 0, 1 for a >= b (so b = 0 never divides).
float ClampedRatio(float a, float b);
// Squared distance from p to the segment start-end (a segment shorter than about 3e-3 counts as
// its start point).
float SqrDistancePointSegment(const Vector3f& start, const Vector3f& end, const Vector3f& p);
// Squared distance between the closest points of two segments.
float SqrDistanceSegmentSegment(const Vector3f& startA, const Vector3f& endA, const Vector3f& startB,
                                const Vector3f& endB);

bool CapsuleContainsPoint(const Capsule& capsule, const Vector3f& point);
bool IntersectCapsuleSphere(const Capsule& capsule, const Sphere& sphere);
bool IntersectCapsuleCapsule(const Capsule& a, const Capsule& b);
