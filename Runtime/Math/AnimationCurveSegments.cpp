#include "Runtime/Math/AnimationCurveSegments.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Split keys beyond the segment by more than this (in segment parameter) take the end's value.
constexpr float kSplitOutsideTolerance = 0.00001f;
// Below this segment length a split key gets kSteepSlope instead of a near-vertical derivative.
constexpr float kMinimumSplitLength = 1.7453293e-7f;
constexpr float kSteepSlope = 5729578.0f;
// Range ends closer than this to a key use the key itself.
constexpr float kRangeKeyTolerance = 0.001f;
} // namespace

void HermiteBasis(double u, double* h00, double* h10, double* h11, double* h01)
{
    const double u2 = u * u;
    const double u3 = u2 * u;
    *h00 = 2.0 * u3 - 3.0 * u2 + 1.0;
    *h10 = u3 - 2.0 * u2 + u;
    *h11 = u3 - u2;
    *h01 = -2.0 * u3 + 3.0 * u2;
}

template <typename T>
T HermiteInterpolate(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time)
{
    const float dt = rhs.time - lhs.time;
    const bool hasLength = dt != 0.0f;
    const float u = hasLength ? (time - lhs.time) / dt : 0.0f;
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h11 = u3 - u2;
    const float h01 = -2.0f * u3 + 3.0f * u2;
    T result;
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
    {
        const float m0 = hasLength ? CurveComponent(lhs.outSlope, c) * dt : 0.0f;
        const float m1 = hasLength ? CurveComponent(rhs.inSlope, c) * dt : 0.0f;
        CurveComponent(result, c) =
            h00 * CurveComponent(lhs.value, c) + h10 * m0 + h11 * m1 + h01 * CurveComponent(rhs.value, c);
    }
    return result;
}

template <typename T>
void FitTangents(KeyframeTpl<T>& lhs, KeyframeTpl<T>& rhs, float uA, float uB, const T& valueA,
                 const T& valueB)
{
    const float dt = rhs.time - lhs.time;
    if (std::fabs(dt) < FLT_EPSILON)
    {
        lhs.outSlope = ZeroCurveValue<T>();
        rhs.inSlope = ZeroCurveValue<T>();
        return;
    }
    double a00, a10, a11, a01, b00, b10, b11, b01;
    HermiteBasis(uA, &a00, &a10, &a11, &a01);
    HermiteBasis(uB, &b00, &b10, &b11, &b01);
    // Two linear equations in the two scaled slopes m0, m1: eliminate m1 first.
    const double d = a10 / a11 - b10 / b11;
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
    {
        const double y0 = CurveComponent(lhs.value, c);
        const double y1 = CurveComponent(rhs.value, c);
        const double rA = CurveComponent(valueA, c) - a00 * y0 - a01 * y1;
        const double rB = CurveComponent(valueB, c) - b00 * y0 - b01 * y1;
        const double m0 = (rA / a11 - rB / b11) / d;
        const double m1 = (rA - m0 * a10) / a11;
        CurveComponent(lhs.outSlope, c) = static_cast<float>(m0 / dt);
        CurveComponent(rhs.inSlope, c) = static_cast<float>(m1 / dt);
    }
}

template <typename T>
KeyframeTpl<T> SplitKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time)
{
    bool flat = true;
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
        flat = flat && CurveComponent(lhs.value, c) == CurveComponent(rhs.value, c) &&
               CurveComponent(lhs.inSlope, c) == 0.0f && CurveComponent(lhs.outSlope, c) == 0.0f;
    if (flat)
    {
        KeyframeTpl<T> key = lhs;
        key.time = time;
        return key;
    }

    const float dt = rhs.time - lhs.time;
    const float u = (time - lhs.time) / dt;
    if (u < -kSplitOutsideTolerance)
        return KeyframeTpl<T>(time, lhs.value);
    if (u > 1.00001f)
        return KeyframeTpl<T>(time, rhs.value);

    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h11 = u3 - u2;
    const float h01 = -2.0f * u3 + 3.0f * u2;
    T value, slope;
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
    {
        const float y0 = CurveComponent(lhs.value, c);
        const float y1 = CurveComponent(rhs.value, c);
        const float m0 = CurveComponent(lhs.outSlope, c) * dt;
        const float m1 = CurveComponent(rhs.inSlope, c) * dt;
        CurveComponent(slope, c) = dt > kMinimumSplitLength
                                       ? ((6.0f * u2 - 6.0f * u) * y0 + (3.0f * u2 - 4.0f * u + 1.0f) * m0 +
                                          (3.0f * u2 - 2.0f * u) * m1 + (-6.0f * u2 + 6.0f * u) * y1) /
                                             dt
                                       : kSteepSlope;
        CurveComponent(value, c) = h00 * y0 + h10 * m0 + h11 * m1 + h01 * y1;
    }
    HandleSteppedSlope(lhs, rhs, slope);
    HandleSteppedValue(lhs, rhs, value);

    KeyframeTpl<T> key(time, value);
    key.inSlope = slope;
    key.outSlope = slope;
    return key;
}

template <typename T>
int AnimationCurveTpl<T>::FindClosestKeyIndex(float time) const
{
    const int n = GetKeyCount();
    const int p = LowerBound(time);
    if (p == n)
        return n - 1;
    const int i = std::max(p - 1, 0);
    return std::fabs(m_Curve[i].time - time) > std::fabs(m_Curve[p].time - time) ? p : i;
}

template <typename T>
bool AnimationCurveTpl<T>::CopyRange(AnimationCurveTpl& dest, float start, float end) const
{
    // A NaN end would clamp to NaN and match no key or segment.
    if (!IsValid() || std::isnan(start) || std::isnan(end))
        return false;
    const std::pair<float, float> range = GetRange();
    const float s = std::clamp(start, range.first, range.second);
    const float e = std::clamp(end, range.first, range.second);
    int i0 = FindClosestKeyIndex(s);
    int i1 = FindClosestKeyIndex(e);
    if (std::fabs(s - e) <= kRangeKeyTolerance)
        return false;

    KeyframeArray keys(kMemDynamicArray);
    if (!keys.reserve(static_cast<size_t>(std::max(i1 - i0, 0)) + 3))
        return false;

    bool stored = true;
    if (std::fabs(s - m_Curve[i0].time) <= kRangeKeyTolerance)
    {
        stored = keys.push_back(m_Curve[i0]);
        ++i0;
    }
    else
    {
        const int segment = FindIndex(s);
        stored = keys.push_back(SplitKey(m_Curve[segment], m_Curve[segment + 1], s));
        if (s > m_Curve[i0].time)
            ++i0;
    }

    if (std::fabs(e - m_Curve[i1].time) <= kRangeKeyTolerance)
    {
        stored = stored && keys.push_back(m_Curve[i1]);
    }
    else
    {
        const int segment = FindIndex(e);
        stored = stored && keys.push_back(SplitKey(m_Curve[segment], m_Curve[segment + 1], e));
        if (e > m_Curve[i1].time)
            ++i1;
    }

    if (stored && i0 < i1)
        stored = keys.insert(keys.begin() + 1, m_Curve.begin() + i0, m_Curve.begin() + i1) != nullptr;
    if (!stored)
        return false;

    for (Keyframe& key : keys)
        key.time -= start;
    if (!dest.m_Curve.assign(keys.begin(), keys.end()))
        return false;
    dest.RemoveInvalidKeys();
    dest.InvalidateCache();
    return dest.IsValid();
}

#define MOXEL_INSTANTIATE_CURVE_SEGMENTS(T)                                                                  \
    template T HermiteInterpolate<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);                   \
    template void FitTangents<T>(KeyframeTpl<T>&, KeyframeTpl<T>&, float, float, const T&, const T&);        \
    template KeyframeTpl<T> SplitKey<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);                \
    template int AnimationCurveTpl<T>::FindClosestKeyIndex(float) const;                                     \
    template bool AnimationCurveTpl<T>::CopyRange(AnimationCurveTpl<T>&, float, float) const;

MOXEL_INSTANTIATE_CURVE_SEGMENTS(float)
MOXEL_INSTANTIATE_CURVE_SEGMENTS(Vector3f)
MOXEL_INSTANTIATE_CURVE_SEGMENTS(Quaternionf)
