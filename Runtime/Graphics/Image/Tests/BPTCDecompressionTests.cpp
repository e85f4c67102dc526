#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/BC7Decompression.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Image/Tests/PillowDecoder.h"

namespace
{
std::vector<std::uint8_t> RandomBytes(int count, std::mt19937& random)
{
    std::vector<std::uint8_t> blocks(static_cast<std::size_t>(count) * 16);
    for (std::uint8_t& byte : blocks)
        byte = static_cast<std::uint8_t>(random());
    return blocks;
}

std::vector<std::uint8_t> RandomBlocks(int count, int mode, std::mt19937& random)
{
    std::vector<std::uint8_t> blocks = RandomBytes(count, random);
    for (int b = 0; b < count; ++b)
    {
        // The mode is the lowest set bit of the first byte.
        std::uint8_t& first = blocks[static_cast<std::size_t>(b) * 16];
        first = static_cast<std::uint8_t>((first << (mode + 1)) | (1 << mode));
    }
    return blocks;
}

TEST(BC7Decompression, RandomValidBlocksMatchPillow)
{
    constexpr int kBlocks = 256;
    std::mt19937 random(7);
    for (int mode = 0; mode < 8; ++mode)
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        const std::vector<std::uint8_t> blocks = RandomBlocks(kBlocks, mode, random);
        std::vector<std::uint8_t> theirs;
        ASSERT_TRUE(DecodeWithPillow(7, blocks, kBlocks, theirs)) << "python3 with Pillow runs the oracle";
        std::vector<std::uint8_t> ours(theirs.size());
        ASSERT_TRUE(DecompressTextureFallback(25, kTexFormatRGBA32, 4 * kBlocks, 4, blocks.data(), 4 * kBlocks,
                                              ours.data()));
        int mismatches = 0;
        for (std::size_t i = 0; i < ours.size() && mismatches < 8; ++i)
        {
            if (ours[i] != theirs[i])
            {
                ++mismatches;
                ADD_FAILURE() << "block " << (i / 16) % kBlocks << " byte " << i << ": " << int(ours[i])
                              << " against " << int(theirs[i]);
            }
        }
    }
}

// Random blocks of each of the fourteen BC6H modes: the codes 00 and 01 of two bits, the others of
// five.
TEST(BC6HDecompression, RandomValidBlocksMatchPillow)
{
    constexpr int kBlocks = 14 * 64;
    constexpr std::uint8_t kModeCodes[14] = {0, 1, 2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15};
    std::mt19937 random(6);
    std::vector<std::uint8_t> blocks = RandomBytes(kBlocks, random);
    for (int b = 0; b < kBlocks; ++b)
    {
        const int mode = b % 14;
        std::uint8_t& first = blocks[static_cast<std::size_t>(b) * 16];
        const std::uint8_t mask = mode < 2 ? 0x03 : 0x1F;
        first = static_cast<std::uint8_t>((first & ~mask) | kModeCodes[mode]);
    }
    std::vector<std::uint8_t> pillow;
    ASSERT_TRUE(DecodeWithPillow(6, blocks, kBlocks, pillow)) << "python3 with Pillow runs the oracle";
    std::vector<float> floats(static_cast<std::size_t>(kBlocks) * 16 * 4);
    std::vector<std::uint8_t> bytes(floats.size());
    ASSERT_TRUE(DecompressTextureFallback(24, 20, 4 * kBlocks, 4, blocks.data(), 4 * kBlocks, floats.data()));
    ASSERT_TRUE(DecompressTextureFallback(24, 4, 4 * kBlocks, 4, blocks.data(), 4 * kBlocks, bytes.data()));
    // Pillow truncates without the engine's 0.001, and in a few values its half lies one step
    // below the one these formulas give; anything larger would be a wrong layout or transform.
    int mismatches = 0;
    int exact = 0;
    int hdrValues = 0;
    const std::size_t pixelCount = floats.size() / 4;
    for (std::size_t pixel = 0; pixel < pixelCount && mismatches < 8; ++pixel)
    {
        for (int c = 0; c < 3; ++c)
        {
            const float value = floats[pixel * 4 + c];
            hdrValues += value > 1.0f ? 1 : 0;
            const int truncated = static_cast<int>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
            const int ours = bytes[pixel * 4 + c];
            const int theirs = pillow[pixel * 3 + c];
            exact += truncated == theirs ? 1 : 0;
            if (truncated - theirs < 0 || truncated - theirs > 1 || ours - truncated < 0 || ours - truncated > 1)
            {
                ++mismatches;
                ADD_FAILURE() << "block " << (pixel % (4 * kBlocks)) / 4 << " mode " << (pixel % (4 * kBlocks)) / 4 % 14
                              << " channel " << c << ": " << value << " against " << theirs;
            }
        }
        EXPECT_EQ(floats[pixel * 4 + 3], 1.0f);
        EXPECT_EQ(bytes[pixel * 4 + 3], 255);
    }
    EXPECT_GT(exact, static_cast<int>(pixelCount * 3 * 99 / 100));
    EXPECT_GT(hdrValues, 0) << "random blocks reach above 1, where the 8-bit output saturates";
}

TEST(BC6HDecompression, LayoutsAndInvalidBlocks)
{
    // Mode 11 (one region, 10-bit endpoints untransformed), endpoints 0 and full scale, indices 0:
    // every pixel is the first endpoint, black.
    std::uint8_t block[16] = {0x03};
    std::vector<float> floats(16 * 4);
    std::vector<std::uint16_t> halves(16 * 4);
    ASSERT_TRUE(DecompressTextureFallback(24, 20, 4, 4, block, 4, floats.data()));
    ASSERT_TRUE(DecompressTextureFallback(24, 17, 4, 4, block, 4, halves.data()));
    EXPECT_EQ(floats[0], 0.0f);
    EXPECT_EQ(halves[3], 0x3C00) << "alpha is one as a half";

    // The reserved code 10011 gives opaque black.
    std::uint8_t reserved[16];
    std::memset(reserved, 0xAA, sizeof(reserved));
    reserved[0] = 0x13;
    std::uint8_t bytes[64];
    ASSERT_TRUE(DecompressTextureFallback(24, 4, 4, 4, reserved, 4, bytes));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((std::vector<int>{bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]}),
                  (std::vector<int>{0, 0, 0, 255}));
}

TEST(BC7Decompression, DefinedBlocks)
{
    float pixels[16][4];
    const std::uint8_t zero[16] = {};
    DecodeBC7Block(zero, pixels);
    for (const auto& p : pixels)
        EXPECT_EQ((std::vector<float>{p[0], p[1], p[2], p[3]}), (std::vector<float>{0, 0, 0, 0}))
            << "the reserved mode is transparent black";

    // Mode 6 with every endpoint bit and P-bit set: all channels 255 through the float path.
    std::uint8_t white[16];
    for (std::uint8_t& byte : white)
        byte = 0xFF;
    // Bits 0-5 clear and bit 6 set select mode 6; bit 7 starts the red endpoints.
    white[0] = 0xC0;
    std::uint8_t bytes[16 * 4];
    DecompressBC7(1, 1, 4, white, bytes);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(bytes[i], 255) << i;

    std::uint8_t out[4];
    const float hdr[4] = {2.0f, -1.0f, 0.5f, 1.0f};
    FloatColorToRGBA32(hdr, out);
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2], out[3]}), (std::vector<int>{255, 0, 127, 255}));
}
} // namespace
