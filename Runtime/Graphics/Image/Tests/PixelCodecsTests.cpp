// The single-pixel codecs: hand-worked bytes of every format in both directions, the bit
// expansions and quantisation edges, round trips, and the two unsupported-format messages.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/PixelCodecs.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/HalfFloat.h"

namespace
{
void ExpectColor(const ColorRGBA32& c, int r, int g, int b, int a)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

struct Decode32Case
{
    TextureFormat format;
    std::vector<std::uint8_t> bytes;
    int r, g, b, a;
};

// The half conversions' table is filled at start-up, which a test executable does not run.
[[maybe_unused]] const bool s_HalfTableReady = (InitializeFloatToHalfTable(), true);

TEST(PixelCodecs, DecodesEveryIntegerFormatToBytes)
{
    const Decode32Case cases[] = {
        {1, {0x7F}, 255, 255, 255, 0x7F},
        {2, {0x34, 0x12}, 0x22, 0x33, 0x44, 0x11}, // word 0x1234: a 1, r 2, g 3, b 4
        {3, {1, 2, 3}, 1, 2, 3, 255},
        {4, {1, 2, 3, 4}, 1, 2, 3, 4},
        {5, {4, 1, 2, 3}, 1, 2, 3, 4},
        {7, {0xFF, 0xFF}, 255, 255, 255, 255},
        {7, {0x00, 0xF8}, 255, 0, 0, 255},
        {7, {0x00, 0x04}, 0, 130, 0, 255}, // G = 32: (32 << 2) | (32 >> 4)
        {8, {3, 2, 1}, 1, 2, 3, 255},
        {13, {0x34, 0x12}, 0x11, 0x22, 0x33, 0x44},
        {14, {3, 2, 1, 4}, 1, 2, 3, 4},
        {1000, {4, 3, 2, 1}, 1, 2, 3, 4},
        {1001, {9}, 9, 9, 9, 255},
        {1002, {0x1F, 0x80}, 0, 0, 255, 255}, // alpha bit set, blue 31
        {1002, {0x00, 0x7C}, 255, 0, 0, 0},   // red 31, alpha clear
        {1002, {0x00, 0x02}, 0, 132, 0, 0},   // green 16 expands to (16 << 3) | (16 >> 2)
    };
    for (const Decode32Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        ColorRGBA32 out;
        ASSERT_TRUE(DecodePixelRGBA32(c.bytes.data(), c.format, out));
        ExpectColor(out, c.r, c.g, c.b, c.a);
    }
}

TEST(PixelCodecs, DecodesPackedFormatsToFloatsByTheirFieldWidths)
{
    ColorRGBAf c;
    const std::uint8_t argb4444[] = {0x34, 0x12};
    ASSERT_TRUE(DecodePixelRGBAf(argb4444, 2, c));
    EXPECT_FLOAT_EQ(c.r, 2 * (1.0f / 15.0f));
    EXPECT_FLOAT_EQ(c.a, 1 * (1.0f / 15.0f));
    const std::uint8_t rgb565[] = {0x01, 0x04}; // r 0, g 32, b 1
    ASSERT_TRUE(DecodePixelRGBAf(rgb565, 7, c));
    EXPECT_FLOAT_EQ(c.g, 32 * (1.0f / 63.0f));
    EXPECT_FLOAT_EQ(c.b, 1.0f / 31.0f);
    EXPECT_EQ(c.a, 1.0f);
    const std::uint8_t bytes[] = {51, 102, 153, 204};
    ASSERT_TRUE(DecodePixelRGBAf(bytes, 4, c));
    EXPECT_FLOAT_EQ(c.r, 51 / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 204 / 255.0f);
}

TEST(PixelCodecs, DecodesHalfFloatAndSharedExponentFormats)
{
    ColorRGBAf c;
    // Halves 1.0 (0x3C00), -2.0 (0xC000), +inf (0x7C00), a subnormal (0x0001 = 2^-24).
    const std::uint8_t halves[] = {0x00, 0x3C, 0x00, 0xC0, 0x00, 0x7C, 0x01, 0x00};
    ASSERT_TRUE(DecodePixelRGBAf(halves, 17, c));
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, -2.0f);
    EXPECT_TRUE(std::isinf(c.b));
    EXPECT_EQ(c.a, std::ldexp(1.0f, -24));
    ASSERT_TRUE(DecodePixelRGBAf(halves, 15, c));
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 1.0f);
    ASSERT_TRUE(DecodePixelRGBAf(halves, 16, c));
    EXPECT_EQ(c.g, -2.0f);
    EXPECT_EQ(c.b, 1.0f);

    const float argb[] = {0.4f, 0.1f, 0.2f, 0.3f};
    std::uint8_t floats[16];
    std::memcpy(floats, argb, 16);
    ASSERT_TRUE(DecodePixelRGBAf(floats, 6, c));
    EXPECT_EQ(c.r, 0.1f);
    EXPECT_EQ(c.a, 0.4f);
    ASSERT_TRUE(DecodePixelRGBAf(floats, 23, c));
    EXPECT_EQ(c.b, 0.2f);
    EXPECT_EQ(c.a, 1.0f);

    // Shared exponent: r 256, g 128, b 1, E 16 -> channel x 2^(16 - 24).
    const std::uint32_t word = 256u | (128u << 9) | (1u << 18) | (16u << 27);
    std::uint8_t shared[4];
    std::memcpy(shared, &word, 4);
    ASSERT_TRUE(DecodePixelRGBAf(shared, 22, c));
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 1.0f / 256.0f);
    ColorRGBA32 bytes;
    ASSERT_TRUE(DecodePixelRGBA32(shared, 22, bytes));
    ExpectColor(bytes, 255, 128, 1, 255); // q(x, 255) rounds halves up
}

struct EncodeCase
{
    TextureFormat format;
    ColorRGBAf color;
    std::vector<std::uint8_t> bytes;
};

TEST(PixelCodecs, EncodesFloatColoursByTheFormatTable)
{
    const EncodeCase cases[] = {
        {1, {0, 0, 0, 0.5f}, {128}},
        {1, {0, 0, 0, 1.7f}, {255}},
        {1, {0, 0, 0, -1.0f}, {0}},
        {2, {1, 0.5f, 0, 0.2f}, {0x80, 0x3F}}, // a q(0.2, 15) = 3, r 15, g 8, b 0
        {3, {1, 0.5f, 0, 1}, {255, 128, 0}},
        {5, {1, 0.5f, 0, 0.25f}, {64, 255, 128, 0}},
        {7, {1, 0.5f, 0, 1}, {0x00, 0xFC}}, // r 31, g q(0.5, 63) = 32, b 0
        {8, {1, 0.5f, 0, 1}, {0, 128, 255}},
        {13, {1, 0.5f, 0, 0.2f}, {0x03, 0xF8}},
        {14, {1, 0.5f, 0, 0.25f}, {0, 128, 255, 64}},
        {1000, {1, 0.5f, 0, 0.25f}, {64, 0, 128, 255}},
        {1001, {1, 1, 1, 0}, {255}},
        {1002, {1, 0, 0, 0.5f}, {0x00, 0xFC}},
        {1002, {1, 0, 0, 0.49f}, {0x00, 0x7C}},
    };
    for (const EncodeCase& c : cases)
    {
        SCOPED_TRACE(c.format);
        std::vector<std::uint8_t> pixel(c.bytes.size() + 1, 0xEE);
        ASSERT_TRUE(EncodePixelRGBAf(pixel.data(), c.color, c.format));
        EXPECT_EQ(std::vector<std::uint8_t>(pixel.begin(), pixel.end() - 1), c.bytes);
        EXPECT_EQ(pixel.back(), 0xEE) << "nothing written past the pixel";
    }
}

TEST(PixelCodecs, EncodesByteColoursByTheFormatTable)
{
    struct Case
    {
        TextureFormat format;
        ColorRGBA32 color;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4}, {4}},
        {2, {0x20, 0x30, 0x40, 0x10}, {0x34, 0x12}},
        {4, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {7, {0xFF, 0x04, 0x08, 0}, {0x21, 0xF8}}, // r 31, g 1, b 1
        {13, {0x10, 0x20, 0x30, 0x40}, {0x34, 0x12}},
        {1001, {200, 0, 0, 0}, {59}}, // integer part of 59.8
        {1002, {0, 0, 0, 128}, {0x00, 0x80}},
        {1002, {0, 0, 0, 127}, {0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        std::vector<std::uint8_t> pixel(c.bytes.size(), 0xEE);
        ASSERT_TRUE(EncodePixelRGBA32(pixel.data(), c.color, c.format));
        EXPECT_EQ(pixel, c.bytes);
    }
    // Half and float formats store the byte channels over 255.
    std::uint8_t halves[4];
    ASSERT_TRUE(EncodePixelRGBA32(halves, ColorRGBA32(255, 0, 0, 0), 16));
    EXPECT_EQ(halves[0] | (halves[1] << 8), 0x3C00);
    float floats[3];
    ASSERT_TRUE(EncodePixelRGBA32(reinterpret_cast<std::uint8_t*>(floats), ColorRGBA32(51, 0, 255, 0), 23));
    EXPECT_FLOAT_EQ(floats[0], 51 * 0.003921569f);
    EXPECT_FLOAT_EQ(floats[2], 1.0f);
}

TEST(PixelCodecs, FloatFormatsStoreValuesUnclampedAndRoundTrip)
{
    float stored[4];
    ASSERT_TRUE(EncodePixelRGBAf(reinterpret_cast<std::uint8_t*>(stored), ColorRGBAf(2, 0.5f, -1, 1), 20));
    EXPECT_EQ(stored[0], 2.0f);
    EXPECT_EQ(stored[2], -1.0f);
    std::uint8_t argb[16];
    ASSERT_TRUE(EncodePixelRGBAf(argb, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), 6));
    const ColorRGBAf back = ReadPixelRGBAf(argb, 6);
    EXPECT_EQ(back.r, 0.1f);
    EXPECT_EQ(back.g, 0.2f);
    EXPECT_EQ(back.b, 0.3f);
    EXPECT_EQ(back.a, 0.4f);
    // Halves: ties away from zero, beyond range to infinity.
    std::uint8_t half[2];
    ASSERT_TRUE(EncodePixelRGBAf(half, ColorRGBAf(1e6f, 0, 0, 0), 15));
    EXPECT_EQ(half[0] | (half[1] << 8), 0x7C00);
}

TEST(PixelCodecs, SharedExponentEncodingFollowsTheExtensionLayout)
{
    struct Case
    {
        ColorRGBAf color;
        float r, g, b;
    };
    const Case cases[] = {
        {{1, 0.5f, 0.25f, 1}, 1, 0.5f, 0.25f},
        {{0, 0, 0, 1}, 0, 0, 0},
        {{-3, 1e9f, 2, 1}, 0, 65408, 0}, // clamped; 2 is below the shared step of 65408
        {{100, 3, 0.001f, 1}, 100, 3, 0},
    };
    for (const Case& c : cases)
    {
        std::uint8_t pixel[4];
        ASSERT_TRUE(EncodePixelRGBAf(pixel, c.color, 22));
        const ColorRGBAf back = ReadPixelRGBAf(pixel, 22);
        EXPECT_EQ(back.r, c.r);
        EXPECT_EQ(back.g, c.g);
        EXPECT_EQ(back.b, c.b);
    }
}

TEST(PixelCodecs, UnsupportedFormatsLogTheirFamilyMessageAndWriteNothing)
{
    const std::uint8_t pixel[16] = {};
    for (TextureFormat format : {9, 10, 12, 21, 62, 63, 34, 0, -1})
    {
        SCOPED_TRACE(format);
        LogCapture log;
        const ColorRGBA32 c32 = ReadPixelRGBA32(pixel, format);
        const ColorRGBAf cf = ReadPixelRGBAf(pixel, format);
        ExpectColor(c32, 255, 255, 255, 255);
        EXPECT_EQ(cf.r, 1.0f);
        EXPECT_EQ(cf.a, 1.0f);
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{kPixelDecoderUnsupportedMessage, kPixelDecoderUnsupportedMessage}));
    }
    for (TextureFormat format : {6, 22, 9, 62})
    {
        SCOPED_TRACE(format);
        std::uint8_t target[16];
        std::memset(target, 0xAB, sizeof(target));
        LogCapture log;
        EXPECT_FALSE(EncodePixelRGBA32(target, ColorRGBA32(1, 2, 3, 4), format));
        EXPECT_EQ(target[0], 0xAB);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{kPixelEncoderUnsupportedMessage});
    }
    std::uint8_t target[4] = {7, 7, 7, 7};
    LogCapture log;
    EXPECT_FALSE(EncodePixelRGBAf(target, ColorRGBAf(1, 1, 1, 1), 63));
    EXPECT_EQ(target[0], 7);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{kPixelEncoderUnsupportedMessage});
}

TEST(PixelCodecs, EveryEncodableFormatRoundTripsBytesThatItHoldsExactly)
{
    // Colours on each format's own grid survive encode then decode.
    const ColorRGBA32 grid(0x88, 0x44, 0xCC, 0xFF);
    for (TextureFormat format : {2, 3, 4, 5, 8, 13, 14, 17, 20, 1000})
    {
        SCOPED_TRACE(format);
        std::uint8_t pixel[16];
        ASSERT_TRUE(EncodePixelRGBA32(pixel, grid, format));
        const ColorRGBA32 back = ReadPixelRGBA32(pixel, format);
        ExpectColor(back, grid.r, grid.g, grid.b, grid.a);
    }
}
} // namespace
