#pragma once
// Sphere as centre and radius: a plain value type shared by the intersection, culling and light
// volume routines.

#include "Runtime/Math/Vector3.h"

struct Sphere
{
    Vector3f center;
    float radius;

    Sphere() = default;
    constexpr Sphere(const Vector3f& inCenter, float inRadius) : center(inCenter), radius(inRadius) {}
};
