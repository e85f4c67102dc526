// InvertAffineRobust: regular matrices at any scale give the true inverse; singular ones their
// pseudo-inverse (checked against R D⁺ Rᵀ for a rotated diagonal, and by the pseudo-inverse
// identities); a zero matrix gives a zero part and translation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Runtime/Math/EulerAngles.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/RobustAffineInverse.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

namespace
{
// R diag(d) Rᵀ with translation t, R a fixed rotation about a skew axis.
Matrix4x4f RotatedDiagonal(const Vector3f& d, const Vector3f& t, Matrix3x3f& rotation)
{
    rotation.SetAxisAngle(Normalize(Vector3f(1, 2, 3)), 0.7f);
    Matrix4x4f r;
    r.FromMatrix3x3(rotation);
    Matrix4x4f rt = r;
    rt.Transpose();
    Matrix4x4f diag, tmp, out;
    diag.SetScale(d);
    MultiplyMatrices4x4(r, diag, tmp);
    MultiplyMatrices4x4(tmp, rt, out);
    out.Get(0, 3) = t.x;
    out.Get(1, 3) = t.y;
    out.Get(2, 3) = t.z;
    return out;
}

// The 3x3 product of two affine matrices' upper-left parts.
Matrix4x4f Product3x3(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    out.SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return out;
}

Matrix4x4f Part3x3(const Matrix4x4f& m)
{
    Matrix4x4f out = m;
    out.Get(0, 3) = out.Get(1, 3) = out.Get(2, 3) = 0.0f;
    out.Get(3, 0) = out.Get(3, 1) = out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
    return out;
}

TEST(InvertAffineRobust, RegularMatricesAtAnyScaleGiveTheInverse)
{
    const float scales[] = {1e-4f, 1.0f, 3e3f};
    for (float scale : scales)
    {
        SCOPED_TRACE(scale);
        Matrix4x4f m;
        m.SetTRS(Vector3f(4, -2, 7), EulerToQuaternion(Vector3f(0.3f, -1.1f, 2.0f), 0),
                 Vector3f(2, 0.5f, 3) * scale);
        Matrix4x4f expected;
        ASSERT_TRUE(InvertMatrix4x4Full(m, expected));
        const Matrix4x4f inverse = InvertAffineRobust(m);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(inverse[i], expected[i], 1e-4f * std::max(1.0f, std::fabs(expected[i])));
    }
}

TEST(InvertAffineRobust, SingularMatricesGiveTheirPseudoInverse)
{
    struct Case
    {
        const char* what;
        Vector3f diagonal;
    };
    const Case cases[] = {{"flattened along one axis", {2, 0, 3}},
                          {"a line", {0, 5, 0}},
                          {"one axis below the threshold", {1, 1e-9f, 4}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Matrix3x3f rotation;
        const Vector3f t(1, -3, 2);
        const Matrix4x4f m = RotatedDiagonal(c.diagonal, t, rotation);
        Vector3f pseudo;
        for (int i = 0; i < 3; ++i)
            pseudo[i] = c.diagonal[i] > 1e-6f ? 1.0f / c.diagonal[i] : 0.0f;
        Matrix3x3f unused;
        const Matrix4x4f expected3x3 = Part3x3(RotatedDiagonal(pseudo, Vector3f(0, 0, 0), unused));
        const Matrix4x4f inverse = InvertAffineRobust(m);
        EXPECT_TRUE(MatricesNear(Part3x3(inverse), expected3x3, 2e-4f));
        // M M⁺ M = M and M⁺ M M⁺ = M⁺.
        EXPECT_TRUE(MatricesNear(Product3x3(Product3x3(m, inverse), m), Part3x3(m), 2e-4f));
        EXPECT_TRUE(MatricesNear(Product3x3(Product3x3(inverse, m), inverse), Part3x3(inverse), 2e-4f));
        // The translation is undone through the pseudo-inverse.
        const Vector3f back = inverse.MultiplyVector3(t);
        EXPECT_TRUE(VectorsNear(Vector3f(inverse.Get(0, 3), inverse.Get(1, 3), inverse.Get(2, 3)), -back, 1e-4f));
        EXPECT_EQ(inverse.Get(3, 0), 0.0f);
        EXPECT_EQ(inverse.Get(3, 3), 1.0f);
    }
}

TEST(InvertAffineRobust, ZeroSizeGivesZeroPartAndTranslation)
{
    Matrix4x4f m;
    m.SetZero();
    m.Get(0, 3) = 5.0f;
    m.Get(3, 3) = 1.0f;
    m.Get(0, 0) = 1e-20f;
    Matrix4x4f expected;
    expected.SetZero();
    expected.Get(3, 3) = 1.0f;
    EXPECT_TRUE(MatricesNear(InvertAffineRobust(m), expected, 0.0f));
}
} // namespace
