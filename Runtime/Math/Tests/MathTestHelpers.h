#pragma once
// Shared checks of the math tests: approximate comparisons with readable failure output, and
// rotation of a vector by a quaternion through its rotation matrix.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

inline ::testing::AssertionResult VectorsNear(const Vector3f& actual, const Vector3f& expected,
                                              float tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
                   << tolerance << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult MatricesNear(const Matrix4x4f& actual, const Matrix4x4f& expected,
                                               float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << " is " << actual[i] << ", expected "
                                                 << expected[i] << " within " << tolerance;
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Matrices3Near(const Matrix3x3f& actual, const Matrix3x3f& expected,
                                                float tolerance)
{
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << " is " << actual[i] << ", expected "
                                                 << expected[i] << " within " << tolerance;
    return ::testing::AssertionSuccess();
}

// q and -q are the same rotation.
inline ::testing::AssertionResult SameRotation(const Quaternionf& actual, const Quaternionf& expected,
                                               float tolerance)
{
    float sign = Dot(actual, expected) < 0.0f ? -1.0f : 1.0f;
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(actual[i] * sign - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                   << ") is not the rotation (" << expected.x << ", " << expected.y << ", " << expected.z
                   << ", " << expected.w << ")";
    return ::testing::AssertionSuccess();
}

inline Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    return m.MultiplyVector3(v);
}

inline Matrix4x4f MakeMatrix(std::initializer_list<float> rowMajor)
{
    Matrix4x4f m;
    int i = 0;
    for (float value : rowMajor)
    {
        m.Get(i / 4, i % 4) = value;
        ++i;
    }
    return m;
}
