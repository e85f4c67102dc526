#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Geometry/RayQueries.h"
#include "Runtime/Geometry/Tests/GeometryTestHelpers.h"

namespace
{
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

TEST(RayBox, EntryDistanceIsNegativeFromInsideAndBoxesBehindAreMissed)
{
    float tMin = 0, tMax = 0;
    ASSERT_TRUE(
        IntersectRayAABBInterval(Ray(Vector3f(-5, 0.5f, 0), Vector3f(2, 0, 0)), kUnitBox, tMin, tMax));
    EXPECT_FLOAT_EQ(tMin, 2.0f); // in multiples of the direction
    EXPECT_FLOAT_EQ(tMax, 3.0f);

    float t = 0;
    ASSERT_TRUE(IntersectRayAABBDistance(Ray(Vector3f(0.5f, 0, 0), Vector3f(1, 0, 0)), kUnitBox, t));
    EXPECT_FLOAT_EQ(t, -1.5f);
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(3, 0, 0), Vector3f(1, 0, 0)), kUnitBox));
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(-5, 2, 0), Vector3f(1, 0.1f, 0)), kUnitBox));
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, -2, 0), Vector3f(1, 0.5f, 0)), kUnitBox));
}

TEST(RayBox, RayAlongAFaceWithANaNSlabStillHits)
{
    // y slab: (1 - 1) * (1 / +0) = 0 * inf = NaN, which must keep the interval.
    float tMin = 0, tMax = 0;
    ASSERT_TRUE(
        IntersectRayAABBInterval(Ray(Vector3f(-5, 1, 0), Vector3f(1, 0.0f, 0)), kUnitBox, tMin, tMax));
    EXPECT_FLOAT_EQ(tMin, 4.0f);
    EXPECT_FLOAT_EQ(tMax, 6.0f);
    EXPECT_TRUE(IntersectRayAABB(Ray(Vector3f(-5, -1, 1), Vector3f(1, 0.0f, 0.0f)), kUnitBox));
    EXPECT_FALSE(IntersectRayAABB(Ray(Vector3f(-5, 1.001f, 0), Vector3f(1, 0.0f, 0)), kUnitBox));
}

TEST(RaySphere, DistancesOfEntryAndExitAndNoHitBehind)
{
    const Sphere sphere(Vector3f(0, 0, 10), 2);
    float t0 = 0, t1 = 0;
    ASSERT_TRUE(IntersectRaySphereDistances(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1)), sphere, t0, t1));
    EXPECT_FLOAT_EQ(t0, 8.0f);
    EXPECT_FLOAT_EQ(t1, 12.0f);
    ASSERT_TRUE(IntersectRaySphereDistances(Ray(Vector3f(0, 0, 11), Vector3f(0, 0, 1)), sphere, t0, t1));
    EXPECT_FLOAT_EQ(t0, -3.0f);
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, -1)), sphere));
    EXPECT_FALSE(IntersectRaySphere(Ray(Vector3f(0, 2.01f, 0), Vector3f(0, 0, 1)), sphere));
    EXPECT_TRUE(IntersectRaySphere(Ray(Vector3f(0, 2, 0), Vector3f(0, 0, 1)), sphere)); // grazing
}

TEST(RayPlane, ParallelRaysMissAndOnlyTheFrontFaceCountsForOneSidedTests)
{
    const Plane floor(Vector3f(0, 1, 0), 0); // y = 0, facing up
    float t = 42;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(1, 1e-6f, 0)), floor, t));
    EXPECT_FALSE(IntersectRayPlaneFrontFace(Ray(Vector3f(0, 1, 0), Vector3f(1, -1e-6f, 0)), floor, t));
    EXPECT_EQ(t, 42.0f);

    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, -2, 0), Vector3f(0, 1, 0)), floor, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FALSE(IntersectRayPlaneFrontFace(Ray(Vector3f(0, -2, 0), Vector3f(0, 1, 0)), floor, t));
    EXPECT_TRUE(IntersectRayPlaneFrontFace(Ray(Vector3f(0, 3, 0), Vector3f(0, -2, 0)), floor, t));
    EXPECT_FLOAT_EQ(t, 1.5f);
    // Going away: false, but the two-sided test still reports where the line meets the plane.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 3, 0), Vector3f(0, 1, 0)), floor, t));
    EXPECT_FLOAT_EQ(t, -3.0f);
}

TEST(RayPlane, NearestHitTakesTheClosestFrontFaceAndTiesKeepTheFirst)
{
    const Plane planes[4] = {Plane(Vector3f(-1, 0, 0), 5), Plane(Vector3f(0, 1, 0), 0),
                             Plane(Vector3f(-1, 0, 0), 3), Plane(Vector3f(-1, 0, 0), 3)};
    int index = 7;
    EXPECT_FLOAT_EQ(FindNearestPlaneHit(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), planes, 4, index), 3.0f);
    EXPECT_EQ(index, 2);

    const Plane away[2] = {Plane(Vector3f(1, 0, 0), -5), Plane(Vector3f(0, 0, 1), 1)};
    EXPECT_EQ(FindNearestPlaneHit(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), away, 2, index), -1.0f);
    EXPECT_EQ(index, -1);
    index = 7;
    EXPECT_EQ(FindNearestPlaneHit(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), planes, 0, index), -1.0f);
    EXPECT_EQ(index, -1);
}

TEST(RayTriangle, BothSidesEdgesAndTheOriginCount)
{
    const Vector3f p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
    float t = 0;
    ASSERT_TRUE(
        IntersectRayTriangleDistance(Ray(Vector3f(0.25f, 0.25f, 2), Vector3f(0, 0, -1)), p0, p1, p2, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.25f, 0.25f, -2), Vector3f(0, 0, 1)), p0, p1, p2));
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0, 0.5f, 1), Vector3f(0, 0, -1)), p0, p1, p2)); // u = 0
    EXPECT_TRUE(
        IntersectRayTriangle(Ray(Vector3f(0.5f, 0.5f, 1), Vector3f(0, 0, -1)), p0, p1, p2)); // u + v = 1
    ASSERT_TRUE(IntersectRayTriangleDistance(Ray(Vector3f(0.2f, 0.2f, 0), Vector3f(0, 0, 1)), p0, p1, p2, t));
    EXPECT_EQ(t, 0.0f);

    t = 9;
    EXPECT_FALSE(
        IntersectRayTriangleDistance(Ray(Vector3f(0.6f, 0.6f, 1), Vector3f(0, 0, -1)), p0, p1, p2, t));
    EXPECT_FALSE(
        IntersectRayTriangleDistance(Ray(Vector3f(0.2f, 0.2f, 1), Vector3f(0, 0, 1)), p0, p1, p2, t));
    EXPECT_FALSE(
        IntersectRayTriangleDistance(Ray(Vector3f(0.2f, 0.2f, 1), Vector3f(1, 0, 0)), p0, p1, p2, t));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0, 0, 1), Vector3f(0, 0, -1)), p0, p1, Vector3f(2, 0, 0)));
    EXPECT_EQ(t, 9.0f);
}

TEST(SegmentQueries, SegmentPlaneNeedsTheCrossingWithinTheSegment)
{
    const Plane plane(Vector3f(0, 0, 1), -1); // z = 1
    Vector3f point;
    ASSERT_TRUE(IntersectSegmentPlane(Vector3f(1, 2, 0), Vector3f(1, 2, 4), plane, point));
    EXPECT_TRUE(Near3(point, Vector3f(1, 2, 1), 1e-6f));
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 1), Vector3f(0, 0, 3), plane, point)); // t = 0
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 2), Vector3f(0, 0, 3), plane, point));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 1), Vector3f(5, 0, 1), plane, point));
}

TEST(SegmentQueries, SegmentLine2DBoundsOnlyTheSegmentWithATolerance)
{
    Vector2f out(0, 0);
    ASSERT_TRUE(IntersectSegmentLine2D(Vector2f(0, 0), Vector2f(2, 0), Vector2f(1, 5), Vector2f(1, 6), out));
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 0.0f);
    // Just past the segment's end, inside the 1e-5 tolerance, and well past it.
    EXPECT_TRUE(IntersectSegmentLine2D(Vector2f(0, 0), Vector2f(1, 0), Vector2f(1.000005f, 1),
                                       Vector2f(1.000005f, 2), out));
    EXPECT_FALSE(
        IntersectSegmentLine2D(Vector2f(0, 0), Vector2f(1, 0), Vector2f(1.01f, 1), Vector2f(1.01f, 2), out));
    EXPECT_FALSE(IntersectSegmentLine2D(Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1), out));
}
} // namespace
