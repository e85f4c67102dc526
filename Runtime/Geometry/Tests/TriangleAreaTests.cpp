#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Geometry/TriangleAreas.h"

namespace
{
void UnitCube(Vector3f corners[8], const Vector3f& offset)
{
    for (int i = 0; i < 8; ++i)
        corners[i] = Vector3f((i & 1) ? 1.0f : 0.0f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 1.0f : 0.0f) + offset;
}

TEST(TriangleAreas, PlaneAndSpaceAreas)
{
    EXPECT_FLOAT_EQ(TriangleSignedArea2D(Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)), -0.5f);
    EXPECT_FLOAT_EQ(TriangleSignedArea2D(Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 0)), 0.5f);
    // Only x and y are read.
    EXPECT_FLOAT_EQ(TriangleSignedArea2DFromVector3(Vector3f(0, 0, 5), Vector3f(2, 0, -1), Vector3f(0, 3, 9)),
                    -3.0f);
    EXPECT_FLOAT_EQ(TriangleArea3D(Vector3f(0, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 2)), 2.0f);
    EXPECT_EQ(TriangleArea3D(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(3, 3, 3)), 0.0f);
}

TEST(TriangleAreas, ProjectedBoxAreaCountsFrontAndBack)
{
    Vector3f cube[8];
    UnitCube(cube, Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(ProjectedBoxArea(cube), 2.0f);
    // A box turned 45 degrees about z: its projected outline is sqrt(2) wide and 1 deep.
    Vector3f turned[8];
    const float c = std::sqrt(0.5f);
    for (int i = 0; i < 8; ++i)
        turned[i] = Vector3f(cube[i].x * c - cube[i].z * c, cube[i].y, cube[i].x * c + cube[i].z * c);
    EXPECT_NEAR(ProjectedBoxArea(turned), 2.0f * std::sqrt(2.0f), 1e-5f);
}

TEST(TriangleAreas, ScreenAreasScaleCornersByDistance)
{
    // A 90-degree field of view gives k = 1; near 1, far 3 give a = 2, b = 3.
    Vector3f cube[8];
    UnitCube(cube, Vector3f(-0.5f, -0.5f, 10));
    float expected = 0;
    {
        Vector3f scaled[8];
        for (int i = 0; i < 8; ++i)
        {
            const float f = 0.5f * 4.0f / (Magnitude(cube[i]) * 2.0f + 3.0f);
            scaled[i] = Vector3f(cube[i].x * f, cube[i].y * f, cube[i].z);
        }
        expected = ProjectedBoxArea(scaled);
    }
    EXPECT_NEAR(ProjectedBoxScreenArea(cube, 90.0f, 1.0f, 3.0f, 4.0f), expected, 1e-6f);
    EXPECT_NEAR(ProjectedBoxScreenAreaWithFactors(cube, 2.0f, 3.0f, 2.0f), expected, 1e-6f);
    EXPECT_GT(expected, 0.0f);

    const Vector3f triangle[3] = {Vector3f(0, 0, 4), Vector3f(3, 0, 0), Vector3f(0, 4, 3)};
    // |corner| = 4, 3, 5 with a = 1, b = 0, c = 12: factors 3, 4, 2.4.
    const float area = ProjectedTriangleScreenAreaWithFactors(triangle, 1.0f, 0.0f, 12.0f);
    EXPECT_NEAR(area, 0.5f * 12.0f * 9.6f, 1e-4f);
    EXPECT_NEAR(ProjectedTriangleScreenArea(triangle, 90.0f, 1.0f, 3.0f, 4.0f),
                ProjectedTriangleScreenAreaWithFactors(triangle, 2.0f, 3.0f, 2.0f), 1e-6f);
}

TEST(TriangleAreas, ViewWeightFallsWithDistanceAndObliqueness)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    const Vector3f centre(1.0f / 3.0f, 1.0f / 3.0f, 0);
    // Head on from distance 2 with a 90-degree field: 0.5 * 0.5 * 1 / 2.
    EXPECT_NEAR(TriangleViewWeight(a, b, c, centre + Vector3f(0, 0, 2), 90.0f, 1.0f, 1.0f), 0.125f, 1e-6f);
    EXPECT_NEAR(TriangleViewWeight(a, b, c, centre + Vector3f(0, 0, -4), 90.0f, 2.0f, 3.0f), 0.375f, 1e-6f);
    // Edge on: the facing term is zero.
    EXPECT_NEAR(TriangleViewWeight(a, b, c, centre + Vector3f(5, 0, 0), 90.0f, 1.0f, 1.0f), 0.0f, 1e-7f);
}

TEST(TriangleAreas, PlaneClipWithSidesKeepsTheNormalSide)
{
    const Plane z0(Vector3f(0, 0, 1), 0.0f);
    const Vector3f triangle[3] = {Vector3f(0, 0, 1), Vector3f(1, 0, -1), Vector3f(0, 1, -1)};
    int8_t sides[4];
    Vector3f out[6];
    ASSERT_EQ(ClipPolygonByPlaneWithSides(3, triangle, z0, sides, out), 3);
    EXPECT_EQ(sides[0], 1);
    EXPECT_EQ(sides[1], -1);
    EXPECT_EQ(sides[2], -1);
    // The crossing on the edge last -> first, the first point, the crossing on first -> second.
    EXPECT_EQ(out[0], Vector3f(0, 0.5f, 0));
    EXPECT_EQ(out[1], triangle[0]);
    EXPECT_EQ(out[2], Vector3f(0.5f, 0, 0));

    // Points within the tolerance band count as on the plane: kept, never crossed.
    const Vector3f flat[4] = {Vector3f(0, 0, 0.0005f), Vector3f(1, 0, -0.0005f), Vector3f(1, 1, 0),
                              Vector3f(0, 1, 0)};
    ASSERT_EQ(ClipPolygonByPlaneWithSides(4, flat, z0, sides, out), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(sides[i], 0);
        EXPECT_EQ(out[i], flat[i]);
    }

    const Vector3f below[3] = {Vector3f(0, 0, -1), Vector3f(1, 0, -2), Vector3f(0, 1, 0)};
    EXPECT_EQ(ClipPolygonByPlaneWithSides(3, below, z0, sides, out), 0);
}
} // namespace
