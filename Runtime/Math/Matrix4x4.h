#pragma once
// 4x4 single-precision matrix, column-major: element (row r, column c) is stored at c * 4 + r, so
// columns 0..2 are the images of the axes and indices 12..14 the translation. Points are column
// vectors (A * B applies B first). A plain value type: no constructor work, nothing allocates.
// Free functions whose output is a separate argument must not be handed one of their inputs as
// the output unless their comment allows it.

#include <cstddef>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;

class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    explicit Matrix4x4f(const float data[16]);

    float& Get(int row, int column) { return m_Data[column * 4 + row]; }
    float Get(int row, int column) const { return m_Data[column * 4 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisTransposed(const Vector3f& a, const Vector3f& b, const Vector3f& c);
    Matrix4x4f& SetPositionAndBasis(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                    const Vector3f& z);
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // The world-to-local matrix of an unscaled pose.
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);

    // this = this * scale matrix.
    Matrix4x4f& Scale(const Vector3f& s);
    // this = this * translation matrix.
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& Transpose();
    Matrix4x4f& operator*=(const Matrix4x4f& rhs);

    // Rewrites the depth mapping of a projection for new clip planes and keeps the rest of it:
    // an orthographic matrix gets new depth terms only, a perspective one is rebuilt as the
    // frustum it had at oldNear, scaled to newNear.
    void AdjustDepthRange(float oldNear, float newNear, float newFar);

    Vector3f MultiplyPoint3(const Vector3f& p) const;
    Vector3f MultiplyVector3(const Vector3f& v) const;

    // Cofactor expansion in double precision, rounded once to float.
    float GetDeterminant() const;
    // Every element within epsilon of the identity's; NaN fails.
    bool IsIdentity(float epsilon = 1e-5f) const;

    // The projection builders write all 16 elements. Degenerate planes or angles are not
    // guarded: they give infinities or NaNs in the affected elements.
    Matrix4x4f& SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
};

// Rotation of q (assumed unit length) in the upper 3x3, no translation, row 3 (0, 0, 0, 1).
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out);

// out = lhs * rhs in plain float arithmetic.
void MultiplyMatrices4x4Scalar(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out);
// out = lhs * rhs with 4-wide column arithmetic; the same values as the scalar form.
void MultiplyMatrices4x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out);
// Affine product of the upper 3x4 parts; row 3 of out is (0, 0, 0, 1) whatever the inputs hold.
void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out);
void MultiplyMatrixArray4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out, size_t count);
// out[i] = (base * a[i]) * b[i].
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count);
// dst may be src.
void TransposeMatrix4x4(const Matrix4x4f& src, Matrix4x4f& dst);

// General inverse by Gauss-Jordan elimination with partial pivoting; in and out may be the same
// matrix. A zero pivot makes out all zeros and returns false.
bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out);
// Inverse of an affine matrix (row 3 is taken to be (0, 0, 0, 1) and not read). A squared
// determinant below 1e-25 makes out all zeros and returns false. out must not be in.
bool InvertMatrix3DAffine(const Matrix4x4f& in, Matrix4x4f& out);

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

enum MatrixScaleClass
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2
};
// Classifies the scale of the upper 3x3 by its squared column lengths.
int ClassifyMatrixScale(const Matrix4x4f& m, float epsilon);

// Bulk point transforms. The strided forms step source and destination by their own byte
// strides, so equal strides and start addresses transform interleaved data in place.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
void TransformPointsStrided3x4(const Matrix4x4f& m, const void* in, size_t inStride, void* out,
                               size_t outStride, size_t count);
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count);
void TransformPointsStrided3x3(const Matrix4x4f& m, const void* in, size_t inStride, void* out,
                               size_t outStride, size_t count);
