#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "Runtime/Math/ColorConversion.h"

namespace
{
// Expected channels evaluated in double precision (Python) from the black-body fit; the engine
// computes in single precision.
TEST(ColorTemperature, FollowsTheBlackBodyFit)
{
    struct Case
    {
        float kelvin;
        float r, g, b;
    };
    const Case cases[] = {
        {1000, 1, 0.0416116463f, 0.00333669792f},
        {1500, 1, 0.146938167f, 0}, // the blue fit is negative here and clamps to 0
        {2700, 1, 0.398909344f, 0.096333379f},
        {4000, 1, 0.634855723f, 0.366719381f},
        {6500, 1, 0.943362474f, 0.982790347f},
        // 6.57 takes the cool fit for red and green but is not above 6.57, so blue keeps its fit.
        {6570, 1, 0.951720432f, 0.998315627f},
        {6600, 0.996894024f, 0.947743313f, 1},
        {10000, 0.602888788f, 0.710056445f, 1},
        {25000, 0.363139871f, 0.532517492f, 1},
        {40000, 0.329113141f, 0.502752019f, 1},
    };
    for (const Case& c : cases)
    {
        const ColorRGBAf color = CorrelatedColorTemperatureToRGB(c.kelvin);
        EXPECT_NEAR(color.r, c.r, 2e-6f) << c.kelvin;
        EXPECT_NEAR(color.g, c.g, 2e-6f) << c.kelvin;
        EXPECT_NEAR(color.b, c.b, 2e-6f) << c.kelvin;
        EXPECT_EQ(color.a, 1.0f);
    }
}

TEST(ColorTemperature, OutOfRangeTemperaturesClamp)
{
    EXPECT_EQ(CorrelatedColorTemperatureToRGB(500), CorrelatedColorTemperatureToRGB(1000));
    EXPECT_EQ(CorrelatedColorTemperatureToRGB(-1), CorrelatedColorTemperatureToRGB(1000));
    EXPECT_EQ(CorrelatedColorTemperatureToRGB(100000), CorrelatedColorTemperatureToRGB(40000));
    const ColorRGBAf hot = CorrelatedColorTemperatureToRGB(100000);
    EXPECT_NEAR(hot.r, 0.329113156f, 1e-6f);
    EXPECT_NEAR(hot.g, 0.502752066f, 1e-6f);
    EXPECT_EQ(hot.b, 1.0f);
}

TEST(RGBM, EncodesKnownColours)
{
    struct Case
    {
        Vector3f rgb;
        int range;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        // The multiplier never drops below 0.02, which rounds up to 6/255.
        {{0, 0, 0}, 8, {0, 0, 0, 6}},
        {{8, 8, 8}, 8, {255, 255, 255, 255}},
        {{1, 0.5f, 0.25f}, 1, {255, 128, 64, 255}},
        // Above the range the colour saturates.
        {{16, 0, 0}, 8, {255, 0, 0, 255}},
        // Negative channels clamp to zero; the multiplier 0.5 rounds up to 128/255, so green loses a
        // step.
        {{-1, 2, 0}, 4, {0, 254, 0, 128}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeRGBM(c.rgb, c.range), c.expected) << c.rgb.x << " " << c.rgb.y << " " << c.rgb.z;
}

TEST(RGBM, DecodesCloseToTheOriginal)
{
    const int range = 8;
    for (float r = 0.05f; r < 8.0f; r *= 1.7f)
    {
        for (float g = 0.05f; g < 8.0f; g *= 2.3f)
        {
            const Vector3f rgb(r, g, 0.5f);
            const ColorRGBA32 e = EncodeRGBM(rgb, range);
            const float multiplier = e.a / 255.0f * range;
            const float decoded[3] = {e.r / 255.0f * multiplier, e.g / 255.0f * multiplier,
                                      e.b / 255.0f * multiplier};
            // Half a colour step at the multiplier, plus the multiplier's own rounding.
            const float tolerance = multiplier / 255.0f;
            EXPECT_NEAR(decoded[0], r, tolerance) << r << " " << g;
            EXPECT_NEAR(decoded[1], g, tolerance) << r << " " << g;
            EXPECT_NEAR(decoded[2], 0.5f, tolerance) << r << " " << g;
        }
    }
}

TEST(RGBM, ZeroRangeStillGivesBytes)
{
    // A zero range divides by zero; the channels that become NaN come out as 0.
    const ColorRGBA32 e = EncodeRGBM(Vector3f(1, 0, 0), 0);
    EXPECT_EQ(e.g, 0);
    EXPECT_EQ(e.b, 0);
    EXPECT_EQ(e.a, 255);
}

TEST(PremultipliedColor, ScalesByAlphaAndScale)
{
    const ColorRGBAf full = PremultipliedColorFromBytes(ColorRGBA32(255, 128, 0, 255), 255);
    EXPECT_EQ(full, ColorRGBAf(255, 128, 0, 1));
    const ColorRGBAf unit = PremultipliedColorFromBytes(ColorRGBA32(255, 51, 0, 255), 1);
    EXPECT_NEAR(unit.r, 1.0f, 1e-6f);
    EXPECT_NEAR(unit.g, 0.2f, 1e-6f);
    const ColorRGBAf half = PremultipliedColorFromBytes(ColorRGBA32(200, 100, 50, 51), 255);
    EXPECT_NEAR(half.r, 40.0f, 1e-4f);
    EXPECT_NEAR(half.g, 20.0f, 1e-4f);
    EXPECT_NEAR(half.b, 10.0f, 1e-4f);
    EXPECT_EQ(half.a, 1.0f);
    EXPECT_EQ(PremultipliedColorFromBytes(ColorRGBA32(200, 100, 50, 0), 255), ColorRGBAf(0, 0, 0, 1));
}

TEST(ScaleColorChannel, MultipliesOneChannelByAlpha)
{
    // r in the lowest byte: r 0x20, g 0x40, b 0xff, a 0x80.
    const std::uint32_t pixel = 0x80ff4020u;
    const int alpha = 0x80;
    struct Case
    {
        std::uint32_t mask;
        int shift;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0x000000ffu, 0, (0x20u * 128u / 255u) << 0},
        {0x0000ff00u, 8, (0x40u * 128u / 255u) << 8},
        {0x00ff0000u, 16, (0xffu * 128u / 255u) << 16},
        {0xff000000u, 24, (0x80u * 128u / 255u) << 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleColorChannel(pixel, 2 * alpha, c.mask, c.shift), c.expected) << c.shift;

    // A full alpha keeps the channel; larger factors saturate at 255.
    EXPECT_EQ(ScaleColorChannel(pixel, 510, 0x00ff0000u, 16), 0x00ff0000u);
    EXPECT_EQ(ScaleColorChannel(pixel, 4 * 255, 0x0000ff00u, 8), 0x00008000u);
    EXPECT_EQ(ScaleColorChannel(pixel, 8 * 255, 0x00ff0000u, 16), 0x00ff0000u);
    // The top byte works in unsigned arithmetic.
    EXPECT_EQ(ScaleColorChannel(0xff000000u, 510, 0xff000000u, 24), 0xff000000u);
}
} // namespace
