#pragma once
// Capsule: every point within radius of the segment from start to end. A plain value type.

#include "Runtime/Math/Vector3.h"

struct Capsule
{
    Vector3f start;
    Vector3f end;
    float radius;

    Capsule() = default;
    constexpr Capsule(const Vector3f& inStart, const Vector3f& inEnd, float inRadius)
        : start(inStart), end(inEnd), radius(inRadius)
    {
    }
};
