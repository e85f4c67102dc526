#pragma once
// Shared pieces of the curve tests: curve builders, random curves and an independent reference
// evaluator written in double precision straight from the Hermite definition (a linear segment
// scan, its own wrapping), against which the curve's cached and uncached paths are compared.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>

#include "Runtime/Math/AnimationCurve.h"

constexpr float kInf = std::numeric_limits<float>::infinity();

struct KeyValues
{
    float time, value, inSlope, outSlope;
};

inline AnimationCurve MakeCurve(std::initializer_list<KeyValues> keys)
{
    AnimationCurve curve;
    for (const KeyValues& values : keys)
    {
        Keyframe key(values.time, values.value);
        key.inSlope = values.inSlope;
        key.outSlope = values.outSlope;
        EXPECT_GE(curve.AddKey(key), 0);
    }
    return curve;
}

template <typename T>
T RandomValue(std::mt19937& rng, float range)
{
    std::uniform_real_distribution<float> dist(-range, range);
    T value;
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
        CurveComponent(value, c) = dist(rng);
    return value;
}

// Keys at increasing times with random gaps, values and slopes; with stepChance some slopes are
// +infinity.
template <typename T>
AnimationCurveTpl<T> RandomCurve(std::mt19937& rng, int keyCount, float stepChance)
{
    AnimationCurveTpl<T> curve;
    std::uniform_real_distribution<float> gap(0.05f, 1.5f);
    std::uniform_real_distribution<float> chance(0.0f, 1.0f);
    float time = std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
    for (int i = 0; i < keyCount; ++i)
    {
        KeyframeTpl<T> key(time, RandomValue<T>(rng, 5.0f));
        key.inSlope = RandomValue<T>(rng, 4.0f);
        key.outSlope = RandomValue<T>(rng, 4.0f);
        for (int c = 0; c < kCurveComponentCount<T>; ++c)
        {
            if (chance(rng) < stepChance)
                CurveComponent(key.inSlope, c) = kInf;
            if (chance(rng) < stepChance)
                CurveComponent(key.outSlope, c) = kInf;
        }
        EXPECT_GE(curve.AddKey(key), 0);
        time += gap(rng);
    }
    return curve;
}

// Reference: time wrapped by the stored modes, then the Hermite segment holding it.
template <typename T>
T ReferenceEvaluate(const AnimationCurveTpl<T>& curve, double time)
{
    const int n = curve.GetKeyCount();
    if (n == 1)
        return curve.GetKey(0).value;
    const double first = curve.GetKey(0).time;
    const double last = curve.GetKey(n - 1).time;
    const double span = last - first;
    auto wrap = [&](int mode, double bound)
    {
        if (mode == kInfinityConstant)
            return bound;
        double u = time - first;
        if (mode == kInfinityPingPong)
        {
            double phase = std::fmod(u, 2.0 * span);
            if (phase < 0)
                phase += 2.0 * span;
            return first + (phase <= span ? phase : 2.0 * span - phase);
        }
        double phase = std::fmod(u, span);
        if (phase < 0)
            phase += span;
        return first + phase;
    };
    if (time < first)
        time = wrap(curve.GetPreInfinity(), first);
    else if (time >= last)
        time = curve.GetPostInfinity() == kInfinityConstant ? last : wrap(curve.GetPostInfinity(), last);

    if (time >= last)
        return curve.GetKey(n - 1).value;
    int lhs = 0;
    while (lhs + 2 < n && curve.GetKey(lhs + 1).time <= time)
        ++lhs;
    const KeyframeTpl<T>& a = curve.GetKey(lhs);
    const KeyframeTpl<T>& b = curve.GetKey(lhs + 1);
    const double dt = double(b.time) - a.time;
    const double u = (time - a.time) / dt;
    T result;
    bool anyStep = false;
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
        anyStep = anyStep || CurveComponent(a.outSlope, c) == kInf || CurveComponent(b.inSlope, c) == kInf;
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
    {
        const bool step = std::is_same_v<T, Quaternionf> ? anyStep
                                                         : (CurveComponent(a.outSlope, c) == kInf ||
                                                            CurveComponent(b.inSlope, c) == kInf);
        const double y0 = CurveComponent(a.value, c);
        const double y1 = CurveComponent(b.value, c);
        if (step)
        {
            CurveComponent(result, c) = float(y0);
            continue;
        }
        const double m0 = CurveComponent(a.outSlope, c) * dt;
        const double m1 = CurveComponent(b.inSlope, c) * dt;
        CurveComponent(result, c) =
            float((2 * u * u * u - 3 * u * u + 1) * y0 + (u * u * u - 2 * u * u + u) * m0 +
                  (u * u * u - u * u) * m1 + (-2 * u * u * u + 3 * u * u) * y1);
    }
    return result;
}

template <typename T>
::testing::AssertionResult ValuesNear(const T& actual, const T& expected, float tolerance)
{
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
    {
        const float a = CurveComponent(actual, c);
        const float e = CurveComponent(expected, c);
        if (!(std::fabs(a - e) <= tolerance * (1.0f + std::fabs(e))))
            return ::testing::AssertionFailure()
                   << "component " << c << " is " << a << ", expected " << e << " within " << tolerance;
    }
    return ::testing::AssertionSuccess();
}
