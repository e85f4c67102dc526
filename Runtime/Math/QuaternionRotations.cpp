#include "Runtime/Math/QuaternionRotations.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

Quaternionf QuaternionSlerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    Quaternionf to = b;
    float d = Dot(a, b);
    if (d < 0.0f)
    {
        to = -b;
        d = -d;
    }
    if (0.95f > d)
    {
        float theta = std::acos(d);
        float wa = std::sin((1.0f - t) * theta);
        float wb = std::sin(t * theta);
        return (a * wa + to * wb) * (1.0f / std::sin(theta));
    }
    // Also reached for NaN, where the spherical weights would be meaningless.
    Quaternionf blend = a + (to - a) * t;
    return blend * (1.0f / Magnitude(blend));
}

void QuaternionTripleProduct(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c,
                             Quaternionf& out)
{
    Quaternionf ab = a * b;
    out = ab * c;
}

float AngularDistance(const Quaternionf& a, const Quaternionf& b)
{
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    return 2.0f * std::acos(d);
}

void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out)
{
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        float s = std::sqrt(trace + 1.0f);
        out.w = s * 0.5f;
        s = 0.5f / s;
        out.x = (m.Get(2, 1) - m.Get(1, 2)) * s;
        out.y = (m.Get(0, 2) - m.Get(2, 0)) * s;
        out.z = (m.Get(1, 0) - m.Get(0, 1)) * s;
    }
    else
    {
        // Build from the largest diagonal element so that s stays well away from zero.
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        int j = (i + 1) % 3;
        int k = (j + 1) % 3;
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        out[i] = s * 0.5f;
        s = 0.5f / s;
        out.w = (m.Get(k, j) - m.Get(j, k)) * s;
        out[j] = (m.Get(j, i) + m.Get(i, j)) * s;
        out[k] = (m.Get(k, i) + m.Get(i, k)) * s;
    }
    out = Normalize(out);
}

void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& out)
{
    Matrix3x3f upper;
    upper.FromMatrix4x4(m);
    MatrixToQuaternion(upper, out);
}

bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out)
{
    Matrix3x3f basis;
    if (!LookRotationToMatrix(forward, up, basis))
        return false;
    MatrixToQuaternion(basis, out);
    return true;
}

Quaternionf FromToRotationQuaternion(const Vector3f& from, const Vector3f& to)
{
    float lengthFrom = Magnitude(from);
    float lengthTo = Magnitude(to);
    if (lengthFrom < kVectorEpsilon || lengthTo < kVectorEpsilon)
        return Quaternionf::Identity();
    return FromToRotationQuaternionUnit(from / lengthFrom, to / lengthTo);
}

Quaternionf FromToRotationQuaternionUnit(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f rotation;
    FromToRotation(rotation, from, to);
    Quaternionf result;
    MatrixToQuaternion(rotation, result);
    return result;
}
