// The DXT image walk: block order and edge padding against stb_dxt called block by block on
// blocks padded by hand, the quality flag, and the result decoded by libsquish close to the source.

#include <gtest/gtest.h>

#include <squish.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "Runtime/Graphics/Image/DXTCompression.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#pragma GCC diagnostic ignored "-Wcast-qual"
#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

namespace
{
std::vector<std::uint8_t> RandomImage(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (auto& p : pixels)
        p = static_cast<std::uint8_t>(random());
    return pixels;
}

// Which column or row of the block's copied ones each of the four takes, by how many were copied.
constexpr int kPadding[5][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
constexpr int kRowPadding[5][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 0}, {0, 1, 2, 3}};

std::vector<std::uint8_t> ReferenceBlocks(int width, int height, const std::vector<std::uint8_t>& pixels, bool dxt5,
                                          int mode)
{
    std::vector<std::uint8_t> out;
    for (int by = 0; by < (height + 3) / 4; ++by)
        for (int bx = 0; bx < (width + 3) / 4; ++bx)
        {
            const int cw = std::min(4, width - bx * 4), rh = std::min(4, height - by * 4);
            std::uint8_t block[64];
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const int sx = bx * 4 + kPadding[cw][x], sy = by * 4 + kRowPadding[rh][y];
                    for (int c = 0; c < 4; ++c)
                        block[(y * 4 + x) * 4 + c] = pixels[(static_cast<std::size_t>(sy) * width + sx) * 4 + c];
                }
            std::uint8_t encoded[16];
            stb_compress_dxt_block(encoded, block, dxt5 ? 1 : 0, mode);
            out.insert(out.end(), encoded, encoded + (dxt5 ? 16 : 8));
        }
    return out;
}

TEST(DXTCompression, BlocksArePaddedFromTheirOwnPixelsInRowMajorOrder)
{
    const struct
    {
        int width, height;
    } sizes[] = {{1, 1}, {6, 5}, {7, 7}, {5, 6}, {4, 4}, {8, 3}, {2, 9}, {13, 2}};
    for (const auto& size : sizes)
        for (bool dxt5 : {false, true})
            for (bool highQuality : {false, true})
            {
                const std::vector<std::uint8_t> pixels = RandomImage(size.width, size.height, size.width * 16 + size.height);
                const std::size_t blocks = static_cast<std::size_t>((size.width + 3) / 4) * ((size.height + 3) / 4);
                std::vector<std::uint8_t> ours(blocks * (dxt5 ? 16 : 8) + 1, 0xA5);
                CompressDXTBlocks(size.width, size.height, pixels.data(), ours.data(), dxt5, highQuality);
                EXPECT_EQ(ours.back(), 0xA5) << "wrote past the blocks";
                ours.pop_back();
                EXPECT_EQ(ours, ReferenceBlocks(size.width, size.height, pixels, dxt5,
                                                highQuality ? STB_DXT_HIGHQUAL : STB_DXT_NORMAL))
                    << size.width << "x" << size.height << " dxt5 " << dxt5 << " hq " << highQuality;
            }
}

TEST(DXTCompression, HighQualityChangesTheEncoding)
{
    // A smooth gradient is where the extra refinement pass picks other endpoints somewhere.
    const int width = 64, height = 64;
    std::vector<std::uint8_t> pixels(width * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            std::uint8_t* p = &pixels[(y * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 4 + y);
            p[1] = static_cast<std::uint8_t>(y * 3 + (x * x) % 7);
            p[2] = static_cast<std::uint8_t>((x * y) % 251);
            p[3] = 255;
        }
    std::vector<std::uint8_t> normal(width * height / 2), high(width * height / 2);
    CompressDXTBlocks(width, height, pixels.data(), normal.data(), false, false);
    CompressDXTBlocks(width, height, pixels.data(), high.data(), false, true);
    EXPECT_NE(normal, high);
}

TEST(DXTCompression, DecodesCloseToTheSource)
{
    const int width = 32, height = 24;
    std::vector<std::uint8_t> pixels(width * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            std::uint8_t* p = &pixels[(y * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 8);
            p[1] = static_cast<std::uint8_t>(y * 10);
            p[2] = static_cast<std::uint8_t>(128 + (x - y) * 2);
            p[3] = static_cast<std::uint8_t>(255 - x * 4);
        }
    for (bool dxt5 : {false, true})
    {
        std::vector<std::uint8_t> blocks(width * height / (dxt5 ? 1 : 2));
        CompressDXTBlocks(width, height, pixels.data(), blocks.data(), dxt5, true);
        std::vector<std::uint8_t> decoded(pixels.size());
        squish::DecompressImage(decoded.data(), width, height, blocks.data(), dxt5 ? squish::kDxt5 : squish::kDxt1);
        double error = 0;
        int worstAlpha = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
        {
            const int d = std::abs(int(decoded[i]) - int(pixels[i]));
            if (i % 4 == 3)
                worstAlpha = std::max(worstAlpha, d);
            else
                error += d;
        }
        // Mean colour error per channel; a wrong block layout gives tens.
        EXPECT_LT(error / (width * height * 3), 6.0) << dxt5;
        if (dxt5)
        {
            EXPECT_LE(worstAlpha, 8);
        }
    }
}
} // namespace
