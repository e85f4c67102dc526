#pragma once
// Small value helpers of the transform code: rotating by unit quaternions, the guarded inverse
// scale, the sign rule that carries negative scale into rotations, rotation normalisation and the
// affine 3x4 products of the matrices. Internal to the transform sources.

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

namespace transformmath
{
inline Vector3f ToVector3(const Vector4f& v)
{
    return Vector3f(v.x, v.y, v.z);
}

inline Vector3f Multiply(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}

// R(q)v for a unit quaternion: v + 2w(u x v) + 2u x (u x v), u the vector part.
inline Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = 2.0f * Cross(u, v);
    return v + q.w * t + Cross(u, t);
}

inline Vector3f InverseRotate(const Quaternionf& q, const Vector3f& v)
{
    return Rotate(Conjugate(q), v);
}

// Per component: 0 when |s| < 1e-9, else the reciprocal estimate refined by two Newton steps (the
// raw estimate when refining gives NaN, as it does for infinities).
inline Vector3f GuardedInverseScale(const Vector3f& s)
{
    const __m128 value = _mm_setr_ps(s.x, s.y, s.z, 1.0f);
    const __m128 estimate = _mm_rcp_ps(value);
    __m128 refined = _mm_mul_ps(estimate, _mm_sub_ps(_mm_set1_ps(2.0000005f), _mm_mul_ps(value, estimate)));
    refined = _mm_mul_ps(refined, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(value, refined)));
    const __m128 isNaN = _mm_cmpunord_ps(refined, refined);
    refined = _mm_or_ps(_mm_and_ps(isNaN, estimate), _mm_andnot_ps(isNaN, refined));
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), value);
    const __m128 keep = _mm_cmpge_ps(magnitude, _mm_set1_ps(1e-9f));
    // NaN scale components compare false and give 0 as well.
    refined = _mm_and_ps(keep, refined);
    float out[4];
    _mm_storeu_ps(out, refined);
    return Vector3f(out[0], out[1], out[2]);
}

// Negates q.x when the signs of scale y and z differ, q.y for x and z, q.z for x and y; the signs
// come from the sign bits, so -0 counts as negative.
inline Quaternionf FlipBySignsOfScale(const Quaternionf& q, const Vector3f& s)
{
    const bool nx = std::signbit(s.x);
    const bool ny = std::signbit(s.y);
    const bool nz = std::signbit(s.z);
    return Quaternionf(ny != nz ? -q.x : q.x, nx != nz ? -q.y : q.y, nx != ny ? -q.z : q.z, q.w);
}

// q divided by its length when the squared length is above 1e-30; otherwise (NaN included) the
// identity.
inline Quaternionf NormalizeRotation(const Quaternionf& q)
{
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(lengthSquared > 1e-30f))
        return Quaternionf::Identity();
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return Quaternionf(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

// Float comparisons: a NaN component always counts as a change.
inline bool Differs(const Vector4f& stored, const Vector3f& value)
{
    return stored.x != value.x || stored.y != value.y || stored.z != value.z;
}

inline bool Differs(const Quaternionf& a, const Quaternionf& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}

// The columns of R(q).
inline void RotationColumns(const Quaternionf& q, Vector3f columns[3])
{
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    columns[0] = Vector3f(1.0f - (yy + zz), xy + wz, xz - wy);
    columns[1] = Vector3f(xy - wz, 1.0f - (xx + zz), yz + wx);
    columns[2] = Vector3f(xz + wy, yz - wx, 1.0f - (xx + yy));
}

// Reciprocal square root: the estimate scaled by 0.9999998 and capped at the largest float, then
// one Newton step with 3.0000002. 0 gives infinity.
inline float RefinedReciprocalSqrt(float value)
{
    float estimate = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(value))) * 0.9999998f;
    if (!(estimate <= 3.4028235e38f))
        estimate = 3.4028235e38f;
    return 0.5f * estimate * (3.0000002f - value * estimate * estimate);
}

// The reciprocal estimate refined by two Newton steps; the raw estimate when refining gives NaN.
inline float RefinedReciprocal(float value)
{
    const float estimate = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(value)));
    float refined = estimate * (2.0000005f - value * estimate);
    refined = refined * (2.0f - value * refined);
    return std::isnan(refined) ? estimate : refined;
}

// sin(2 pi t) for t in [-0.25, 0.25].
inline float SinTurnsPolynomial(float t)
{
    const float t2 = t * t;
    return t * (6.283185f + t2 * (-41.34166f + t2 * (81.60182f + t2 * (-76.56862f + t2 * 39.657032f))));
}

// Sine and cosine of an angle given in turns, reduced by rounding to nearest (ties to even).
inline void SinCosTurns(float turns, float& sine, float& cosine)
{
    const float shifted = turns - 0.25f;
    sine = SinTurnsPolynomial(0.25f - std::fabs(shifted - std::nearbyint(shifted)));
    cosine = SinTurnsPolynomial(0.25f - std::fabs(turns - std::nearbyint(turns)));
}

inline float AtanPolynomial(float t)
{
    const float t2 = t * t;
    return t *
           (0.99999946f +
            t2 * (-0.3332646f +
                  t2 * (0.19881524f + t2 * (-0.13487266f +
                                            t2 * (0.08387136f + t2 * (-0.037013143f + t2 * 0.007862508f))))));
}

// atan for t >= 0.
inline float AtanPositive(float t)
{
    if (t <= 1.0f)
        return AtanPolynomial(t);
    return 1.5707964f - AtanPolynomial(RefinedReciprocal(t));
}

inline float Atan(float t)
{
    return std::copysign(AtanPositive(std::fabs(t)), t);
}

// sign(y) (x < 0 ? pi - A : A) with A = atan(|y / x|); 0 when both are 0.
inline float Atan2(float y, float x)
{
    const float a = (x == 0.0f && y == 0.0f) ? 0.0f : AtanPositive(std::fabs(y / x));
    return std::copysign(x < 0.0f ? 3.1415927f - a : a, y);
}

// atan(s rsqrt(1 - s^2)): |s| = 1 gives +-pi/2.
inline float Asin(float s)
{
    return Atan(s * RefinedReciprocalSqrt(1.0f - s * s));
}

// An affine transform: three columns and a translation.
struct Affine
{
    Vector3f column[3];
    Vector3f translation;

    Vector3f MultiplyVector(const Vector3f& v) const
    {
        return column[0] * v.x + column[1] * v.y + column[2] * v.z;
    }
};

// [R(q) diag(s) | t]
inline Affine FromTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    Affine m;
    RotationColumns(q, m.column);
    m.column[0] *= s.x;
    m.column[1] *= s.y;
    m.column[2] *= s.z;
    m.translation = t;
    return m;
}

// [inv(s) R(q)^T | -inv(s) R(q)^T t]: the rows of R^T scaled by the guarded inverse scale.
inline Affine InverseFromTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    const Vector3f inverseScale = GuardedInverseScale(s);
    Vector3f r[3];
    RotationColumns(q, r);
    // Row i of R^T is column i of R.
    Affine m;
    for (int c = 0; c < 3; ++c)
        m.column[c] = Vector3f(r[0][c] * inverseScale.x, r[1][c] * inverseScale.y, r[2][c] * inverseScale.z);
    m.translation = -m.MultiplyVector(t);
    return m;
}

inline Affine operator*(const Affine& a, const Affine& b)
{
    Affine m;
    for (int c = 0; c < 3; ++c)
        m.column[c] = a.MultiplyVector(b.column[c]);
    m.translation = a.MultiplyVector(b.translation) + a.translation;
    return m;
}

inline Matrix4x4f ToMatrix4x4(const Affine& a)
{
    Matrix4x4f m;
    for (int c = 0; c < 3; ++c)
    {
        m.Get(0, c) = a.column[c].x;
        m.Get(1, c) = a.column[c].y;
        m.Get(2, c) = a.column[c].z;
        m.Get(3, c) = 0.0f;
    }
    m.Get(0, 3) = a.translation.x;
    m.Get(1, 3) = a.translation.y;
    m.Get(2, 3) = a.translation.z;
    m.Get(3, 3) = 1.0f;
    return m;
}

inline Matrix3x3f ToMatrix3x3(const Vector3f columns[3])
{
    Matrix3x3f m;
    for (int c = 0; c < 3; ++c)
    {
        m.Get(0, c) = columns[c].x;
        m.Get(1, c) = columns[c].y;
        m.Get(2, c) = columns[c].z;
    }
    return m;
}
} // namespace transformmath
