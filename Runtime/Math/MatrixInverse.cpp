// Inverses, determinant and scale classification of Matrix4x4f.

#include <cmath>
#include <utility>

#include "Runtime/Math/Matrix4x4.h"

namespace
{
typedef float AugmentedRow[8];

// Bottom-up pairwise comparisons: the lower row moves up only when its magnitude in the pivot
// column is strictly greater, so equal candidates keep their order.
void PivotColumn(AugmentedRow* rows[4], int column)
{
    for (int lower = 3; lower > column; --lower)
        if (std::fabs(rows[lower][0][column]) > std::fabs(rows[lower - 1][0][column]))
            std::swap(rows[lower], rows[lower - 1]);
}

void EliminateColumn(AugmentedRow* rows[4], int column)
{
    const float* pivot = *rows[column];
    for (int i = column + 1; i < 4; ++i)
    {
        float* row = *rows[i];
        float factor = row[column] / pivot[column];
        for (int j = column + 1; j < 8; ++j)
            if (j < 4 || pivot[j] != 0.0f)
                row[j] -= factor * pivot[j];
    }
}
} // namespace

bool InvertMatrix4x4Full(const Matrix4x4f& in, Matrix4x4f& out)
{
    AugmentedRow storage[4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            storage[r][c] = in.Get(r, c);
            storage[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    AugmentedRow* rows[4] = {&storage[0], &storage[1], &storage[2], &storage[3]};

    for (int column = 0; column < 3; ++column)
    {
        PivotColumn(rows, column);
        if ((*rows[column])[column] == 0.0f)
        {
            out.SetZero();
            return false;
        }
        EliminateColumn(rows, column);
    }
    float* r0 = *rows[0];
    float* r1 = *rows[1];
    float* r2 = *rows[2];
    float* r3 = *rows[3];
    if (r3[3] == 0.0f)
    {
        out.SetZero();
        return false;
    }

    float scale = 1.0f / r3[3];
    for (int j = 4; j < 8; ++j)
        r3[j] *= scale;
    for (int j = 4; j < 8; ++j)
        r2[j] = (r2[j] - r2[3] * r3[j]) / r2[2];
    for (int j = 4; j < 8; ++j)
        r1[j] = (r1[j] - r1[3] * r3[j] - r1[2] * r2[j]) / r1[1];
    for (int j = 4; j < 8; ++j)
        r0[j] = (r0[j] - r0[3] * r3[j] - r0[2] * r2[j] - r0[1] * r1[j]) / r0[0];

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.Get(r, c) = (*rows[r])[c + 4];
    return true;
}

bool InvertMatrix3DAffine(const Matrix4x4f& in, Matrix4x4f& out)
{
    const float m00 = in.Get(0, 0), m01 = in.Get(0, 1), m02 = in.Get(0, 2);
    const float m10 = in.Get(1, 0), m11 = in.Get(1, 1), m12 = in.Get(1, 2);
    const float m20 = in.Get(2, 0), m21 = in.Get(2, 1), m22 = in.Get(2, 2);

    // Positive and negative terms summed apart keep the cancellation to one final addition.
    const float terms[6] = {m00 * m11 * m22,  m01 * m12 * m20,  m02 * m10 * m21,
                            -m02 * m11 * m20, -m01 * m10 * m22, -m00 * m12 * m21};
    float positive = 0.0f;
    float negative = 0.0f;
    for (float term : terms)
    {
        if (term >= 0.0f)
            positive += term;
        else
            negative += term;
    }
    float det = positive + negative;
    float detSquared = det * det;
    if (static_cast<double>(detSquared) < 1e-25)
    {
        out.SetZero();
        return false;
    }

    float inv = 1.0f / det;
    const float tx = in.Get(0, 3), ty = in.Get(1, 3), tz = in.Get(2, 3);
    const float rows[3][3] = {
        {(m11 * m22 - m12 * m21) * inv, -(m01 * m22 - m02 * m21) * inv, (m01 * m12 - m02 * m11) * inv},
        {-(m10 * m22 - m12 * m20) * inv, (m00 * m22 - m02 * m20) * inv, -(m00 * m12 - m02 * m10) * inv},
        {(m10 * m21 - m11 * m20) * inv, -(m00 * m21 - m01 * m20) * inv, (m00 * m11 - m01 * m10) * inv}};
    for (int r = 0; r < 3; ++r)
    {
        out.Get(r, 0) = rows[r][0];
        out.Get(r, 1) = rows[r][1];
        out.Get(r, 2) = rows[r][2];
        out.Get(r, 3) = -(rows[r][0] * tx + rows[r][1] * ty + rows[r][2] * tz);
    }
    out.Get(3, 0) = out.Get(3, 1) = out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
    return true;
}

float Matrix4x4f::GetDeterminant() const
{
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);

    // 2x2 minors of rows 2 and 3, then expansion along row 0 with 3x3 minors built from them.
    double s01 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    double s02 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    double s03 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    double s12 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    double s13 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    double s23 = m[2][2] * m[3][3] - m[2][3] * m[3][2];

    double c0 = m[1][1] * s23 - m[1][2] * s13 + m[1][3] * s12;
    double c1 = m[1][0] * s23 - m[1][2] * s03 + m[1][3] * s02;
    double c2 = m[1][0] * s13 - m[1][1] * s03 + m[1][3] * s01;
    double c3 = m[1][0] * s12 - m[1][1] * s02 + m[1][2] * s01;
    return static_cast<float>(m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3);
}

int ClassifyMatrixScale(const Matrix4x4f& m, float epsilon)
{
    float lengths[3];
    for (int c = 0; c < 3; ++c)
        lengths[c] = m.Get(0, c) * m.Get(0, c) + m.Get(1, c) * m.Get(1, c) + m.Get(2, c) * m.Get(2, c);
    float lo = std::fmin(std::fmin(lengths[0], lengths[1]), lengths[2]);
    float hi = std::fmax(std::fmax(lengths[0], lengths[1]), lengths[2]);

    if (!((1.0f - epsilon) > lo) && !(hi > (1.0f + epsilon)))
        return kNoScaleTransform;
    if (lo == 0.0f)
        return kNonUniformScaleTransform;
    return (1.0f + epsilon) > std::sqrt(hi) / std::sqrt(lo) ? kUniformScaleTransform
                                                            : kNonUniformScaleTransform;
}
