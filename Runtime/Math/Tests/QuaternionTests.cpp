#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/EulerAngles.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/QuaternionRotations.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

namespace
{
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    Vector3f a = Normalize(axis) * std::sin(angle * 0.5f);
    return Quaternionf(a.x, a.y, a.z, std::cos(angle * 0.5f));
}

const Vector3f kAxes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};

// For each order: the axes in the order they are applied, and which angle comes from asin.
struct OrderInfo
{
    int first, second, third;
    int asinAxis;
    int zeroedAtGimbal;
};
const OrderInfo kOrders[kRotationOrderCount] = {
    {0, 1, 2, 1, 0}, // XYZ
    {0, 2, 1, 2, 0}, // XZY
    {1, 2, 0, 2, 1}, // YZX
    {1, 0, 2, 0, 1}, // YXZ
    {2, 0, 1, 0, 2}, // ZXY
    {2, 1, 0, 1, 2}, // ZYX
};

// Rotates v about the three axes one after the other, using axis-angle matrices only.
Vector3f RotateInOrder(const Vector3f& euler, int order, const Vector3f& v)
{
    const OrderInfo& info = kOrders[order];
    Vector3f result = v;
    for (int axis : {info.first, info.second, info.third})
    {
        Matrix3x3f m;
        m.SetAxisAngle(kAxes[axis], euler[axis]);
        result = m.MultiplyVector3(result);
    }
    return result;
}
} // namespace

TEST(QuaternionSlerp, ShortestArcAndBranchSwitch)
{
    const Quaternionf a = AxisAngle(Vector3f(1, 2, 3), 0.8f);
    EXPECT_TRUE(SameRotation(QuaternionSlerp(a, -a, 0.5f), a, 1e-6f));
    EXPECT_GT(QuaternionSlerp(a, -a, 0.5f).w, 0.0f);

    // Negating b (the same rotation) takes the same path.
    const Quaternionf b = AxisAngle(Vector3f(-1, 0, 1), 1.4f);
    Quaternionf viaB = QuaternionSlerp(a, b, 0.3f);
    Quaternionf viaMinusB = QuaternionSlerp(a, -b, 0.3f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(viaB[i], viaMinusB[i]);
}

TEST(QuaternionSlerp, BranchDependsOnTheDotProductThreshold)
{
    const Quaternionf identity = Quaternionf::Identity();
    // b.w is the dot product with the identity.
    const float belowW = 0.9499f;
    const Quaternionf below(std::sqrt(1.0f - belowW * belowW), 0, 0, belowW);
    const float angleBelow = AngularDistance(identity, below);
    Quaternionf spherical = QuaternionSlerp(identity, below, 0.25f);
    EXPECT_NEAR(AngularDistance(identity, spherical), 0.25f * angleBelow, 1e-5f);

    // At exactly 0.95 the normalised linear blend is used: its angle differs from a quarter.
    const Quaternionf at(std::sqrt(1.0f - 0.95f * 0.95f), 0, 0, 0.95f);
    ASSERT_EQ(Dot(identity, at), 0.95f);
    Quaternionf linear = QuaternionSlerp(identity, at, 0.25f);
    Quaternionf blend = identity + (at - identity) * 0.25f;
    EXPECT_TRUE(SameRotation(linear, Normalize(blend), 1e-7f));
    const float angleAt = AngularDistance(identity, at);
    EXPECT_GT(std::fabs(AngularDistance(identity, linear) - 0.25f * angleAt), 1e-4f);
}

TEST(QuaternionSlerp, ExtrapolatesBeyondOne)
{
    const Quaternionf identity = Quaternionf::Identity();
    const Quaternionf b = AxisAngle(Vector3f(0, 0, 1), 1.2f);
    Quaternionf twice = QuaternionSlerp(identity, b, 2.0f);
    EXPECT_TRUE(SameRotation(twice, AxisAngle(Vector3f(0, 0, 1), 2.4f), 1e-5f));
    Quaternionf before = QuaternionSlerp(identity, b, -0.5f);
    EXPECT_TRUE(SameRotation(before, AxisAngle(Vector3f(0, 0, 1), -0.6f), 1e-5f));
}

TEST(QuaternionEuler, ZeroAnglesAndKnownRotation)
{
    for (int order = 0; order < kRotationOrderCount; ++order)
        EXPECT_EQ(EulerToQuaternion(Vector3f(0, 0, 0), order), Quaternionf::Identity());
    Quaternionf q = EulerToQuaternion(Vector3f(kPI / 2, 0, 0), kOrderXYZ);
    EXPECT_TRUE(VectorsNear(Rotate(q, Vector3f(0, 1, 0)), Vector3f(0, 0, 1), 1e-6f));
}

TEST(QuaternionEuler, EveryOrderAppliesItsAxesInSequence)
{
    const Vector3f euler(0.3f, -1.2f, 2.1f);
    const Vector3f probes[2] = {Vector3f(1, 2, 3), Vector3f(-0.5f, 0.25f, 1)};
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        SCOPED_TRACE(order);
        Quaternionf q = EulerToQuaternion(euler, order);
        for (const Vector3f& v : probes)
            EXPECT_TRUE(VectorsNear(Rotate(q, v), RotateInOrder(euler, order, v), 1e-5f));
    }
}

TEST(QuaternionEuler, RoundTripsInsideThePrincipalRanges)
{
    const Vector3f samples[] = {Vector3f(0.1f, 0.2f, 0.3f), Vector3f(-2.5f, 1.2f, 3.0f),
                                Vector3f(1.5f, -1.4f, -0.7f), Vector3f(3.1f, 0.0f, -3.1f)};
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        for (const Vector3f& sample : samples)
        {
            // The asin angle is limited to (-pi/2, pi/2); put the sample's middle value there.
            Vector3f euler = sample;
            std::swap(euler[kOrders[order].asinAxis], euler[1]);
            euler[kOrders[order].asinAxis] = std::fmod(euler[kOrders[order].asinAxis], 1.5f);
            SCOPED_TRACE(testing::Message() << "order " << order << " (" << euler.x << ", " << euler.y << ", "
                                            << euler.z << ")");
            Vector3f back;
            QuaternionToEuler(back, EulerToQuaternion(euler, order), order);
            EXPECT_TRUE(VectorsNear(back, euler, 2e-4f));
        }
    }
}

TEST(QuaternionEuler, GimbalLockZeroesOneAngleAndKeepsTheRotation)
{
    const float nearLock = kPI / 2 - 0.0005f; // |E| above 0.499999
    const float outsideLock = kPI / 2 - 0.01f;
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        const OrderInfo& info = kOrders[order];
        for (float middle : {kPI / 2, -kPI / 2, nearLock, -nearLock, outsideLock})
        {
            Vector3f euler(0.7f, -0.4f, 1.3f);
            euler[info.asinAxis] = middle;
            SCOPED_TRACE(testing::Message() << "order " << order << " middle " << middle);
            Quaternionf q = EulerToQuaternion(euler, order);
            Vector3f back;
            QuaternionToEuler(back, q, order);
            if (middle != outsideLock)
                EXPECT_EQ(back[info.zeroedAtGimbal], 0.0f);
            else
                EXPECT_NE(back[info.zeroedAtGimbal], 0.0f);
            EXPECT_NEAR(back[info.asinAxis], middle, 2e-3f);
            EXPECT_LT(AngularDistance(EulerToQuaternion(back, order), q), 2e-3f);
        }
    }
}

TEST(QuaternionEuler, LockedMiddleAngleMovesTheCombinedAngleIntoZ)
{
    Quaternionf q = EulerToQuaternion(Vector3f(0.5f, kPI / 2, 0.25f), kOrderXYZ);
    Vector3f back;
    QuaternionToEuler(back, q, kOrderXYZ);
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_NEAR(back.y, kPI / 2, 1e-3f);
    // About the shared axis x and z combine: here z - x.
    EXPECT_NEAR(back.z, 0.25f - 0.5f, 1e-3f);
}

TEST(QuaternionEuler, AsinArgumentJustPastOneIsClamped)
{
    // x * w slightly above one half: 2(yz - xw) rounds below -1.
    const float c = 0.70710683f;
    ASSERT_LT(2.0f * (0.0f - c * c), -1.0f);
    Vector3f back;
    QuaternionToEuler(back, Quaternionf(c, 0, 0, c), kOrderZXY);
    EXPECT_EQ(back.x, static_cast<float>(std::asin(1.0)));
    EXPECT_FALSE(std::isnan(back.y));
}

TEST(QuaternionMatrix, MatrixToQuaternionTakesEachBranch)
{
    struct Case
    {
        const char* name;
        Quaternionf rotation;
    };
    const Case cases[] = {
        {"positive trace", AxisAngle(Vector3f(1, 2, 3), 0.5f)},
        {"half turn about x", Quaternionf(1, 0, 0, 0)},
        {"half turn about y", Quaternionf(0, 1, 0, 0)},
        {"half turn about z", Quaternionf(0, 0, 1, 0)},
        {"large turn, x dominant", AxisAngle(Vector3f(3, 1, -1), 2.9f)},
        {"large turn, z dominant", AxisAngle(Vector3f(-1, 1, 4), 3.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix3x3f m;
        QuaternionToMatrix3x3(c.rotation, m);
        Quaternionf q;
        MatrixToQuaternion(m, q);
        EXPECT_TRUE(SameRotation(q, c.rotation, 1e-5f));
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6f);

        Matrix4x4f wide;
        QuaternionToMatrix(c.rotation, wide);
        Quaternionf fromWide;
        MatrixToQuaternion(wide, fromWide);
        EXPECT_TRUE(SameRotation(fromWide, c.rotation, 1e-5f));
    }

    // A scaled rotation still gives a unit quaternion.
    Matrix3x3f scaled;
    QuaternionToMatrix3x3(AxisAngle(Vector3f(0, 1, 0), 0.3f), scaled);
    scaled *= 3.0f;
    Quaternionf q;
    MatrixToQuaternion(scaled, q);
    EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6f);
}

TEST(QuaternionMisc, AngularDistanceAndTripleProduct)
{
    const Quaternionf q = AxisAngle(Vector3f(1, 1, 0), 1.0f);
    EXPECT_EQ(AngularDistance(q, -q), 0.0f);
    EXPECT_NEAR(AngularDistance(Quaternionf::Identity(), q), 1.0f, 1e-6f);

    const Quaternionf a = AxisAngle(Vector3f(1, 0, 0), 0.4f);
    const Quaternionf b = AxisAngle(Vector3f(0, 1, 0), -0.9f);
    const Quaternionf c = AxisAngle(Vector3f(0, 0, 1), 1.7f);
    Quaternionf out = a;
    QuaternionTripleProduct(out, b, c, out);
    const Vector3f v(1, 2, 3);
    EXPECT_TRUE(VectorsNear(Rotate(out, v), Rotate(a, Rotate(b, Rotate(c, v))), 1e-5f));
}

TEST(QuaternionLookRotation, BuildsTheLookRotationOrLeavesOutAlone)
{
    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), q));
    EXPECT_TRUE(VectorsNear(Rotate(q, Vector3f(0, 0, 1)), Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(Rotate(q, Vector3f(0, 1, 0)), Vector3f(0, 1, 0), 1e-6f));

    const Quaternionf sentinel(9, 9, 9, 9);
    q = sentinel;
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), q));
    EXPECT_EQ(q, sentinel);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 2, 0), Vector3f(0, 1, 0), q));
    EXPECT_EQ(q, sentinel);
}

TEST(QuaternionFromTo, AnyVectorsAndUnitVectors)
{
    EXPECT_EQ(FromToRotationQuaternion(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), Quaternionf::Identity());
    EXPECT_EQ(FromToRotationQuaternion(Vector3f(1, 0, 0), Vector3f(0, 5e-6f, 0)), Quaternionf::Identity());

    const Quaternionf scaled = FromToRotationQuaternion(Vector3f(2, 0, 0), Vector3f(0, 3, 0));
    const Quaternionf unit = FromToRotationQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0));
    EXPECT_TRUE(SameRotation(scaled, unit, 1e-7f));
    EXPECT_TRUE(SameRotation(unit, AxisAngle(Vector3f(0, 0, 1), kPI / 2), 1e-6f));

    const Quaternionf halfTurn = FromToRotationQuaternionUnit(Vector3f(0, 1, 0), Vector3f(0, -1, 0));
    EXPECT_TRUE(SameRotation(halfTurn, Quaternionf(1, 0, 0, 0), 1e-6f));

    const Vector3f from = Normalize(Vector3f(1, -2, 0.5f));
    const Vector3f to = Normalize(Vector3f(-0.3f, 0.4f, 2));
    EXPECT_TRUE(VectorsNear(Rotate(FromToRotationQuaternionUnit(from, to), from), to, 1e-5f));
}
