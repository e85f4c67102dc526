#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Geometry/BoundsQueries.h"
#include "Runtime/Geometry/Tests/GeometryTestHelpers.h"
#include "Runtime/Math/MathConstants.h"

namespace
{
TEST(BoxOverlap, TouchingBoxesAreApartForTheStrictTestAndMeetForTheInclusiveOnes)
{
    struct Case
    {
        Vector3f offset; // of the second unit box
        bool strict, inclusive;
    };
    const Case cases[] = {
        {Vector3f(2, 0, 0), false, true},      // shared face
        {Vector3f(2, 2, 2), false, true},      // shared corner
        {Vector3f(1.5f, 0.5f, 0), true, true}, // overlapping
        {Vector3f(0, -2.001f, 0), false, false},
    };
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    for (const Case& c : cases)
    {
        const AABB b(c.offset, Vector3f(1, 1, 1));
        EXPECT_EQ(IntersectAABBAABB(a, b), c.strict) << c.offset.x << " " << c.offset.y;
        EXPECT_EQ(IntersectAABBAABBInclusive(a, b), c.inclusive);
        EXPECT_EQ(IntersectMinMaxAABB(MinMaxAABB(a), MinMaxAABB(b)), c.inclusive);
        MinMaxAABB overlap(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
        EXPECT_EQ(IntersectionAABB(MinMaxAABB(a), MinMaxAABB(b), overlap), c.inclusive);
        if (!c.inclusive)
        {
            EXPECT_EQ(overlap.m_Min, Vector3f(9, 9, 9)) << "untouched when apart";
        }
    }

    MinMaxAABB flat;
    ASSERT_TRUE(
        IntersectionAABB(MinMaxAABB(a), MinMaxAABB(AABB(Vector3f(2, 0.5f, 0), Vector3f(1, 1, 1))), flat));
    EXPECT_EQ(flat.m_Min, Vector3f(1, -0.5f, -1));
    EXPECT_EQ(flat.m_Max, Vector3f(1, 1, 1));
}

TEST(BoxOverlap, SphereTouchingAFaceOnlyMeetsTheInclusiveTest)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const Sphere touching(Vector3f(3, 0, 0), 2.0f);
    EXPECT_FALSE(IntersectAABBSphere(box, touching));
    EXPECT_TRUE(IntersectAABBSphereInclusive(box, touching));
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere(Vector3f(3, 0, 0), 2.01f)));
    EXPECT_FALSE(IntersectAABBSphereInclusive(box, Sphere(Vector3f(3, 3, 0), 2.8f))); // corner is 2.83 away

    EXPECT_TRUE(IntersectSphereSphere(Sphere(Vector3f(0, 0, 0), 1), Sphere(Vector3f(0, 3, 0), 2)));
    EXPECT_FALSE(IntersectSphereSphere(Sphere(Vector3f(0, 0, 0), 1), Sphere(Vector3f(0, 3.01f, 0), 2)));
}

TEST(PointQueries, ClosestPointClampsPerAxisAndInsidePointsStay)
{
    const AABB box(Vector3f(1, 1, 1), Vector3f(1, 2, 3));
    Vector3f closest;
    float sqrDistance = -1;
    GetClosestPointOnAABB(Vector3f(5, 0, -4), box, closest, sqrDistance);
    EXPECT_EQ(closest, Vector3f(2, 0, -2));
    EXPECT_EQ(sqrDistance, 9.0f + 4.0f);
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(5, 0, -4), box), 13.0f);

    GetClosestPointOnAABB(Vector3f(2, 3, 0), box, closest, sqrDistance); // on a corner edge
    EXPECT_EQ(closest, Vector3f(2, 3, 0));
    EXPECT_EQ(sqrDistance, 0.0f);
}

TEST(PointQueries, ContainmentIsInclusiveOnEveryFace)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    EXPECT_TRUE(AABBContainsPoint(box, Vector3f(1, -2, 3)));
    EXPECT_FALSE(AABBContainsPoint(box, Vector3f(1.0001f, 0, 0)));
    EXPECT_TRUE(MinMaxAABBContainsPoint(MinMaxAABB(box), Vector3f(-1, 2, -3)));
    EXPECT_FALSE(MinMaxAABBContainsPoint(MinMaxAABB(box), Vector3f(0, 0, 3.001f)));

    EXPECT_TRUE(AABBContainsAABB(AABB(Vector3f(0, 1, 0), Vector3f(1, 1, 3)), box)); // flush with faces
    EXPECT_FALSE(AABBContainsAABB(AABB(Vector3f(0, 1.5f, 0), Vector3f(1, 1, 1)), box));
    EXPECT_FALSE(AABBContainsAABB(box, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1))));
}

TEST(PointQueries, DistanceToLineIgnoresTheDirectionsLengthAndIsNotClamped)
{
    EXPECT_FLOAT_EQ(SqrDistancePointLine(Ray(Vector3f(0, 0, 0), Vector3f(5, 0, 0)), Vector3f(-7, 3, 4)),
                    25.0f);
    EXPECT_TRUE(
        std::isnan(SqrDistancePointLine(Ray(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), Vector3f(1, 0, 0))));
}

Matrix4x4f ScaleThenMove(const Vector3f& scale, const Vector3f& position)
{
    Matrix4x4f m;
    m.SetTRS(position, Quaternionf(0, 0, std::sin(kPI / 8), std::cos(kPI / 8)), scale);
    return m;
}

TEST(TransformedBoxSphere, EveryScaleClassAgreesWithTheWorldSpaceBox)
{
    const AABB local(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        Vector3f scale;
        int scaleClass;
    };
    const Case cases[] = {{Vector3f(1, 1, 1), 0}, {Vector3f(2, 2, 2), 1}, {Vector3f(1, 3, 0.5f), 2}};
    for (const Case& c : cases)
    {
        const Matrix4x4f m = ScaleThenMove(c.scale, Vector3f(10, 0, 0));
        ASSERT_EQ(ClassifyMatrixScale(m, 1e-5f), c.scaleClass);
        // Along the box's rotated local x axis: the face lies scale.x away from the centre.
        const Vector3f axis = Normalize(m.MultiplyVector3(Vector3f(1, 0, 0)));
        const float face = c.scale.x;
        const Vector3f centre(10, 0, 0);
        EXPECT_TRUE(
            IntersectTransformedAABBSphere(local, m, c.scaleClass, Sphere(centre + axis * (face + 1), 1.01f)))
            << c.scaleClass;
        EXPECT_FALSE(
            IntersectTransformedAABBSphere(local, m, c.scaleClass, Sphere(centre + axis * (face + 1), 0.99f)))
            << c.scaleClass;
        EXPECT_TRUE(IntersectTransformedAABBSphere(local, m, c.scaleClass, Sphere(centre, 0.01f)));
    }
}

TEST(TransformedBoxSphere, UniformScaleHalvesTheSphereInBoxSpace)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 2, 2));
    const AABB local(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // World face at x = 2; a sphere at x = 4 must reach 2 world units (1 box unit).
    EXPECT_FALSE(IntersectTransformedAABBSphere(local, m, 1, Sphere(Vector3f(4, 0, 0), 2.0f)));
    EXPECT_TRUE(IntersectTransformedAABBSphere(local, m, 1, Sphere(Vector3f(4, 0, 0), 2.02f)));
}

TEST(TransformedBoxSphere, SkewedBoxNeverMissesASphereThatReachesIt)
{
    // Columns (1, 0, 0) and (1, 1, 0): a parallelogram in x-y. Its face x - y = 1 has the unit normal
    // (1, -1, 0) / sqrt(2); a sphere just over the face's true distance must be reported.
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 1) = 1.0f;
    ASSERT_EQ(ClassifyMatrixScale(m, 1e-5f), 2);
    const AABB local(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const Vector3f normal = Normalize(Vector3f(1, -1, 0));
    const Vector3f onFace = m.MultiplyPoint3(Vector3f(1, 0, 0));
    EXPECT_TRUE(IntersectTransformedAABBSphere(local, m, 2, Sphere(onFace + normal * 1.0f, 1.001f)));

    std::mt19937 rng(3);
    for (int i = 0; i < 300; ++i)
    {
        // A sphere touching a random point of the skewed box always intersects.
        const Vector3f inside = m.MultiplyPoint3(RandomVector(rng, -1, 1));
        const Vector3f centre = inside + RandomVector(rng, -4, 4);
        ASSERT_TRUE(
            IntersectTransformedAABBSphere(local, m, 2, Sphere(centre, Magnitude(centre - inside) + 1e-3f)))
            << i;
    }
    EXPECT_FALSE(IntersectTransformedAABBSphere(local, m, 2, Sphere(Vector3f(0, 10, 0), 1.0f)));
}
} // namespace
