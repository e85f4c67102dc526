// Pixel access on image levels: wrapping, the bilinear weights, rectangle checks in their order
// with the message that wins, per-format support, and partial block decoding compared with the
// block decoders' full decode of the same level.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/ImagePixelAccess.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Image/PixelCodecs.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/RandomBytes.h"
#include "Runtime/Math/HalfFloat.h"

namespace
{
// A w x h "RGBA 32 bit" level whose pixel (x, y) is (x, y, x + y, 255).
std::vector<std::uint8_t> CoordinateLevel(int w, int h)
{
    std::vector<std::uint8_t> level;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            level.insert(level.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                       static_cast<std::uint8_t>(x + y), 255});
    return level;
}

// The half conversions' table is filled at start-up, which a test executable does not run.
[[maybe_unused]] const bool s_HalfTableReady = (InitializeFloatToHalfTable(), true);

TEST(ImagePixelAccess, WrapsByRepeatOrClamp)
{
    struct Case
    {
        int coord, size;
        bool clamp;
        int expected;
    };
    const Case cases[] = {
        {-1, 4, false, 3}, {-5, 4, false, 3}, {-4, 4, false, 0}, {9, 4, false, 1}, {2, 4, false, 2},
        {-1, 4, true, 0},  {9, 4, true, 3},   {3, 4, true, 3},   {5, 0, true, 0},  {5, 0, false, 0},
        {-7, -2, true, 0}, {INT32_MIN, 3, false, 1},
    };
    for (const Case& c : cases)
    {
        int coord = c.coord;
        WrapPixelCoordinate(coord, c.size, c.clamp);
        EXPECT_EQ(coord, c.expected) << c.coord << " in " << c.size << (c.clamp ? " clamped" : " repeated");
    }
}

TEST(ImagePixelAccess, SinglePixelReadsWrapWithTheTextureModes)
{
    const std::vector<std::uint8_t> level = CoordinateLevel(4, 3);
    EXPECT_EQ(GetImagePixel32(level.data(), 4, 3, 4, 0, 0, -1, 0).r, 3) << "repeat reads column 3";
    EXPECT_EQ(GetImagePixel32(level.data(), 4, 3, 4, 1, 0, -1, 0).r, 0) << "clamp reads column 0";
    EXPECT_EQ(GetImagePixel32(level.data(), 4, 3, 4, 1, 0, 9, 0).r, 3);
    EXPECT_EQ(GetImagePixel32(level.data(), 4, 3, 4, 0, 2, 1, 7).g, 2) << "any non-zero wrap clamps";
    const ColorRGBAf c = GetImagePixel(level.data(), 4, 3, 4, 0, 0, 2, 4);
    EXPECT_FLOAT_EQ(c.g, 1 / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 3 / 255.0f);
}

TEST(ImagePixelAccess, BilinearHasNoHalfTexelOffset)
{
    const std::vector<std::uint8_t> level = CoordinateLevel(4, 4);
    const ColorRGBAf at0 = GetImagePixelBilinear(level.data(), 4, 4, 4, 1, 1, 0.0f, 0.0f);
    EXPECT_EQ(at0.r, 0.0f);
    EXPECT_EQ(at0.g, 0.0f);
    const ColorRGBAf mid = GetImagePixelBilinear(level.data(), 4, 4, 4, 1, 1, 0.5f / 4, 0.0f);
    EXPECT_FLOAT_EQ(mid.r, 0.5f / 255.0f) << "columns 0 and 1 equally";
    const ColorRGBAf repeat = GetImagePixelBilinear(level.data(), 4, 4, 4, 0, 0, -0.125f, 0.0f);
    EXPECT_FLOAT_EQ(repeat.r, 1.5f / 255.0f) << "x -0.5: columns 3 (wrapped -1) and 0";
    const ColorRGBAf clamp = GetImagePixelBilinear(level.data(), 4, 4, 4, 1, 1, 0.99f, 0.99f);
    EXPECT_NEAR(clamp.r, 3 / 255.0f, 1e-6f) << "the right neighbour clamps to the last column";
}

TEST(ImagePixelAccess, RectangleReadChecksRunInOrderAndTheLastBoundsMessageWins)
{
    const std::vector<std::uint8_t> level = CoordinateLevel(2, 2);
    std::vector<ColorRGBAf> out(16, ColorRGBAf(9, 9, 9, 9));
    struct Case
    {
        int x, y, w, h;
        const char* message;
    };
    const Case cases[] = {
        {0, 0, 0, 1, "Width and height must be positive"},
        {-1, -9, 0, 1, "Width and height must be positive"},
        {-1, 0, 1, 1, "Texture rectangle is out of bounds (-1 < 0)"},
        {-1, 0, 4, 1, "Texture rectangle is out of bounds (-1 + 4 > 2)"},
        {0, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {1, 1, 1, 2, "Texture rectangle is out of bounds (1 + 2 > 2)"},
        {2147483647, 0, 2147483647, 1, "Texture rectangle is out of bounds (2147483647 + 2147483647 > 2)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(GetImagePixels(level.data(), 2, 2, 4, c.x, c.y, c.w, c.h, out.data()));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(out[0].r, 9.0f) << "the output is left alone";
    ASSERT_TRUE(GetImagePixels(level.data(), 2, 2, 4, 0, 1, 2, 1, out.data()));
    EXPECT_FLOAT_EQ(out[1].r, 1 / 255.0f);
    EXPECT_FLOAT_EQ(out[1].g, 1 / 255.0f);
}

TEST(ImagePixelAccess, RectangleReadersSupportTheirOwnFormatList)
{
    std::vector<std::uint8_t> bgr = {3, 2, 1, 6, 5, 4};
    std::vector<ColorRGBA32> out(2);
    {
        LogCapture log;
        EXPECT_FALSE(GetImagePixels32(bgr.data(), 2, 1, 8, 0, 0, 2, 1, out.data()));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{kPixelDecoderUnsupportedMessage});
    }
    EXPECT_EQ(GetImagePixel32(bgr.data(), 2, 1, 8, 0, 0, 1, 0).r, 4) << "the single-pixel reader reads BGR";
    ASSERT_TRUE(GetImagePixels32(bgr.data(), 2, 1, 3, 0, 0, 2, 1, out.data()));
    EXPECT_EQ(out[1].b, 4);
    {
        LogCapture log;
        EXPECT_FALSE(GetImagePixels32(bgr.data(), 4, 4, 28, 0, 0, 1, 1, out.data()));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Cannot access pixel data of compressed texture formats "
                                                           "which cannot be partially decompressed (such as Crunch)."});
    }
    LogCapture log;
    const ColorRGBAf etc = GetImagePixel(bgr.data(), 4, 4, 34, 0, 0, 0, 0);
    EXPECT_EQ(etc.r, 1.0f);
    EXPECT_EQ(etc.a, 1.0f);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unsupported texture format - needs to be ARGB32, RGBA32, "
                                                       "BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported "
                                                       "compressed formats."});
}

// The full decode of a whole level of blocks, as the block decoders give it.
std::vector<ColorRGBAf> FullDecode(const std::vector<std::uint8_t>& blocks, int w, int h, TextureFormat format)
{
    const int pw = (w + 3) / 4 * 4, ph = (h + 3) / 4 * 4;
    std::vector<ColorRGBAf> full(static_cast<std::size_t>(pw) * ph);
    if (format == kTexFormatBC6H)
    {
        EXPECT_TRUE(DecompressTextureFallback(format, kTexFormatRGBAFloat, w, h, blocks.data(), pw, full.data()));
        return full;
    }
    std::vector<ColorRGBA32> bytes(full.size());
    EXPECT_TRUE(DecompressTextureFallback(format, kTexFormatRGBA32, w, h, blocks.data(), pw, bytes.data()));
    for (std::size_t i = 0; i < full.size(); ++i)
        full[i] = ColorRGBAf(bytes[i].r / 255.0f, bytes[i].g / 255.0f, bytes[i].b / 255.0f, bytes[i].a / 255.0f);
    return full;
}

TEST(ImagePixelAccess, PartialBlockDecodingEqualsTheFullDecode)
{
    const int w = 13, h = 10; // 4 x 3 blocks, the last column and row partly used
    for (TextureFormat format : {10, 11, 12, 24, 25, 26, 27})
    {
        SCOPED_TRACE(format);
        const std::vector<std::uint8_t> blocks =
            RandomBytes(static_cast<std::size_t>(CalculateImageSize(w, h, format)), 1234u + format);
        const std::vector<ColorRGBAf> full = FullDecode(blocks, w, h, format);
        const int pw = (w + 3) / 4 * 4;
        std::vector<ColorRGBAf> rect(5 * 6);
        ASSERT_TRUE(GetImagePixels(blocks.data(), w, h, format, 3, 2, 5, 6, rect.data()));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 5; ++x)
            {
                const ColorRGBAf& a = rect[y * 5 + x];
                const ColorRGBAf& b = full[(2 + y) * pw + 3 + x];
                ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << ", " << y;
            }
        // (5, 6) lies in the block at (4, 4), at (1, 2) inside it.
        const ColorRGBAf one = GetImagePixel(blocks.data(), w, h, format, 0, 0, 5, 6);
        EXPECT_EQ(one.g, full[6 * pw + 5].g);
        const ColorRGBA32 one32 = GetImagePixel32(blocks.data(), w, h, format, 0, 0, 12, 9);
        EXPECT_EQ(one32.r, QuantizeUnit(full[9 * pw + 12].r, 255));
        // Inside the image the bilinear footprint comes from one decode; at the edge from four reads.
        const auto expected = [&](float fx, float fy) {
            const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
            const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
            const float tx = fx - x0, ty = fy - y0;
            const auto at = [&](int x, int y) { return full[static_cast<std::size_t>(y) * pw + x].b; };
            return (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) + (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
        };
        const ColorRGBAf inside = GetImagePixelBilinear(blocks.data(), w, h, format, 1, 1, 6.5f / w, 5.25f / h);
        EXPECT_NEAR(inside.b, expected(6.5f, 5.25f), 1e-5f);
        const ColorRGBAf edge = GetImagePixelBilinear(blocks.data(), w, h, format, 1, 1, 12.5f / w, 9.5f / h);
        EXPECT_NEAR(edge.b, expected(12.5f, 9.5f), 1e-5f);
    }
}

TEST(ImagePixelAccess, RectangleWriteChecksRunInOrder)
{
    std::vector<std::uint8_t> level(4 * 4 * 4, 0);
    std::vector<ColorRGBAf> colors(16, ColorRGBAf(1, 0.5f, 0, 1));
    struct Case
    {
        TextureFormat format;
        int x, y, w, h, count;
        const char* message;
    };
    const Case cases[] = {
        {12, 0, 0, 0, 0, 0, kPixelEncoderUnsupportedMessage},
        {4, 0, 0, 0, 4, 16, "Width and height must be positive"},
        {4, 0, 0, 4, 4, 15, "Array size must be at least width*height"},
        {4, 0, 0, 65536, 65536, 16, "Array size must be at least width*height"},
        {4, -1, 0, 1, 1, 16, "Texture rectangle is out of bounds"},
        {4, 0, 2147483647, 1, 1, 16, "Texture rectangle is out of bounds"},
        {4, 3, 0, 2, 1, 16, "Texture rectangle is out of bounds"},
        {8, 0, 0, 1, 1, 16, kPixelEncoderUnsupportedMessage},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(SetImagePixels(level.data(), 4, 4, c.format, c.x, c.y, c.w, c.h, c.count, colors.data()));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(level, std::vector<std::uint8_t>(64, 0));
    ASSERT_TRUE(SetImagePixels(level.data(), 4, 4, 4, 1, 2, 2, 2, 4, colors.data()));
    EXPECT_EQ(level[(2 * 4 + 1) * 4 + 1], 128);
    EXPECT_EQ(level[(3 * 4 + 2) * 4], 255);
    EXPECT_EQ(level[(3 * 4 + 3) * 4], 0) << "outside the rectangle";
}

TEST(ImagePixelAccess, SetPixelWrapsAndEncodes)
{
    std::vector<std::uint8_t> level(4 * 2 * 8, 0);
    const ImageReference view(4, 2, 32, 17, level.data()); // four halves per pixel
    SetImagePixel(view, -1, 5, 0, 1, ColorRGBAf(1, 2, 3, 4)); // x repeats to 3, y clamps to 1
    const ColorRGBAf back = ReadPixelRGBAf(level.data() + 32 + 3 * 8, 17);
    EXPECT_EQ(back.r, 1.0f);
    EXPECT_EQ(back.a, 4.0f);
}
} // namespace
