#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "Runtime/Geometry/CapsuleQueries.h"
#include "Runtime/Geometry/Tests/GeometryTestHelpers.h"
#include "Runtime/Geometry/TriangleQueries.h"

namespace
{
TEST(ClampedRatio, ClampsToTheUnitRangeWithoutDividingByZero)
{
    struct Case
    {
        float a, b, expected;
    };
    const Case cases[] = {{-1, 2, 0}, {0, 0, 0}, {1, 0, 1}, {3, 2, 1}, {2, 2, 1}, {1, 4, 0.25f}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampedRatio(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(CapsuleQueries, ContainmentIsStrictAndOverlapsAreInclusive)
{
    const Capsule capsule(Vector3f(0, 0, 0), Vector3f(0, 4, 0), 1.0f);
    EXPECT_TRUE(CapsuleContainsPoint(capsule, Vector3f(0.99f, 2, 0)));
    EXPECT_FALSE(CapsuleContainsPoint(capsule, Vector3f(1, 2, 0))); // on the surface
    EXPECT_FALSE(CapsuleContainsPoint(capsule, Vector3f(0, 5, 0))); // on the end cap
    EXPECT_TRUE(CapsuleContainsPoint(capsule, Vector3f(0, 4.9f, 0)));

    EXPECT_TRUE(IntersectCapsuleSphere(capsule, Sphere(Vector3f(0, 7, 0), 2.0f))); // touching the cap
    EXPECT_FALSE(IntersectCapsuleSphere(capsule, Sphere(Vector3f(0, 7.01f, 0), 2.0f)));
    EXPECT_TRUE(IntersectCapsuleCapsule(capsule, Capsule(Vector3f(3, -5, 0), Vector3f(3, 9, 0), 2.0f)));
    EXPECT_FALSE(
        IntersectCapsuleCapsule(capsule, Capsule(Vector3f(3.01f, -5, 0), Vector3f(3.01f, 9, 0), 2.0f)));

    // A capsule whose segment is a point behaves as a sphere.
    EXPECT_TRUE(CapsuleContainsPoint(Capsule(Vector3f(1, 1, 1), Vector3f(1, 1, 1), 1), Vector3f(1.5f, 1, 1)));
}

float BruteForceSegmentDistance(const Vector3f& a0, const Vector3f& a1, const Vector3f& b0,
                                const Vector3f& b1)
{
    // For each sample on A the exact distance to B; then refine around the best sample.
    float best = std::numeric_limits<float>::max();
    const int steps = 2000;
    for (int i = 0; i <= steps; ++i)
    {
        const Vector3f p = a0 + (a1 - a0) * (static_cast<float>(i) / steps);
        best = std::min(best, SqrDistancePointSegment(b0, b1, p));
    }
    return best;
}

TEST(CapsuleQueries, SegmentDistanceMatchesSamplingOnRandomSegments)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f a0 = RandomVector(rng, -5, 5), a1 = RandomVector(rng, -5, 5);
        Vector3f b0 = RandomVector(rng, -5, 5), b1 = RandomVector(rng, -5, 5);
        if (i % 10 == 0) // parallel segments
            b1 = b0 + (a1 - a0) * 0.5f;
        const float exact = SqrDistanceSegmentSegment(a0, a1, b0, b1);
        const float sampled = BruteForceSegmentDistance(a0, a1, b0, b1);
        ASSERT_LE(exact, sampled + 1e-3f) << i;
        ASSERT_NEAR(std::sqrt(exact), std::sqrt(sampled), 2e-2f) << i;
    }
}

TEST(SphereTriangle, VerticesEdgesAndFaceAreAllReached)
{
    const Vector3f p0(0, 0, 0), p1(4, 0, 0), p2(0, 4, 0);
    EXPECT_TRUE(IntersectSphereTriangle(Sphere(Vector3f(4, 0, 1), 1.0f), p0, p1, p2)); // touches p1
    EXPECT_TRUE(IntersectSphereTriangle(Sphere(Vector3f(1, 1, 2), 2.0f), p0, p1, p2)); // touches the face
    EXPECT_FALSE(IntersectSphereTriangle(Sphere(Vector3f(1, 1, 2.01f), 2.0f), p0, p1, p2));
    EXPECT_TRUE(
        IntersectSphereTriangle(Sphere(Vector3f(3, 3, 0), 1.415f), p0, p1, p2)); // beyond the long edge
    EXPECT_FALSE(IntersectSphereTriangle(Sphere(Vector3f(3, 3, 0), 1.41f), p0, p1, p2));
    EXPECT_FALSE(IntersectSphereTriangle(Sphere(Vector3f(-2, -2, 0), 2.8f), p0, p1, p2));

    std::mt19937 rng(5);
    for (int i = 0; i < 300; ++i)
    {
        const Vector3f q = RandomVector(rng, -6, 6);
        // Sampling the triangle gives an upper bound on the distance that must be close to it.
        float sampled = std::numeric_limits<float>::max();
        for (int s = 0; s <= 60; ++s)
            for (int t = 0; t + s <= 60; ++t)
                sampled = std::min(sampled,
                                   SqrMagnitude(p0 + (p1 - p0) * (s / 60.0f) + (p2 - p0) * (t / 60.0f) - q));
        const float exact = SqrDistancePointTriangle(q, p0, p1, p2);
        ASSERT_LE(exact, sampled + 1e-4f) << i;
        ASSERT_NEAR(std::sqrt(exact), std::sqrt(sampled), 0.1f) << i;
    }
    EXPECT_EQ(SqrDistancePointTriangle(Vector3f(1, 1, 1), p0, p0, p0), std::numeric_limits<float>::max());
}

TEST(TriangleTriangle, CrossingTrianglesShareTheSegmentOfTheirOverlap)
{
    const Vector3f v0(-2, -1, 0), v1(2, -1, 0), v2(0, 3, 0); // in z = 0
    const Vector3f u0(-1, 0, -1), u1(1, 0, -1), u2(0, 0, 5); // in y = 0, crossing z = 0
    int coplanar = -1;
    Vector3f a(9, 9, 9), b(9, 9, 9);
    ASSERT_TRUE(IntersectTriangleTriangleWithSegment(v0, v1, v2, u0, u1, u2, coplanar, a, b));
    EXPECT_EQ(coplanar, 0);
    // u cuts z = 0 at x in [-5/6, 5/6]; v at y = 0 spans x in [-1.5, 1.5]: the overlap is u's cut.
    const float x = 5.0f / 6.0f;
    EXPECT_TRUE((Near3(a, Vector3f(-x, 0, 0), 1e-5f) && Near3(b, Vector3f(x, 0, 0), 1e-5f)) ||
                (Near3(a, Vector3f(x, 0, 0), 1e-5f) && Near3(b, Vector3f(-x, 0, 0), 1e-5f)));

    bool flag = true;
    EXPECT_FALSE(IntersectTriangleTriangle(v0, v1, v2, u0 + Vector3f(0, 0, 2), u1 + Vector3f(0, 0, 2),
                                           u2 + Vector3f(0, 0, 2), flag)); // wholly above z = 0
    EXPECT_FALSE(IntersectTriangleTriangle(v0, v1, v2, u0 + Vector3f(5, 0, 0), u1 + Vector3f(5, 0, 0),
                                           u2 + Vector3f(5, 0, 0), flag)); // planes cross, intervals do not
}

TEST(TriangleTriangle, TouchingAtOneVertexGivesAOnePointSegment)
{
    const Vector3f v0(0, 0, 0), v1(2, 0, 0), v2(0, 2, 0);
    const Vector3f u0(0, 0, 0), u1(-1, 0, 3), u2(0, -1, 3);
    int coplanar = -1;
    Vector3f a, b;
    ASSERT_TRUE(IntersectTriangleTriangleWithSegment(v0, v1, v2, u0, u1, u2, coplanar, a, b));
    EXPECT_EQ(coplanar, 0);
    EXPECT_TRUE(Near3(a, Vector3f(0, 0, 0), 1e-6f));
    EXPECT_TRUE(Near3(b, Vector3f(0, 0, 0), 1e-6f));
}

TEST(TriangleTriangle, CoplanarTrianglesOverlapByEdgesOrContainment)
{
    const Vector3f v0(0, 0, 1), v1(4, 0, 1), v2(0, 4, 1);
    struct Case
    {
        Vector3f u0, u1, u2;
        bool overlap;
    };
    const Case cases[] = {
        {Vector3f(1, 1, 1), Vector3f(2, 1, 1), Vector3f(1, 2, 1), true},     // inside
        {Vector3f(-1, -1, 1), Vector3f(9, -1, 1), Vector3f(-1, 9, 1), true}, // contains
        {Vector3f(3, -1, 1), Vector3f(3, 3, 1), Vector3f(6, 0, 1), true},    // edges cross
        {Vector3f(5, 5, 1), Vector3f(6, 5, 1), Vector3f(5, 6, 1), false},    // apart
        {Vector3f(4, 0, 1), Vector3f(6, 0, 1), Vector3f(6, 2, 1), true},     // shared vertex
    };
    for (const Case& c : cases)
    {
        bool coplanar = false;
        EXPECT_EQ(IntersectTriangleTriangle(v0, v1, v2, c.u0, c.u1, c.u2, coplanar), c.overlap) << c.u0.x;
        EXPECT_TRUE(coplanar);
    }
}
} // namespace
