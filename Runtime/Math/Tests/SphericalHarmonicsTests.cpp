#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Tests/MathTestHelpers.h"

namespace
{
// The stored polynomial, evaluated directly from the coefficients.
float Polynomial(const float* c, const Vector3f& d)
{
    return c[0] + c[1] * d.y + c[2] * d.z + c[3] * d.x + c[4] * d.x * d.y + c[5] * d.y * d.z +
           c[6] * (3 * d.z * d.z - 1) + c[7] * d.x * d.z + c[8] * (d.x * d.x - d.y * d.y);
}

ColorRGBAf EvaluateOne(const SphericalHarmonicsL2& sh, const Vector3f& direction)
{
    ColorRGBAf result;
    sh.Evaluate(&direction, 1, &result);
    return result;
}

const Vector3f kDirections[] = {Vector3f(0, 1, 0), Vector3f(0, -1, 0), Vector3f(1, 0, 0),
                                Normalize(Vector3f(1, 1, 1)), Normalize(Vector3f(-0.3f, 0.2f, -0.9f))};
} // namespace

TEST(SphericalHarmonicsL2, AmbientLightIsTheSameInEveryDirection)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddAmbientLight(ColorRGBAf(0.2f, 0.4f, 0.6f, 0.5f));
    for (const Vector3f& d : kDirections)
    {
        ColorRGBAf c = EvaluateOne(sh, d);
        EXPECT_FLOAT_EQ(c.r, 0.2f);
        EXPECT_FLOAT_EQ(c.g, 0.4f);
        EXPECT_FLOAT_EQ(c.b, 0.6f);
        EXPECT_EQ(c.a, 1.0f);
    }
}

TEST(SphericalHarmonicsL2, DirectionalLightIsBrightestTowardsTheLightAndLinearInColour)
{
    SphericalHarmonicsL2 white, coloured;
    white.SetZero();
    coloured.SetZero();
    white.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBAf(1, 1, 1));
    coloured.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBAf(0.5f, 2.0f, 0.0f));
    ColorRGBAf towards = EvaluateOne(white, Vector3f(0, 1, 0));
    ColorRGBAf away = EvaluateOne(white, Vector3f(0, -1, 0));
    EXPECT_GT(towards.r, away.r);
    EXPECT_GT(towards.r, 0.0f);
    for (const Vector3f& d : kDirections)
    {
        ColorRGBAf w = EvaluateOne(white, d);
        ColorRGBAf c = EvaluateOne(coloured, d);
        EXPECT_NEAR(c.r, 0.5f * w.r, 1e-6f);
        EXPECT_NEAR(c.g, 2.0f * w.g, 1e-6f);
        EXPECT_NEAR(c.b, 0.0f, 1e-7f);
    }
}

TEST(SphericalHarmonicsL2, DirectionalLightDoesNotDependOnWhereItPoints)
{
    // The projection is rotation invariant: a light seen from its own direction gives the same
    // value whichever way it points, and so does the light seen from the opposite side.
    SphericalHarmonicsL2 reference;
    reference.SetZero();
    reference.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1));
    const float towards = EvaluateOne(reference, Vector3f(0, 0, 1)).r;
    const float away = EvaluateOne(reference, Vector3f(0, 0, -1)).r;
    for (const Vector3f& d : kDirections)
    {
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        sh.AddDirectionalLight(d, ColorRGBAf(1, 1, 1));
        EXPECT_NEAR(EvaluateOne(sh, d).r, towards, 1e-5f);
        EXPECT_NEAR(EvaluateOne(sh, -d).r, away, 1e-5f);
    }
}

TEST(SphericalHarmonicsL2, ShaderConstantsAndEvaluationMatchThePolynomial)
{
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < 27; ++i)
        sh.sh[i] = 0.1f * static_cast<float>(i + 1) * (i % 2 != 0 ? -1.0f : 1.0f);
    float constants[SphericalHarmonicsL2::kShaderConstantFloats];
    sh.GetShaderConstants(constants);
    const float* red = sh.GetChannel(0);
    const float* blue = sh.GetChannel(2);
    // SHAr, SHBb and SHC.
    EXPECT_EQ(constants[0], red[3]);
    EXPECT_EQ(constants[1], red[1]);
    EXPECT_EQ(constants[2], red[2]);
    EXPECT_FLOAT_EQ(constants[3], red[0] - red[6]);
    EXPECT_EQ(constants[20], blue[4]);
    EXPECT_EQ(constants[21], blue[5]);
    EXPECT_FLOAT_EQ(constants[22], 3 * blue[6]);
    EXPECT_EQ(constants[23], blue[7]);
    EXPECT_EQ(constants[24], red[8]);
    EXPECT_EQ(constants[26], blue[8]);
    EXPECT_EQ(constants[27], 1.0f);

    ColorRGBAf results[5];
    sh.Evaluate(kDirections, 5, results);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(results[i].r, Polynomial(sh.GetChannel(0), kDirections[i]), 1e-5f);
        EXPECT_NEAR(results[i].g, Polynomial(sh.GetChannel(1), kDirections[i]), 1e-5f);
        EXPECT_NEAR(results[i].b, Polynomial(sh.GetChannel(2), kDirections[i]), 1e-5f);
    }
}

TEST(SphericalHarmonicsL2, AccumulationAndL1Conversion)
{
    SphericalHarmonicsL2 a, b;
    for (int i = 0; i < 27; ++i)
    {
        a.sh[i] = static_cast<float>(i);
        b.sh[i] = 1.0f;
    }
    a += b;
    EXPECT_EQ(a.sh[26], 27.0f);
    a.AddWeighted(b, -0.5f);
    EXPECT_EQ(a.sh[0], 0.5f);

    SphericalHarmonicsL1 l1;
    for (int i = 0; i < 12; ++i)
        l1.sh[i] = static_cast<float>(i + 1);
    SphericalHarmonicsL2 l2;
    l2.SetFromL1(l1);
    // Green channel: (a, lx, ly, lz) = (5, 6, 7, 8) gives c0 5, c1 2ly, c2 2lz, c3 2lx.
    const float* green = l2.GetChannel(1);
    EXPECT_EQ(green[0], 5.0f);
    EXPECT_EQ(green[1], 14.0f);
    EXPECT_EQ(green[2], 16.0f);
    EXPECT_EQ(green[3], 12.0f);
    for (int i = 4; i < 9; ++i)
        EXPECT_EQ(green[i], 0.0f);

    SphericalHarmonicsL1 back;
    back.FromL2(l2);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(back.sh[c * 4], l1.sh[c * 4]);
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(back.sh[c * 4 + i], 2.0f * l1.sh[c * 4 + i]);
    }

    l2.AddWeightedL1(l1, 0.5f);
    EXPECT_EQ(l2.GetChannel(1)[0], 7.5f);
    EXPECT_EQ(l2.GetChannel(1)[3], 18.0f);

    back.AddWeighted(back, 1.0f);
    EXPECT_EQ(back.sh[0], 2.0f);
    back.SetZero();
    EXPECT_EQ(back.sh[11], 0.0f);
}
