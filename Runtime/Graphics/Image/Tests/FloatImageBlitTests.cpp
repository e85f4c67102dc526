// Blits with half or float pixels on either side: the number conversions (rounding, saturation,
// infinity, subnormals, NaN), channel defaults, filtering in the float format, and the refusal of
// scaling between two different half or float formats.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Graphics/Image/FloatImageBlit.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/HalfFloat.h"

namespace
{
class FloatImageBlit : public testing::Test
{
protected:
    // The test runner does not run the runtime initialisers.
    void SetUp() override { InitializeFloatToHalfTable(); }
};

template <class T>
std::vector<T> BlitAs(const void* source, int sw, int sh, TextureFormat sf, int dw, int dh, TextureFormat df,
                      int mode, std::size_t count, T fill)
{
    std::vector<T> out(count, fill);
    const ImageReference from(sw, sh, sw * ImageBytesPerPixel(sf), sf, const_cast<void*>(source));
    from.BlitInto(ImageReference(dw, dh, dw * ImageBytesPerPixel(df), df, out.data()), mode);
    return out;
}

std::uint16_t HalfBits(_Float16 value)
{
    std::uint16_t bits;
    std::memcpy(&bits, &value, 2);
    return bits;
}

TEST_F(FloatImageBlit, BytesWidenToHalvesWithoutColourSpace)
{
    const std::uint8_t rgba[4] = {255, 128, 0, 255};
    EXPECT_EQ(BlitAs<std::uint16_t>(rgba, 1, 1, 4, 1, 1, 17, 0, 4, 0),
              (std::vector<std::uint16_t>{0x3C00, 0x3804, 0x0000, 0x3C00}));
    // Every byte through every path gives byte / 255 (as the compiler's half rounds it).
    std::vector<std::uint8_t> argb(256 * 4);
    for (int i = 0; i < 256; ++i)
        argb[i * 4 + 1] = static_cast<std::uint8_t>(i);
    const std::vector<std::uint16_t> halves = BlitAs<std::uint16_t>(argb.data(), 256, 1, 5, 256, 1, 15, 0, 256, 0);
    const std::vector<float> floats = BlitAs<float>(argb.data(), 256, 1, 5, 256, 1, 18, 0, 256, 0.0f);
    for (int i = 0; i < 256; ++i)
    {
        const float expected = static_cast<float>(i) * (1.0f / 255.0f);
        EXPECT_EQ(floats[i], expected) << i;
        EXPECT_EQ(halves[i], HalfBits(static_cast<_Float16>(expected))) << i;
    }
}

TEST_F(FloatImageBlit, FloatsNarrowToBytesWithSaturationAndNaNAsZero)
{
    const struct
    {
        float value;
        std::uint8_t red;
    } cases[] = {{0.5f, 128}, {-3.0f, 0}, {7.0f, 255}, {std::numeric_limits<float>::quiet_NaN(), 0},
                 {1.0f, 255}, {1.0f / 255.0f, 1}, {0.00195f, 0}, {std::numeric_limits<float>::infinity(), 255}};
    for (const auto& c : cases)
    {
        const std::vector<std::uint8_t> argb = BlitAs<std::uint8_t>(&c.value, 1, 1, 18, 1, 1, 5, 0, 4, 0);
        EXPECT_EQ(argb, (std::vector<std::uint8_t>{255, c.red, 255, 255})) << c.value;
    }
}

TEST_F(FloatImageBlit, FloatsNarrowToHalvesAsTheHalfRulesSay)
{
    const float two26 = std::ldexp(1.0f, -26);
    const struct
    {
        float value;
        std::uint16_t half;
    } cases[] = {
        {65504.0f, 0x7BFF},  {65519.0f, 0x7BFF},         {65520.0f, 0x7C00},
        {1e9f, 0x7C00},      {-1e9f, 0xFC00},            {std::numeric_limits<float>::infinity(), 0x7C00},
        {two26, 0x0000},     {-two26, 0x8000},           {3 * two26, 0x0001},
        {1.0f, 0x3C00},      {std::ldexp(1.0f, -14), 0x0400},
    };
    for (const auto& c : cases)
    {
        const float rgba[4] = {c.value, 0, 0, 0};
        const std::vector<std::uint16_t> half = BlitAs<std::uint16_t>(rgba, 1, 1, 20, 1, 1, 17, 0, 4, 0);
        EXPECT_EQ(half[0], c.half) << c.value;
    }
    const float nan[4] = {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
    const std::uint16_t h = BlitAs<std::uint16_t>(nan, 1, 1, 20, 1, 1, 17, 0, 4, 0)[0];
    EXPECT_EQ(h & 0x7C00, 0x7C00);
    EXPECT_NE(h & 0x03FF, 0);
}

TEST_F(FloatImageBlit, ChannelsOnlyTheDestinationHasAreOne)
{
    const float r = 0.25f;
    EXPECT_EQ(BlitAs<float>(&r, 1, 1, 18, 1, 1, 20, 0, 4, 0.0f), (std::vector<float>{0.25f, 1, 1, 1}));
    const std::uint16_t rHalf = 0x3400; // 0.25
    EXPECT_EQ(BlitAs<float>(&rHalf, 1, 1, 15, 1, 1, 6, 0, 4, 0.0f), (std::vector<float>{1, 0.25f, 1, 1}));
    const std::uint16_t rgbaHalf[4] = {0x3800, 0x3400, 0x3000, 0x2C00};
    EXPECT_EQ(BlitAs<float>(rgbaHalf, 1, 1, 17, 1, 1, 19, 0, 2, 0.0f), (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(BlitAs<std::uint16_t>(&rHalf, 1, 1, 15, 1, 1, 17, 0, 4, 0),
              (std::vector<std::uint16_t>{0x3400, 0x3C00, 0x3C00, 0x3C00}));
    // A subnormal half widens exactly and a NaN half stays NaN.
    const std::uint16_t special[2] = {0x0001, 0x7E00};
    const std::vector<float> wide = BlitAs<float>(special, 1, 1, 16, 1, 1, 19, 0, 2, 0.0f);
    EXPECT_EQ(wide[0], std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isnan(wide[1]));
    // Integer destinations take 255 for what the float source lacks.
    const float rg[2] = {0.0f, 1.0f};
    EXPECT_EQ(BlitAs<std::uint8_t>(rg, 1, 1, 19, 1, 1, 4, 0, 4, 0), (std::vector<std::uint8_t>{0, 255, 255, 255}));
}

TEST_F(FloatImageBlit, ScalingBetweenDifferentFloatFormatsIsRefused)
{
    LogCapture log;
    const std::uint16_t r[4] = {0x3C00, 0x3C00, 0x3C00, 0x3C00};
    EXPECT_EQ(BlitAs<std::uint16_t>(r, 2, 2, 15, 1, 1, 17, 2, 4, 0x1234),
              (std::vector<std::uint16_t>(4, 0x1234)));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Bilinear floating-point blitter is not supported for different pixel formats");
    // The same sizes convert without a word.
    EXPECT_EQ(BlitAs<std::uint16_t>(r, 1, 1, 15, 1, 1, 17, 2, 4, 0)[0], 0x3C00);
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(FloatImageBlit, IntegerSourcesWidenBeforeFilteringAndModeOneFiltersToo)
{
    // 4x4 RGB 24 into 2x2 RGBA float: each output is the mean of a 2x2 block of value / 255.
    std::vector<std::uint8_t> rgb(4 * 4 * 3);
    for (int i = 0; i < 16; ++i)
        rgb[i * 3] = static_cast<std::uint8_t>(i * 16);
    for (int mode : {1, 2})
    {
        const std::vector<float> out = BlitAs<float>(rgb.data(), 4, 4, 3, 2, 2, 20, mode, 16, -1.0f);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
            {
                const int i = y * 2 * 4 + x * 2;
                float block[4] = {rgb[i * 3] / 255.0f, rgb[(i + 1) * 3] / 255.0f, rgb[(i + 4) * 3] / 255.0f,
                                  rgb[(i + 5) * 3] / 255.0f};
                const float mean = (block[0] + block[1] + block[2] + block[3]) / 4;
                EXPECT_NEAR(out[(y * 2 + x) * 4], mean, 1e-6f) << mode;
                EXPECT_EQ(out[(y * 2 + x) * 4 + 3], 1.0f);
            }
    }
}

TEST_F(FloatImageBlit, FloatSourcesFilterBeforeNarrowingAndNeverReadPastARow)
{
    // The poisoned float after each 2-pixel row must not leak into an enlargement.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float rows[6] = {0.0f, 1.0f, nan, 1.0f, 0.0f, nan};
    const ImageReference source(2, 2, 12, 18, const_cast<float*>(rows));
    std::vector<float> out(5 * 3, -1.0f);
    source.BlitInto(ImageReference(5, 3, 20, 18, out.data()), 2);
    const float expected[3][5] = {{0, 0.25f, 0.5f, 0.75f, 1}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {1, 0.75f, 0.5f, 0.25f, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_FLOAT_EQ(out[y * 5 + x], expected[y][x]) << x << "," << y;
    // Narrowed once at the destination size: 0.5 gives 128, not two rounded halves.
    std::vector<std::uint8_t> bytes(5 * 3 * 4, 0);
    source.BlitInto(ImageReference(5, 3, 20, 5, bytes.data()), 2);
    EXPECT_EQ(bytes[(1 * 5 + 2) * 4 + 1], 128);
}

TEST_F(FloatImageBlit, IntegerFormatsOutsideTheElevenAreRefused)
{
    LogCapture log;
    const std::uint8_t rg[2] = {1, 2};
    EXPECT_EQ(BlitAs<float>(rg, 1, 1, 62, 1, 1, 18, 0, 1, -1.0f), (std::vector<float>{-1.0f}));
    const float r = 0.5f;
    EXPECT_EQ(BlitAs<std::uint8_t>(&r, 1, 1, 18, 1, 1, 63, 0, 1, 7), (std::vector<std::uint8_t>{7}));
    EXPECT_EQ(log.Entries().size(), 2u);
}
} // namespace
