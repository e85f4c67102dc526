// The sRGB transfer curves and the HDR decode vectors of texture usage modes.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Graphics/ColorSpaceConversion.h"

namespace
{
void ExpectVector(const Vector4f& actual, float x, float y, float z, float w, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, x) << what;
    EXPECT_FLOAT_EQ(actual.y, y) << what;
    EXPECT_FLOAT_EQ(actual.z, z) << what;
    EXPECT_FLOAT_EQ(actual.w, w) << what;
}

TEST(ColorSpaceConversionTest, CurvesMeetAtOneAndExtendAboveItWithAPower)
{
    EXPECT_EQ(GammaToLinearSpace(1.0f), 1.0f);
    EXPECT_EQ(LinearToGammaSpace(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(2.0f), std::pow(2.0f, 2.2f));
    EXPECT_FLOAT_EQ(LinearToGammaSpace(4.0f), std::pow(4.0f, 0.45454547f));
    EXPECT_EQ(LinearToGammaSpace(-0.5f), 0.0f);
    // The linear toe and the sRGB segment, against the published formula.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.04f), 0.04f / 12.92f);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), std::pow((0.5f + 0.055f) / 1.055f, 2.4f));
    EXPECT_FLOAT_EQ(LinearToGammaSpace(0.002f), 0.002f * 12.92f);
    // Round trips hold inside and above [0, 1].
    for (float v : {0.01f, 0.2f, 0.5f, 0.9f, 1.5f, 8.0f})
        EXPECT_NEAR(LinearToGammaSpace(GammaToLinearSpace(v)), v, 1e-5f * std::fmax(1.0f, v)) << v;
}

TEST(ColorSpaceConversionTest, DecodeValuesFollowTheUsageModeTable)
{
    struct Case
    {
        int mode;
        bool linear;
        float x, y, z, w;
    };
    const Case cases[] = {
        {0, false, 1, 1, 0, 0},         {0, true, 1, 1, 0, 0},    {1, false, 2, 1, 0, 0},
        {7, true, 4.594794f, 1, 0, 0},  {2, false, 5, 1, 0, 1},   {2, true, 34.493244f, 2.2f, 0, 1},
        {5, true, 34.493244f, 2.2f, 0, 1}, {4, false, 2, 1, -1, 0}, {4, true, 2, 1, -1, 0},
        {3, false, 1, 1, 0, 0},         {3, true, 1, 1, 0, 0},    {-1, true, 1, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        const std::string what = "mode " + std::to_string(c.mode) + (c.linear ? " linear" : " gamma");
        ExpectVector(GetTextureHDRDecodeValues(c.mode, c.linear), c.x, c.y, c.z, c.w, what.c_str());
    }
    EXPECT_FLOAT_EQ(4.594794f, std::pow(2.0f, 2.2f));
    EXPECT_FLOAT_EQ(34.493244f, std::pow(5.0f, 2.2f));
}

TEST(ColorSpaceConversionTest, ProbeFormScalesByIntensity)
{
    // Intensity 1 in linear space gives the plain vector.
    const Vector4f plain = GetTextureHDRDecodeValues(5, true);
    const Vector4f probe = GetTextureHDRDecodeValuesWithIntensity(5, true, true, 1.0f);
    ExpectVector(probe, plain.x, plain.y, plain.z, plain.w, "mode 5 intensity 1");
    ExpectVector(GetTextureHDRDecodeValuesWithIntensity(0, false, false, 0.5f), 0.5f, 1, 0, 0, "mode 0");
    ExpectVector(GetTextureHDRDecodeValuesWithIntensity(0, true, true, 0.5f), GammaToLinearSpace(0.5f), 1, 0, 0,
                 "mode 0 in gamma");
    ExpectVector(GetTextureHDRDecodeValuesWithIntensity(1, false, false, 1.5f), 3, 1, 0, 0, "mode 1 gamma");
    ExpectVector(GetTextureHDRDecodeValuesWithIntensity(7, true, true, 1.5f), GammaToLinearSpace(3.0f), 1, 0, 0,
                 "mode 7 linear");
    ExpectVector(GetTextureHDRDecodeValuesWithIntensity(2, false, false, 2.0f), 10, 1, 0, 1, "mode 2 gamma");
    ExpectVector(GetTextureHDRDecodeValuesWithIntensity(4, true, true, 3.0f), 2, 1, -1, 0, "mode 4");
}
} // namespace
