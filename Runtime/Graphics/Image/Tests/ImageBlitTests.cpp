// Integer blits: the scaling arithmetic of point and bilinear sampling by example, working-format
// choices visible in the results, conversion on the way, and placement with clipping.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
ImageReference View(std::vector<std::uint8_t>& pixels, int width, int height, TextureFormat format)
{
    return ImageReference(width, height, width * ImageBytesPerPixel(format), format, pixels.data());
}

std::vector<std::uint8_t> Blit(std::vector<std::uint8_t> source, int sw, int sh, TextureFormat sf, int dw, int dh,
                               TextureFormat df, int mode)
{
    std::vector<std::uint8_t> destination(static_cast<std::size_t>(dw) * dh * ImageBytesPerPixel(df), 0xEE);
    View(source, sw, sh, sf).BlitInto(View(destination, dw, dh, df), mode);
    return destination;
}

TEST(ImageBlit, BilinearAndPointScalingByExample)
{
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> source;
        int sw, sh;
        int dw, dh;
        int mode;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {"2 to 4 bilinear never quite reaches the last pixel", {0, 255}, 2, 1, 4, 1, 2, {0, 84, 169, 254}},
        {"4x4 to 2x2 bilinear truncates a 2x2 average in two stages",
         {0, 1, 10, 11, 3, 5, 20, 21, 100, 101, 200, 201, 103, 104, 203, 255}, 4, 4, 2, 2, 2,
         // ((0+1)/2 + (3+5)/2) / 2 = (0 + 4) / 2; each stage truncates
         {2, 15, 101, 214}},
        {"4 to 2 point samples pixels 1 and 3", {10, 20, 30, 40}, 4, 1, 2, 1, 1, {20, 40}},
        {"2 to 4 point samples 0, 0, 1, 1", {10, 20}, 2, 1, 4, 1, 1, {10, 10, 20, 20}},
        {"one row enlarged repeats it", {7, 9}, 2, 1, 2, 3, 2, {7, 9, 7, 9, 7, 9}},
        {"equal sizes copy whatever the mode", {1, 2, 3, 4}, 2, 2, 2, 2, 2, {1, 2, 3, 4}},
        {"mode 0 with other sizes copies the overlap", {1, 2, 3, 4}, 2, 2, 3, 1, 0, {1, 2, 0xEE}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Blit(c.source, c.sw, c.sh, 1, c.dw, c.dh, 1, c.mode), c.expected) << c.what;
}

// The bilinear 8-bit result per channel, written out with the weights of every destination pixel.
int Reference8(const std::vector<std::uint8_t>& s, int sw, int sh, int bpp, int c, std::uint32_t xPos,
               std::uint32_t yPos)
{
    const int x0 = static_cast<int>(xPos >> 16), y0 = static_cast<int>(yPos >> 16);
    const int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
    const int wx = (xPos >> 8) & 255, wy = (yPos & 0xFFFF) >> 8;
    auto at = [&](int x, int y) { return static_cast<int>(s[(y * sw + x) * bpp + c]); };
    const int top = (at(x0, y0) * (256 - wx) + at(x1, y0) * wx) >> 8;
    const int bottom = (at(x0, y1) * (256 - wx) + at(x1, y1) * wx) >> 8;
    return (top * (256 - wy) + bottom * wy) >> 8;
}

void Steps(int src, int dst, std::uint32_t& start, std::uint32_t& step)
{
    if (dst < src)
    {
        step = (static_cast<std::uint32_t>(src) << 16) / dst;
        start = (step >> 1) - 0x8000;
    }
    else
    {
        step = (static_cast<std::uint32_t>(src - 1) << 16) / std::max(dst - 1, 1);
        start = 0;
    }
}

TEST(ImageBlit, BilinearFourByteScalingMatchesThePerChannelFormulaInBothDirections)
{
    std::mt19937 random(5);
    const struct
    {
        int sw, sh, dw, dh;
    } sizes[] = {{7, 5, 3, 2}, {3, 2, 11, 9}, {16, 16, 5, 31}, {1, 1, 4, 4}, {9, 1, 2, 3}};
    for (const auto& size : sizes)
    {
        std::vector<std::uint8_t> source(static_cast<std::size_t>(size.sw) * size.sh * 4);
        for (auto& b : source)
            b = static_cast<std::uint8_t>(random());
        const std::vector<std::uint8_t> out = Blit(source, size.sw, size.sh, 4, size.dw, size.dh, 4, 2);
        std::uint32_t sx, stepX, sy, stepY;
        Steps(size.sw, size.dw, sx, stepX);
        Steps(size.sh, size.dh, sy, stepY);
        for (int y = 0; y < size.dh; ++y)
            for (int x = 0; x < size.dw; ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(out[(y * size.dw + x) * 4 + c],
                              Reference8(source, size.sw, size.sh, 4, c, sx + x * stepX, sy + y * stepY))
                        << size.sw << "x" << size.sh << " -> " << size.dw << "x" << size.dh << " at " << x << "," << y;
    }
}

// The last column sits at weight zero; a poisoned byte right after each row must never show.
TEST(ImageBlit, BilinearNeverReadsPastTheRowEnd)
{
    for (TextureFormat format : {1, 3, 4, 7, 2})
    {
        const int bpp = ImageBytesPerPixel(format);
        const int width = 3, height = 2, rowBytes = width * bpp + bpp;
        std::vector<std::uint8_t> source(static_cast<std::size_t>(rowBytes) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < bpp; ++i)
                source[y * rowBytes + width * bpp + i] = 0xFF;
        std::vector<std::uint8_t> destination(static_cast<std::size_t>(8) * 8 * bpp, 0x55);
        const ImageReference from(width, height, rowBytes, format, source.data());
        from.BlitInto(View(destination, 8, 8, format), 2);
        for (std::uint8_t byte : destination)
            ASSERT_EQ(byte, 0) << format;
    }
}

TEST(ImageBlit, WorkingFormatOfBilinearBlitsShowsInTheirPrecision)
{
    // "ARGB 16 bit" to "RGB 16 bit" filters in 5-6-5 with 5-bit weights: red 15 and 0 halfway.
    const std::vector<std::uint8_t> argb4444 = {0x00, 0xFF, 0x00, 0xF0}; // red 15, then red 0, alpha 15
    const std::vector<std::uint8_t> out = Blit(argb4444, 2, 1, 2, 3, 1, 7, 2);
    // Red 31 and 0 in 5 bits: the midpoint (weight 16 of 32) is (31 * 16) >> 5 = 15.
    EXPECT_EQ(out[2] | (out[3] << 8), 15 << 11);
    // Two format-1002 images filter through "ARGB 32 bit" and convert both ways.
    const std::vector<std::uint8_t> a1555 = {0x00, 0xFC, 0x00, 0x80}; // red 31 and red 0, both opaque
    const std::vector<std::uint8_t> scaled = Blit(a1555, 2, 1, 1002, 3, 1, 1002, 2);
    // 255 and 0 at weight 128 of 256 give 127, which narrows to 15.
    EXPECT_EQ(scaled[2] | (scaled[3] << 8), 0x8000 | (15 << 10));
}

TEST(ImageBlit, ConvertingScaledBlitsEqualScaleThenConvert)
{
    std::mt19937 random(9);
    std::vector<std::uint8_t> source(6 * 5 * 4);
    for (auto& b : source)
        b = static_cast<std::uint8_t>(random());
    for (int mode : {1, 2})
    {
        for (const auto& size : {std::pair{3, 2}, std::pair{13, 11}})
        {
            // RGBA 32 to BGRA 32: both are 4-byte working formats, so one side filters, the other
            // only reorders bytes.
            const std::vector<std::uint8_t> direct = Blit(source, 6, 5, 4, size.first, size.second, 14, mode);
            const std::vector<std::uint8_t> scaled = Blit(source, 6, 5, 4, size.first, size.second, 4, mode);
            const std::vector<std::uint8_t> expected = Blit(scaled, size.first, size.second, 4, size.first,
                                                            size.second, 14, 0);
            EXPECT_EQ(direct, expected) << mode << " " << size.first;
        }
    }
}

TEST(ImageBlit, BlitIntoAtClipsAtEverySide)
{
    std::vector<std::uint8_t> source(16);
    for (int i = 0; i < 16; ++i)
        source[i] = static_cast<std::uint8_t>(i + 1);
    const struct
    {
        int x, y;
    } offsets[] = {{-1, -1}, {2, -2}, {-3, 2}, {3, 3}, {0, 0}, {4, 0}, {0, -4}, {-4, 0}, {1, 5}};
    for (const auto& o : offsets)
    {
        std::vector<std::uint8_t> destination(16, 0);
        View(source, 4, 4, 1).BlitIntoAt(View(destination, 4, 4, 1), o.x, o.y);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const int sx = x - o.x, sy = y - o.y;
                const int expected = sx >= 0 && sx < 4 && sy >= 0 && sy < 4 ? source[sy * 4 + sx] : 0;
                EXPECT_EQ(destination[y * 4 + x], expected) << o.x << "," << o.y << " at " << x << "," << y;
            }
    }
    // With a conversion on the way.
    std::vector<std::uint8_t> rgba(2 * 2 * 4, 0x80);
    std::vector<std::uint8_t> argb(3 * 3 * 4, 0);
    View(rgba, 2, 2, 4).BlitIntoAt(View(argb, 3, 3, 5), 2, 2);
    EXPECT_EQ(argb[(2 * 3 + 2) * 4], 0x80);
    EXPECT_EQ(argb[(1 * 3 + 1) * 4], 0);
}

TEST(ImageBlit, PairsWithoutAConversionAreRefusedWithAnError)
{
    LogCapture log;
    // Same-format copies and point scaling still serve formats outside the eleven.
    std::vector<std::uint8_t> rg16 = {1, 2, 3, 4};
    EXPECT_EQ(Blit(rg16, 2, 1, 62, 4, 1, 62, 1), (std::vector<std::uint8_t>{1, 2, 1, 2, 3, 4, 3, 4}));
    EXPECT_TRUE(log.Entries().empty());
    const std::vector<std::uint8_t> refused = Blit(rg16, 2, 1, 62, 2, 1, 4, 0);
    EXPECT_EQ(refused, std::vector<std::uint8_t>(8, 0xEE));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("from format 62 to format 4"), std::string::npos);
}

TEST(ImageBlit, EmptyViewsAreLeftAlone)
{
    std::vector<std::uint8_t> pixels(16, 3), other(16, 9);
    const ImageReference empty(0, 4, 4, 1, pixels.data());
    empty.BlitInto(View(other, 4, 4, 1), 2);
    View(pixels, 4, 4, 1).BlitInto(ImageReference(4, 4, 4, 1, nullptr), 2);
    EXPECT_EQ(other, std::vector<std::uint8_t>(16, 9));
}
} // namespace
