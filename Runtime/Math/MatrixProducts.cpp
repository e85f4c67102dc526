// Matrix products, transposes and bulk point transforms.

#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Math/Matrix4x4.h"

void MultiplyMatrices4x4Scalar(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out.Get(r, c) = lhs.Get(r, 0) * rhs.Get(0, c) + lhs.Get(r, 1) * rhs.Get(1, c) +
                            lhs.Get(r, 2) * rhs.Get(2, c) + lhs.Get(r, 3) * rhs.Get(3, c);
}

namespace
{
// Each output column is the left-hand columns weighted by the right-hand column's elements,
// accumulated in the same order as the scalar form so that both round alike.
inline void MultiplyColumns(const float* lhs, const float* rhs, float* out)
{
    __m128 l0 = _mm_loadu_ps(lhs + 0);
    __m128 l1 = _mm_loadu_ps(lhs + 4);
    __m128 l2 = _mm_loadu_ps(lhs + 8);
    __m128 l3 = _mm_loadu_ps(lhs + 12);
    __m128 columns[4];
    for (int c = 0; c < 4; ++c)
    {
        const float* r = rhs + c * 4;
        __m128 sum = _mm_mul_ps(l0, _mm_set1_ps(r[0]));
        sum = _mm_add_ps(sum, _mm_mul_ps(l1, _mm_set1_ps(r[1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(l2, _mm_set1_ps(r[2])));
        sum = _mm_add_ps(sum, _mm_mul_ps(l3, _mm_set1_ps(r[3])));
        columns[c] = sum;
    }
    for (int c = 0; c < 4; ++c)
        _mm_storeu_ps(out + c * 4, columns[c]);
}
} // namespace

void MultiplyMatrices4x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out)
{
    MultiplyColumns(lhs.GetPtr(), rhs.GetPtr(), out.GetPtr());
}

void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out)
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) =
                lhs.Get(r, 0) * rhs.Get(0, c) + lhs.Get(r, 1) * rhs.Get(1, c) + lhs.Get(r, 2) * rhs.Get(2, c);
        out.Get(r, 3) = lhs.Get(r, 0) * rhs.Get(0, 3) + lhs.Get(r, 1) * rhs.Get(1, 3) +
                        lhs.Get(r, 2) * rhs.Get(2, 3) + lhs.Get(r, 3);
    }
    out.Get(3, 0) = out.Get(3, 1) = out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
}

void MultiplyMatrixArray4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyColumns(lhs[i].GetPtr(), rhs[i].GetPtr(), out[i].GetPtr());
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        float temp[16];
        MultiplyColumns(base.GetPtr(), a[i].GetPtr(), temp);
        MultiplyColumns(temp, b[i].GetPtr(), out[i].GetPtr());
    }
}

void TransposeMatrix4x4(const Matrix4x4f& src, Matrix4x4f& dst)
{
    Matrix4x4f copy = src;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            dst.Get(r, c) = copy.Get(c, r);
}

namespace
{
// Reads and writes go through memcpy so that strided data need not be aligned for floats.
template <bool kWithTranslation>
void TransformStrided(const Matrix4x4f& m, const std::uint8_t* in, size_t inStride, std::uint8_t* out,
                      size_t outStride, size_t count)
{
    const float m00 = m.Get(0, 0), m01 = m.Get(0, 1), m02 = m.Get(0, 2);
    const float m10 = m.Get(1, 0), m11 = m.Get(1, 1), m12 = m.Get(1, 2);
    const float m20 = m.Get(2, 0), m21 = m.Get(2, 1), m22 = m.Get(2, 2);
    const float t0 = kWithTranslation ? m.Get(0, 3) : 0.0f;
    const float t1 = kWithTranslation ? m.Get(1, 3) : 0.0f;
    const float t2 = kWithTranslation ? m.Get(2, 3) : 0.0f;
    for (size_t i = 0; i < count; ++i, in += inStride, out += outStride)
    {
        float p[3];
        std::memcpy(p, in, sizeof(p));
        float result[3];
        result[0] = m00 * p[0] + m01 * p[1] + m02 * p[2];
        result[1] = m10 * p[0] + m11 * p[1] + m12 * p[2];
        result[2] = m20 * p[0] + m21 * p[1] + m22 * p[2];
        if constexpr (kWithTranslation)
        {
            result[0] += t0;
            result[1] += t1;
            result[2] += t2;
        }
        std::memcpy(out, result, sizeof(result));
    }
}
} // namespace

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    TransformPointsStrided3x4(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPointsStrided3x4(const Matrix4x4f& m, const void* in, size_t inStride, void* out,
                               size_t outStride, size_t count)
{
    TransformStrided<true>(m, static_cast<const std::uint8_t*>(in), inStride, static_cast<std::uint8_t*>(out),
                           outStride, count);
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    TransformPointsStrided3x3(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPointsStrided3x3(const Matrix4x4f& m, const void* in, size_t inStride, void* out,
                               size_t outStride, size_t count)
{
    TransformStrided<false>(m, static_cast<const std::uint8_t*>(in), inStride,
                            static_cast<std::uint8_t*>(out), outStride, count);
}
