#include "Runtime/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/EulerAngles.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Shortest segment length the cubic coefficients divide by.
constexpr float kMinimumSegmentLength = 0.0001f;

template <typename T>
bool HasNonFiniteComponent(const T& value)
{
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
        if (!std::isfinite(CurveComponent(value, c)))
            return true;
    return false;
}
} // namespace

int ScriptWrapModeToInfinityMode(int scriptWrapMode)
{
    switch (scriptWrapMode)
    {
    case 2:
        return kInfinityRepeat;
    case 4:
        return kInfinityPingPong;
    case 0:
        return kInfinityDefault;
    default:
        return kInfinityConstant;
    }
}

int InfinityModeToScriptWrapMode(int infinityMode)
{
    switch (infinityMode)
    {
    case kInfinityRepeat:
        return 2;
    case kInfinityPingPong:
        return 4;
    case kInfinityDefault:
        return 0;
    default:
        return 8;
    }
}

template <typename T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    if (m_Curve.empty())
        return {kInfinity, -kInfinity};
    return {m_Curve[0].time, m_Curve.back().time};
}

template <typename T>
bool AnimationCurveTpl<T>::IsValid() const
{
    if (m_Curve.empty())
        return false;
    const std::pair<float, float> range = GetRange();
    return std::isfinite(range.first) && std::isfinite(range.second);
}

template <typename T>
int AnimationCurveTpl<T>::LowerBound(float time) const
{
    const Keyframe* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), time,
                                             [](const Keyframe& key, float t) { return key.time < t; });
    return static_cast<int>(found - m_Curve.begin());
}

template <typename T>
int AnimationCurveTpl<T>::UpperBound(float time) const
{
    const Keyframe* found = std::upper_bound(m_Curve.begin(), m_Curve.end(), time,
                                             [](float t, const Keyframe& key) { return t < key.time; });
    return static_cast<int>(found - m_Curve.begin());
}

template <typename T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    const int position = LowerBound(key.time);
    // Written as "not greater" so that a NaN time, which orders nowhere, is refused as well.
    if (position < GetKeyCount() && !(m_Curve[position].time > key.time))
        return -1;
    if (m_Curve.insert(m_Curve.begin() + position, key) == nullptr)
        return -1;
    return position;
}

template <typename T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    InvalidateCache();
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
}

template <typename T>
void AnimationCurveTpl<T>::RemoveInvalidKeys()
{
    for (int i = 0; i < GetKeyCount();)
    {
        if (!std::isfinite(m_Curve[i].time) || HasNonFiniteComponent(m_Curve[i].value))
            m_Curve.erase(m_Curve.begin() + i);
        else
            ++i;
    }
}

template <typename T>
bool AnimationCurveTpl<T>::Reserve(uint64_t count)
{
    if (count > KeyframeArray::max_size())
        return false;
    return m_Curve.reserve(static_cast<size_t>(count));
}

template <typename T>
void AnimationCurveTpl<T>::SetPreWrapMode(int scriptWrapMode)
{
    m_PreInfinity = ScriptWrapModeToInfinityMode(scriptWrapMode);
    InvalidateCache();
}

template <typename T>
void AnimationCurveTpl<T>::SetPostWrapMode(int scriptWrapMode)
{
    m_PostInfinity = ScriptWrapModeToInfinityMode(scriptWrapMode);
    InvalidateCache();
}

template <typename T>
bool AnimationCurveTpl<T>::SetRotationOrder(int order)
{
    if (order < 0 || order >= kRotationOrderCount)
        return false;
    m_RotationOrder = order;
    return true;
}

template <typename T>
float AnimationCurveTpl<T>::WrapTime(float time) const
{
    const std::pair<float, float> range = GetRange();
    const float first = range.first;
    const float last = range.second;
    int mode;
    float bound;
    if (time < first)
    {
        mode = m_PreInfinity;
        bound = first;
    }
    else if (time > last)
    {
        mode = m_PostInfinity;
        bound = last;
    }
    else
    {
        return time;
    }

    const float span = last - first;
    const float u = time - first;
    if (mode == kInfinityConstant)
        return bound;
    if (mode == kInfinityPingPong)
    {
        const float v = u - 2.0f * span * std::floor(u / (2.0f * span)) - span;
        return span - std::fabs(v) + first;
    }
    return u - std::floor(u / span) * span + first;
}

template <typename T>
int AnimationCurveTpl<T>::ClampSegmentIndex(int p) const
{
    return std::clamp(p - 1, 0, GetKeyCount() - 2);
}

template <typename T>
bool AnimationCurveTpl<T>::FindSegmentNearHint(int h, float time, int* lhs, int* rhs) const
{
    const int n = GetKeyCount();
    const Keyframe* keys = m_Curve.data();
    int left;
    if (time > keys[h].time)
    {
        if (h + 1 < n && keys[h + 1].time > time)
            left = h;
        else if (h + 2 < n && keys[h + 2].time > time)
            left = h + 1;
        else if (h + 3 < n && keys[h + 3].time > time)
            left = h + 2;
        else
            return false;
    }
    else if (time >= keys[h].time)
        left = h;
    else if (h - 1 >= 0 && time >= keys[h - 1].time)
        left = h - 1;
    else if (h - 2 >= 0 && time >= keys[h - 2].time)
        left = h - 2;
    else
        return false;
    *lhs = left;
    *rhs = std::min(left + 1, n - 1);
    return true;
}

template <typename T>
void AnimationCurveTpl<T>::FindSegment(const Cache& hint, float time, int* lhs, int* rhs) const
{
    const int n = GetKeyCount();
    // A hint from another curve, or from before keys were removed, is not trusted as an index.
    if (hint.index >= 0 && hint.index < n && FindSegmentNearHint(hint.index, time, lhs, rhs))
        return;
    // A time before the first key would give the key before the array: hold it at the first key.
    const int p = UpperBound(time);
    *lhs = std::max(p - 1, 0);
    *rhs = std::max(std::min(p, n - 1), *lhs);
}

template <typename T>
int AnimationCurveTpl<T>::FindIndex(float time) const
{
    const std::pair<float, float> range = GetRange();
    if (GetKeyCount() < 2 || !(time > range.first && time < range.second))
        return -1;
    return ClampSegmentIndex(LowerBound(time));
}

template <typename T>
int AnimationCurveTpl<T>::FindIndex(const int* hint, float time) const
{
    const int n = GetKeyCount();
    if (n < 2)
        return -1;
    const int h = *hint;
    const Keyframe* keys = m_Curve.data();
    if (h >= 0 && h < n)
    {
        if (time > keys[h].time)
        {
            if (h + 3 < n)
            {
                if (time < keys[h + 1].time)
                    return h;
                if (time < keys[h + 2].time)
                    return h + 1;
                if (time < keys[h + 3].time)
                    return h + 2;
            }
        }
        else if (h >= 3)
        {
            if (time > keys[h - 1].time)
                return h - 1;
            if (time > keys[h - 2].time)
                return h - 2;
            if (time > keys[h - 3].time)
                return h - 3;
        }
    }
    return ClampSegmentIndex(LowerBound(time));
}

template <typename T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache* cache, int lhs, int rhs, float timeOffset) const
{
    const Keyframe& left = m_Curve[lhs];
    const Keyframe& right = m_Curve[rhs];
    cache->index = lhs;
    cache->time = left.time + timeOffset;
    cache->timeEnd = right.time + timeOffset;

    const float dx = std::max(right.time - left.time, kMinimumSegmentLength);
    const float inverseSquare = 1.0f / (dx * dx);
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
    {
        const float dy = CurveComponent(right.value, c) - CurveComponent(left.value, c);
        const float m1 = CurveComponent(left.outSlope, c) * dx;
        const float m2 = CurveComponent(right.inSlope, c) * dx;
        CurveComponent(cache->coeff[0], c) = (m1 + m2 - dy - dy) * inverseSquare / dx;
        CurveComponent(cache->coeff[1], c) = (dy + dy + dy - m1 - m1 - m2) * inverseSquare;
        CurveComponent(cache->coeff[2], c) = CurveComponent(left.outSlope, c);
        CurveComponent(cache->coeff[3], c) = CurveComponent(left.value, c);
    }
    HandleSteppedCache(left, right, cache->coeff);
}

template <typename T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& c, float start, float end, const T& value)
{
    c.time = start;
    c.timeEnd = end;
    c.coeff[0] = c.coeff[1] = c.coeff[2] = ZeroCurveValue<T>();
    c.coeff[3] = value;
}

template <typename T>
T AnimationCurveTpl<T>::EvaluateMiss(float time, Cache& c)
{
    if (m_Curve.empty())
        return ZeroCurveValue<T>();
    const std::pair<float, float> range = GetRange();
    const float first = range.first;
    const float last = range.second;
    if (!std::isfinite(first) || !std::isfinite(last))
        return ZeroCurveValue<T>();

    int lhs, rhs;
    if (time >= last || time < first)
    {
        const bool post = time >= last;
        const int mode = post ? m_PostInfinity : m_PreInfinity;
        if (mode == kInfinityConstant)
        {
            // Before the first key the constant answers the next 1000 seconds down to the key.
            if (post)
                SetConstantCache(c, last, kInfinity, m_Curve.back().value);
            else
                SetConstantCache(c, time - 1000.0f, first, m_Curve[0].value);
        }
        else if (mode == kInfinityRepeat)
        {
            // Cache the segment where it lies on the repetition holding time, so later calls in
            // the same repetition hit it.
            const float span = last - first;
            float wrapped = (time - first) - std::floor((time - first) / span) * span + first;
            wrapped = std::clamp(wrapped, first, last);
            FindSegment(c, wrapped, &lhs, &rhs);
            CalculateCacheData(&c, lhs, rhs, time - wrapped);
        }
        else
        {
            return EvaluateWithoutCache(time);
        }
    }
    else
    {
        FindSegment(c, time, &lhs, &rhs);
        CalculateCacheData(&c, lhs, rhs, 0.0f);
    }
    return EvaluateCache(c, time);
}

template <typename T>
T AnimationCurveTpl<T>::EvaluateClampedMiss(float time, Cache& c)
{
    if (m_Curve.empty())
        return ZeroCurveValue<T>();
    const std::pair<float, float> range = GetRange();
    if (time > range.second)
    {
        SetConstantCache(c, range.second, kInfinity, m_Curve.back().value);
    }
    else if (time < range.first)
    {
        SetConstantCache(c, time - 1000.0f, range.first, m_Curve[0].value);
    }
    else
    {
        int lhs, rhs;
        FindSegment(c, time, &lhs, &rhs);
        CalculateCacheData(&c, lhs, rhs, 0.0f);
    }
    return EvaluateCache(c, time);
}

template <typename T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float time) const
{
    if (m_Curve.empty())
        return ZeroCurveValue<T>();
    if (m_Curve.size() == 1)
        return m_Curve[0].value;

    const float t = WrapTime(time);
    int lhsIndex, rhsIndex;
    FindSegment(m_EvalCache, t, &lhsIndex, &rhsIndex);
    const Keyframe& lhs = m_Curve[lhsIndex];
    const Keyframe& rhs = m_Curve[rhsIndex];

    // Two keys at one time give the left value rather than a division by zero.
    const float dx = rhs.time - lhs.time;
    const bool hasLength = dx != 0.0f;
    const float u = hasLength ? (t - lhs.time) / dx : 0.0f;
    const float u2 = u * u;
    const float u3 = u2 * u;
    T value;
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
    {
        const float m0 = hasLength ? CurveComponent(lhs.outSlope, c) * dx : 0.0f;
        const float m1 = hasLength ? CurveComponent(rhs.inSlope, c) * dx : 0.0f;
        CurveComponent(value, c) = (2.0f * u3 - 3.0f * u2 + 1.0f) * CurveComponent(lhs.value, c) +
                                   (u3 - 2.0f * u2 + u) * m0 + (u3 - u2) * m1 +
                                   (-2.0f * u3 + 3.0f * u2) * CurveComponent(rhs.value, c);
    }
    HandleSteppedValue(lhs, rhs, value);
    return value;
}

template <typename T>
void AnimationCurveTpl<T>::AddToTimes(float offset) requires std::is_same_v<T, float>
{
    for (Keyframe& key : m_Curve)
        key.time += offset;
    InvalidateCache();
}

// The bodies of the float-only members below hold no meaning for the other value types, and some
// compilers instantiate every member of an explicitly instantiated class, constrained or not: the
// arithmetic is compiled for float alone.
template <typename T>
void AnimationCurveTpl<T>::ScaleTimes(float factor) requires std::is_same_v<T, float>
{
    if constexpr (std::is_same_v<T, float>)
    {
        for (Keyframe& key : m_Curve)
        {
            key.time *= factor;
            key.inSlope /= factor;
            key.outSlope /= factor;
        }
    }
    InvalidateCache();
}

template <typename T>
void AnimationCurveTpl<T>::AddToValues(float offset) requires std::is_same_v<T, float>
{
    if constexpr (std::is_same_v<T, float>)
    {
        for (Keyframe& key : m_Curve)
            key.value += offset;
    }
    InvalidateCache();
}

template <typename T>
void AnimationCurveTpl<T>::ScaleValues(float factor) requires std::is_same_v<T, float>
{
    if constexpr (std::is_same_v<T, float>)
    {
        for (Keyframe& key : m_Curve)
        {
            key.value *= factor;
            key.inSlope *= factor;
            key.outSlope *= factor;
        }
    }
    InvalidateCache();
}

template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
