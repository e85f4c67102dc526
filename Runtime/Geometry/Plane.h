#pragma once
// Plane as normal and distance: the signed distance of p is dot(normal, p) + distance, positive on
// the side the normal points to (the inside of a culling plane set). A plain value type; the normal
// is used as given, unnormalised normals scale the distances.

#include "Runtime/Math/Vector3.h"

struct Plane
{
    Vector3f normal;
    float distance;

    Plane() = default;
    constexpr Plane(const Vector3f& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}

    // The plane through point with the given normal.
    static Plane FromPointNormal(const Vector3f& point, const Vector3f& inNormal)
    {
        return Plane(inNormal, -Dot(inNormal, point));
    }

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
};
