// The pixel layouts of the uncompressed texture formats: the integer rows against SDL's own masks of
// the same packed formats, the float and half rows, and the RGBA row for every format without one.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>

#include "Runtime/Graphics/Textures/PixelLayout.h"

namespace
{
std::uint32_t Mask(const PixelLayoutChannel& channel)
{
    return static_cast<std::uint32_t>(channel.third);
}

TEST(TexturePixelLayout, IntegerRowsHaveTheMasksOfTheSamePackedFormatsInSDL)
{
    const struct
    {
        TextureFormat format;
        std::uint32_t sdlFormat;
        int bytes;
    } cases[] = {
        {7, SDL_PIXELFORMAT_RGB565, 2},   {1002, SDL_PIXELFORMAT_ARGB1555, 2},
        {2, SDL_PIXELFORMAT_ARGB4444, 2}, {13, SDL_PIXELFORMAT_RGBA4444, 2},
        {4, SDL_PIXELFORMAT_ABGR8888, 4}, {1000, SDL_PIXELFORMAT_RGBA8888, 4},
        {5, SDL_PIXELFORMAT_BGRA8888, 4}, {14, SDL_PIXELFORMAT_ARGB8888, 4},
        {3, SDL_PIXELFORMAT_RGB24, 3},    {8, SDL_PIXELFORMAT_BGR24, 3},
    };
    for (const auto& c : cases)
    {
        int bitsPerPixel = 0;
        std::uint32_t r = 0, g = 0, b = 0, a = 0;
        ASSERT_TRUE(SDL_PixelFormatEnumToMasks(c.sdlFormat, &bitsPerPixel, &r, &g, &b, &a)) << SDL_GetError();
        const TexturePixelLayout& row = GetTexturePixelLayout(c.format);
        EXPECT_TRUE(HasOwnTexturePixelLayout(c.format)) << c.format;
        EXPECT_EQ(row.isInteger, 1) << c.format;
        EXPECT_EQ(row.bytesPerPixel, c.bytes) << c.format;
        EXPECT_EQ(row.bytesPerPixel * 8, bitsPerPixel) << c.format;
        EXPECT_EQ(Mask(row.red), r) << c.format;
        EXPECT_EQ(Mask(row.green), g) << c.format;
        EXPECT_EQ(Mask(row.blue), b) << c.format;
        EXPECT_EQ(Mask(row.alpha), a) << c.format;
        // Bit count and shift describe the same mask.
        for (const PixelLayoutChannel* channel : {&row.red, &row.green, &row.blue, &row.alpha})
        {
            const std::uint64_t described = ((std::uint64_t(1) << channel->first) - 1)
                                            << static_cast<std::uint32_t>(channel->second);
            EXPECT_EQ(described, Mask(*channel)) << c.format;
        }
    }
}

TEST(TexturePixelLayout, TheOneAndTwoChannelIntegerRows)
{
    const TexturePixelLayout& alpha = GetTexturePixelLayout(1);
    EXPECT_EQ(alpha.bytesPerPixel, 1);
    EXPECT_EQ(Mask(alpha.alpha), 0xFFu);
    EXPECT_EQ(alpha.red.first + alpha.green.first + alpha.blue.first, 0);
    for (TextureFormat format : {21, 62})
    {
        const TexturePixelLayout& rg = GetTexturePixelLayout(format);
        EXPECT_EQ(rg.bytesPerPixel, 2);
        EXPECT_EQ(Mask(rg.red), 0xFF00u);
        EXPECT_EQ(Mask(rg.green), 0xFFu);
    }
    const TexturePixelLayout& r8 = GetTexturePixelLayout(63);
    EXPECT_EQ(r8.bytesPerPixel, 1);
    EXPECT_EQ(Mask(r8.red), 0xFFu);
    EXPECT_EQ(r8.alpha.first, 0);
}

TEST(TexturePixelLayout, FloatAndHalfRowsNameTheirComponents)
{
    const struct
    {
        TextureFormat format;
        bool half;
        int bytes;
        int alphaIndex; // -1 absent
        int blueIndex;
        int redIndex;
    } cases[] = {
        {15, true, 2, -1, -1, 0},  {16, true, 4, -1, -1, 0},  {17, true, 8, 3, 2, 0},
        {18, false, 4, -1, -1, 0}, {19, false, 8, -1, -1, 0}, {23, false, 12, -1, 2, 0},
        {20, false, 16, 3, 2, 0},  {6, false, 16, 0, 3, 1},
    };
    for (const auto& c : cases)
    {
        const TexturePixelLayout& row = GetTexturePixelLayout(c.format);
        EXPECT_EQ(row.isInteger, 0) << c.format;
        EXPECT_EQ(row.isHalf, c.half ? 1 : 0) << c.format;
        EXPECT_EQ(row.isFloat, c.half ? 0 : 1) << c.format;
        EXPECT_EQ(row.bytesPerPixel, c.bytes) << c.format;
        EXPECT_EQ(row.alpha.first, c.alphaIndex >= 0 ? 1 : 0) << c.format;
        if (c.alphaIndex >= 0)
        {
            EXPECT_EQ(row.alpha.second, c.alphaIndex) << c.format;
            EXPECT_EQ(row.alpha.third, 1 << c.alphaIndex) << c.format;
        }
        EXPECT_EQ(row.red.second, c.redIndex) << c.format;
        if (c.blueIndex >= 0)
        {
            EXPECT_EQ(row.blue.second, c.blueIndex) << c.format;
        }
    }
}

TEST(TexturePixelLayout, FormatsWithoutARowReadTheFourByteRGBARow)
{
    const TexturePixelLayout& rgba = GetTexturePixelLayout(4);
    for (TextureFormat format : {10, 12, 28, 29, 34, 47, 0, -1, 999})
    {
        EXPECT_FALSE(HasOwnTexturePixelLayout(format)) << format;
        EXPECT_EQ(&GetTexturePixelLayout(format), &rgba) << format;
    }
}
} // namespace
