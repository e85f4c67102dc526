#include "Runtime/Math/Matrix3x3.h"

#include <cmath>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix4x4.h"

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    SetZero();
    m_Data[0] = m_Data[4] = m_Data[8] = 1.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& value : m_Data)
        value = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* columns[3] = {&x, &y, &z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = (*columns[c])[r];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    const Vector3f* rows[3] = {&a, &b, &c};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            Get(r, col) = (*rows[r])[col];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    SetZero();
    m_Data[0] = s.x;
    m_Data[4] = s.y;
    m_Data[8] = s.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    float t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = x * x * t + c;
    Get(0, 1) = x * y * t - z * s;
    Get(0, 2) = x * z * t + y * s;
    Get(1, 0) = x * y * t + z * s;
    Get(1, 1) = y * y * t + c;
    Get(1, 2) = y * z * t - x * s;
    Get(2, 0) = x * z * t - y * s;
    Get(2, 1) = y * z * t + x * s;
    Get(2, 2) = z * z * t + c;
    return *this;
}

bool Matrix3x3f::IsIdentity(float epsilon) const
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            float expected = r == c ? 1.0f : 0.0f;
            if (!(epsilon >= std::fabs(Get(r, c) - expected)))
                return false;
        }
    return true;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& s)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= s[c];
    return *this;
}

float Matrix3x3f::GetDeterminant() const
{
    return Get(0, 0) * Get(1, 1) * Get(2, 2) + Get(0, 1) * Get(1, 2) * Get(2, 0) +
           Get(0, 2) * Get(1, 0) * Get(2, 1) - Get(0, 2) * Get(1, 1) * Get(2, 0) -
           Get(0, 1) * Get(1, 0) * Get(2, 2) - Get(0, 0) * Get(1, 2) * Get(2, 1);
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
        {
            float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f wide;
    wide.FromMatrix3x3(*this);
    bool inverted = InvertMatrix4x4Full(wide, wide);
    FromMatrix4x4(wide);
    return inverted;
}

bool Matrix3x3f::InvertTranspose()
{
    bool inverted = Invert();
    Transpose();
    return inverted;
}

Matrix3x3f& Matrix3x3f::operator*=(float k)
{
    for (float& value : m_Data)
        value *= k;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& rhs)
{
    Matrix3x3f result;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            result.Get(r, c) =
                Get(r, 0) * rhs.Get(0, c) + Get(r, 1) * rhs.Get(1, c) + Get(r, 2) * rhs.Get(2, c);
    *this = result;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix4x4f& rhs)
{
    Matrix3x3f upper;
    upper.FromMatrix4x4(rhs);
    return *this *= upper;
}

Vector3f Matrix3x3f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                    m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                    m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
}

void EulerToMatrix(const Vector3f& e, Matrix3x3f& out)
{
    float sx = std::sin(e.x), cx = std::cos(e.x);
    float sy = std::sin(e.y), cy = std::cos(e.y);
    float sz = std::sin(e.z), cz = std::cos(e.z);
    out.Get(0, 0) = sx * sy * sz + cy * cz;
    out.Get(0, 1) = sx * sy * cz - cy * sz;
    out.Get(0, 2) = cx * sy;
    out.Get(1, 0) = cx * sz;
    out.Get(1, 1) = cx * cz;
    out.Get(1, 2) = -sx;
    out.Get(2, 0) = sx * cy * sz - sy * cz;
    out.Get(2, 1) = sx * cy * cz + sy * sz;
    out.Get(2, 2) = cx * cy;
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out)
{
    Matrix4x4f wide;
    QuaternionToMatrix(q, wide);
    out.FromMatrix4x4(wide);
}

void FromToRotation(Matrix3x3f& out, const Vector3f& from, const Vector3f& to)
{
    const double kNearlyOne = 1.0 - static_cast<double>(1e-6f);
    float e = Dot(from, to);
    if (e > kNearlyOne)
    {
        out.SetIdentity();
        return;
    }
    if (e < -kNearlyOne)
    {
        Vector3f axis = from.y * from.y + from.z * from.z < 1e-6f
                            ? Vector3f(0.0f, 1.0f, 0.0f) - from.y * from
                            : Vector3f(1.0f, 0.0f, 0.0f) - from.x * from;
        axis = Normalize(axis);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                out.Get(r, c) = 2.0f * axis[r] * axis[c] - (r == c ? 1.0f : 0.0f);
        return;
    }
    Vector3f v = Cross(from, to);
    float h = (1.0f - e) / Dot(v, v);
    out.Get(0, 0) = e + h * v.x * v.x;
    out.Get(0, 1) = h * v.x * v.y - v.z;
    out.Get(0, 2) = h * v.x * v.z + v.y;
    out.Get(1, 0) = h * v.x * v.y + v.z;
    out.Get(1, 1) = e + h * v.y * v.y;
    out.Get(1, 2) = h * v.y * v.z - v.x;
    out.Get(2, 0) = h * v.x * v.z - v.y;
    out.Get(2, 1) = h * v.y * v.z + v.x;
    out.Get(2, 2) = e + h * v.z * v.z;
}

void FromToRotation(Matrix4x4f& out, const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f rotation;
    FromToRotation(rotation, from, to);
    out.FromMatrix3x3(rotation);
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out)
{
    float length = Magnitude(forward);
    if (length < kVectorEpsilon)
    {
        out.SetIdentity();
        return false;
    }
    Vector3f z = forward / length;
    Vector3f x = Cross(up, z);
    float xLength = Magnitude(x);
    if (xLength < kVectorEpsilon)
    {
        out.SetIdentity();
        return false;
    }
    x /= xLength;
    Vector3f y = Cross(z, x);
    if (!(std::fabs(SqrMagnitude(y) - 1.0f) <= 1e-6f))
        return false;
    out.SetBasis(x, y, z);
    return true;
}
