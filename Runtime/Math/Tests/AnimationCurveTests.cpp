#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Tests/AnimationCurveTestHelpers.h"

namespace
{
// Sample times that stay clear of key times and of repetition seams, so float and double agree
// on the segment: a segment and a fraction inside it, moved onto a repetition (mirrored for
// ping-pong) before or after the key span.
template <typename T>
std::vector<float> SampleTimes(const AnimationCurveTpl<T>& curve, std::mt19937& rng, int count)
{
    const int n = curve.GetKeyCount();
    const float first = curve.GetKey(0).time;
    const float span = curve.GetKey(n - 1).time - first;
    std::uniform_int_distribution<int> segment(0, n - 2);
    std::uniform_real_distribution<float> fraction(0.02f, 0.98f);
    std::uniform_int_distribution<int> repetition(-2, 2);
    std::vector<float> times;
    for (int i = 0; i < count; ++i)
    {
        const int s = segment(rng);
        const float a = curve.GetKey(s).time;
        const float b = curve.GetKey(s + 1).time;
        const float phase = a + fraction(rng) * (b - a) - first;
        const int k = repetition(rng);
        const bool mirrored = (rng() & 1) != 0;
        times.push_back(first + static_cast<float>(k) * 2.0f * span +
                        (mirrored ? 2.0f * span - phase : phase));
    }
    return times;
}

template <typename T>
void CheckCachedMatchesUncached(uint32_t seed)
{
    std::mt19937 rng(seed);
    for (int round = 0; round < 40; ++round)
    {
        AnimationCurveTpl<T> curve = RandomCurve<T>(rng, 2 + static_cast<int>(rng() % 7), 0.15f);
        const int scriptModes[] = {0, 2, 4, 8};
        curve.SetPreWrapMode(scriptModes[rng() % 4]);
        curve.SetPostWrapMode(scriptModes[rng() % 4]);
        std::vector<float> times = SampleTimes(curve, rng, 60);
        // Half the rounds walk forward in time, as playback does, so most calls hit the cache.
        if (round % 2 == 0)
            std::sort(times.begin(), times.end());

        typename AnimationCurveTpl<T>::Cache callerCache;
        for (float time : times)
        {
            SCOPED_TRACE(::testing::Message() << "round " << round << " time " << time << " modes "
                                              << curve.GetPreInfinity() << "/" << curve.GetPostInfinity());
            const T expected = ReferenceEvaluate(curve, time);
            const T uncached = curve.EvaluateWithoutCache(time);
            EXPECT_TRUE(ValuesNear(uncached, expected, 2e-4f));
            EXPECT_TRUE(ValuesNear(curve.Evaluate(time), uncached, 2e-4f));
            EXPECT_TRUE(ValuesNear(curve.Evaluate(time, &callerCache), uncached, 2e-4f));
            typename AnimationCurveTpl<T>::Cache fresh;
            EXPECT_TRUE(ValuesNear(curve.Evaluate(time, &fresh), uncached, 2e-4f));
        }
    }
}

TEST(AnimationCurveEvaluation, CachedEqualsUncachedAndReferenceOverRandomCurves)
{
    CheckCachedMatchesUncached<float>(11);
    CheckCachedMatchesUncached<Vector3f>(12);
    CheckCachedMatchesUncached<Quaternionf>(13);
}

TEST(AnimationCurveEvaluation, ClampedHoldsBothEndsWhateverTheModes)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round)
    {
        AnimationCurveTpl<Vector3f> curve = RandomCurve<Vector3f>(rng, 2 + round % 5, 0.1f);
        curve.SetPreWrapMode(2);
        curve.SetPostWrapMode(4);
        AnimationCurveTpl<Vector3f> held = curve;
        held.SetPreWrapMode(1);
        held.SetPostWrapMode(1);
        const float first = curve.GetKey(0).time;
        const float last = curve.GetKey(curve.GetKeyCount() - 1).time;
        for (float time :
             {first - 7.0f, first - 0.01f, first, (first + last) * 0.5f, last, last + 0.5f, last + 50.0f})
        {
            SCOPED_TRACE(time);
            EXPECT_TRUE(ValuesNear(curve.EvaluateClamped(time), held.EvaluateWithoutCache(time), 1e-4f));
        }
    }
}

TEST(AnimationCurveEvaluation, KnownValues)
{
    AnimationCurve ramp = MakeCurve({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_FLOAT_EQ(ramp.Evaluate(0.5f), 0.5f);
    AnimationCurve::Cache cache;
    ramp.CalculateCacheData(&cache, 0, 1, 0.0f);
    EXPECT_FLOAT_EQ(cache.coeff[0], -2.0f);
    EXPECT_FLOAT_EQ(cache.coeff[1], 3.0f);
    EXPECT_FLOAT_EQ(cache.coeff[2], 0.0f);
    EXPECT_FLOAT_EQ(cache.coeff[3], 0.0f);
    EXPECT_EQ(cache.index, 0);
    EXPECT_EQ(cache.time, 0.0f);
    EXPECT_EQ(cache.timeEnd, 1.0f);

    // Post Constant holds the last value from the last key on; Repeat starts over at it.
    EXPECT_EQ(ramp.Evaluate(1.0f), 1.0f);
    EXPECT_EQ(ramp.Evaluate(30.0f), 1.0f);
    ramp.SetPostWrapMode(2);
    EXPECT_EQ(ramp.Evaluate(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(ramp.Evaluate(3.5f), 0.5f);

    AnimationCurve late = MakeCurve({{1, 0, 1, 1}, {2, 5, -2, -2}, {3, 1, 0, 0}});
    late.SetPreWrapMode(2);
    EXPECT_FLOAT_EQ(late.Evaluate(0.0f), late.Evaluate(2.0f));

    AnimationCurve bounce = MakeCurve({{0, 0, 0, 0}, {2, 4, 3, 3}});
    bounce.SetPreWrapMode(4);
    bounce.SetPostWrapMode(4);
    const float atOne = bounce.Evaluate(1.0f);
    EXPECT_NEAR(bounce.Evaluate(3.0f), atOne, 1e-5f);
    EXPECT_NEAR(bounce.Evaluate(5.0f), atOne, 1e-5f);
    EXPECT_NEAR(bounce.Evaluate(-1.0f), atOne, 1e-5f);

    // Keys closer than 0.0001 use that length in the coefficients.
    AnimationCurve tight = MakeCurve({{0, 0, 0, 0}, {0.00001f, 1, 0, 0}});
    tight.CalculateCacheData(&cache, 0, 1, 0.0f);
    EXPECT_NEAR(cache.coeff[1], 3e8f, 3e8f * 1e-5f);
    EXPECT_NEAR(cache.coeff[0], -2e12f, 2e12f * 1e-5f);
}

TEST(AnimationCurveEvaluation, WrapTime)
{
    AnimationCurve curve = MakeCurve({{1, 0, 0, 0}, {3, 1, 0, 0}});
    struct Case
    {
        int pre, post;
        float time, expected;
    };
    const Case cases[] = {
        {8, 8, 0.0f, 1.0f}, {8, 8, 9.0f, 3.0f},  {8, 8, 2.5f, 2.5f},  {2, 2, 0.0f, 2.0f},
        {2, 2, 4.5f, 2.5f}, {2, 2, 3.0f, 3.0f},  {4, 4, 4.0f, 2.0f},  {4, 4, 6.0f, 2.0f},
        {4, 4, 0.0f, 2.0f}, {4, 4, -3.0f, 1.0f}, {0, 0, -0.5f, 1.5f}, {2, 8, 10.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        curve.SetPreWrapMode(c.pre);
        curve.SetPostWrapMode(c.post);
        EXPECT_FLOAT_EQ(curve.WrapTime(c.time), c.expected) << c.pre << "/" << c.post << " at " << c.time;
    }
}

TEST(AnimationCurveEvaluation, SteppedSegments)
{
    // +infinity on either side of a segment holds the left value; -infinity does not.
    AnimationCurve leftStep = MakeCurve({{0, 2, 0, kInf}, {1, 7, 1, 1}});
    AnimationCurve rightStep = MakeCurve({{0, 2, 0, 1}, {1, 7, kInf, 0}});
    for (AnimationCurve* curve : {&leftStep, &rightStep})
    {
        for (float time : {0.0f, 0.25f, 0.999f})
        {
            EXPECT_EQ(curve->Evaluate(time), 2.0f);
            EXPECT_EQ(curve->EvaluateWithoutCache(time), 2.0f);
        }
        EXPECT_EQ(curve->Evaluate(1.0f), 7.0f);
    }
    AnimationCurve negative = MakeCurve({{0, 2, 0, -kInf}, {1, 7, 0, 0}});
    EXPECT_NE(negative.EvaluateWithoutCache(0.5f), 2.0f);
    EXPECT_NE(negative.Evaluate(0.5f), 2.0f);

    // Vector components step on their own.
    AnimationCurveVec3 vec;
    KeyframeTpl<Vector3f> a(0.0f, Vector3f(0, 10, 0));
    a.outSlope = Vector3f(0, kInf, 0);
    vec.AddKey(a);
    vec.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 20, 2)));
    const Vector3f mid = vec.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(mid.x, 0.5f);
    EXPECT_EQ(mid.y, 10.0f);
    EXPECT_FLOAT_EQ(mid.z, 1.0f);
    EXPECT_TRUE(ValuesNear(vec.EvaluateWithoutCache(0.5f), mid, 1e-6f));

    // One stepped slope component holds the whole rotation.
    AnimationCurveQuat rot;
    KeyframeTpl<Quaternionf> q0(0.0f, Quaternionf(0, 0, 0, 1));
    KeyframeTpl<Quaternionf> q1(1.0f, Quaternionf(0, 1, 0, 0));
    q1.inSlope = Quaternionf(0, 0, kInf, 0);
    rot.AddKey(q0);
    rot.AddKey(q1);
    EXPECT_EQ(rot.Evaluate(0.5f), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(rot.EvaluateWithoutCache(0.5f), Quaternionf(0, 0, 0, 1));

    Quaternionf value(5, 5, 5, 5);
    HandleSteppedValue(q0, q1, value);
    EXPECT_EQ(value, Quaternionf(0, 0, 0, 1));
    Quaternionf slope(1, 2, 3, 4);
    HandleSteppedSlope(q0, q1, slope);
    EXPECT_EQ(slope, Quaternionf(1, 2, kInf, 4));
}

TEST(AnimationCurveEvaluation, OneKeyAndEmptyCurves)
{
    AnimationCurve one = MakeCurve({{2, 3.5f, 1, 1}});
    AnimationCurve::Cache cache;
    cache.index = 7;
    cache.time = 100.0f;
    cache.timeEnd = 50.0f;
    for (float time : {-kInf, -10.0f, 2.0f, 1e9f, kInf, std::nanf("")})
    {
        EXPECT_EQ(one.Evaluate(time, &cache), 3.5f);
        EXPECT_EQ(one.EvaluateClamped(time, &cache), 3.5f);
        EXPECT_EQ(one.EvaluateWithoutCache(time), 3.5f);
    }
    EXPECT_EQ(cache.index, 7);
    EXPECT_EQ(cache.time, 100.0f);
    EXPECT_EQ(cache.timeEnd, 50.0f);

    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(1.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateWithoutCache(1.0f), 0.0f);
    EXPECT_EQ(AnimationCurveVec3().Evaluate(1.0f), Vector3f(0, 0, 0));
    EXPECT_EQ(AnimationCurveQuat().Evaluate(1.0f), Quaternionf(0, 0, 0, 0));
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetRange().first, kInf);
    EXPECT_EQ(empty.GetRange().second, -kInf);

    // An end key at infinity makes the curve invalid, and it evaluates to zero.
    AnimationCurve endless = MakeCurve({{0, 4, 0, 0}, {kInf, 9, 0, 0}});
    EXPECT_FALSE(endless.IsValid());
    EXPECT_EQ(endless.Evaluate(1.0f), 0.0f);
}

TEST(AnimationCurveEvaluation, CacheIsPlacedOnTheSegmentAndConstantEnds)
{
    AnimationCurve curve = MakeCurve({{0, 0, 1, 1}, {1, 2, 0, 0}, {3, 1, 0, 0}});
    AnimationCurve::Cache cache;
    curve.Evaluate(2.0f, &cache);
    EXPECT_EQ(cache.index, 1);
    EXPECT_EQ(cache.time, 1.0f);
    EXPECT_EQ(cache.timeEnd, 3.0f);

    curve.Evaluate(-5.0f, &cache);
    EXPECT_EQ(cache.time, -1005.0f);
    EXPECT_EQ(cache.timeEnd, 0.0f);
    EXPECT_EQ(cache.coeff[3], 0.0f);
    curve.Evaluate(5.0f, &cache);
    EXPECT_EQ(cache.time, 3.0f);
    EXPECT_EQ(cache.timeEnd, kInf);
    EXPECT_EQ(cache.coeff[3], 1.0f);

    // Repeat caches the segment on the repetition that holds the time.
    curve.SetPostWrapMode(2);
    cache.Invalidate();
    curve.Evaluate(7.5f, &cache);
    EXPECT_EQ(cache.index, 1);
    EXPECT_FLOAT_EQ(cache.time, 7.0f);
    EXPECT_FLOAT_EQ(cache.timeEnd, 9.0f);
    EXPECT_NEAR(curve.Evaluate(8.0f, &cache), curve.EvaluateWithoutCache(2.0f), 1e-5f);
}

TEST(AnimationCurveEvaluation, BadTimesAndStaleCachesStayInsideTheKeys)
{
    AnimationCurve curve = MakeCurve({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}});
    for (int mode : {0, 2, 4, 8})
    {
        curve.SetPreWrapMode(mode);
        curve.SetPostWrapMode(mode);
        EXPECT_TRUE(std::isnan(curve.Evaluate(std::nanf(""))));
        EXPECT_TRUE(std::isnan(curve.EvaluateClamped(std::nanf(""))));
    }
    // A search before the first key stays on it rather than reading the key before the array.
    AnimationCurve::Cache binary;
    binary.index = -1;
    int lhs, rhs;
    curve.FindSegment(binary, -5.0f, &lhs, &rhs);
    EXPECT_EQ(lhs, 0);
    EXPECT_EQ(rhs, 0);
    // A cache kept for a longer curve points past these keys.
    AnimationCurve::Cache stale;
    stale.index = 40;
    stale.time = 10.0f;
    stale.timeEnd = 11.0f;
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f, &stale), 0.5f);
    stale.index = -7;
    stale.time = kInf;
    EXPECT_FLOAT_EQ(curve.EvaluateClamped(1.5f, &stale), 0.5f);
}

TEST(AnimationCurveSearch, FindSegmentFromEveryHintMatchesBinarySearch)
{
    std::mt19937 rng(3);
    AnimationCurve curve = RandomCurve<float>(rng, 12, 0.0f);
    const int n = curve.GetKeyCount();
    std::vector<float> times;
    for (int i = 0; i < n; ++i)
    {
        times.push_back(curve.GetKey(i).time);
        if (i + 1 < n)
            times.push_back((curve.GetKey(i).time + curve.GetKey(i + 1).time) * 0.5f);
    }
    AnimationCurve::Cache binary;
    binary.index = -1;
    for (float time : times)
    {
        int expectedLhs, expectedRhs;
        curve.FindSegment(binary, time, &expectedLhs, &expectedRhs);
        EXPECT_LE(curve.GetKey(expectedLhs).time, time);
        EXPECT_TRUE(expectedRhs == n - 1 || time < curve.GetKey(expectedRhs).time);
        EXPECT_EQ(expectedRhs, std::min(expectedLhs + 1, n - 1));
        for (int h = 0; h < n; ++h)
        {
            AnimationCurve::Cache hint;
            hint.index = h;
            int lhs, rhs;
            curve.FindSegment(hint, time, &lhs, &rhs);
            EXPECT_EQ(lhs, expectedLhs) << "hint " << h << " time " << time;
            EXPECT_EQ(rhs, expectedRhs) << "hint " << h << " time " << time;
        }
    }
}

TEST(AnimationCurveSearch, FindIndexWithAndWithoutHint)
{
    AnimationCurve curve;
    for (int i = 0; i < 10; ++i)
        curve.AddKey(Keyframe(static_cast<float>(i), 0.0f));
    EXPECT_EQ(curve.FindIndex(0.0f), -1);
    EXPECT_EQ(curve.FindIndex(9.0f), -1);
    EXPECT_EQ(curve.FindIndex(-1.0f), -1);
    EXPECT_EQ(curve.FindIndex(12.0f), -1);
    EXPECT_EQ(curve.FindIndex(std::nanf("")), -1);
    EXPECT_EQ(curve.FindIndex(4.0f), 3);
    for (int segment = 0; segment < 9; ++segment)
    {
        const float time = static_cast<float>(segment) + 0.4f;
        EXPECT_EQ(curve.FindIndex(time), segment);
        for (int h = -1; h < 10; ++h)
            EXPECT_EQ(curve.FindIndex(&h, time), segment) << "hint " << h;
    }
    EXPECT_EQ(MakeCurve({{0, 0, 0, 0}}).FindIndex(0.5f), -1);
}

TEST(AnimationCurveKeys, AddKeyKeepsTimeOrderAndRefusesTakenTimes)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.AddKey(Keyframe(1.0f, 10.0f)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(3.0f, 30.0f)), 1);
    EXPECT_EQ(curve.AddKey(Keyframe(2.0f, 20.0f)), 1);
    EXPECT_EQ(curve.AddKey(Keyframe(0.0f, 0.0f)), 0);
    EXPECT_EQ(curve.AddKey(Keyframe(9.0f, 90.0f)), 4);
    EXPECT_EQ(curve.AddKey(Keyframe(2.0f, -1.0f)), -1);
    EXPECT_EQ(curve.AddKey(Keyframe(std::nanf(""), -1.0f)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 5);
    const float times[] = {0, 1, 2, 3, 9};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(curve.GetKey(i).time, times[i]);
        EXPECT_EQ(curve.GetKey(i).value, times[i] * 10.0f);
        EXPECT_EQ(curve.GetKey(i).inSlope, 0.0f);
        EXPECT_EQ(curve.GetKey(i).outSlope, 0.0f);
    }
}

// Key edits through GetKey bypass invalidation, so a stale cache would still answer with the old
// shape: each edit below must invalidate both of the curve's own caches.
TEST(AnimationCurveKeys, EditsInvalidateTheCurvesCaches)
{
    struct Edit
    {
        const char* name;
        void (*apply)(AnimationCurve&);
    };
    const Edit edits[] = {
        {"refused AddKey", [](AnimationCurve& c) { EXPECT_EQ(c.AddKey(Keyframe(1.0f, 0.0f)), -1); }},
        {"AddKey", [](AnimationCurve& c) { c.AddKey(Keyframe(5.0f, 0.0f)); }},
        {"RemoveKeys", [](AnimationCurve& c) { c.RemoveKeys(2, 2); }},
        {"SetPreWrapMode", [](AnimationCurve& c) { c.SetPreWrapMode(8); }},
        {"SetPostWrapMode", [](AnimationCurve& c) { c.SetPostWrapMode(8); }},
        {"InvalidateCache", [](AnimationCurve& c) { c.InvalidateCache(); }},
    };
    for (const Edit& edit : edits)
    {
        SCOPED_TRACE(edit.name);
        AnimationCurve curve = MakeCurve({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}});
        EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5f);
        EXPECT_FLOAT_EQ(curve.EvaluateClamped(0.5f), 0.5f);
        curve.GetKey(1).value = 3.0f;
        edit.apply(curve);
        EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 1.5f);
        EXPECT_FLOAT_EQ(curve.EvaluateClamped(0.5f), 1.5f);
    }
}

TEST(AnimationCurveKeys, RemoveKeysAndInvalidKeys)
{
    AnimationCurve curve;
    for (int i = 0; i < 6; ++i)
        curve.AddKey(Keyframe(static_cast<float>(i), static_cast<float>(i)));
    curve.RemoveKeys(1, 3);
    ASSERT_EQ(curve.GetKeyCount(), 4);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(curve.GetKey(1).time, 3.0f);
    EXPECT_EQ(curve.GetKey(3).time, 5.0f);

    // Invalid keys go, whatever their place; infinite slopes are allowed.
    curve.GetKey(0).inSlope = kInf;
    curve.GetKey(0).outSlope = -kInf;
    curve.GetKey(1).value = std::nanf("");
    curve.GetKey(2).value = kInf;
    curve.GetKey(3).time = kInf;
    curve.RemoveInvalidKeys();
    ASSERT_EQ(curve.GetKeyCount(), 1);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(curve.GetKey(0).inSlope, kInf);

    AnimationCurveVec3 vec;
    vec.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 2, 3)));
    vec.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, std::nanf(""), 3)));
    vec.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(1, 2, 3)));
    vec.RemoveInvalidKeys();
    ASSERT_EQ(vec.GetKeyCount(), 2);
    EXPECT_EQ(vec.GetKey(1).time, 2.0f);

    AnimationCurveQuat rot;
    rot.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, -kInf)));
    rot.RemoveInvalidKeys();
    EXPECT_EQ(rot.GetKeyCount(), 0);
}

TEST(AnimationCurveKeys, ReserveGrowsToExactlyTheCount)
{
    AnimationCurve curve;
    EXPECT_TRUE(curve.Reserve(37));
    EXPECT_EQ(curve.GetKeys().capacity(), 37u);
    EXPECT_TRUE(curve.Reserve(5));
    EXPECT_EQ(curve.GetKeys().capacity(), 37u);
    EXPECT_FALSE(curve.Reserve(UINT64_MAX));
    EXPECT_EQ(curve.GetKeys().capacity(), 37u);
}

TEST(AnimationCurveWrapModes, ScriptValuesMapToStoredModes)
{
    struct Case
    {
        int script, stored, readBack;
    };
    const Case cases[] = {{2, kInfinityRepeat, 2},   {4, kInfinityPingPong, 4}, {0, kInfinityDefault, 0},
                          {1, kInfinityConstant, 8}, {8, kInfinityConstant, 8}, {-3, kInfinityConstant, 8}};
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        curve.SetPreWrapMode(c.script);
        curve.SetPostWrapMode(c.script);
        EXPECT_EQ(curve.GetPreInfinity(), c.stored) << c.script;
        EXPECT_EQ(curve.GetPostInfinity(), c.stored) << c.script;
        EXPECT_EQ(curve.GetPreWrapMode(), c.readBack) << c.script;
        EXPECT_EQ(curve.GetPostWrapMode(), c.readBack) << c.script;
    }
    EXPECT_EQ(InfinityModeToScriptWrapMode(17), 8);

    AnimationCurve fresh;
    EXPECT_EQ(fresh.GetPreInfinity(), kInfinityConstant);
    EXPECT_EQ(fresh.GetPostInfinity(), kInfinityConstant);
    EXPECT_EQ(fresh.GetRotationOrder(), 4);
    EXPECT_FALSE(fresh.SetRotationOrder(6));
    EXPECT_TRUE(fresh.SetRotationOrder(0));
    EXPECT_EQ(fresh.GetRotationOrder(), 0);

    // Default repeats, through the uncached path.
    AnimationCurve repeat = MakeCurve({{0, 0, 2, 2}, {1, 1, -1, -1}, {2.5f, 3, 0, 0}});
    AnimationCurve byDefault = repeat;
    repeat.SetPostWrapMode(2);
    repeat.SetPreWrapMode(2);
    byDefault.SetPostWrapMode(0);
    byDefault.SetPreWrapMode(0);
    for (float time : {-4.3f, -0.2f, 3.1f, 7.7f})
        EXPECT_NEAR(byDefault.Evaluate(time), repeat.Evaluate(time), 1e-4f) << time;
}

TEST(AnimationCurveBulkEdits, TimesAndValuesShiftAndScale)
{
    AnimationCurve stretch = MakeCurve({{0, 0, 1, 1}, {1, 1, 1, 1}});
    stretch.ScaleTimes(2.0f);
    EXPECT_EQ(stretch.GetKey(1).time, 2.0f);
    EXPECT_EQ(stretch.GetKey(0).inSlope, 0.5f);
    EXPECT_EQ(stretch.GetKey(1).outSlope, 0.5f);

    std::mt19937 rng(21);
    const AnimationCurve original = RandomCurve<float>(rng, 5, 0.0f);
    AnimationCurve scaledTimes = original, shiftedTimes = original, scaledValues = original,
                   shiftedValues = original;
    scaledTimes.ScaleTimes(3.0f);
    shiftedTimes.AddToTimes(-1.25f);
    scaledValues.ScaleValues(-2.0f);
    shiftedValues.AddToValues(4.0f);
    for (int i = 0; i <= 20; ++i)
    {
        const float first = original.GetKey(0).time;
        const float time = first + (original.GetKey(4).time - first) * static_cast<float>(i) / 20.0f;
        const float value = original.EvaluateWithoutCache(time);
        EXPECT_NEAR(scaledTimes.Evaluate(time * 3.0f), value, 1e-4f);
        EXPECT_NEAR(shiftedTimes.Evaluate(time - 1.25f), value, 1e-4f);
        EXPECT_NEAR(scaledValues.Evaluate(time), value * -2.0f, 1e-4f);
        EXPECT_NEAR(shiftedValues.Evaluate(time), value + 4.0f, 1e-4f);
    }
}
} // namespace
