#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/QuaternionRotations.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

namespace
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4Scalar(a, b, out);
    return out;
}

bool IsAllZero(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != 0.0f)
            return false;
    return true;
}

struct InverseCase
{
    const char* name;
    Matrix4x4f matrix;
    Matrix4x4f inverse;
    float determinant;
};

const InverseCase kInverseCases[] = {
    {"identity", MakeMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
     MakeMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 1.0f},
    {"scale and translation", MakeMatrix({2, 0, 0, 1, 0, 4, 0, 2, 0, 0, 8, 3, 0, 0, 0, 1}),
     MakeMatrix({0.5f, 0, 0, -0.5f, 0, 0.25f, 0, -0.5f, 0, 0, 0.125f, -0.375f, 0, 0, 0, 1}), 64.0f},
    // Row 1 has the larger first element, so the first pivot needs a swap.
    {"blocks needing a pivot swap", MakeMatrix({1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}),
     MakeMatrix({-2, 1, 0, 0, 1.5f, -0.5f, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1}), -2.0f},
    {"zero at the first pivot", MakeMatrix({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}),
     MakeMatrix({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}), 1.0f},
    {"equal pivot candidates", MakeMatrix({1, 1, 0, 0, -1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
     MakeMatrix({0.5f, -0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), 2.0f},
    {"projective row 3", MakeMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1}),
     MakeMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -2, 1}), 1.0f},
};
} // namespace

TEST(Matrix4x4Inverse, FullInverseMatchesHandComputedInverses)
{
    for (const InverseCase& c : kInverseCases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x4f out;
        ASSERT_TRUE(InvertMatrix4x4Full(c.matrix, out));
        EXPECT_TRUE(MatricesNear(out, c.inverse, 1e-6f));
        EXPECT_FLOAT_EQ(c.matrix.GetDeterminant(), c.determinant);

        Matrix4x4f inPlace = c.matrix;
        ASSERT_TRUE(InvertMatrix4x4Full(inPlace, inPlace));
        EXPECT_TRUE(MatricesNear(inPlace, c.inverse, 1e-6f));
    }
}

TEST(Matrix4x4Inverse, FullInverseOfGeneralMatricesGivesIdentityProducts)
{
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    Matrix4x4f pose;
    pose.SetTRS(Vector3f(1, -2, 3), Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.9f)), Vector3f(0.5f, 2, 3));
    const Matrix4x4f matrices[] = {perspective, pose, Product(perspective, pose)};
    for (const Matrix4x4f& m : matrices)
    {
        Matrix4x4f inverse;
        ASSERT_TRUE(InvertMatrix4x4Full(m, inverse));
        EXPECT_TRUE(MatricesNear(Product(m, inverse), Identity(), 1e-4f));
        EXPECT_TRUE(MatricesNear(Product(inverse, m), Identity(), 1e-4f));
    }
}

TEST(Matrix4x4Inverse, FullInverseOfSingularMatricesFailsWithZeroResult)
{
    const Matrix4x4f singular[] = {
        MakeMatrix({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3}), // a zero row
        MakeMatrix({0, 2, 3, 4, 0, 1, 3, 4, 0, 6, 7, 8, 0, 1, 2, 3}), // a zero column
        MakeMatrix({1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3}), // two equal rows
        MakeMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}), // zero last pivot
    };
    for (const Matrix4x4f& m : singular)
    {
        Matrix4x4f out = Identity();
        EXPECT_FALSE(InvertMatrix4x4Full(m, out));
        EXPECT_TRUE(IsAllZero(out));
    }
}

TEST(Matrix4x4Inverse, NaNPivotIsNotTreatedAsSingular)
{
    Matrix4x4f m = Identity();
    m.Get(0, 0) = std::numeric_limits<float>::quiet_NaN();
    Matrix4x4f out;
    EXPECT_TRUE(InvertMatrix4x4Full(m, out));
}

TEST(Matrix4x4Inverse, AffineInverseUndoesAPose)
{
    Matrix4x4f pose;
    pose.SetTRS(Vector3f(4, 5, -6), Normalize(Quaternionf(-0.3f, 0.5f, 0.2f, 0.7f)), Vector3f(2, 0.5f, 3));
    // Row 3 is never read: whatever it holds, the result is affine.
    pose.Get(3, 0) = 7.0f;
    pose.Get(3, 3) = -3.0f;
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix3DAffine(pose, inverse));
    EXPECT_EQ(inverse.Get(3, 0), 0.0f);
    EXPECT_EQ(inverse.Get(3, 1), 0.0f);
    EXPECT_EQ(inverse.Get(3, 2), 0.0f);
    EXPECT_EQ(inverse.Get(3, 3), 1.0f);

    const Vector3f p(0.25f, -1.5f, 2.0f);
    EXPECT_TRUE(VectorsNear(inverse.MultiplyPoint3(pose.MultiplyPoint3(p)), p, 1e-5f));
    EXPECT_TRUE(VectorsNear(pose.MultiplyPoint3(inverse.MultiplyPoint3(p)), p, 1e-5f));
}

TEST(Matrix4x4Inverse, AffineInverseFailsBelowTheSquaredDeterminantThreshold)
{
    struct Case
    {
        float scale;
        bool invertible;
    };
    // det = scale^3: 1e-15 squares to 1e-30 (fails), 1e-6 squares to 1e-12 (succeeds); a det of
    // about 3.2e-13 sits just either side of 1e-25 when squared.
    const Case cases[] = {{1e-5f, false}, {0.01f, true}, {0.0f, false}, {6.7e-5f, false}, {7.0e-5f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        Matrix4x4f m;
        m.SetScale(Vector3f(c.scale, c.scale, c.scale));
        m.Get(0, 3) = 1.0f;
        Matrix4x4f out = Identity();
        EXPECT_EQ(InvertMatrix3DAffine(m, out), c.invertible);
        if (c.invertible)
        {
            EXPECT_NEAR(out.Get(0, 0) * c.scale, 1.0f, 1e-5f);
            EXPECT_NEAR(out.Get(0, 3) * c.scale, -1.0f, 1e-5f);
        }
        else
            EXPECT_TRUE(IsAllZero(out));
    }
}

TEST(Matrix4x4Determinant, MatchesHandComputedValues)
{
    EXPECT_FLOAT_EQ(MakeMatrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5}).GetDeterminant(), 120.0f);
    EXPECT_FLOAT_EQ(MakeMatrix({0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}).GetDeterminant(), 1.0f);
    EXPECT_FLOAT_EQ(MakeMatrix({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).GetDeterminant(), -1.0f);
    EXPECT_FLOAT_EQ(MakeMatrix({1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2}).GetDeterminant(), 72.0f);
    Matrix4x4f pose;
    pose.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), Vector3f(2, 3, 4));
    EXPECT_NEAR(pose.GetDeterminant(), 24.0f, 1e-4f);
}

TEST(Matrix4x4Projection, PerspectiveMatchesHandComputedValues)
{
    Matrix4x4f m;
    m.SetPerspective(90.0f, 1.0f, 1.0f, 3.0f);
    EXPECT_NEAR(m.Get(0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(m.Get(1, 1), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m.Get(2, 2), -2.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 3), -3.0f);
    EXPECT_EQ(m.Get(3, 2), -1.0f);
    EXPECT_EQ(m.Get(3, 3), 0.0f);
    int zeros = 0;
    for (int i = 0; i < 16; ++i)
        zeros += m[i] == 0.0f;
    EXPECT_EQ(zeros, 11);

    // cot(30 degrees) = sqrt(3); (100 + 0.5) / (0.5 - 100); 2 * 0.5 * 100 / (0.5 - 100).
    m.SetPerspective(60.0f, 2.0f, 0.5f, 100.0f);
    EXPECT_NEAR(m.Get(1, 1), 1.7320508f, 1e-6f);
    EXPECT_NEAR(m.Get(0, 0), 0.8660254f, 1e-6f);
    EXPECT_NEAR(m.Get(2, 2), -1.0100503f, 1e-6f);
    EXPECT_NEAR(m.Get(2, 3), -1.0050251f, 1e-6f);

    Matrix4x4f cotan;
    cotan.SetPerspectiveCotan(1.7320508f, 0.5f, 100.0f);
    EXPECT_FLOAT_EQ(cotan.Get(0, 0), 1.7320508f);
    EXPECT_FLOAT_EQ(cotan.Get(2, 2), m.Get(2, 2));
    EXPECT_FLOAT_EQ(cotan.Get(2, 3), m.Get(2, 3));
}

TEST(Matrix4x4Projection, OrthographicMatchesHandComputedValues)
{
    Matrix4x4f m;
    m.SetOrtho(-2.0f, 6.0f, -1.0f, 3.0f, 1.0f, 11.0f);
    const Matrix4x4f expected =
        MakeMatrix({0.25f, 0, 0, -0.5f, 0, 0.5f, 0, -0.5f, 0, 0, -0.2f, -1.2f, 0, 0, 0, 1});
    EXPECT_TRUE(MatricesNear(m, expected, 1e-7f));
    // The box corners map onto the unit cube (the camera looks down -z).
    EXPECT_TRUE(VectorsNear(m.MultiplyPoint3(Vector3f(-2, -1, -1)), Vector3f(-1, -1, -1), 1e-6f));
    EXPECT_TRUE(VectorsNear(m.MultiplyPoint3(Vector3f(6, 3, -11)), Vector3f(1, 1, 1), 1e-6f));
}

TEST(Matrix4x4Projection, FrustumMatchesHandComputedValues)
{
    Matrix4x4f m;
    m.SetFrustum(-1.0f, 3.0f, -2.0f, 2.0f, 2.0f, 6.0f);
    const Matrix4x4f expected = MakeMatrix({1, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, -2, -6, 0, 0, -1, 0});
    EXPECT_TRUE(MatricesNear(m, expected, 1e-7f));
}

TEST(Matrix4x4Projection, AdjustDepthRangeOnOrthographicChangesOnlyDepthTerms)
{
    Matrix4x4f m;
    m.SetOrtho(-2.0f, 6.0f, -1.0f, 3.0f, 1.0f, 11.0f);
    Matrix4x4f adjusted = m;
    adjusted.AdjustDepthRange(1.0f, 2.0f, 22.0f);
    for (int i = 0; i < 16; ++i)
    {
        if (i == 10 || i == 14)
            continue;
        EXPECT_EQ(adjusted[i], m[i]) << "element " << i;
    }
    EXPECT_FLOAT_EQ(adjusted.Get(2, 2), -0.1f);
    EXPECT_FLOAT_EQ(adjusted.Get(2, 3), -1.2f);
}

TEST(Matrix4x4Projection, AdjustDepthRangeOnPerspectiveKeepsTheFieldOfView)
{
    Matrix4x4f m;
    m.SetPerspective(70.0f, 1.6f, 0.3f, 1000.0f);
    m.AdjustDepthRange(0.3f, 2.0f, 50.0f);
    Matrix4x4f expected;
    expected.SetPerspective(70.0f, 1.6f, 2.0f, 50.0f);
    EXPECT_TRUE(MatricesNear(m, expected, 1e-5f));

    // An off-centre frustum keeps its shape, scaled to the new near plane.
    Matrix4x4f offCentre;
    offCentre.SetFrustum(-1.0f, 3.0f, -2.0f, 2.0f, 2.0f, 6.0f);
    offCentre.AdjustDepthRange(2.0f, 1.0f, 9.0f);
    Matrix4x4f scaled;
    scaled.SetFrustum(-0.5f, 1.5f, -1.0f, 1.0f, 1.0f, 9.0f);
    EXPECT_TRUE(MatricesNear(offCentre, scaled, 1e-6f));
}

TEST(Matrix4x4Compare, IdentityTestAndApproximateComparison)
{
    Matrix4x4f m = Identity();
    EXPECT_TRUE(m.IsIdentity(1e-5f));
    m.Get(2, 1) = 5e-6f;
    EXPECT_TRUE(m.IsIdentity(1e-5f));
    m.Get(2, 1) = 2e-5f;
    EXPECT_FALSE(m.IsIdentity(1e-5f));
    for (int i = 0; i < 16; ++i)
    {
        Matrix4x4f withNaN = Identity();
        withNaN[i] = std::numeric_limits<float>::quiet_NaN();
        EXPECT_FALSE(withNaN.IsIdentity(1e-5f)) << "NaN at " << i;
        EXPECT_FALSE(CompareApproximately(withNaN, Identity(), 1.0f)) << "NaN at " << i;
    }
    EXPECT_TRUE(CompareApproximately(m, Identity(), 2e-5f));
    EXPECT_FALSE(CompareApproximately(m, Identity(), 1e-5f));
}

TEST(Matrix4x4Compare, ClassifyMatrixScale)
{
    struct Case
    {
        const char* name;
        Vector3f scale;
        bool rotated;
        int expected;
    };
    // sqrt(1.000005) squares back to 1.000005: within 1 + 1e-5 as a squared length.
    const float nearlyOne = std::sqrt(1.000005f);
    const Case cases[] = {
        {"rotation only", Vector3f(1, 1, 1), true, kNoScaleTransform},
        {"squared length within epsilon", Vector3f(nearlyOne, 1, 1), false, kNoScaleTransform},
        {"uniform scale", Vector3f(2, 2, 2), true, kUniformScaleTransform},
        {"uniform shrink", Vector3f(0.5f, 0.5f, 0.5f), false, kUniformScaleTransform},
        {"non-uniform scale", Vector3f(1, 1, 2), true, kNonUniformScaleTransform},
        {"zero column", Vector3f(1, 0, 1), false, kNonUniformScaleTransform},
    };
    const Quaternionf rotation = Normalize(Quaternionf(0.3f, -0.1f, 0.5f, 0.8f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x4f m;
        if (c.rotated)
            m.SetTRS(Vector3f(3, 2, 1), rotation, c.scale);
        else
            m.SetScale(c.scale);
        EXPECT_EQ(ClassifyMatrixScale(m, 1e-5f), c.expected);
    }
}

TEST(Matrix4x4Construction, PoseBuildersAgreeWithTheirDefinitions)
{
    const Vector3f position(1, -2, 3);
    const Quaternionf rotation = Normalize(Quaternionf(0.1f, 0.7f, -0.2f, 0.6f));
    const Vector3f scale(2, 3, 0.5f);
    const Vector3f p(0.5f, 1.5f, -2.5f);

    Matrix4x4f trs;
    trs.SetTRS(position, rotation, scale);
    const Vector3f scaled(p.x * scale.x, p.y * scale.y, p.z * scale.z);
    EXPECT_TRUE(VectorsNear(trs.MultiplyPoint3(p), Rotate(rotation, scaled) + position, 1e-5f));

    Matrix4x4f tr, trInverse;
    tr.SetTR(position, rotation);
    trInverse.SetTRInverse(position, rotation);
    EXPECT_TRUE(MatricesNear(Product(trInverse, tr), Identity(), 1e-5f));

    // Scale and Translate multiply on the right.
    Matrix4x4f scaleMatrix, translateMatrix;
    scaleMatrix.SetScale(scale);
    translateMatrix.SetTranslate(position);
    Matrix4x4f m = tr;
    m.Scale(scale);
    EXPECT_TRUE(MatricesNear(m, Product(tr, scaleMatrix), 1e-6f));
    m = tr;
    m.Translate(position);
    EXPECT_TRUE(MatricesNear(m, Product(tr, translateMatrix), 1e-6f));

    Matrix4x4f basis, transposedBasis;
    const Vector3f a(1, 2, 3), b(4, 5, 6), c(7, 8, 9);
    basis.SetBasis(a, b, c);
    transposedBasis.SetBasisTransposed(a, b, c);
    transposedBasis.Transpose();
    EXPECT_TRUE(MatricesNear(basis, transposedBasis, 0.0f));
    Matrix4x4f positioned;
    positioned.SetPositionAndBasis(position, a, b, c);
    EXPECT_TRUE(VectorsNear(positioned.MultiplyPoint3(Vector3f(1, 0, 0)), a + position, 0.0f));
    EXPECT_EQ(positioned.Get(3, 3), 1.0f);
    EXPECT_EQ(positioned.Get(3, 0), 0.0f);
}

TEST(Matrix4x4Products, VectorAndScalarProductsAgree)
{
    const Matrix4x4f a = MakeMatrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const Matrix4x4f b = MakeMatrix({0.5f, -1, 2, 0, 3, 0.25f, -2, 1, 1, 1, 1, 1, -3, 2, 0, 4});
    // Row 0 of a times column 0 of b: 0.5 + 6 + 3 - 12.
    Matrix4x4f scalar, vector;
    MultiplyMatrices4x4Scalar(a, b, scalar);
    EXPECT_FLOAT_EQ(scalar.Get(0, 0), -2.5f);
    MultiplyMatrices4x4(a, b, vector);
    EXPECT_TRUE(MatricesNear(vector, scalar, 0.0f));

    Matrix4x4f self = a;
    self *= self;
    Matrix4x4f squared;
    MultiplyMatrices4x4Scalar(a, a, squared);
    EXPECT_TRUE(MatricesNear(self, squared, 0.0f));

    const Matrix4x4f lhs[2] = {a, b};
    const Matrix4x4f rhs[2] = {b, a};
    Matrix4x4f out[2];
    MultiplyMatrixArray4x4(lhs, rhs, out, 2);
    EXPECT_TRUE(MatricesNear(out[0], Product(a, b), 0.0f));
    EXPECT_TRUE(MatricesNear(out[1], Product(b, a), 0.0f));

    Matrix4x4f base = Identity();
    base.Get(0, 3) = 5.0f;
    MultiplyMatrixArrayWithBase4x4(base, lhs, rhs, out, 2);
    EXPECT_TRUE(MatricesNear(out[0], Product(Product(base, a), b), 1e-4f));
    EXPECT_TRUE(MatricesNear(out[1], Product(Product(base, b), a), 1e-4f));
}

TEST(Matrix4x4Products, AffineProductIgnoresRow3)
{
    Matrix4x4f a, b;
    a.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0.2f, 0.3f, 0.1f, 0.9f)), Vector3f(1, 2, 1));
    b.SetTRS(Vector3f(-1, 0, 4), Normalize(Quaternionf(-0.5f, 0.1f, 0.4f, 0.7f)), Vector3f(3, 1, 1));
    const Matrix4x4f expected = Product(a, b);
    a.Get(3, 0) = 9.0f;
    a.Get(3, 3) = 2.0f;
    b.Get(3, 1) = -4.0f;
    Matrix4x4f out;
    MultiplyMatrices3x4(a, b, out);
    EXPECT_TRUE(MatricesNear(out, expected, 1e-5f));
    EXPECT_EQ(out.Get(3, 0), 0.0f);
    EXPECT_EQ(out.Get(3, 1), 0.0f);
    EXPECT_EQ(out.Get(3, 3), 1.0f);
}

TEST(Matrix4x4Products, TransposeInPlaceAndCopy)
{
    const Matrix4x4f a = MakeMatrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Matrix4x4f t = a;
    TransposeMatrix4x4(t, t);
    const Matrix4x4f expected = MakeMatrix({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16});
    EXPECT_TRUE(MatricesNear(t, expected, 0.0f));
    Matrix4x4f back = t;
    back.Transpose();
    EXPECT_TRUE(MatricesNear(back, a, 0.0f));
}

TEST(Matrix4x4Transforms, BulkTransformsMatchSinglePointTransforms)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0.2f, 0.3f, 0.1f, 0.9f)), Vector3f(2, 1, 0.5f));
    m.Get(3, 0) = 100.0f; // row 3 plays no part
    const Vector3f points[3] = {Vector3f(1, 0, 0), Vector3f(-2, 5, 1), Vector3f(0.5f, 0.5f, -3)};
    Vector3f out[3];
    TransformPoints3x4(m, points, out, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(VectorsNear(out[i], m.MultiplyPoint3(points[i]), 0.0f));
    TransformPoints3x3(m, points, out, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(VectorsNear(out[i], m.MultiplyVector3(points[i]), 0.0f));

    // Interleaved position + normal records transformed in place; the normals stay untouched.
    float records[3][6];
    for (int i = 0; i < 3; ++i)
    {
        std::memcpy(records[i], &points[i], sizeof(Vector3f));
        records[i][3] = records[i][4] = records[i][5] = -7.0f;
    }
    TransformPointsStrided3x4(m, records, sizeof(records[0]), records, sizeof(records[0]), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(VectorsNear(Vector3f(records[i][0], records[i][1], records[i][2]),
                                m.MultiplyPoint3(points[i]), 0.0f));
        EXPECT_EQ(records[i][3], -7.0f);
        EXPECT_EQ(records[i][5], -7.0f);
    }
    TransformPointsStrided3x3(m, points, sizeof(Vector3f), records, sizeof(records[0]), 2);
    EXPECT_TRUE(VectorsNear(Vector3f(records[1][0], records[1][1], records[1][2]),
                            m.MultiplyVector3(points[1]), 0.0f));
}

TEST(Matrix4x4Construction, QuaternionToMatrixRotatesAboutTheAxis)
{
    // A quarter turn about +z takes +x onto +y.
    const float h = std::sqrt(0.5f);
    Matrix4x4f m;
    QuaternionToMatrix(Quaternionf(0, 0, h, h), m);
    EXPECT_TRUE(VectorsNear(m.MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(0, 1, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(m.MultiplyPoint3(Vector3f(0, 0, 1)), Vector3f(0, 0, 1), 1e-6f));
    EXPECT_EQ(m.Get(3, 3), 1.0f);
    EXPECT_EQ(m.Get(0, 3), 0.0f);
}
