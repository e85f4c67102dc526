#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/AnimationCurveConversions.h"
#include "Runtime/Math/EulerAngles.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Tests/AnimationCurveTestHelpers.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

namespace
{
constexpr float kDegrees = 180.0f / kPI;

Quaternionf AboutZ(float degrees)
{
    const float half = degrees / kDegrees * 0.5f;
    return Quaternionf(0, 0, std::sin(half), std::cos(half));
}

TEST(AnimationCurveConversions, SplitVectorAndRotationCurvesIntoComponents)
{
    AnimationCurveVec3 vec;
    KeyframeTpl<Vector3f> a(0.0f, Vector3f(1, 2, 3));
    a.inSlope = Vector3f(4, 5, 6);
    a.outSlope = Vector3f(7, 8, 9);
    vec.AddKey(a);
    vec.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(-1, -2, -3)));
    vec.SetPreWrapMode(2);
    vec.SetPostWrapMode(4);
    vec.SetRotationOrder(1);

    AnimationCurve x, y, z;
    for (int i = 0; i < 5; ++i)
        y.AddKey(Keyframe(10.0f + static_cast<float>(i), 1.0f)); // overwritten
    AnimationCurve* out[3] = {&x, &y, &z};
    ASSERT_TRUE(SplitIntoFloatCurves(vec, out));
    for (int c = 0; c < 3; ++c)
    {
        ASSERT_EQ(out[c]->GetKeyCount(), 2);
        EXPECT_EQ(out[c]->GetKey(0).time, 0.0f);
        EXPECT_EQ(out[c]->GetKey(1).time, 2.0f);
        EXPECT_EQ(out[c]->GetKey(0).value, a.value[c]);
        EXPECT_EQ(out[c]->GetKey(0).inSlope, a.inSlope[c]);
        EXPECT_EQ(out[c]->GetKey(0).outSlope, a.outSlope[c]);
        EXPECT_EQ(out[c]->GetKey(1).value, -a.value[c]);
        EXPECT_EQ(out[c]->GetPreInfinity(), kInfinityRepeat);
        EXPECT_EQ(out[c]->GetPostInfinity(), kInfinityPingPong);
        EXPECT_EQ(out[c]->GetRotationOrder(), 1);
        EXPECT_FLOAT_EQ(out[c]->Evaluate(0.7f), vec.Evaluate(0.7f)[c]);
    }

    AnimationCurveQuat rot;
    rot.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)));
    AnimationCurve w;
    AnimationCurve* quatOut[4] = {&x, &y, &z, &w};
    ASSERT_TRUE(SplitIntoFloatCurves(rot, quatOut));
    for (int c = 0; c < 4; ++c)
    {
        ASSERT_EQ(quatOut[c]->GetKeyCount(), 1);
        EXPECT_EQ(quatOut[c]->GetKey(0).value, rot.GetKey(0).value[c]);
    }
}

TEST(AnimationCurveConversions, SetComponentIntoAnEmptyTarget)
{
    AnimationCurve source = MakeCurve({{0, 5, 1, 2}, {1, 6, 3, 4}});
    source.SetPostWrapMode(2);
    source.SetRotationOrder(3);
    AnimationCurveVec3 target;
    ASSERT_TRUE(SetComponentCurve(source, 1, target, Vector3f(1, 2, 3)));
    ASSERT_EQ(target.GetKeyCount(), 2);
    EXPECT_EQ(target.GetKey(0).value, Vector3f(1, 5, 3));
    EXPECT_EQ(target.GetKey(0).inSlope, Vector3f(0, 1, 0));
    EXPECT_EQ(target.GetKey(0).outSlope, Vector3f(0, 2, 0));
    EXPECT_EQ(target.GetKey(1).value, Vector3f(1, 6, 3));
    EXPECT_EQ(target.GetRotationOrder(), 3);
    // Only the first component brings the wrap modes.
    EXPECT_EQ(target.GetPostInfinity(), kInfinityConstant);

    AnimationCurveQuat rot;
    ASSERT_TRUE(SetComponentCurve(source, 0, rot, Quaternionf(0, 0, 0, 1)));
    EXPECT_EQ(rot.GetPostInfinity(), kInfinityRepeat);
    EXPECT_EQ(rot.GetKey(1).value, Quaternionf(6, 0, 0, 1));

    EXPECT_FALSE(SetComponentCurve(source, 4, rot, Quaternionf(0, 0, 0, 1)));
    EXPECT_FALSE(SetComponentCurve(source, -1, target, Vector3f(0, 0, 0)));
    EXPECT_EQ(rot.GetKey(1).value, Quaternionf(6, 0, 0, 1));
}

TEST(AnimationCurveConversions, SetComponentMergesKeyTimesAndKeepsTheOtherComponents)
{
    AnimationCurveVec3 target;
    KeyframeTpl<Vector3f> k0(0.0f, Vector3f(0, 0, 1)), k1(2.0f, Vector3f(4, 0, -1));
    k0.outSlope = Vector3f(1, 0, 0);
    k1.inSlope = Vector3f(3, 0, 0);
    target.AddKey(k0);
    target.AddKey(k1);
    const AnimationCurveVec3 before = target;

    AnimationCurve source = MakeCurve({{1, 10, 2, 2}, {3, 20, -1, -1}});
    ASSERT_TRUE(SetComponentCurve(source, 1, target, Vector3f(0, 0, 0)));
    ASSERT_EQ(target.GetKeyCount(), 4);
    const float times[] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(target.GetKey(i).time, times[i]);
    // The other components keep their shape where the old keys were.
    for (int i = 0; i <= 20; ++i)
    {
        const float time = 2.0f * static_cast<float>(i) / 20.0f;
        const Vector3f now = target.Evaluate(time);
        const Vector3f old = before.EvaluateWithoutCache(time);
        EXPECT_NEAR(now.x, old.x, 1e-4f) << time;
        EXPECT_NEAR(now.z, old.z, 1e-4f) << time;
    }
    // The set component follows the source at its keys and on its segment.
    EXPECT_EQ(target.GetKey(1).value.y, 10.0f);
    EXPECT_EQ(target.GetKey(1).outSlope.y, 2.0f);
    EXPECT_EQ(target.GetKey(3).value.y, 20.0f);
    EXPECT_EQ(target.GetKey(3).inSlope.y, -1.0f);
    EXPECT_NEAR(target.GetKey(2).value.y, source.EvaluateWithoutCache(2.0f), 1e-4f);
    for (float time : {1.3f, 2.5f, 2.9f})
        EXPECT_NEAR(target.Evaluate(time).y, source.EvaluateWithoutCache(time), 1e-3f) << time;
}

TEST(AnimationCurveConversions, SetComponentTreatsNearbyTimesAsTheSameKey)
{
    AnimationCurveVec3 target;
    target.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 1, 1)));
    target.AddKey(KeyframeTpl<Vector3f>(0.5f, Vector3f(2, 2, 2)));
    AnimationCurve source = MakeCurve({{0.5000015f, 9, 0, 0}});
    ASSERT_TRUE(SetComponentCurve(source, 2, target, Vector3f(0, 0, 0)));
    ASSERT_EQ(target.GetKeyCount(), 2);
    EXPECT_EQ(target.GetKey(1).time, 0.5f);
    EXPECT_EQ(target.GetKey(1).value, Vector3f(2, 2, 9));

    // A source with more keys: the nearby key's own value and slopes are taken.
    AnimationCurve two = MakeCurve({{0.0f, 3, 0, 0}, {0.5000015f, 7, 5, 6}});
    ASSERT_TRUE(SetComponentCurve(two, 0, target, Vector3f(0, 0, 0)));
    ASSERT_EQ(target.GetKeyCount(), 2);
    EXPECT_EQ(target.GetKey(1).value.x, 7.0f);
    EXPECT_EQ(target.GetKey(1).inSlope.x, 5.0f);
    EXPECT_EQ(target.GetKey(1).outSlope.x, 6.0f);
    EXPECT_EQ(target.GetKey(0).value.x, 3.0f);
}

TEST(AnimationCurveConversions, EulerSlopesTakeTheShortWayRound)
{
    AnimationCurveQuat rot;
    KeyframeTpl<Quaternionf> k0(0.0f, AboutZ(170.0f));
    // The tangent point a third of the way (1 s) along lies at 185 degrees, that is -175.
    k0.outSlope = AboutZ(185.0f) - AboutZ(170.0f);
    rot.AddKey(k0);
    rot.AddKey(KeyframeTpl<Quaternionf>(3.0f, AboutZ(200.0f)));
    AnimationCurve x, y, z;
    AnimationCurve* out[3] = {&x, &y, &z};
    ASSERT_TRUE(QuaternionToEulerCurves(rot, out));
    ASSERT_EQ(z.GetKeyCount(), 2);
    EXPECT_NEAR(z.GetKey(0).value, 170.0f, 1e-3f);
    EXPECT_NEAR(z.GetKey(0).outSlope, 15.0f, 1e-2f);
    EXPECT_NEAR(z.GetKey(1).value, -160.0f, 1e-3f);
    EXPECT_NEAR(x.GetKey(0).value, 0.0f, 1e-4f);
    EXPECT_NEAR(y.GetKey(1).value, 0.0f, 1e-4f);
    // Zero slopes give tangent points on the keys themselves.
    EXPECT_NEAR(z.GetKey(0).inSlope, 0.0f, 1e-3f);
    EXPECT_NEAR(z.GetKey(1).outSlope, 0.0f, 1e-3f);
}

TEST(AnimationCurveConversions, QuaternionToEulerWithFewKeys)
{
    AnimationCurve x = MakeCurve({{0, 1, 0, 0}, {1, 2, 0, 0}}), y, z;
    AnimationCurve* out[3] = {&x, &y, &z};
    AnimationCurveQuat rot;
    ASSERT_TRUE(QuaternionToEulerCurves(rot, out));
    EXPECT_EQ(x.GetKeyCount(), 0);

    // A zero-length rotation counts as the identity.
    rot.AddKey(KeyframeTpl<Quaternionf>(2.0f, Quaternionf(0, 0, 0, 0)));
    ASSERT_TRUE(QuaternionToEulerCurves(rot, out));
    ASSERT_EQ(z.GetKeyCount(), 1);
    EXPECT_EQ(z.GetKey(0).time, 2.0f);
    EXPECT_EQ(z.GetKey(0).value, 0.0f);
    rot.GetKey(0).value = AboutZ(90.0f) * 2.0f;
    ASSERT_TRUE(QuaternionToEulerCurves(rot, out));
    EXPECT_NEAR(z.GetKey(0).value, 90.0f, 1e-3f);
    EXPECT_EQ(z.GetKey(0).inSlope, 0.0f);
    EXPECT_EQ(z.GetKey(0).outSlope, 0.0f);
}

TEST(AnimationCurveConversions, EulerCurvesGiveTheUnionOfKeyTimes)
{
    AnimationCurve x = MakeCurve({{0, 0, 0, 0}, {1, 90, 0, 0}});
    AnimationCurve y = MakeCurve({{0, 10, 0, 0}, {2, 30, 0, 0}});
    AnimationCurve z;
    x.SetPreWrapMode(4);
    AnimationCurveQuat target;
    ASSERT_TRUE(EulerCurvesToQuaternionCurve(x, y, z, target));
    ASSERT_EQ(target.GetKeyCount(), 3);
    EXPECT_EQ(target.GetKey(2).time, 2.0f);
    EXPECT_EQ(target.GetPreInfinity(), kInfinityPingPong);
    EXPECT_EQ(z.Evaluate(1.0f), 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        const float time = target.GetKey(i).time;
        const Vector3f degrees(x.Evaluate(time), y.Evaluate(time), 0.0f);
        EXPECT_TRUE(SameRotation(target.GetKey(i).value, EulerToQuaternion(degrees / kDegrees, 4), 1e-5f));
        EXPECT_TRUE(
            SameRotation(EvaluateEulerCurvesAsQuaternion(x, y, z, time), target.GetKey(i).value, 1e-6f));
    }
    // The ends keep the slopes they had: zero for added keys.
    EXPECT_EQ(target.GetKey(0).inSlope, Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(target.GetKey(2).outSlope, Quaternionf(0, 0, 0, 0));
    EXPECT_FALSE(target.GetKey(0).outSlope == Quaternionf(0, 0, 0, 0));
}

// A smooth rotation curve turned into Euler curves and back keeps its rotations, at the keys and
// (to the accuracy of the slope estimates) between them.
void CheckRoundTrip(int order, uint32_t seed)
{
    std::mt19937 rng(seed);
    // Angles stay well inside the range where Euler angles are continuous.
    std::uniform_real_distribution<float> angle(-0.6f, 0.6f);
    AnimationCurveQuat source;
    source.SetRotationOrder(order);
    const float times[] = {0.0f, 0.6f, 1.5f, 2.0f, 3.1f};
    Vector3f euler(angle(rng), angle(rng), angle(rng));
    for (float time : times)
    {
        source.AddKey(KeyframeTpl<Quaternionf>(time, EulerToQuaternion(euler, order)));
        euler += Vector3f(angle(rng), angle(rng), angle(rng)) * 0.25f;
    }
    source.AlignQuaternionSignsAndSmooth();

    AnimationCurve x, y, z;
    AnimationCurve* out[3] = {&x, &y, &z};
    ASSERT_TRUE(QuaternionToEulerCurves(source, out));
    x.SetRotationOrder(order);
    AnimationCurveQuat back;
    ASSERT_TRUE(EulerCurvesToQuaternionCurve(x, y, z, back));
    ASSERT_EQ(back.GetKeyCount(), source.GetKeyCount());
    for (int i = 0; i < back.GetKeyCount(); ++i)
    {
        EXPECT_EQ(back.GetKey(i).time, source.GetKey(i).time);
        EXPECT_TRUE(SameRotation(back.GetKey(i).value, Normalize(source.GetKey(i).value), 1e-4f)) << i;
        if (i > 0)
        {
            EXPECT_GE(Dot(back.GetKey(i - 1).value, back.GetKey(i).value), 0.0f);
        }
    }
    for (int i = 0; i <= 50; ++i)
    {
        const float time = 3.1f * static_cast<float>(i) / 50.0f;
        const Quaternionf expected = Normalize(source.Evaluate(time));
        EXPECT_TRUE(SameRotation(Normalize(back.Evaluate(time)), expected, 0.02f))
            << "order " << order << " at " << time;
        EXPECT_TRUE(SameRotation(EvaluateEulerCurvesAsQuaternion(x, y, z, time), expected, 0.02f));
    }
}

TEST(AnimationCurveConversions, RotationToEulerAndBackRoundTrips)
{
    for (int order = 0; order < kRotationOrderCount; ++order)
        CheckRoundTrip(order, 100u + static_cast<uint32_t>(order));
}
} // namespace
