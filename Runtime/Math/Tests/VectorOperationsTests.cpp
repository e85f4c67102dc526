#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"
#include "Runtime/Math/VectorOperations.h"

TEST(VectorOrthogonal, PerpendicularUnitVector)
{
    Vector3f out;
    OrthogonalVector(out, Vector3f(0, 0, 1));
    EXPECT_TRUE(VectorsNear(out, Vector3f(0, -1, 0), 0.0f));
    OrthogonalVector(out, Vector3f(1, 0, 0));
    EXPECT_TRUE(VectorsNear(out, Vector3f(0, 1, 0), 0.0f));
    const Vector3f n = Normalize(Vector3f(0.3f, -0.8f, 0.75f));
    OrthogonalVector(out, n);
    EXPECT_NEAR(Dot(out, n), 0.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(out), 1.0f, 1e-6f);
}

TEST(VectorOrthoNormalize, RegularAndDegenerateInputs)
{
    Vector3f u(3, 0, 0), v(1, 2, 0), w(1, 1, 5);
    OrthoNormalize(u, v, w);
    EXPECT_TRUE(VectorsNear(u, Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(v, Vector3f(0, 1, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(w, Vector3f(0, 0, 1), 1e-6f));

    u = Vector3f(0, 0, 0);
    v = Vector3f(0, 4, 0);
    OrthoNormalize(u, v);
    EXPECT_TRUE(VectorsNear(u, Vector3f(1, 0, 0), 0.0f));
    EXPECT_TRUE(VectorsNear(v, Vector3f(0, 1, 0), 1e-6f));

    u = Vector3f(2, 0, 0);
    v = Vector3f(-5, 0, 0); // parallel to u
    OrthoNormalize(u, v);
    EXPECT_TRUE(VectorsNear(v, Vector3f(0, 1, 0), 1e-6f));

    u = Vector3f(0, 0, 2);
    v = Vector3f(1, 0, 1);
    w = Vector3f(3, 0, -1); // in the plane of u and v
    OrthoNormalize(u, v, w);
    EXPECT_TRUE(VectorsNear(w, Cross(u, v), 1e-6f));
    EXPECT_TRUE(VectorsNear(w, Vector3f(0, 1, 0), 1e-6f));

    float record[27] = {};
    record[0] = 2.0f; // u = (2, 0, 0)
    record[9] = 1.0f; // v = (1, 1, 0)
    record[10] = 1.0f;
    record[18] = 0.0f;              // w = (0, 0, 0)
    record[3] = record[12] = 42.0f; // floats between the vectors stay untouched
    OrthoNormalizeStrided(record);
    EXPECT_TRUE(VectorsNear(Vector3f(record[0], record[1], record[2]), Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(Vector3f(record[9], record[10], record[11]), Vector3f(0, 1, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(Vector3f(record[18], record[19], record[20]), Vector3f(0, 0, 1), 1e-6f));
    EXPECT_EQ(record[3], 42.0f);
    EXPECT_EQ(record[12], 42.0f);
}

TEST(VectorOrthoNormalize, FastFormHasNoFallbacks)
{
    Vector3f u(0, 5, 0), v(2, 3, 0), w(1, 1, 1);
    OrthoNormalizeFast(u, v, w);
    EXPECT_TRUE(VectorsNear(u, Vector3f(0, 1, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(v, Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(w, Vector3f(0, 0, 1), 1e-6f));

    u = Vector3f(0, 0, 0);
    v = Vector3f(0, 1, 0);
    w = Vector3f(0, 0, 1);
    OrthoNormalizeFast(u, v, w);
    EXPECT_FALSE(std::isfinite(u.x));
}

TEST(VectorMoveTowards, StopsAtTheTargetOrMovesByTheStep)
{
    Vector3f out;
    MoveTowards(out, Vector3f(0, 0, 0), Vector3f(3, 4, 0), 10.0f);
    EXPECT_EQ(out, Vector3f(3, 4, 0));
    MoveTowards(out, Vector3f(1, 1, 1), Vector3f(1, 1, 1.5f), 0.5f);
    EXPECT_EQ(out, Vector3f(1, 1, 1.5f));
    MoveTowards(out, Vector3f(0, 0, 0), Vector3f(3, 4, 0), 1.0f);
    EXPECT_TRUE(VectorsNear(out, Vector3f(0.6f, 0.8f, 0), 1e-6f));
    MoveTowards(out, Vector3f(0, 0, 0), Vector3f(3, 4, 0), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(out, Vector3f(3, 4, 0));
    // A negative step moves away.
    MoveTowards(out, Vector3f(0, 0, 0), Vector3f(0, 0, 2), -1.0f);
    EXPECT_TRUE(VectorsNear(out, Vector3f(0, 0, -1), 1e-6f));
}

TEST(VectorRotateTowards, LimitsTheAngleAndTheLengthChange)
{
    Vector3f out;
    RotateTowards(out, Vector3f(1, 0, 0), Vector3f(0, 1, 0), 10.0f, 0.0f);
    EXPECT_TRUE(VectorsNear(out, Vector3f(0, 1, 0), 1e-6f));

    RotateTowards(out, Vector3f(2, 0, 0), Vector3f(0, 5, 0), kPI / 4, 1.0f);
    EXPECT_TRUE(VectorsNear(out, Vector3f(3 * std::sqrt(0.5f), 3 * std::sqrt(0.5f), 0), 1e-5f));

    // Opposite directions turn about OrthogonalVector((1, 0, 0)) = (0, 1, 0), which takes +x onto -z.
    RotateTowards(out, Vector3f(1, 0, 0), Vector3f(-1, 0, 0), kPI / 2, 0.0f);
    EXPECT_TRUE(VectorsNear(out, Vector3f(0, 0, -1), 1e-6f));

    // Shrinking length is limited too.
    RotateTowards(out, Vector3f(4, 0, 0), Vector3f(0, 1, 0), 10.0f, 0.5f);
    EXPECT_TRUE(VectorsNear(out, Vector3f(0, 3.5f, 0), 1e-5f));

    // A zero vector falls back to MoveTowards with the magnitude step.
    RotateTowards(out, Vector3f(0, 0, 0), Vector3f(0, 3, 0), 1.0f, 1.0f);
    EXPECT_TRUE(VectorsNear(out, Vector3f(0, 1, 0), 1e-6f));
}

TEST(VectorSlerp, InterpolatesDirectionAndLength)
{
    Vector3f out;
    Slerp(out, Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f);
    EXPECT_NEAR(Magnitude(out), 1.5f, 1e-6f);
    EXPECT_NEAR(out.x, out.y, 1e-6f);
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);

    Slerp(out, Vector3f(1, 0, 0), Vector3f(0, 1, 0), 2.0f);
    EXPECT_TRUE(VectorsNear(out, Vector3f(-1, 0, 0), 1e-6f));

    Slerp(out, Vector3f(1, 0, 0), Vector3f(-3, 0, 0), 0.5f);
    EXPECT_TRUE(VectorsNear(out, Vector3f(0, 0, -2), 1e-5f));

    Slerp(out, Vector3f(0, 0, 0), Vector3f(0, 4, 0), 0.25f);
    EXPECT_TRUE(VectorsNear(out, Vector3f(0, 1, 0), 0.0f));
}

TEST(VectorNormalizeRobust, ExactAtExtremeScales)
{
    struct Case
    {
        Vector3f input;
        Vector3f expected;
        float invLength;
    };
    const Case cases[] = {
        {Vector3f(1e-6f, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(3e30f, 4e30f, 0), Vector3f(0.6f, 0.8f, 0), 2e-31f},
        {Vector3f(3e-3f, 0, -4e-3f), Vector3f(0.6f, 0, -0.8f), 200.0f},
        {Vector3f(-2, 0, 0), Vector3f(-1, 0, 0), 0.5f},
        {Vector3f(2, -2, 1), Vector3f(2.0f / 3, -2.0f / 3, 1.0f / 3), 1.0f / 3},
    };
    for (const Case& c : cases)
    {
        Vector3f out;
        float invLength = -1.0f;
        NormalizeRobust(out, c.input, invLength);
        EXPECT_TRUE(VectorsNear(out, c.expected, 1e-6f));
        EXPECT_NEAR(invLength, c.invLength, std::fabs(c.invLength) * 1e-6f);
        Vector3f inPlace = c.input;
        NormalizeRobust(inPlace, inPlace);
        EXPECT_EQ(inPlace, out);
    }
}

TEST(VectorCompare, ApproximateFourComponentComparison)
{
    const Vector4f a(1, 2, 3, 4);
    EXPECT_TRUE(CompareApproximately(a, Vector4f(1, 2, 3, 4.00001f), 1e-4f));
    EXPECT_FALSE(CompareApproximately(a, Vector4f(1, 2, 3.001f, 4), 1e-4f));
    for (int i = 0; i < 4; ++i)
    {
        Vector4f withNaN = a;
        withNaN[i] = std::numeric_limits<float>::quiet_NaN();
        EXPECT_FALSE(CompareApproximately(withNaN, a, 1e30f)) << "NaN at " << i;
    }
}
