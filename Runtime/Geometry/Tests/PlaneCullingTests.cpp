#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Geometry/PlaneCulling.h"
#include "Runtime/Geometry/Tests/GeometryTestHelpers.h"

namespace
{
// An axis-aligned cube frustum |x|, |y|, |z| <= 10 with inward normals.
void CubePlanes(Plane out[6])
{
    out[0] = Plane(Vector3f(1, 0, 0), 10);
    out[1] = Plane(Vector3f(-1, 0, 0), 10);
    out[2] = Plane(Vector3f(0, 1, 0), 10);
    out[3] = Plane(Vector3f(0, -1, 0), 10);
    out[4] = Plane(Vector3f(0, 0, 1), 10);
    out[5] = Plane(Vector3f(0, 0, -1), 10);
}

TEST(PlaneCulling, BoxTouchingAPlaneFromInsideStaysAndAnyStepOutCullsIt)
{
    Plane planes[6];
    CubePlanes(planes);
    const AABB touching(Vector3f(-11, 0, 0), Vector3f(1, 1, 1)); // max x face at x = -10
    EXPECT_TRUE(IntersectAABBPlanes(touching, planes, 6));
    EXPECT_TRUE(IntersectAABBFrustum(touching, planes));
    EXPECT_TRUE(TestPlanesAABB(planes, 6, touching));
    const AABB outside(Vector3f(-11.001f, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBPlanes(outside, planes, 6));
    EXPECT_FALSE(IntersectAABBFrustum(outside, planes));
    EXPECT_FALSE(TestPlanesAABB(planes, 6, outside));
    EXPECT_TRUE(IntersectAABBPlanes(outside, planes, 0));

    // The mask skips the plane that culls it.
    EXPECT_TRUE(IntersectAABBPlaneMask(outside, planes, 0x3Eu));
    EXPECT_FALSE(IntersectAABBPlaneMask(outside, planes, 0x01u));
    EXPECT_TRUE(IntersectAABBPlaneMask(outside, planes, 0u));
}

TEST(PlaneCulling, TestPlanesUsesOnlyTheFirstCountPlanes)
{
    Plane planes[6];
    CubePlanes(planes);
    const AABB beyondLast(Vector3f(0, 0, -20), Vector3f(1, 1, 1)); // culled by plane 4 only
    EXPECT_FALSE(TestPlanesAABB(planes, 6, beyondLast));
    EXPECT_TRUE(TestPlanesAABB(planes, 4, beyondLast));
    EXPECT_TRUE(TestPlanesAABB(nullptr, 0, beyondLast)); // the array is not read
    EXPECT_TRUE(TestPlanesAABB(nullptr, -3, beyondLast));
}

TEST(PlaneCulling, MasksWithTheTopBitAndSetsBeyond32PlanesFinishAndTestEveryPlane)
{
    std::vector<Plane> planes(40, Plane(Vector3f(0, 1, 0), 100));
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABBPlaneMask(box, planes.data(), 0xFFFFFFFFu));
    EXPECT_TRUE(TestPlanesAABB(planes.data(), 32, box));
    EXPECT_TRUE(TestPlanesAABB(planes.data(), 40, box));

    planes[31] = Plane(Vector3f(1, 0, 0), -5); // culls the box
    EXPECT_FALSE(IntersectAABBPlaneMask(box, planes.data(), 0x80000000u));
    EXPECT_FALSE(TestPlanesAABB(planes.data(), 32, box));
    planes[31] = planes[0];
    planes[39] = Plane(Vector3f(1, 0, 0), -5);
    EXPECT_FALSE(TestPlanesAABB(planes.data(), 40, box));
    EXPECT_TRUE(TestPlanesAABB(planes.data(), 39, box));
}

TEST(PlaneGroups, FivePlanesFillTwoGroupsWithTheLastPlaneRepeated)
{
    Plane planes[5];
    for (int i = 0; i < 5; ++i)
        planes[i] = Plane(Vector3f(static_cast<float>(i), 10.0f + i, 20.0f + i), 30.0f + i);
    PlaneGroup4 groups[2];
    ASSERT_EQ(PreparePlaneGroups(planes, 5, groups), 8);
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(groups[0].normalX[lane], static_cast<float>(lane));
        EXPECT_EQ(groups[0].normalY[lane], 10.0f + lane);
        EXPECT_EQ(groups[0].normalZ[lane], 20.0f + lane);
        EXPECT_EQ(groups[0].distance[lane], 30.0f + lane);
        EXPECT_EQ(groups[1].normalX[lane], 4.0f);
        EXPECT_EQ(groups[1].distance[lane], 34.0f);
    }
    EXPECT_EQ(PreparePlaneGroups(planes, 4, groups), 4);
    EXPECT_EQ(PreparePlaneGroups(planes, 0, groups), 0);
    EXPECT_EQ(PreparePlaneGroups(planes, -1, groups), 0);
}

TEST(PlaneGroups, GroupedBoxTestAgreesWithThePlaneByPlaneTestOnRandomBoxes)
{
    std::mt19937 rng(2024);
    for (int planeCount = 1; planeCount <= 9; ++planeCount)
    {
        std::vector<Plane> planes(planeCount);
        for (Plane& plane : planes)
            plane = Plane(Normalize(RandomVector(rng, -1, 1) + Vector3f(0.001f, 0, 0)),
                          std::uniform_real_distribution<float>(-2, 8)(rng));
        PlaneGroup4 groups[3];
        const int padded = PreparePlaneGroups(planes.data(), planeCount, groups);
        int culled = 0;
        for (int i = 0; i < 2000; ++i)
        {
            const AABB box(RandomVector(rng, -15, 15), RandomVector(rng, 0, 3));
            const bool expected = IntersectAABBPlanes(box, planes.data(), planeCount);
            ASSERT_EQ(IntersectAABBPlaneGroups(box, groups, padded), expected) << planeCount << " " << i;
            ASSERT_EQ(IntersectAABBPlaneGroups(box, groups, planeCount), expected);
            culled += expected ? 0 : 1;
        }
        EXPECT_GT(culled, 0);
        EXPECT_LT(culled, 2000);
    }
    const AABB any(Vector3f(1000, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABBPlaneGroups(any, nullptr, 0));
}

TEST(PlaneGroups, SphereJustTouchingFromOutsideIsKept)
{
    Plane planes[6];
    CubePlanes(planes);
    PlaneGroup4 groups[2];
    const int padded = PreparePlaneGroups(planes, 6, groups);
    const float touching[4] = {0, 0, 12, 2}; // d = -2 for the +z wall
    const float beyond[4] = {0, 0, 12.01f, 2};
    const float inside[4] = {3, -4, 5, 1};
    EXPECT_TRUE(IntersectSpherePlaneGroups(touching, groups, padded));
    EXPECT_FALSE(IntersectSpherePlaneGroups(beyond, groups, padded));
    EXPECT_TRUE(IntersectSpherePlaneGroups(inside, groups, padded));
    EXPECT_TRUE(IntersectSpherePlaneGroups(beyond, groups, 0));
}

TEST(PlaneCulling, DistanceOutsideIsTheSmallestOvershoot)
{
    Plane planes[6];
    CubePlanes(planes);
    EXPECT_FLOAT_EQ(DistanceOutsidePlanes(Vector3f(11, 13, 0), planes, 6), 1.0f);
    EXPECT_FLOAT_EQ(DistanceOutsidePlanes(Vector3f(0, 0, -14), planes, 6), 4.0f);
    EXPECT_EQ(DistanceOutsidePlanes(Vector3f(1, 2, 3), planes, 6), 0.0f);
    EXPECT_EQ(DistanceOutsidePlanes(Vector3f(11, 13, 0), planes, 0), 0.0f);
}

TEST(PackedBoxes, TouchingCountsAndEveryLaneIsChecked)
{
    PackedVector3x4 centers, extents;
    for (int lane = 0; lane < 4; ++lane)
    {
        centers.x[lane] = 10.0f * lane;
        centers.y[lane] = 0;
        centers.z[lane] = 0;
        extents.x[lane] = extents.y[lane] = extents.z[lane] = 1.0f;
    }
    const AABB lane3 = GetPackedAABB(centers, extents, 3);
    EXPECT_EQ(lane3.m_Center, Vector3f(30, 0, 0));
    EXPECT_EQ(lane3.m_Extent, Vector3f(1, 1, 1));

    const AABB far[2] = {AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1)),
                         AABB(Vector3f(0, 9, 0), Vector3f(1, 1, 1))};
    EXPECT_FALSE(AnyBoxOverlapsPackedBoxes(centers, extents, far, 2));
    EXPECT_FALSE(AnyBoxOverlapsPackedBoxes(centers, extents, far, 0));
    const AABB touchingLast[2] = {far[0], AABB(Vector3f(32, 0, 0), Vector3f(1, 0.5f, 0.5f))};
    EXPECT_TRUE(AnyBoxOverlapsPackedBoxes(centers, extents, touchingLast, 2));
    const AABB justApart(Vector3f(32.001f, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(AnyBoxOverlapsPackedBoxes(centers, extents, &justApart, 1));
}
} // namespace
