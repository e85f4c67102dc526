#pragma once
// 3x3 single-precision matrix, column-major: element (row r, column c) at c * 3 + r. Rotation and
// normal matrices, and the working form of the rotation builders. A plain value type. Rotations
// act on column vectors; a positive angle about +z takes +x onto +y.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    float Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }

    // The upper 3x3 of m.
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix3x3f& SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix3x3f& SetScale(const Vector3f& s);
    // Rotation about a unit axis by angle radians.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);

    bool IsIdentity(float epsilon = 1e-5f) const;
    // this = this * scale matrix.
    Matrix3x3f& Scale(const Vector3f& s);
    float GetDeterminant() const;
    Matrix3x3f& Transpose();
    // Both inverses make the matrix all zeros and return false when it is singular.
    bool Invert();
    // The transpose of the inverse: the normal matrix of a linear map.
    bool InvertTranspose();

    Matrix3x3f& operator*=(float k);
    Matrix3x3f& operator*=(const Matrix3x3f& rhs);
    // this = this * upper 3x3 of rhs.
    Matrix3x3f& operator*=(const Matrix4x4f& rhs);

    Vector3f MultiplyVector3(const Vector3f& v) const;
};

// Rotation for the transform's Euler order (z first, then x, then y): Ry * Rx * Rz.
void EulerToMatrix(const Vector3f& eulerRadians, Matrix3x3f& out);
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
// Rotation taking the unit vector from onto the unit vector to; opposite vectors give a half
// turn about an axis perpendicular to from.
void FromToRotation(Matrix3x3f& out, const Vector3f& from, const Vector3f& to);
void FromToRotation(Matrix4x4f& out, const Vector3f& from, const Vector3f& to);
// Basis whose z axis points along forward and whose y axis leans towards up. False with the
// identity in out when forward is zero or parallel to up; false with out untouched when the
// basis could not be made orthonormal (a caller must not read out then).
bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out);
