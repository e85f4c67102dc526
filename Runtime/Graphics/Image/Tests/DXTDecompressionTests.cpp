#include <gtest/gtest.h>

#include <squish.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Graphics/Image/DXTDecompression.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Image/Tests/PillowDecoder.h"

namespace
{
struct Rgba
{
    std::uint8_t r, g, b, a;
};

std::vector<Rgba> Decode(TextureFormat format, int width, int height, const std::vector<std::uint8_t>& blocks,
                         int dstWidth)
{
    const int rows = (height + 3) / 4 * 4;
    std::vector<Rgba> pixels(static_cast<std::size_t>(dstWidth) * rows, Rgba{1, 2, 3, 4});
    EXPECT_TRUE(DecompressTextureFallback(format, kTexFormatRGBA32, width, height, blocks.data(), dstWidth,
                                          pixels.data()));
    return pixels;
}

std::vector<Rgba> DecodeBlock(TextureFormat format, const std::vector<std::uint8_t>& block)
{
    return Decode(format, 4, 4, block, 4);
}

// Interpolated channel values: ours round, libsquish truncates, so they may differ by one there.
void ExpectNear(int ours, int theirs, bool interpolated, const char* channel, int pixel)
{
    if (interpolated)
        EXPECT_LE(std::abs(ours - theirs), 1) << channel << " of pixel " << pixel;
    else
        EXPECT_EQ(ours, theirs) << channel << " of pixel " << pixel;
}

// Random bytes; every seventh block has equal first endpoints (the three-colour mode and the
// six-value channel palette).
std::vector<std::uint8_t> RandomBlock(int bytes, int n, std::mt19937& random)
{
    std::vector<std::uint8_t> block(bytes);
    for (std::uint8_t& byte : block)
        byte = static_cast<std::uint8_t>(random());
    if (n % 7 == 0)
        block[1] = block[0];
    return block;
}

// The 3-bit index of pixel i of a channel block.
int ChannelIndex(const std::uint8_t* block, int i)
{
    std::uint64_t bits = 0;
    for (int b = 0; b < 6; ++b)
        bits |= static_cast<std::uint64_t>(block[2 + b]) << (8 * b);
    return static_cast<int>((bits >> (3 * i)) & 7);
}

TEST(DXTDecompression, RandomBlocksMatchLibsquish)
{
    const struct
    {
        TextureFormat format;
        int squishFlags;
        int blockBytes;
    } formats[] = {{10, squish::kDxt1, 8}, {11, squish::kDxt3, 16}, {12, squish::kDxt5, 16}};
    std::mt19937 random(45);
    for (const auto& f : formats)
    {
        SCOPED_TRACE(testing::Message() << "format " << f.format);
        for (int n = 0; n < 2000; ++n)
        {
            std::vector<std::uint8_t> block = RandomBlock(f.blockBytes, n, random);
            const std::vector<Rgba> ours = DecodeBlock(f.format, block);
            std::uint8_t theirs[64];
            squish::Decompress(theirs, block.data(), f.squishFlags);
            for (int i = 0; i < 16; ++i)
            {
                const std::uint8_t* t = theirs + 4 * i;
                const Rgba& o = ours[i];
                EXPECT_EQ(o.r, t[0]) << "pixel " << i;
                EXPECT_EQ(o.g, t[1]) << "pixel " << i;
                EXPECT_EQ(o.b, t[2]) << "pixel " << i;
                if (f.format == 12)
                    ExpectNear(o.a, t[3], ChannelIndex(block.data(), i) >= 2, "alpha", i);
                else
                    EXPECT_EQ(o.a, t[3]) << "pixel " << i;
            }
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// libsquish 1.15 encodes BC4 and BC5 but decodes them as colour blocks, so Pillow decodes those.
TEST(DXTDecompression, RandomBC4AndBC5BlocksMatchPillow)
{
    constexpr int kBlocks = 1024;
    std::mt19937 random(5);
    for (const int channels : {1, 2})
    {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        const int blockBytes = 8 * channels;
        std::vector<std::uint8_t> blocks;
        for (int n = 0; n < kBlocks; ++n)
        {
            const std::vector<std::uint8_t> block = RandomBlock(blockBytes, n, random);
            blocks.insert(blocks.end(), block.begin(), block.end());
        }
        std::vector<std::uint8_t> pillow;
        ASSERT_TRUE(DecodeWithPillow(channels == 1 ? 4 : 5, blocks, kBlocks, pillow))
            << "python3 with Pillow runs the oracle";
        const std::vector<Rgba> ours = Decode(channels == 1 ? 26 : 27, 4 * kBlocks, 4, blocks, 4 * kBlocks);
        const int pillowChannels = channels == 1 ? 1 : 3;
        for (int y = 0; y < 4 && !testing::Test::HasFailure(); ++y)
        {
            for (int x = 0; x < 4 * kBlocks; ++x)
            {
                const Rgba& o = ours[static_cast<std::size_t>(y) * 4 * kBlocks + x];
                const std::uint8_t* t = &pillow[(static_cast<std::size_t>(y) * 4 * kBlocks + x) * pillowChannels];
                const std::uint8_t* block = &blocks[static_cast<std::size_t>(x / 4) * blockBytes];
                const int i = y * 4 + x % 4;
                // Pillow truncates the interpolated values, the engine rounds them.
                ExpectNear(o.r, t[0], ChannelIndex(block, i) >= 2, "red", i);
                if (channels == 2)
                    ExpectNear(o.g, t[1], ChannelIndex(block + 8, i) >= 2, "green", i);
                else
                    EXPECT_EQ(o.g, 0);
                EXPECT_EQ(o.b, 0);
                EXPECT_EQ(o.a, 0) << "channels without data stay 0";
            }
        }
    }
}

TEST(DXTDecompression, PalettesRoundAndExpandAsDefined)
{
    std::uint8_t palette[16];
    DecodeDXT1Palette(0xF800, 0x001F, palette);
    EXPECT_EQ(std::vector<int>(palette + 8, palette + 16), (std::vector<int>{170, 0, 85, 255, 85, 0, 170, 255}));
    DecodeDXT1Palette(0x1234, 0x1234, palette);
    EXPECT_EQ(std::vector<int>(palette + 12, palette + 16), (std::vector<int>{0, 0, 0, 0}))
        << "equal endpoints: three colours and transparent black";
    EXPECT_EQ(std::vector<int>(palette + 8, palette + 11), std::vector<int>(palette, palette + 3));

    // A DXT5 block whose alpha indices walk 0..7 over the first eight pixels.
    const struct
    {
        std::uint8_t e0;
        std::uint8_t e1;
        std::vector<int> alphas;
    } channels[] = {
        {255, 0, {255, 0, 219, 182, 146, 109, 73, 36}},
        {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},
    };
    for (const auto& c : channels)
    {
        std::vector<std::uint8_t> block(16, 0);
        block[0] = c.e0;
        block[1] = c.e1;
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<std::uint64_t>(i) << (3 * i);
        for (int b = 0; b < 6; ++b)
            block[2 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
        // Colour endpoints with c0 < c1: DXT5 still takes the four-colour palette.
        block[8] = 0x1F;
        block[9] = 0x00;
        block[10] = 0x00;
        block[11] = 0xF8;
        block[12] = 0x02 | (0x03 << 2);
        const std::vector<Rgba> pixels = DecodeBlock(12, block);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(pixels[i].a, c.alphas[i]) << "index " << i;
        EXPECT_EQ(pixels[0].r, 85) << "index 2 lies a third of the way from blue to red";
        EXPECT_EQ(pixels[0].b, 170);
        EXPECT_EQ(pixels[1].r, 170) << "index 3 two thirds of the way";
    }
}

TEST(DXTDecompression, ImagesWriteWholeBlocksOnly)
{
    // 5 x 3 DXT5 with rows 8 pixels long: two blocks across, one down.
    std::vector<std::uint8_t> blocks(32, 0);
    blocks[0] = blocks[1] = 200;     // block 0: alpha 200
    blocks[16] = blocks[17] = 100;   // block 1: alpha 100
    const std::vector<Rgba> pixels = Decode(12, 5, 3, blocks, 8);
    ASSERT_EQ(pixels.size(), 32u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixels[y * 8 + x].a, x < 4 ? 200 : 100) << x << "," << y;

    // 1 x 1 DXT1 still writes its whole 4 x 4 block.
    const std::vector<std::uint8_t> one = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    const std::vector<Rgba> red = Decode(10, 1, 1, one, 4);
    for (const Rgba& p : red)
        EXPECT_EQ(p.r, 255);
}

TEST(DXTDecompression, FormatsWithoutADecoderLeaveTheDestinationAlone)
{
    for (const TextureFormat format : {4, 28, 29, 30, 34, 35, 41, 45, 48, 59})
    {
        SCOPED_TRACE(format);
        std::vector<std::uint8_t> blocks(16, 0x77);
        std::vector<std::uint32_t> pixels(16, 0xDEADBEEF);
        EXPECT_FALSE(DecompressTextureFallback(format, kTexFormatRGBA32, 4, 4, blocks.data(), 4, pixels.data()));
        for (std::uint32_t p : pixels)
            EXPECT_EQ(p, 0xDEADBEEFu);
    }
}
} // namespace
