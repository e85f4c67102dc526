#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Math/Gradient.h"

namespace
{
::testing::AssertionResult ColorsNear(const ColorRGBAf& actual, const ColorRGBAf& expected, float tolerance)
{
    const float a[4] = {actual.r, actual.g, actual.b, actual.a};
    const float e[4] = {expected.r, expected.g, expected.b, expected.a};
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(a[i] - e[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") is not within "
                   << tolerance << " of (" << e[0] << ", " << e[1] << ", " << e[2] << ", " << e[3] << ")";
    return ::testing::AssertionSuccess();
}

bool SameBits(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return std::memcmp(&a, &b, sizeof(ColorRGBAf)) == 0;
}

// Colour keys red at 0, green at 0.5, blue at 1; alpha 0 at 0.25 and 1 at 0.75.
Gradient MakeThreeColourGradient(int mode)
{
    const GradientColorKey colors[] = {
        {ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    const GradientAlphaKey alphas[] = {{0.0f, 0.25f}, {1.0f, 0.75f}};
    Gradient gradient;
    gradient.SetKeys(colors, 3, alphas, 2);
    gradient.SetMode(mode);
    return gradient;
}

TEST(GradientTest, DefaultIsWhiteAndOpaqueWithTwoKeysOfEachKind)
{
    const Gradient gradient;
    EXPECT_EQ(gradient.GetNumColorKeys(), 2);
    EXPECT_EQ(gradient.GetNumAlphaKeys(), 2);
    EXPECT_EQ(gradient.GetMode(), kGradientModeBlend);
    EXPECT_EQ(gradient.GetColorTime(0), 0);
    EXPECT_EQ(gradient.GetColorTime(1), 65535);
    EXPECT_EQ(gradient.GetAlphaTime(1), 65535);
    EXPECT_EQ(gradient.GetKey(1), ColorRGBAf(1, 1, 1, 1));
    for (int i = 2; i < Gradient::kMaxKeys; ++i)
    {
        EXPECT_EQ(gradient.GetKey(i), ColorRGBAf(0, 0, 0, 0));
        EXPECT_EQ(gradient.GetColorTime(i), 0);
    }
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f})
        EXPECT_EQ(gradient.Evaluate(t), ColorRGBAf(1, 1, 1, 1)) << t;
}

TEST(GradientTest, TimesAreClampedAndRoundedToSixteenBits)
{
    const struct
    {
        float time;
        std::uint16_t stored;
    } cases[] = {{1.5f, 65535},
                 {-0.2f, 0},
                 {0.5f, 32768},
                 {0.0f, 0},
                 {1.0f, 65535},
                 {1.0f / 65535.0f, 1},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Gradient::QuantizeTime(c.time), c.stored) << c.time;
        const GradientAlphaKey keys[] = {{0.5f, c.time}, {1.0f, 1.0f}};
        Gradient gradient;
        gradient.SetAlphaKeys(keys, 2);
        EXPECT_EQ(gradient.GetAlphaTime(0), c.stored) << c.time;
    }
}

TEST(GradientTest, SettersSortByTimeKeepEqualTimesInOrderAndIgnoreKeysPastEight)
{
    // Nine keys given in descending time with two sharing 0.5: the ninth (time 0) is dropped.
    std::vector<GradientColorKey> keys;
    const float times[] = {0.9f, 0.8f, 0.7f, 0.5f, 0.5f, 0.4f, 0.2f, 0.1f, 0.0f};
    for (int i = 0; i < 9; ++i)
        keys.push_back({ColorRGBAf(static_cast<float>(i), 0, 0, 1), times[i]});
    Gradient gradient;
    gradient.SetColorKeys(keys.data(), 9);
    ASSERT_EQ(gradient.GetNumColorKeys(), 8);
    const float expectedRed[] = {7, 6, 5, 3, 4, 2, 1, 0};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(gradient.GetKey(i).r, expectedRed[i]) << i;
        if (i > 0)
        {
            EXPECT_LE(gradient.GetColorTime(i - 1), gradient.GetColorTime(i));
        }
    }
    EXPECT_EQ(gradient.GetColorTime(0), Gradient::QuantizeTime(0.1f));

    // The alpha list sorts on its own times and leaves the colour channels alone.
    const GradientAlphaKey alphas[] = {{0.75f, 1.0f}, {0.25f, 0.0f}};
    gradient.SetAlphaKeys(alphas, 2);
    EXPECT_EQ(gradient.GetKey(0), ColorRGBAf(7, 0, 0, 0.25f));
    EXPECT_EQ(gradient.GetKey(1), ColorRGBAf(6, 0, 0, 0.75f));
}

TEST(GradientTest, FewerThanTwoKeysAreCompletedToTwo)
{
    Gradient gradient;
    const GradientColorKey one[] = {{ColorRGBAf(0.2f, 0.4f, 0.6f, 0.9f), 0.3f}};
    gradient.SetColorKeys(one, 1);
    EXPECT_EQ(gradient.GetNumColorKeys(), 2);
    EXPECT_EQ(gradient.GetColorTime(0), 0);
    EXPECT_EQ(gradient.GetColorTime(1), 65535);
    for (float t : {0.0f, 0.3f, 0.99f})
        EXPECT_EQ(gradient.Evaluate(t), ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f)) << t;

    // No keys at all: slot 0 keeps its colour and is repeated.
    gradient.SetColorKeys(nullptr, 0);
    EXPECT_EQ(gradient.GetNumColorKeys(), 2);
    EXPECT_EQ(gradient.GetKey(1).g, 0.4f);

    const GradientAlphaKey alpha[] = {{0.5f, 0.7f}};
    gradient.SetAlphaKeys(alpha, 1);
    EXPECT_EQ(gradient.GetNumAlphaKeys(), 2);
    EXPECT_EQ(gradient.Evaluate(0.9f).a, 0.5f);
    EXPECT_EQ(gradient.GetKey(1).r, 0.2f);
}

TEST(GradientTest, BlendAndFixedEvaluation)
{
    const Gradient blend = MakeThreeColourGradient(kGradientModeBlend);
    const Gradient fixed = MakeThreeColourGradient(kGradientModeFixed);
    const Gradient otherMode = MakeThreeColourGradient(7);
    const struct
    {
        float t;
        ColorRGBAf blend;
        ColorRGBAf fixed;
    } cases[] = {
        // At a key's time both modes give that key.
        {0.0f, ColorRGBAf(1, 0, 0, 0), ColorRGBAf(1, 0, 0, 0)},
        {0.5f, ColorRGBAf(0, 1, 0, 0.5f), ColorRGBAf(0, 1, 0, 1)},
        {1.0f, ColorRGBAf(0, 0, 1, 1), ColorRGBAf(0, 0, 1, 1)},
        // Between keys fixed mode holds the next key's value.
        {0.25f, ColorRGBAf(0.5f, 0.5f, 0, 0), ColorRGBAf(0, 1, 0, 0)},
        {0.75f, ColorRGBAf(0, 0.5f, 0.5f, 1), ColorRGBAf(0, 0, 1, 1)},
        // Before the first alpha key (0.25) the first key's alpha holds; after the last, the last.
        {0.1f, ColorRGBAf(0.8f, 0.2f, 0, 0), ColorRGBAf(0, 1, 0, 0)},
        {0.9f, ColorRGBAf(0, 0.2f, 0.8f, 1), ColorRGBAf(0, 0, 1, 1)},
        // Times outside 0..1, and NaN, are clamped.
        {-3.0f, ColorRGBAf(1, 0, 0, 0), ColorRGBAf(1, 0, 0, 0)},
        {4.0f, ColorRGBAf(0, 0, 1, 1), ColorRGBAf(0, 0, 1, 1)},
        {std::numeric_limits<float>::quiet_NaN(), ColorRGBAf(1, 0, 0, 0), ColorRGBAf(1, 0, 0, 0)},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(ColorsNear(blend.Evaluate(c.t), c.blend, 1e-4f)) << "blend at " << c.t;
        EXPECT_TRUE(ColorsNear(fixed.Evaluate(c.t), c.fixed, 0.0f)) << "fixed at " << c.t;
        EXPECT_TRUE(SameBits(otherMode.Evaluate(c.t), fixed.Evaluate(c.t))) << "mode 7 at " << c.t;
    }
}

TEST(GradientTest, KeysAtOneTimeDoNotDivideByZero)
{
    const GradientColorKey keys[] = {{ColorRGBAf(1, 0, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 0.5f}};
    Gradient gradient;
    gradient.SetColorKeys(keys, 2);
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        const ColorRGBAf c = gradient.Evaluate(t);
        EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.b)) << t;
    }
    // Below the shared time the first key holds.
    EXPECT_EQ(gradient.Evaluate(0.1f).r, 1.0f);
}

TEST(GradientTest, FourWideEvaluationEqualsSingleEvaluationBitForBit)
{
    std::mt19937 random(4711u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> wide(-0.5f, 1.5f);
    std::uniform_int_distribution<int> keyCount(0, 9);
    for (int round = 0; round < 200; ++round)
    {
        GradientColorKey colors[9];
        GradientAlphaKey alphas[9];
        for (int i = 0; i < 9; ++i)
        {
            // Coarse times so that keys often share a time or meet a sample exactly.
            colors[i] = {ColorRGBAf(unit(random), unit(random), unit(random), 0),
                         std::round(unit(random) * 8) / 8};
            alphas[i] = {unit(random), std::round(unit(random) * 8) / 8};
        }
        Gradient gradient;
        gradient.SetKeys(colors, static_cast<unsigned>(keyCount(random)), alphas,
                         static_cast<unsigned>(keyCount(random)));
        gradient.SetMode(round % 3 == 0 ? kGradientModeFixed : kGradientModeBlend);
        float times[4];
        for (float& t : times)
            t = random() % 4 == 0 ? std::round(unit(random) * 8) / 8 : wide(random);
        if (round % 50 == 0)
            times[round / 50] = std::numeric_limits<float>::quiet_NaN();
        ColorRGBAf four[4];
        gradient.EvaluateFour(times, four);
        for (int lane = 0; lane < 4; ++lane)
            ASSERT_TRUE(SameBits(four[lane], gradient.Evaluate(times[lane])))
                << "round " << round << " lane " << lane << " time " << times[lane];
    }
}

TEST(GradientTest, BakedDefaultGradient)
{
    GradientSampleTable table;
    Gradient().BakeSampleTable(table);
    EXPECT_EQ(table.count, 3);
    const float expectedTimes[] = {0.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(table.times[i], expectedTimes[i]) << i;
        EXPECT_EQ(table.colors[i], ColorRGBA32(255, 255, 255, 255)) << i;
    }
    EXPECT_EQ(table.invDeltas[1], 1.0f);
    EXPECT_TRUE(std::isinf(table.invDeltas[2]));
}

TEST(GradientTest, BakedSamplesHoldTheEvaluatedColours)
{
    for (int mode : {kGradientModeBlend, kGradientModeFixed})
    {
        const Gradient gradient = MakeThreeColourGradient(mode);
        GradientSampleTable table;
        gradient.BakeSampleTable(table);
        // Key times 0, 0.5, 1 and 0.25, 0.75, then the closing 1.0. Fixed mode samples each one
        // step of 1/65535 early.
        const float scale = 1.5259022e-5f;
        const float step = mode == kGradientModeFixed ? scale : 0.0f;
        const float expected[] = {0.0f - step,          16384 * scale - step, 32768 * scale - step,
                                  49151 * scale - step, 65535 * scale - step, 1.0f};
        ASSERT_EQ(table.count, 6) << mode;
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_NEAR(table.times[i], expected[i], 1e-6f) << mode << " sample " << i;
            const ColorRGBAf c = gradient.Evaluate(table.times[i]);
            const ColorRGBA32 bytes(
                static_cast<std::uint8_t>(c.r * 255 + 0.5f), static_cast<std::uint8_t>(c.g * 255 + 0.5f),
                static_cast<std::uint8_t>(c.b * 255 + 0.5f), static_cast<std::uint8_t>(c.a * 255 + 0.5f));
            EXPECT_EQ(table.colors[i], bytes) << mode << " sample " << i;
            if (i > 0)
            {
                EXPECT_FLOAT_EQ(table.invDeltas[i], 1.0f / (table.times[i] - table.times[i - 1]));
            }
        }
        for (int i = 6; i < GradientSampleTable::kMaxSamples; ++i)
            EXPECT_EQ(table.times[i], 1.0f);
    }
    // The fixed table's first sample lies before the first key: it holds the first key's colour.
    GradientSampleTable table;
    MakeThreeColourGradient(kGradientModeFixed).BakeSampleTable(table);
    EXPECT_EQ(table.colors[0], ColorRGBA32(255, 0, 0, 0));
    EXPECT_EQ(table.colors[1], ColorRGBA32(0, 255, 0, 0));
}

TEST(GradientTest, SixteenDistinctKeyTimesFillTheTableWithoutWritingPastIt)
{
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    for (int i = 0; i < 8; ++i)
    {
        colors[i] = {ColorRGBAf(i / 7.0f, 0, 0, 1), (2 * i) / 16.0f};
        alphas[i] = {1.0f, (2 * i + 1) / 16.0f};
    }
    Gradient gradient;
    gradient.SetKeys(colors, 8, alphas, 8);
    GradientSampleTable table;
    std::memset(&table, 0xAB, sizeof(table));
    gradient.BakeSampleTable(table);
    EXPECT_EQ(table.count, 16);
    EXPECT_EQ(table.times[15], 1.0f);
    EXPECT_NEAR(table.times[14], 14 / 16.0f, 1e-4f);
    for (int i = 1; i < 16; ++i)
        EXPECT_FLOAT_EQ(table.invDeltas[i], 1.0f / (table.times[i] - table.times[i - 1])) << i;
    EXPECT_EQ(table.colors[15], ColorRGBA32(255, 0, 0, 255));
}
} // namespace
