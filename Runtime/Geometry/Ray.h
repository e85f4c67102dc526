#pragma once
// Ray as origin and direction: a plain value type. The direction is not normalised here; routines
// that need a unit direction say so, the others measure distances in multiples of the direction.

#include "Runtime/Math/Vector3.h"

struct Ray
{
    Vector3f origin;
    Vector3f direction;

    Ray() = default;
    constexpr Ray(const Vector3f& inOrigin, const Vector3f& inDirection)
        : origin(inOrigin), direction(inDirection)
    {
    }

    Vector3f GetPoint(float t) const { return origin + direction * t; }
};
