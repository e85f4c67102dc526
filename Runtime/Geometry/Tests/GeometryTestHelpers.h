#pragma once
// Shared checks of the geometry tests: approximate vector comparison with readable output and a
// seeded source of random affine matrices.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

inline ::testing::AssertionResult Near3(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
                   << tolerance << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
    return ::testing::AssertionSuccess();
}

inline Vector3f RandomVector(std::mt19937& rng, float low, float high)
{
    std::uniform_real_distribution<float> dist(low, high);
    const float x = dist(rng), y = dist(rng), z = dist(rng);
    return Vector3f(x, y, z);
}

// Any affine matrix: random 3x3 part (rotation, scale and skew alike) and translation.
inline Matrix4x4f RandomAffine(std::mt19937& rng)
{
    std::uniform_real_distribution<float> dist(-3.0f, 3.0f);
    Matrix4x4f m;
    m.SetIdentity();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) = dist(rng);
    return m;
}
