#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/AnimationCurveTangents.h"
#include "Runtime/Math/Tests/AnimationCurveTestHelpers.h"

namespace
{
AnimationCurve Values(std::initializer_list<float> times, std::initializer_list<float> values)
{
    AnimationCurve curve;
    auto v = values.begin();
    for (float t : times)
        curve.AddKey(Keyframe(t, *v++));
    return curve;
}

void ExpectSlopes(const AnimationCurve& curve, int index, float slope)
{
    EXPECT_FLOAT_EQ(curve.GetKey(index).inSlope, slope) << "key " << index;
    EXPECT_FLOAT_EQ(curve.GetKey(index).outSlope, slope) << "key " << index;
}

TEST(AnimationCurveTangents, SmoothTangentsWeighsTheNeighbouringSlopes)
{
    struct Case
    {
        int index;
        float weight, slope;
    };
    const Case cases[] = {{1, 0.0f, 2.0f}, {1, 1.0f, 1.0f}, {1, -1.0f, 3.0f},
                          {1, 0.5f, 1.5f}, {0, 0.7f, 1.0f}, {2, -0.3f, 3.0f}};
    for (const Case& c : cases)
    {
        AnimationCurve curve = Values({0, 1, 2}, {0, 1, 4});
        curve.SmoothTangents(c.index, c.weight);
        ExpectSlopes(curve, c.index, c.slope);
    }

    AnimationCurve one = Values({1}, {5});
    one.GetKey(0).inSlope = 3.0f;
    one.SmoothTangents(0, 0.0f);
    EXPECT_EQ(one.GetKey(0).inSlope, 3.0f);
    EXPECT_EQ(one.GetKey(0).outSlope, 0.0f);

    // A neighbour closer than 0.00001 adds nothing; the other side alone is halved.
    AnimationCurve close = Values({0, 0.000005f, 1}, {0, 1, 3});
    close.SmoothTangents(1, 0.0f);
    ExpectSlopes(close, 1, 0.5f * 2.0f / (1.0f - 0.000005f));

    AnimationCurve all = Values({0, 1, 2}, {0, 1, 4});
    all.SmoothAllTangents();
    ExpectSlopes(all, 0, 1.0f);
    ExpectSlopes(all, 1, 2.0f);
    ExpectSlopes(all, 2, 3.0f);

    AnimationCurveVec3 vec;
    vec.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    vec.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, -1, 2)));
    vec.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(4, -4, 2)));
    vec.SmoothAllTangents();
    EXPECT_EQ(vec.GetKey(1).outSlope, Vector3f(2, -2, 1));
    EXPECT_EQ(vec.GetKey(2).inSlope, Vector3f(3, -3, 0));
}

TEST(AnimationCurveTangents, ClampedSmoothingNeverOvershoots)
{
    struct Case
    {
        float v0, v1, v2, weight, slope;
    };
    const Case cases[] = {
        {0, 1, 0, 0.0f, 0.0f},  // peak
        {2, 0, 3, 0.0f, 0.0f},  // trough
        {1, 1, 5, 0.0f, 0.0f},  // flat on one side
        {0, 1, 2, 0.0f, 1.0f},  // straight line
        {0, 1, 10, 0.0f, 1.0f}, // steep after: held to the shallow side
        {0, 9, 10, 0.0f, 1.0f}, // steep before
        {4, 2, 0, 0.0f, -2.0f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = Values({0, 1, 2}, {c.v0, c.v1, c.v2});
        for (int i = 0; i < 3; ++i)
            curve.SmoothTangentsClamped(i, c.weight);
        SCOPED_TRACE(::testing::Message() << c.v0 << ", " << c.v1 << ", " << c.v2);
        ExpectSlopes(curve, 0, 0.0f);
        ExpectSlopes(curve, 1, c.slope);
        ExpectSlopes(curve, 2, 0.0f);
        // The segments then stay within their end values.
        for (int i = 0; i <= 40; ++i)
        {
            const float time = 2.0f * static_cast<float>(i) / 40.0f;
            const float value = curve.Evaluate(time);
            const int s = time < 1.0f ? 0 : 1;
            const float lo = std::fmin(curve.GetKey(s).value, curve.GetKey(s + 1).value);
            const float hi = std::fmax(curve.GetKey(s).value, curve.GetKey(s + 1).value);
            EXPECT_GE(value, lo - 1e-5f) << time;
            EXPECT_LE(value, hi + 1e-5f) << time;
        }
    }
}

TEST(AnimationCurveTangents, LinearSegmentsInterpolateStraight)
{
    AnimationCurve curve = Values({0, 1, 3}, {1, 3, -1});
    curve.SetAllLinear();
    EXPECT_EQ(curve.GetKey(0).outSlope, 2.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 2.0f);
    EXPECT_EQ(curve.GetKey(1).outSlope, -2.0f);
    EXPECT_EQ(curve.GetKey(2).inSlope, -2.0f);
    EXPECT_EQ(curve.GetKey(0).inSlope, 0.0f);
    for (float time : {0.25f, 0.5f, 1.5f, 2.75f})
    {
        const float expected = time < 1.0f ? 1.0f + 2.0f * time : 3.0f - 2.0f * (time - 1.0f);
        EXPECT_NEAR(curve.Evaluate(time), expected, 1e-5f) << time;
    }

    AnimationCurve segment = Values({0, 1, 3}, {1, 3, -1});
    segment.SetSegmentLinear(1);
    EXPECT_EQ(segment.GetKey(0).outSlope, 0.0f);
    EXPECT_EQ(segment.GetKey(1).outSlope, -2.0f);
    EXPECT_EQ(segment.GetKey(2).inSlope, -2.0f);
}

TEST(AnimationCurveTangents, AddKeySmoothed)
{
    AnimationCurve curve = Values({0, 2}, {0, 4});
    EXPECT_EQ(curve.AddKeySmoothed(1.0f, 1.0f), 1);
    ExpectSlopes(curve, 0, 1.0f);
    ExpectSlopes(curve, 1, 2.0f);
    ExpectSlopes(curve, 2, 3.0f);

    curve.GetKey(1).inSlope = 9.0f;
    EXPECT_EQ(curve.AddKeySmoothed(2.0f, 7.0f), -1);
    EXPECT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(1).inSlope, 9.0f);
    EXPECT_EQ(curve.GetKey(2).value, 4.0f);

    AnimationCurve empty;
    EXPECT_EQ(empty.AddKeySmoothed(3.0f, 1.0f), 0);
    ExpectSlopes(empty, 0, 0.0f);
}

TEST(AnimationCurveTangents, MoveKey)
{
    struct Case
    {
        int index;
        float newTime;
        int expectedIndex;
        float expectedTimes[4];
    };
    const Case cases[] = {
        {1, 2.5f, 2, {0, 2, 2.5f, 3}}, {1, 2.000001f, 1, {0, 1, 2, 3}}, // too close to the key at 2: keeps
                                                                        // its old time
        {3, -1.0f, 0, {-1, 0, 1, 2}},  {0, 1.5f, 1, {1, 1.5f, 2, 3}},   {2, 5.0f, 3, {0, 1, 3, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "move " << c.index << " to " << c.newTime);
        AnimationCurve curve = Values({0, 1, 2, 3}, {0, 10, 20, 30});
        Keyframe key(c.newTime, 99.0f);
        EXPECT_EQ(curve.MoveKey(c.index, key), c.expectedIndex);
        ASSERT_EQ(curve.GetKeyCount(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(curve.GetKey(i).time, c.expectedTimes[i]);
        EXPECT_EQ(curve.GetKey(c.expectedIndex).value, 99.0f);
    }

    // Onto another key's time: refused, and the key stays where it was.
    for (float taken : {0.0f, 3.0f})
    {
        AnimationCurve curve = Values({0, 1, 2, 3}, {0, 10, 20, 30});
        EXPECT_EQ(curve.MoveKey(1, Keyframe(taken, 99.0f)), -1);
        ASSERT_EQ(curve.GetKeyCount(), 4);
        EXPECT_EQ(curve.GetKey(1).time, 1.0f);
        EXPECT_EQ(curve.GetKey(1).value, 10.0f);
        EXPECT_EQ(curve.GetKey(0).value, 0.0f);
        EXPECT_EQ(curve.GetKey(3).value, 30.0f);
    }
}

TEST(AnimationCurveTangents, ReplaceKey)
{
    AnimationCurve curve = Values({0, 1, 2}, {0, 10, 20});
    curve.Evaluate(0.5f);
    Keyframe inPlace(1.5f, 7.0f);
    inPlace.outSlope = 2.0f;
    EXPECT_EQ(curve.ReplaceKey(1, inPlace), 1);
    EXPECT_EQ(curve.GetKey(1).time, 1.5f);
    EXPECT_EQ(curve.GetKey(1).outSlope, 2.0f);
    EXPECT_NEAR(curve.Evaluate(0.5f), ReferenceEvaluate(curve, 0.5), 1e-4f);

    EXPECT_EQ(curve.ReplaceKey(0, Keyframe(5.0f, 1.0f)), 2);
    EXPECT_EQ(curve.GetKey(0).time, 1.5f);
    EXPECT_EQ(curve.GetKey(2).time, 5.0f);

    EXPECT_EQ(curve.ReplaceKey(2, Keyframe(-3.0f, 1.0f)), 0);
    EXPECT_EQ(curve.GetKey(0).time, -3.0f);

    // A taken time is refused without losing the key.
    EXPECT_EQ(curve.ReplaceKey(0, Keyframe(2.0f, 1.0f)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(0).time, -3.0f);
}

TEST(AnimationCurveTangents, AppendLoopKeyClosesASmoothLoop)
{
    AnimationCurve empty;
    empty.AppendLoopKey(1.0f);
    EXPECT_EQ(empty.GetKeyCount(), 0);

    AnimationCurve curve = Values({0, 1, 3}, {2, 5, 3});
    curve.AppendLoopKey(4.0f);
    ASSERT_EQ(curve.GetKeyCount(), 4);
    EXPECT_EQ(curve.GetKey(3).value, 2.0f);
    // The wrapped neighbours are taken at their stored times, with no shift by the loop length:
    // key 0 averages the slope from key 2 (t 3, v 3), (2 - 3) / (0 - 3), with the one to key 1, 3;
    // key 3 averages the slope from key 2, -1, with the one to key 1 (t 1, v 5), (5 - 2) / (1 - 4).
    ExpectSlopes(curve, 0, 0.5f * (1.0f / 3.0f) + 0.5f * 3.0f);
    ExpectSlopes(curve, 3, 0.5f * -1.0f + 0.5f * -1.0f);

    // A taken time adds no key but still smooths the ends looped: both ends wrap to key 1 (t 1, v 4).
    AnimationCurve taken = Values({0, 1, 3}, {0, 4, 1});
    taken.AppendLoopKey(3.0f);
    EXPECT_EQ(taken.GetKeyCount(), 3);
    ExpectSlopes(taken, 0, 0.5f * (0.0f - 4.0f) / (0.0f - 1.0f) + 0.5f * 4.0f);
    ExpectSlopes(taken, 2, 0.5f * (1.0f - 4.0f) / 2.0f + 0.5f * (4.0f - 1.0f) / (1.0f - 3.0f));
}

TEST(AnimationCurveTangents, SmoothTangentsLoopedWeighsTheWrappedNeighbours)
{
    // Keys at t 0, 1, 2, 4 with values 0, 2, 3, 0: key 0 wraps back to key 2, key 3 forward to key 1.
    struct Case
    {
        int index;
        float weight;
        float slope;
    };
    const float fromKey2ToKey0 = (0.0f - 3.0f) / (0.0f - 2.0f);
    const float fromKey0ToKey1 = 2.0f;
    const float fromKey2ToKey3 = (0.0f - 3.0f) / (4.0f - 2.0f);
    const float fromKey3ToKey1 = (2.0f - 0.0f) / (1.0f - 4.0f);
    const Case cases[] = {
        {0, 0.0f, 0.5f * fromKey2ToKey0 + 0.5f * fromKey0ToKey1},
        {0, 1.0f, fromKey2ToKey0},
        {0, -1.0f, fromKey0ToKey1},
        {3, 0.0f, 0.5f * fromKey2ToKey3 + 0.5f * fromKey3ToKey1},
        {3, 0.5f, 0.75f * fromKey2ToKey3 + 0.25f * fromKey3ToKey1},
        {1, 0.0f, 0.5f * 2.0f + 0.5f * 1.0f}, // inner keys are not wrapped
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = Values({0, 1, 2, 4}, {0, 2, 3, 0});
        curve.SmoothTangentsLooped(c.index, c.weight);
        ExpectSlopes(curve, c.index, c.slope);
    }
}

TEST(AnimationCurveTangents, SmoothTangentsLoopedOnVectorsAndRotations)
{
    AnimationCurveVec3 vec;
    vec.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 1, 0)));
    vec.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(2, 3, 0)));
    vec.AddKey(KeyframeTpl<Vector3f>(3.0f, Vector3f(0, 1, 0)));
    vec.SmoothTangentsLooped(0, 0.0f);
    // Incoming across the seam from key 1 at its stored time 2: (0 - 2) / (0 - 2); outgoing: 2 / 2.
    EXPECT_EQ(vec.GetKey(0).outSlope, Vector3f(1.0f, 1.0f, 0));

    AnimationCurveQuat rot;
    rot.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    rot.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 1, 0, 0)));
    rot.SmoothTangentsLooped(1, 0.0f);
    EXPECT_EQ(rot.GetKey(1).inSlope, Quaternionf(0, 0.5f, 0, -0.5f));
}

TEST(AnimationCurveTangents, QuaternionSignAlignment)
{
    AnimationCurveQuat flip;
    KeyframeTpl<Quaternionf> first(0.0f, Quaternionf(0, 0, 0, 1));
    first.inSlope = Quaternionf(1, 0, 0, 0);
    flip.AddKey(first);
    flip.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 0, -1)));
    flip.AlignQuaternionSigns();
    EXPECT_EQ(flip.GetKey(0).value, Quaternionf(0, 0, 0, -1));
    EXPECT_EQ(flip.GetKey(0).inSlope, Quaternionf(-1, 0, 0, 0));
    EXPECT_EQ(flip.GetKey(1).value, Quaternionf(0, 0, 0, -1));

    AnimationCurveQuat single;
    single.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0.6f, 0, 0.8f)));
    single.AlignQuaternionSigns();
    EXPECT_EQ(single.GetKey(0).value, Quaternionf(0, 0.6f, 0, 0.8f));

    // A chain of alternating signs ends up in one hemisphere, each key next to the one before.
    AnimationCurveQuat chain;
    const float s = std::sqrt(0.5f);
    const Quaternionf values[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, -s, 0, -s), Quaternionf(0, 1, 0, 0),
                                  Quaternionf(0, s, 0, -s)};
    for (int i = 0; i < 4; ++i)
        chain.AddKey(KeyframeTpl<Quaternionf>(static_cast<float>(i), values[i]));
    AnimationCurveQuat smoothed = chain;
    chain.AlignQuaternionSigns();
    for (int i = 1; i < 4; ++i)
        EXPECT_GE(Dot(chain.GetKey(i - 1).value, chain.GetKey(i).value), 0.0f) << i;

    smoothed.AlignQuaternionSignsAndSmooth();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(smoothed.GetKey(i).value, chain.GetKey(i).value) << i;
    EXPECT_TRUE(ValuesNear(smoothed.GetKey(1).outSlope,
                           (smoothed.GetKey(2).value - smoothed.GetKey(0).value) * 0.5f, 1e-6f));

    AnimationCurveQuat last = chain;
    last.GetKey(3).value = -last.GetKey(3).value;
    last.AlignLastQuaternionKey();
    EXPECT_GE(Dot(last.GetKey(2).value, last.GetKey(3).value), 0.0f);
}

TEST(AnimationCurveTangents, QuaternionComponentCurvesAlignTogether)
{
    AnimationCurve x, y, z, w;
    const Quaternionf values[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, -0.6f, -0.8f),
                                  Quaternionf(0, 0, 0.8f, 0.6f)};
    for (int i = 0; i < 3; ++i)
    {
        const float t = static_cast<float>(i);
        x.AddKey(Keyframe(t, values[i].x));
        y.AddKey(Keyframe(t, values[i].y));
        z.AddKey(Keyframe(t, values[i].z));
        w.AddKey(Keyframe(t, values[i].w));
    }
    AlignQuaternionComponentCurves(&x, &y, &z, &w);
    EXPECT_EQ(z.GetKey(1).value, 0.6f);
    EXPECT_EQ(w.GetKey(1).value, 0.8f);
    EXPECT_EQ(z.GetKey(2).value, 0.8f);
    ExpectSlopes(z, 1, 0.4f);
    ExpectSlopes(w, 0, -0.2f);

    // Curves of different lengths are left alone.
    w.AddKey(Keyframe(7.0f, -1.0f));
    z.GetKey(1).value = -0.6f;
    AlignQuaternionComponentCurves(&x, &y, &z, &w);
    EXPECT_EQ(z.GetKey(1).value, -0.6f);
    AlignQuaternionComponentCurves(&x, &y, &z, nullptr);
    EXPECT_EQ(z.GetKey(1).value, -0.6f);
}
} // namespace
