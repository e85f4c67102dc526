// Slope rules of curve editing: smoothing from the neighbours (plain, looped and clamped), linear
// segments, smoothed key insertion, key moves, loop keys and rotation sign alignment.

#include <cmath>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/AnimationCurveTangents.h"

namespace
{
// Time differences at or below this are too short to divide by: such a neighbour adds slope 0.
constexpr float kUsableTimeDifference = 0.00001f;

float GuardedSlope(float valueDifference, float timeDifference)
{
    return std::fabs(timeDifference) > kUsableTimeDifference ? valueDifference / timeDifference : 0.0f;
}

template <typename T>
T GuardedSlope(const KeyframeTpl<T>& from, const KeyframeTpl<T>& to)
{
    T slope;
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
        CurveComponent(slope, c) =
            GuardedSlope(CurveComponent(to.value, c) - CurveComponent(from.value, c), to.time - from.time);
    return slope;
}

template <typename T>
T UnguardedSlope(const KeyframeTpl<T>& from, const KeyframeTpl<T>& to)
{
    T slope;
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
        CurveComponent(slope, c) =
            (CurveComponent(to.value, c) - CurveComponent(from.value, c)) / (to.time - from.time);
    return slope;
}

template <typename T>
T WeightedSlope(const T& prev, const T& next, float weight)
{
    T slope;
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
        CurveComponent(slope, c) = (1.0f + weight) * 0.5f * CurveComponent(prev, c) +
                                   (1.0f - weight) * 0.5f * CurveComponent(next, c);
    return slope;
}

template <typename T>
void SetBothSlopes(KeyframeTpl<T>& key, const T& slope)
{
    key.inSlope = slope;
    key.outSlope = slope;
}

template <typename T>
void Negate(T& value)
{
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
        CurveComponent(value, c) = -CurveComponent(value, c);
}
} // namespace

template <typename T>
void AnimationCurveTpl<T>::SmoothTangentsWeighted(int index, float weight)
{
    const int n = GetKeyCount();
    if (n < 2)
        return;
    // The ends take the slope of their only segment, unguarded: distinct key times never divide
    // by zero.
    T slope;
    if (index == 0)
        slope = UnguardedSlope(m_Curve[0], m_Curve[1]);
    else if (index == n - 1)
        slope = UnguardedSlope(m_Curve[n - 2], m_Curve[n - 1]);
    else
        slope = WeightedSlope(GuardedSlope(m_Curve[index - 1], m_Curve[index]),
                              GuardedSlope(m_Curve[index], m_Curve[index + 1]), weight);
    SetBothSlopes(m_Curve[index], slope);
    InvalidateCache();
}

template <typename T>
void AnimationCurveTpl<T>::SmoothTangents(int index, float weight) requires std::is_same_v<T, float>
{
    SmoothTangentsWeighted(index, weight);
}

template <typename T>
void AnimationCurveTpl<T>::SmoothTangents(int index) requires std::is_same_v<T, Quaternionf>
{
    SmoothTangentsWeighted(index, 0.0f);
}

template <typename T>
void AnimationCurveTpl<T>::SmoothAllTangents() requires(std::is_same_v<T, float> ||
                                                        std::is_same_v<T, Vector3f>)
{
    for (int i = 0; i < GetKeyCount(); ++i)
        SmoothTangentsWeighted(i, 0.0f);
}

template <typename T>
void AnimationCurveTpl<T>::SmoothTangentsLooped(int index, float weight)
{
    const int n = GetKeyCount();
    if (n < 2)
        return;
    // The last key repeats the first, so the neighbours skip over it when wrapping. The slopes are
    // measured from the stored times as they stand: across the seam that is over the rest of the
    // curve, which is the slope curves made elsewhere carry and which stored curves keep.
    const Keyframe& prev = index == 0 ? m_Curve[n - 2] : m_Curve[index - 1];
    const Keyframe& next = index == n - 1 ? m_Curve[1] : m_Curve[index + 1];
    const T slope =
        WeightedSlope(GuardedSlope(prev, m_Curve[index]), GuardedSlope(m_Curve[index], next), weight);
    SetBothSlopes(m_Curve[index], slope);
    InvalidateCache();
}

template <typename T>
void AnimationCurveTpl<T>::SmoothTangentsClamped(int index, float weight) requires std::is_same_v<T, float>
{
    const int n = GetKeyCount();
    if (n < 2)
        return;
    float slope = 0.0f;
    if (index != 0 && index != n - 1)
    {
        const Keyframe& prev = m_Curve[index - 1];
        const Keyframe& key = m_Curve[index];
        const Keyframe& next = m_Curve[index + 1];
        const float dtPrev = key.time - prev.time;
        const float dtNext = next.time - key.time;
        const float dvPrev = key.value - prev.value;
        const float dvNext = next.value - key.value;
        const float slopePrev = GuardedSlope(dvPrev, dtPrev);
        const float slopeNext = GuardedSlope(dvNext, dtNext);
        const float average = GuardedSlope(dvPrev + dvNext, dtPrev + dtNext);

        // Only a key on a monotone stretch gets a slope; peaks, troughs and flat neighbours stay
        // flat so the curve never overshoots them.
        if ((slopePrev > 0.0f && slopeNext > 0.0f) || (slopePrev < 0.0f && slopeNext < 0.0f))
        {
            const float g = (1.0f + weight) / 2.0f * (dvPrev + dvNext);
            const float e = (1.0f - weight) / 2.0f * (dvPrev + dvNext);
            const bool usableE = std::fabs(e) > kUsableTimeDifference;
            if (std::fabs(dvPrev) >= std::fabs(g))
                slope = (1.0f - (usableE ? (dvPrev - g) / e : 0.0f)) * average;
            else if (std::fabs(e) > std::fabs(dvPrev))
                slope = average * (usableE ? dvPrev / e : 0.0f);
            else
                slope = average;
        }
    }
    SetBothSlopes(m_Curve[index], slope);
    InvalidateCache();
}

template <typename T>
void AnimationCurveTpl<T>::SetSegmentLinear(int index) requires std::is_same_v<T, float>
{
    if (GetKeyCount() < 2)
        return;
    const float slope =
        (m_Curve[index].value - m_Curve[index + 1].value) / (m_Curve[index].time - m_Curve[index + 1].time);
    m_Curve[index].outSlope = slope;
    m_Curve[index + 1].inSlope = slope;
    InvalidateCache();
}

template <typename T>
void AnimationCurveTpl<T>::SetAllLinear() requires std::is_same_v<T, float>
{
    for (int i = 0; i + 1 < GetKeyCount(); ++i)
        SetSegmentLinear(i);
    InvalidateCache();
}

template <typename T>
int AnimationCurveTpl<T>::AddKeySmoothed(float time, float value) requires std::is_same_v<T, float>
{
    const int index = AddKey(Keyframe(time, value));
    if (index == -1)
        return -1;
    if (index > 0)
        SmoothTangents(index - 1, 0.0f);
    SmoothTangents(index, 0.0f);
    if (index + 1 < GetKeyCount())
        SmoothTangents(index + 1, 0.0f);
    return index;
}

template <typename T>
int AnimationCurveTpl<T>::MoveKey(int index, const Keyframe& key) requires std::is_same_v<T, float>
{
    const Keyframe original = m_Curve[index];
    RemoveKeys(index, index + 1);

    // A time that nearly meets a remaining key would make a segment too short to use: the key
    // stays at its old time instead.
    Keyframe moved = key;
    const int n = GetKeyCount();
    const int s = FindIndex(key.time);
    if (s >= 0)
    {
        auto isNear = [&](int i) { return std::fabs(m_Curve[i].time - key.time) < kUsableTimeDifference; };
        if ((s > 0 && isNear(std::min(s - 1, n - 1))) || isNear(std::min(s, n - 1)) ||
            (s + 1 < n && isNear(std::min(s + 1, n - 1))) || isNear(n - 1))
            moved.time = original.time;
    }

    const int newIndex = AddKey(moved);
    // A refused move must not lose the key: it goes back where it was.
    if (newIndex == -1)
        m_Curve.insert(m_Curve.begin() + index, original);
    return newIndex;
}

template <typename T>
int AnimationCurveTpl<T>::ReplaceKey(int index, const Keyframe& key) requires std::is_same_v<T, float>
{
    const bool afterPrev = index == 0 || key.time > m_Curve[index - 1].time;
    const bool beforeNext = index + 1 >= GetKeyCount() || key.time < m_Curve[index + 1].time;
    if (afterPrev && beforeNext)
    {
        m_Curve[index] = key;
        InvalidateCache();
        return index;
    }
    const Keyframe original = m_Curve[index];
    RemoveKeys(index, index + 1);
    const int newIndex = AddKey(key);
    if (newIndex == -1)
        m_Curve.insert(m_Curve.begin() + index, original);
    return newIndex;
}

template <typename T>
void AnimationCurveTpl<T>::AppendLoopKey(float time)
{
    if (!IsValid())
        return;
    Keyframe loopKey(time, m_Curve[0].value);
    loopKey.inSlope = m_Curve[0].outSlope;
    loopKey.outSlope = m_Curve[0].outSlope;
    AddKey(loopKey);
    SmoothTangentsLooped(0, 0.0f);
    SmoothTangentsLooped(GetKeyCount() - 1, 0.0f);
}

template <typename T>
void AnimationCurveTpl<T>::AlignQuaternionSigns() requires std::is_same_v<T, Quaternionf>
{
    if (!IsValid())
        return;
    Quaternionf prev = m_Curve.back().value;
    for (Keyframe& key : m_Curve)
    {
        if (Dot(key.value, prev) < 0.0f)
        {
            Negate(key.value);
            Negate(key.inSlope);
            Negate(key.outSlope);
        }
        prev = key.value;
    }
}

template <typename T>
void AnimationCurveTpl<T>::AlignQuaternionSignsAndSmooth() requires std::is_same_v<T, Quaternionf>
{
    if (!IsValid())
        return;
    Quaternionf prev = m_Curve.back().value;
    for (Keyframe& key : m_Curve)
    {
        if (Dot(key.value, prev) < 0.0f)
            Negate(key.value);
        prev = key.value;
    }
    for (int i = 0; i < GetKeyCount(); ++i)
        SmoothTangents(i);
}

template <typename T>
void AnimationCurveTpl<T>::AlignLastQuaternionKey() requires std::is_same_v<T, Quaternionf>
{
    const int n = GetKeyCount();
    if (n < 2)
        return;
    if (Dot(m_Curve[n - 2].value, m_Curve[n - 1].value) < 0.0f)
        Negate(m_Curve[n - 1].value);
    SmoothTangentsLooped(n - 1, 0.0f);
}

void AlignQuaternionComponentCurves(AnimationCurve* x, AnimationCurve* y, AnimationCurve* z,
                                    AnimationCurve* w)
{
    if (x == nullptr || y == nullptr || z == nullptr || w == nullptr)
        return;
    const int n = x->GetKeyCount();
    if (n == 0 || y->GetKeyCount() != n || z->GetKeyCount() != n || w->GetKeyCount() != n)
        return;
    AnimationCurve* curves[4] = {x, y, z, w};
    float prev[4];
    for (int c = 0; c < 4; ++c)
        prev[c] = curves[c]->GetKey(n - 1).value;
    for (int i = 0; i < n; ++i)
    {
        float dot = 0.0f;
        for (int c = 0; c < 4; ++c)
            dot += prev[c] * curves[c]->GetKey(i).value;
        for (int c = 0; c < 4; ++c)
        {
            float& value = curves[c]->GetKey(i).value;
            if (dot < 0.0f)
                value = -value;
            prev[c] = value;
        }
    }
    for (AnimationCurve* curve : curves)
        for (int i = 0; i < n; ++i)
            curve->SmoothTangents(i, 0.0f);
}

template void AnimationCurveTpl<float>::SmoothTangentsWeighted(int, float);
template void AnimationCurveTpl<Vector3f>::SmoothTangentsWeighted(int, float);
template void AnimationCurveTpl<Quaternionf>::SmoothTangentsWeighted(int, float);
template void AnimationCurveTpl<float>::SmoothTangents(int, float);
template void AnimationCurveTpl<Quaternionf>::SmoothTangents(int);
template void AnimationCurveTpl<float>::SmoothAllTangents();
template void AnimationCurveTpl<Vector3f>::SmoothAllTangents();
template void AnimationCurveTpl<float>::SmoothTangentsLooped(int, float);
template void AnimationCurveTpl<Vector3f>::SmoothTangentsLooped(int, float);
template void AnimationCurveTpl<Quaternionf>::SmoothTangentsLooped(int, float);
template void AnimationCurveTpl<float>::SmoothTangentsClamped(int, float);
template void AnimationCurveTpl<float>::SetSegmentLinear(int);
template void AnimationCurveTpl<float>::SetAllLinear();
template int AnimationCurveTpl<float>::AddKeySmoothed(float, float);
template int AnimationCurveTpl<float>::MoveKey(int, const Keyframe&);
template int AnimationCurveTpl<float>::ReplaceKey(int, const Keyframe&);
template void AnimationCurveTpl<float>::AppendLoopKey(float);
template void AnimationCurveTpl<Vector3f>::AppendLoopKey(float);
template void AnimationCurveTpl<Quaternionf>::AppendLoopKey(float);
template void AnimationCurveTpl<Quaternionf>::AlignQuaternionSigns();
template void AnimationCurveTpl<Quaternionf>::AlignQuaternionSignsAndSmooth();
template void AnimationCurveTpl<Quaternionf>::AlignLastQuaternionKey();
