#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/AnimationCurveSegments.h"
#include "Runtime/Math/Tests/AnimationCurveTestHelpers.h"

namespace
{
template <typename T>
KeyframeTpl<T> RandomKey(std::mt19937& rng, float time)
{
    KeyframeTpl<T> key(time, RandomValue<T>(rng, 3.0f));
    key.inSlope = RandomValue<T>(rng, 3.0f);
    key.outSlope = RandomValue<T>(rng, 3.0f);
    return key;
}

::testing::AssertionResult VectorsNearRelative(const Vector3f& actual, const Vector3f& expected)
{
    return ValuesNear(actual, expected, 1e-3f);
}

TEST(AnimationCurveSegments, HermiteBasisAndInterpolation)
{
    double h00, h10, h11, h01;
    HermiteBasis(0.0, &h00, &h10, &h11, &h01);
    EXPECT_EQ(h00, 1.0);
    EXPECT_EQ(h10, 0.0);
    EXPECT_EQ(h11, 0.0);
    EXPECT_EQ(h01, 0.0);
    HermiteBasis(1.0, &h00, &h10, &h11, &h01);
    EXPECT_EQ(h00, 0.0);
    EXPECT_EQ(h01, 1.0);
    HermiteBasis(0.25, &h00, &h10, &h11, &h01);
    EXPECT_DOUBLE_EQ(h00 + h01, 1.0);
    EXPECT_DOUBLE_EQ(h10, 0.140625);
    EXPECT_DOUBLE_EQ(h11, -0.046875);

    EXPECT_FLOAT_EQ(HermiteInterpolate(Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f), 0.5f), 0.5f);
    Keyframe sameTime(2.0f, 3.0f);
    sameTime.outSlope = kInf;
    EXPECT_EQ(HermiteInterpolate(sameTime, Keyframe(2.0f, 8.0f), 2.0f), 3.0f);

    // Agrees with the curve through its own two keys, for every value type.
    std::mt19937 rng(31);
    for (int round = 0; round < 20; ++round)
    {
        AnimationCurveQuat curve;
        curve.AddKey(RandomKey<Quaternionf>(rng, 0.0f));
        curve.AddKey(RandomKey<Quaternionf>(rng, 1.7f));
        for (float time : {0.1f, 0.8f, 1.65f})
            EXPECT_TRUE(ValuesNear(HermiteInterpolate(curve.GetKey(0), curve.GetKey(1), time),
                                   ReferenceEvaluate(curve, time), 1e-5f));
    }
}

TEST(AnimationCurveSegments, FitTangentsRecoversTheSlopesOfSampledSegments)
{
    std::mt19937 rng(41);
    for (int round = 0; round < 20; ++round)
    {
        KeyframeTpl<Vector3f> lhs = RandomKey<Vector3f>(rng, 1.0f);
        KeyframeTpl<Vector3f> rhs = RandomKey<Vector3f>(rng, 2.5f);
        const Vector3f a = HermiteInterpolate(lhs, rhs, 1.0f + 1.5f / 3.0f);
        const Vector3f b = HermiteInterpolate(lhs, rhs, 1.0f + 1.5f * 2.0f / 3.0f);
        KeyframeTpl<Vector3f> fitLeft = lhs, fitRight = rhs;
        fitLeft.outSlope = Vector3f(0, 0, 0);
        fitRight.inSlope = Vector3f(0, 0, 0);
        FitTangents(fitLeft, fitRight, 1.0f / 3.0f, 2.0f / 3.0f, a, b);
        EXPECT_TRUE(VectorsNearRelative(fitLeft.outSlope, lhs.outSlope));
        EXPECT_TRUE(VectorsNearRelative(fitRight.inSlope, rhs.inSlope));
        // The slopes outside the segment are left alone.
        EXPECT_EQ(fitLeft.inSlope, lhs.inSlope);
        EXPECT_EQ(fitRight.outSlope, rhs.outSlope);
    }

    Keyframe lhs(0.0f, 1.0f), rhs(1e-8f, 2.0f);
    lhs.outSlope = 5.0f;
    rhs.inSlope = 5.0f;
    FitTangents(lhs, rhs, 0.3f, 0.6f, 1.2f, 1.7f);
    EXPECT_EQ(lhs.outSlope, 0.0f);
    EXPECT_EQ(rhs.inSlope, 0.0f);
}

TEST(AnimationCurveSegments, SplitKeyKeepsTheShapeOfTheSegment)
{
    std::mt19937 rng(51);
    std::uniform_real_distribution<float> fraction(0.1f, 0.9f);
    for (int round = 0; round < 30; ++round)
    {
        AnimationCurveVec3 whole;
        whole.AddKey(RandomKey<Vector3f>(rng, -1.0f));
        whole.AddKey(RandomKey<Vector3f>(rng, 2.0f));
        const float at = -1.0f + 3.0f * fraction(rng);
        AnimationCurveVec3 split = whole;
        const KeyframeTpl<Vector3f> middle = SplitKey(whole.GetKey(0), whole.GetKey(1), at);
        EXPECT_EQ(middle.time, at);
        EXPECT_EQ(middle.inSlope, middle.outSlope);
        ASSERT_EQ(split.AddKey(middle), 1);
        for (int i = 0; i <= 30; ++i)
        {
            const float time = -1.0f + 3.0f * static_cast<float>(i) / 30.0f;
            EXPECT_TRUE(ValuesNear(split.Evaluate(time), whole.EvaluateWithoutCache(time), 2e-4f)) << time;
        }
    }
}

TEST(AnimationCurveSegments, SplitKeyShortcutsOutsideAndSteps)
{
    const Keyframe flat = SplitKey(Keyframe(0.0f, 0.0f), Keyframe(2.0f, 0.0f), 1.0f);
    EXPECT_EQ(flat.time, 1.0f);
    EXPECT_EQ(flat.value, 0.0f);
    EXPECT_EQ(flat.inSlope, 0.0f);
    EXPECT_EQ(flat.outSlope, 0.0f);

    const Keyframe ramp = SplitKey(Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(ramp.value, 0.5f);
    EXPECT_FLOAT_EQ(ramp.inSlope, 1.5f);
    EXPECT_FLOAT_EQ(ramp.outSlope, 1.5f);

    Keyframe lhs(0.0f, 2.0f), rhs(1.0f, 6.0f);
    lhs.outSlope = 1.0f;
    const Keyframe before = SplitKey(lhs, rhs, -0.5f);
    EXPECT_EQ(before.value, 2.0f);
    EXPECT_EQ(before.outSlope, 0.0f);
    const Keyframe after = SplitKey(lhs, rhs, 1.5f);
    EXPECT_EQ(after.value, 6.0f);
    EXPECT_EQ(after.inSlope, 0.0f);

    lhs.outSlope = kInf;
    const Keyframe stepped = SplitKey(lhs, rhs, 0.5f);
    EXPECT_EQ(stepped.value, 2.0f);
    EXPECT_EQ(stepped.inSlope, kInf);
    EXPECT_EQ(stepped.outSlope, kInf);

    // A rotation with one stepped component holds the whole left value; only that slope steps.
    KeyframeTpl<Quaternionf> qa(0.0f, Quaternionf(0, 0, 0, 1)), qb(1.0f, Quaternionf(0, 1, 0, 0));
    qb.inSlope = Quaternionf(kInf, 0, 0, 0);
    const KeyframeTpl<Quaternionf> q = SplitKey(qa, qb, 0.5f);
    EXPECT_EQ(q.value, Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(q.inSlope.x, kInf);
    EXPECT_FLOAT_EQ(q.inSlope.y, 1.5f);
    EXPECT_FLOAT_EQ(q.inSlope.w, -1.5f);
}

TEST(AnimationCurveSegments, FindClosestKeyIndex)
{
    AnimationCurve curve = MakeCurve({{0, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}});
    struct Case
    {
        float time;
        int index;
    };
    const Case cases[] = {{-5, 0}, {0, 0}, {1, 0}, {1.5f, 1}, {2, 1}, {2.5f, 1}, {2.6f, 2}, {3, 2}, {40, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(curve.FindClosestKeyIndex(c.time), c.index) << c.time;
}

TEST(AnimationCurveSegments, CopyRangeCutsAndRebases)
{
    AnimationCurve source = MakeCurve({{0, 0, 1, 1}, {1, 2, 0, 0}, {2, -1, 2, 2}, {3, 1, -1, -1}});
    source.SetPreWrapMode(2);
    AnimationCurve dest;
    dest.SetPostWrapMode(4);
    ASSERT_TRUE(source.CopyRange(dest, 0.5f, 2.5f));
    ASSERT_EQ(dest.GetKeyCount(), 4);
    const float times[] = {0.0f, 0.5f, 1.5f, 2.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(dest.GetKey(i).time, times[i]);
    EXPECT_EQ(dest.GetPreInfinity(), kInfinityConstant);
    EXPECT_EQ(dest.GetPostInfinity(), kInfinityPingPong);
    for (int i = 0; i <= 40; ++i)
    {
        const float time = 0.5f + 2.0f * static_cast<float>(i) / 40.0f;
        EXPECT_NEAR(dest.Evaluate(time - 0.5f), source.EvaluateWithoutCache(time), 1e-4f) << time;
    }

    // Ends within 0.001 of a key take the key itself.
    ASSERT_TRUE(source.CopyRange(dest, 1.0005f, 3.0f));
    ASSERT_EQ(dest.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(dest.GetKey(0).time, 1.0f - 1.0005f);
    EXPECT_EQ(dest.GetKey(0).value, 2.0f);
    EXPECT_FLOAT_EQ(dest.GetKey(2).time, 3.0f - 1.0005f);

    // Times are re-based on the requested start, not the clamped one.
    ASSERT_TRUE(source.CopyRange(dest, -1.0f, 10.0f));
    ASSERT_EQ(dest.GetKeyCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(dest.GetKey(i).time, source.GetKey(i).time + 1.0f);
        EXPECT_EQ(dest.GetKey(i).value, source.GetKey(i).value);
    }
}

TEST(AnimationCurveSegments, CopyRangeRefusals)
{
    AnimationCurve source = MakeCurve({{0, 0, 0, 0}, {1, 1, 0, 0}});
    AnimationCurve dest = MakeCurve({{5, 7, 0, 0}});
    EXPECT_FALSE(source.CopyRange(dest, 0.4f, 0.4005f));
    EXPECT_FALSE(source.CopyRange(dest, 3.0f, 4.0f)); // both ends clamp onto the last key
    EXPECT_FALSE(source.CopyRange(dest, std::nanf(""), 0.5f));
    EXPECT_FALSE(source.CopyRange(dest, 0.2f, std::nanf("")));
    EXPECT_FALSE(AnimationCurve().CopyRange(dest, 0.0f, 1.0f));
    AnimationCurve endless = MakeCurve({{0, 0, 0, 0}, {kInf, 1, 0, 0}});
    EXPECT_FALSE(endless.CopyRange(dest, 0.0f, 1.0f));
    ASSERT_EQ(dest.GetKeyCount(), 1);
    EXPECT_EQ(dest.GetKey(0).time, 5.0f);

    // Works for rotation curves too.
    AnimationCurveQuat rot, rotDest;
    rot.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    rot.AddKey(KeyframeTpl<Quaternionf>(2.0f, Quaternionf(0, 1, 0, 0)));
    ASSERT_TRUE(rot.CopyRange(rotDest, 0.5f, 1.5f));
    ASSERT_EQ(rotDest.GetKeyCount(), 2);
    EXPECT_TRUE(ValuesNear(rotDest.Evaluate(0.5f), rot.Evaluate(1.0f), 1e-5f));
}
} // namespace
