#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Geometry/FrustumCorners.h"
#include "Runtime/Geometry/Tests/GeometryTestHelpers.h"

namespace
{
const Vector3f kClipCube[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1),
                               Vector3f(-1, 1, -1),  Vector3f(-1, -1, 1), Vector3f(1, -1, 1),
                               Vector3f(1, 1, 1),    Vector3f(-1, 1, 1)};

TEST(ExtractFrustumCorners, IdentityGivesTheClipCubeInNearThenFarOrder)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    Vector3f corners[8];
    ExtractFrustumCorners(identity, corners);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], kClipCube[i]) << i;
}

TEST(ExtractFrustumCorners, InverseViewProjectionGivesWorldCornersAndZeroWGivesZero)
{
    Matrix4x4f projection, inverse;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    ASSERT_TRUE(InvertMatrix4x4Full(projection, inverse));
    Vector3f corners[8];
    ExtractFrustumCorners(inverse, corners);
    // A 90-degree view looks down -z: the near face is at distance 1, half-width 1.
    EXPECT_TRUE(Near3(corners[0], Vector3f(-1, -1, -1), 1e-4f));
    EXPECT_TRUE(Near3(corners[6], Vector3f(10, 10, -10), 1e-3f));

    // w = x + 1: zero exactly at the corners with clip x = -1, only there.
    Matrix4x4f m;
    m.SetIdentity();
    m[3] = 1.0f;
    m[15] = 1.0f;
    m[11] = 0.0f;
    ExtractFrustumCorners(m, corners);
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f expected = kClipCube[i].x < 0 ? Vector3f(0, 0, 0) : kClipCube[i] * 0.5f;
        EXPECT_TRUE(Near3(corners[i], expected, 1e-6f)) << i;
    }
}

TEST(InterpolateFrustumCorners, FullRangeReturnsTheSliceAndFractionsCutEachEdge)
{
    Vector3f slice[8], out[8];
    for (int i = 0; i < 8; ++i)
        slice[i] = kClipCube[i] * (i < 4 ? 1.0f : 3.0f);
    InterpolateFrustumCorners(slice, out, 0.0f, 1.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], slice[i]) << i;

    InterpolateFrustumCorners(slice, out, 0.25f, 0.5f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(Near3(out[i], slice[i] + (slice[i + 4] - slice[i]) * 0.25f, 1e-6f));
        EXPECT_TRUE(Near3(out[i + 4], slice[i] + (slice[i + 4] - slice[i]) * 0.5f, 1e-6f));
    }
}

TEST(CalculateTetrahedronCircumsphere, CentreIsEquidistantFromTheFourPoints)
{
    const Vector3f p[4] = {Vector3f(1, 2, 3), Vector3f(4, -1, 2), Vector3f(0, 5, -1), Vector3f(-2, 0, 4)};
    Vector3f center;
    float radius = 0;
    const float returned = CalculateTetrahedronCircumsphere(p[0], p[1], p[2], p[3], center, radius);
    EXPECT_EQ(returned, radius);
    for (const Vector3f& point : p)
        EXPECT_NEAR(Magnitude(point - center), radius, 1e-4f);
}

TEST(CalculateFrustumSliceBoundingSphere, CubeNeedsTheCircumsphere)
{
    Vector3f center;
    float radius = 0;
    Vector3f cube[8];
    for (int i = 0; i < 8; ++i)
        cube[i] = kClipCube[i] + Vector3f(5, 0, 0);
    CalculateFrustumSliceBoundingSphere(cube, center, radius);
    EXPECT_TRUE(Near3(center, Vector3f(5, 0, 0), 1e-5f));
    EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-5f);
}

TEST(CalculateFrustumSliceBoundingSphere, ThinPerspectiveSliceUsesTheFarDiagonal)
{
    // Near face half-width 9 at z = 9, far face half-width 10 at z = 10.
    Vector3f slice[8];
    for (int i = 0; i < 8; ++i)
    {
        const float z = i < 4 ? 9.0f : 10.0f;
        slice[i] = Vector3f(kClipCube[i].x * z, kClipCube[i].y * z, z);
    }
    Vector3f center;
    float radius = 0;
    CalculateFrustumSliceBoundingSphere(slice, center, radius);
    EXPECT_TRUE(Near3(center, (slice[5] + slice[7]) * 0.5f, 1e-5f));
    EXPECT_NEAR(radius, Magnitude(slice[5] - slice[7]) * 0.5f, 1e-4f);
    for (const Vector3f& corner : slice)
        EXPECT_LE(Magnitude(corner - center), radius + 1e-4f);
}
} // namespace
