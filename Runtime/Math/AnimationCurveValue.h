#pragma once
// Per-component access to the value types an animation curve can hold (float, Vector3f,
// Quaternionf), and the stepped-segment rules that hold a segment at its left key's value. A
// component is stepped when the left key's outSlope or the right key's inSlope of that component
// is exactly +infinity; a rotation is stepped as a whole when any of its eight slopes is.

#include <limits>
#include <type_traits>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

template <typename T>
struct KeyframeTpl;

template <typename T>
constexpr int kCurveComponentCount = T::kUnsupportedCurveValueType;
template <>
inline constexpr int kCurveComponentCount<float> = 1;
template <>
inline constexpr int kCurveComponentCount<Vector3f> = 3;
template <>
inline constexpr int kCurveComponentCount<Quaternionf> = 4;

inline float& CurveComponent(float& value, int)
{
    return value;
}
inline float CurveComponent(const float& value, int)
{
    return value;
}
inline float& CurveComponent(Vector3f& value, int i)
{
    return value[i];
}
inline float CurveComponent(const Vector3f& value, int i)
{
    return value[i];
}
inline float& CurveComponent(Quaternionf& value, int i)
{
    return value[i];
}
inline float CurveComponent(const Quaternionf& value, int i)
{
    return value[i];
}

// 0, the zero vector, or the quaternion (0, 0, 0, 0): what an empty curve evaluates to.
template <typename T>
inline T ZeroCurveValue()
{
    T value;
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
        CurveComponent(value, c) = 0.0f;
    return value;
}

inline bool IsStepSlope(float slope)
{
    return slope == std::numeric_limits<float>::infinity();
}

template <typename T>
inline bool IsSteppedComponent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int c)
{
    return IsStepSlope(CurveComponent(lhs.outSlope, c)) || IsStepSlope(CurveComponent(rhs.inSlope, c));
}

template <typename T>
inline bool IsAnyComponentStepped(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
        if (IsSteppedComponent(lhs, rhs, c))
            return true;
    return false;
}

// Which components of the segment's value hold the left value: per component for float and
// Vector3f, all or nothing for rotations.
template <typename T>
inline bool IsValueComponentStepped(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int c)
{
    if constexpr (std::is_same_v<T, Quaternionf>)
        return IsAnyComponentStepped(lhs, rhs);
    else
        return IsSteppedComponent(lhs, rhs, c);
}

// Makes the cached cubic of each stepped component the constant left value.
template <typename T>
inline void HandleSteppedCache(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T (&coeff)[4])
{
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
    {
        if (!IsValueComponentStepped(lhs, rhs, c))
            continue;
        CurveComponent(coeff[0], c) = 0.0f;
        CurveComponent(coeff[1], c) = 0.0f;
        CurveComponent(coeff[2], c) = 0.0f;
        CurveComponent(coeff[3], c) = CurveComponent(lhs.value, c);
    }
}

template <typename T>
inline void HandleSteppedValue(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& value)
{
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
        if (IsValueComponentStepped(lhs, rhs, c))
            CurveComponent(value, c) = CurveComponent(lhs.value, c);
}

// The slope rule is per component for every value type, rotations included.
template <typename T>
inline void HandleSteppedSlope(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& slope)
{
    for (int c = 0; c < kCurveComponentCount<T>; ++c)
        if (IsSteppedComponent(lhs, rhs, c))
            CurveComponent(slope, c) = std::numeric_limits<float>::infinity();
}
