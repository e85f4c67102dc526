// InvertAffineRobust: the columns are first scaled to a mean length of one, so the determinant
// test means the same at every scale. A regular part is inverted by cofactors; a (nearly)
// singular one through its singular value decomposition, found by Jacobi eigenanalysis of MᵀM
// with approximate Givens rotations: branch-light, a fixed number of sweeps, no failure.

#include "Runtime/Math/RobustAffineInverse.h"

#include <cmath>

namespace
{
struct Matrix3
{
    float m[3][3]; // [row][column]
};

constexpr int kJacobiSweeps = 5;
// 3 + 2√2: the half-angle estimate is only used where it is accurate.
constexpr float kGivensAccuracyBound = 5.8284273f;
// cos and sin of π/8, the rotation taken where the estimate is not accurate.
constexpr float kFallbackCos = 0.9238795f;
constexpr float kFallbackSin = 0.38268343f;
constexpr float kSmallSingularValue = 1e-6f;

Vector3f GetColumn(const Matrix4x4f& m, int c)
{
    return Vector3f(m.Get(0, c), m.Get(1, c), m.Get(2, c));
}

// One Jacobi step on the symmetric matrix s in the plane (p, q): s = Qᵀ s Q and v = v Q, with Q
// the rotation whose half angle approximately zeroes s[p][q].
void JacobiRotate(Matrix3& s, Matrix3& v, int p, int q)
{
    float ch = 2.0f * (s.m[p][p] - s.m[q][q]);
    float sh = s.m[p][q];
    if (kGivensAccuracyBound * sh * sh < ch * ch)
    {
        const float w = 1.0f / std::sqrt(ch * ch + sh * sh);
        ch *= w;
        sh *= w;
    }
    else
    {
        ch = kFallbackCos;
        sh = kFallbackSin;
    }
    const float c = ch * ch - sh * sh;
    const float sn = 2.0f * ch * sh;
    // s Q: columns p and q.
    for (int r = 0; r < 3; ++r)
    {
        const float a = s.m[r][p], b = s.m[r][q];
        s.m[r][p] = c * a + sn * b;
        s.m[r][q] = -sn * a + c * b;
        const float va = v.m[r][p], vb = v.m[r][q];
        v.m[r][p] = c * va + sn * vb;
        v.m[r][q] = -sn * va + c * vb;
    }
    // Qᵀ (s Q): rows p and q.
    for (int col = 0; col < 3; ++col)
    {
        const float a = s.m[p][col], b = s.m[q][col];
        s.m[p][col] = c * a + sn * b;
        s.m[q][col] = -sn * a + c * b;
    }
}

// Pseudo-inverse of a: with a = U Σ Vᵀ, the sum over the singular values above the threshold of
// v_i u_iᵀ / σ_i, where u_i σ_i = a v_i.
Matrix3 PseudoInverse(const Matrix3& a)
{
    Matrix3 s{}, v{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            s.m[r][c] = a.m[0][r] * a.m[0][c] + a.m[1][r] * a.m[1][c] + a.m[2][r] * a.m[2][c];
            v.m[r][c] = r == c ? 1.0f : 0.0f;
        }
    for (int sweep = 0; sweep < kJacobiSweeps; ++sweep)
    {
        JacobiRotate(s, v, 0, 1);
        JacobiRotate(s, v, 0, 2);
        JacobiRotate(s, v, 1, 2);
    }
    Matrix3 result{};
    for (int i = 0; i < 3; ++i)
    {
        float av[3];
        for (int r = 0; r < 3; ++r)
            av[r] = a.m[r][0] * v.m[0][i] + a.m[r][1] * v.m[1][i] + a.m[r][2] * v.m[2][i];
        const float sigma = std::sqrt(av[0] * av[0] + av[1] * av[1] + av[2] * av[2]);
        if (!(sigma >= kSmallSingularValue))
            continue;
        const float inverseSquared = 1.0f / (sigma * sigma);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                result.m[r][c] += v.m[r][i] * av[c] * inverseSquared;
    }
    return result;
}
} // namespace

Matrix4x4f InvertAffineRobust(const Matrix4x4f& m)
{
    Matrix4x4f result;
    result.SetIdentity();
    Vector3f a = GetColumn(m, 0), b = GetColumn(m, 1), c = GetColumn(m, 2);
    const Vector3f t = GetColumn(m, 3);
    const float meanSquare = (SqrMagnitude(a) + SqrMagnitude(b) + SqrMagnitude(c)) * 0.333333f;
    if (meanSquare < 1e-30f)
    {
        for (int col = 0; col < 3; ++col)
            result.Get(col, col) = 0.0f;
        return result;
    }
    const float scale = 1.0f / std::sqrt(meanSquare);
    a = a * scale;
    b = b * scale;
    c = c * scale;

    Matrix3 inverse{};
    const float det = Dot(a, Cross(b, c));
    if (std::fabs(det) > 1e-6f)
    {
        const Vector3f rows[3] = {Cross(b, c) / det, Cross(c, a) / det, Cross(a, b) / det};
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                inverse.m[r][col] = rows[r][col];
    }
    else
    {
        Matrix3 scaled;
        const Vector3f columns[3] = {a, b, c};
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                scaled.m[r][col] = columns[col][r];
        inverse = PseudoInverse(scaled);
    }
    // The inverse of the scaled part, scaled again, is the inverse of the original part.
    for (int r = 0; r < 3; ++r)
    {
        for (int col = 0; col < 3; ++col)
            result.Get(r, col) = inverse.m[r][col] * scale;
        result.Get(r, 3) = -(result.Get(r, 0) * t.x + result.Get(r, 1) * t.y + result.Get(r, 2) * t.z);
    }
    return result;
}
