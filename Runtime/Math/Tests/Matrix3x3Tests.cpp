#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/EulerAngles.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

namespace
{
Matrix3x3f Diagonal(float a, float b, float c)
{
    Matrix3x3f m;
    return m.SetScale(Vector3f(a, b, c));
}

Matrix3x3f Identity3()
{
    Matrix3x3f m;
    return m.SetIdentity();
}
} // namespace

TEST(Matrix3x3FromTo, OppositeVectorsGiveAHalfTurn)
{
    struct Case
    {
        Vector3f from;
        Matrix3x3f expected;
    };
    const Case cases[] = {
        {Vector3f(0, 1, 0), Diagonal(1, -1, -1)}, // about x
        {Vector3f(1, 0, 0), Diagonal(-1, 1, -1)}, // from along x: about y
        {Vector3f(0, 0, 1), Diagonal(1, -1, -1)},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        FromToRotation(m, c.from, -c.from);
        EXPECT_TRUE(Matrices3Near(m, c.expected, 1e-6f));
    }
}

TEST(Matrix3x3FromTo, EqualVectorsGiveExactlyTheIdentity)
{
    const Vector3f v = Normalize(Vector3f(0.3f, -0.5f, 0.8f));
    Matrix3x3f m;
    m.SetZero();
    FromToRotation(m, v, v);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], Identity3()[i]);
}

TEST(Matrix3x3FromTo, GeneralRotationTakesFromOntoTo)
{
    const Vector3f pairs[][2] = {
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-3, 1, 0.5f))},
        {Normalize(Vector3f(0.2f, -1, 0.1f)), Normalize(Vector3f(-0.2f, 1, 0.15f))}, // nearly opposite
    };
    for (const auto& pair : pairs)
    {
        Matrix3x3f m;
        FromToRotation(m, pair[0], pair[1]);
        EXPECT_TRUE(VectorsNear(m.MultiplyVector3(pair[0]), pair[1], 2e-5f));
        EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-4f);
        Matrix4x4f wide;
        FromToRotation(wide, pair[0], pair[1]);
        EXPECT_TRUE(VectorsNear(wide.MultiplyPoint3(pair[0]), pair[1], 2e-5f));
        EXPECT_EQ(wide.Get(3, 3), 1.0f);
    }
}

TEST(Matrix3x3LookRotation, BuildsABasisOrReportsFailure)
{
    Matrix3x3f m;
    EXPECT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 1), Vector3f(0, 1, 0), m));
    EXPECT_TRUE(m.IsIdentity(1e-6f));

    m.SetZero();
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 1), Vector3f(0, 0, 1), m));
    EXPECT_TRUE(m.IsIdentity(0.0f));
    m.SetZero();
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), m));
    EXPECT_TRUE(m.IsIdentity(0.0f));

    // Forward along +x with a tilted up: z follows forward, y leans to up, the basis is right-handed.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(5, 0, 0), Vector3f(0, 1, 1), m));
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f(0, 0, 1)), Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f(0, 1, 0)), Normalize(Vector3f(0, 1, 1)), 1e-6f));
    EXPECT_NEAR(m.GetDeterminant(), 1.0f, 1e-6f);
}

TEST(Matrix3x3Rotations, EulerAxisAngleAndQuaternionForms)
{
    Matrix3x3f m;
    EulerToMatrix(Vector3f(0, kPI / 2, 0), m);
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f(0, 0, 1)), Vector3f(1, 0, 0), 1e-6f));

    m.SetAxisAngle(Vector3f(0, 0, 1), kPI / 2);
    EXPECT_TRUE(VectorsNear(m.MultiplyVector3(Vector3f(1, 0, 0)), Vector3f(0, 1, 0), 1e-6f));

    // The Euler matrix is z first, then x, then y.
    const Vector3f euler(0.4f, -1.1f, 2.3f);
    EulerToMatrix(euler, m);
    Matrix3x3f rx, ry, rz;
    rx.SetAxisAngle(Vector3f(1, 0, 0), euler.x);
    ry.SetAxisAngle(Vector3f(0, 1, 0), euler.y);
    rz.SetAxisAngle(Vector3f(0, 0, 1), euler.z);
    Matrix3x3f composed = ry;
    composed *= rx;
    composed *= rz;
    EXPECT_TRUE(Matrices3Near(m, composed, 1e-6f));

    Matrix3x3f fromQuaternion;
    QuaternionToMatrix3x3(EulerToQuaternion(euler, kOrderZXY), fromQuaternion);
    EXPECT_TRUE(Matrices3Near(m, fromQuaternion, 1e-6f));
}

TEST(Matrix3x3Inverse, InvertAndInvertTranspose)
{
    Matrix3x3f rotation;
    rotation.SetAxisAngle(Normalize(Vector3f(1, 2, -1)), 0.7f);
    Matrix3x3f normal = rotation;
    ASSERT_TRUE(normal.InvertTranspose());
    EXPECT_TRUE(Matrices3Near(normal, rotation, 1e-6f));

    Matrix3x3f scale = Diagonal(2, 4, 8);
    ASSERT_TRUE(scale.InvertTranspose());
    EXPECT_TRUE(Matrices3Near(scale, Diagonal(0.5f, 0.25f, 0.125f), 0.0f));

    Matrix3x3f general;
    general.SetBasis(Vector3f(1, 2, 0), Vector3f(0, 1, 3), Vector3f(4, 0, 1));
    Matrix3x3f inverse = general;
    ASSERT_TRUE(inverse.Invert());
    Matrix3x3f product = general;
    product *= inverse;
    EXPECT_TRUE(product.IsIdentity(1e-6f));
    EXPECT_FLOAT_EQ(general.GetDeterminant(), 25.0f);

    Matrix3x3f singular;
    singular.SetBasis(Vector3f(1, 2, 3), Vector3f(0, 0, 0), Vector3f(4, 5, 6));
    EXPECT_FALSE(singular.Invert());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(singular[i], 0.0f);
}

TEST(Matrix3x3Products, ScalarMatrixAndWideProducts)
{
    Matrix3x3f a;
    a.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 10));
    EXPECT_EQ(a.Get(1, 2), 6.0f);
    Matrix3x3f doubled = a;
    doubled *= 2.0f;
    EXPECT_EQ(doubled.Get(2, 2), 20.0f);

    Matrix4x4f wide;
    wide.SetScale(Vector3f(1, 10, 100));
    wide.Get(0, 3) = 55.0f; // translation plays no part
    Matrix3x3f viaWide = a;
    viaWide *= wide;
    Matrix3x3f viaScale = a;
    viaScale.Scale(Vector3f(1, 10, 100));
    EXPECT_TRUE(Matrices3Near(viaWide, viaScale, 0.0f));
    EXPECT_EQ(viaScale.Get(0, 2), 300.0f);

    Matrix3x3f transposed = a;
    transposed.Transpose();
    EXPECT_EQ(transposed.Get(2, 1), 6.0f);
    Matrix3x3f narrowed;
    narrowed.FromMatrix4x4(wide);
    EXPECT_TRUE(Matrices3Near(narrowed, Diagonal(1, 10, 100), 0.0f));
}
