#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Runtime/Geometry/BoundsTransforms.h"
#include "Runtime/Geometry/Tests/GeometryTestHelpers.h"
#include "Runtime/Math/MathConstants.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

TEST(BoxCorners, AABBNumbersCornersBySignBitsAndMinMaxListsTwoRings)
{
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    Vector3f corners[8];
    box.GetCorners(corners);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], Vector3f((i & 1) ? 2.0f : 0.0f, (i & 2) ? 4.0f : 0.0f, (i & 4) ? 6.0f : 0.0f))
            << i;

    const MinMaxAABB minMax(Vector3f(0, 0, 0), Vector3f(2, 4, 6));
    minMax.GetCorners(corners);
    const Vector3f ring[4] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 4, 0), Vector3f(0, 4, 0)};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(corners[i], ring[i]) << i;
        EXPECT_EQ(corners[i + 4], ring[i] + Vector3f(0, 0, 6)) << i;
    }
}

TEST(BoxCorners, EmptyMinMaxBoxBecomesTheFirstPointAdded)
{
    MinMaxAABB box;
    EXPECT_TRUE(box.IsEmpty());
    box.Encapsulate(Vector3f(1, -2, 3));
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_EQ(box.m_Min, Vector3f(1, -2, 3));
    EXPECT_EQ(box.m_Max, Vector3f(1, -2, 3));
}

TEST(TransformAABB, QuarterTurnSwapsExtentsAndNegativeScaleKeepsThemPositive)
{
    Matrix4x4f m;
    m.SetTR(Vector3f(5, 0, 0), Quaternionf(0, 0, std::sin(kPI / 4), std::cos(kPI / 4)));
    AABB out;
    TransformAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)), m, out);
    EXPECT_TRUE(Near3(out.m_Center, Vector3f(5, 1, 0), 1e-5f));
    EXPECT_TRUE(Near3(out.m_Extent, Vector3f(2, 1, 3), 1e-5f));

    m.SetScale(Vector3f(-2, 1, -1));
    TransformAABB(AABB(Vector3f(1, 1, 1), Vector3f(1, 2, 3)), m, out);
    EXPECT_EQ(out.m_Center, Vector3f(-2, 1, -1));
    EXPECT_EQ(out.m_Extent, Vector3f(2, 2, 3));
}

TEST(TransformAABB, AgreesWithTheCornerReferenceOnRandomAffineMatrices)
{
    std::mt19937 rng(1234);
    for (int i = 0; i < 500; ++i)
    {
        const Matrix4x4f m = RandomAffine(rng);
        const AABB box(RandomVector(rng, -10, 10), RandomVector(rng, 0, 5));
        AABB fast, slow;
        TransformAABB(box, m, fast);
        TransformAABBSlow(box, m, slow);
        ASSERT_TRUE(Near3(fast.m_Center, slow.m_Center, 1e-3f)) << i;
        ASSERT_TRUE(Near3(fast.m_Extent, slow.m_Extent, 1e-3f)) << i;
    }
}

TEST(TransformAABB, MinMaxTransformHoldsEveryTransformedCornerExactly)
{
    std::mt19937 rng(99);
    for (int i = 0; i < 200; ++i)
    {
        const Matrix4x4f m = RandomAffine(rng);
        const Vector3f a = RandomVector(rng, -10, 10);
        const MinMaxAABB box(a, a + RandomVector(rng, 0, 4));
        MinMaxAABB out(Vector3f(7, 7, 7), Vector3f(8, 8, 8)); // must be reset, not grown
        TransformMinMaxAABB(box, m, out);
        Vector3f corners[8];
        box.GetCorners(corners);
        bool touchesMin[3] = {false, false, false};
        for (const Vector3f& corner : corners)
        {
            const Vector3f p = m.MultiplyPoint3(corner);
            for (int k = 0; k < 3; ++k)
            {
                ASSERT_GE(p[k], out.m_Min[k]);
                ASSERT_LE(p[k], out.m_Max[k]);
                touchesMin[k] = touchesMin[k] || p[k] == out.m_Min[k];
            }
        }
        EXPECT_TRUE(touchesMin[0] && touchesMin[1] && touchesMin[2]);
    }
}

TEST(TransformAABB, PositionRotationMatchesTheMatrixFormAndItsInverseUndoesIt)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f axis = Normalize(RandomVector(rng, -1, 1) + Vector3f(0, 0, 0.01f));
        const float angle = static_cast<float>(i) * 0.37f;
        const Quaternionf q(axis.x * std::sin(angle / 2), axis.y * std::sin(angle / 2),
                            axis.z * std::sin(angle / 2), std::cos(angle / 2));
        const Vector3f position = RandomVector(rng, -20, 20);
        const AABB box(RandomVector(rng, -5, 5), RandomVector(rng, 0, 3));

        Matrix4x4f m;
        m.SetTR(position, q);
        AABB viaMatrix, viaPose;
        TransformAABB(box, m, viaMatrix);
        TransformAABBPositionRotation(box, position, q, viaPose);
        ASSERT_TRUE(Near3(viaPose.m_Center, viaMatrix.m_Center, 1e-4f));
        ASSERT_TRUE(Near3(viaPose.m_Extent, viaMatrix.m_Extent, 1e-4f));

        // Bringing the world box back gives the local centre; the extent can only grow.
        AABB back;
        InverseTransformAABBPositionRotation(viaPose, position, q, back);
        ASSERT_TRUE(Near3(back.m_Center, box.m_Center, 1e-3f));
        for (int k = 0; k < 3; ++k)
            ASSERT_GE(back.m_Extent[k], box.m_Extent[k] - 1e-4f);
    }
}

TEST(CalculateBoundsFromPoints, EmptyInputIsUnboundedAndOnePointIsFlat)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    const Vector3f point(1, 2, 3);
    AABB out;
    CalculateBoundsFromPoints(out, identity, &point, 0);
    EXPECT_EQ(out.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(out.m_Extent, Vector3f(kInf, kInf, kInf));
    CalculateBoundsFromPoints(out, identity, nullptr, 3);
    EXPECT_EQ(out.m_Extent, Vector3f(kInf, kInf, kInf));

    CalculateBoundsFromPoints(out, identity, &point, 1);
    EXPECT_EQ(out.m_Center, point);
    EXPECT_EQ(out.m_Extent, Vector3f(0, 0, 0));
}

TEST(CalculateBoundsFromPoints, MatrixIsAppliedOnlyBeyondTheIdentityTolerance)
{
    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 4, -2)};
    Matrix4x4f nearIdentity;
    nearIdentity.SetIdentity();
    nearIdentity[12] = 1e-5f; // within the tolerance: not applied
    AABB out;
    CalculateBoundsFromPoints(out, nearIdentity, points, 3);
    EXPECT_EQ(out.m_Center, Vector3f(1, 2, -1));
    EXPECT_EQ(out.m_Extent, Vector3f(1, 2, 1));

    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(10, 0, 0));
    CalculateBoundsFromPoints(out, moved, points, 3);
    EXPECT_EQ(out.m_Center, Vector3f(11, 2, -1));
    EXPECT_EQ(out.m_Extent, Vector3f(1, 2, 1));
}

TEST(CalculateBoundingSphereAtOrigin, RadiusReachesTheFarthestPoint)
{
    const Vector3f points[3] = {Vector3f(1, 0, 0), Vector3f(0, -3, 4), Vector3f(2, 2, 0)};
    Sphere out;
    CalculateBoundingSphereAtOrigin(out, points, 3);
    EXPECT_EQ(out.center, Vector3f(0, 0, 0));
    EXPECT_FLOAT_EQ(out.radius, 5.0f);
    CalculateBoundingSphereAtOrigin(out, points, 0);
    EXPECT_EQ(out.radius, 0.0f);
}
} // namespace
