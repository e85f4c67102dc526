// Row conversion between the integer formats: every pair against SDL's own converter of the same
// packed formats, the direct kernels against the two-stage route through "ARGB 32 bit", and the
// cases SDL has no format for (Alpha 8) by hand.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Image/ImageRowConverter.h"

namespace
{
struct SdlFormat
{
    TextureFormat format;
    std::uint32_t sdl;
};

const SdlFormat kSdlFormats[] = {
    {7, SDL_PIXELFORMAT_RGB565},   {1002, SDL_PIXELFORMAT_ARGB1555}, {2, SDL_PIXELFORMAT_ARGB4444},
    {13, SDL_PIXELFORMAT_RGBA4444}, {4, SDL_PIXELFORMAT_ABGR8888},   {1000, SDL_PIXELFORMAT_RGBA8888},
    {5, SDL_PIXELFORMAT_BGRA8888}, {14, SDL_PIXELFORMAT_ARGB8888},   {3, SDL_PIXELFORMAT_RGB24},
    {8, SDL_PIXELFORMAT_BGR24},
};

constexpr TextureFormat kIntegerFormats[] = {1, 7, 3, 1002, 2, 5, 8, 1000, 13, 14, 4};

std::vector<std::uint8_t> Convert(TextureFormat from, TextureFormat to, const std::vector<std::uint8_t>& source,
                                  int count)
{
    ImageRowConverter converter;
    EXPECT_TRUE(converter.Init(from, to)) << from << " -> " << to;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * ImageBytesPerPixel(to) + 1, 0xCD);
    converter.ConvertRow(out.data(), source.data(), count);
    EXPECT_EQ(out.back(), 0xCD) << "wrote past the row";
    out.pop_back();
    return out;
}

std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// SDL widens 5- and 6-bit fields by rounding v * 255 / 31 where ours replicate the high bits, so
// those sources are checked against the replication below instead.
TEST(PixelConversion, EveryPairAgreesWithSDL)
{
    constexpr int kCount = 4096;
    for (const SdlFormat& from : kSdlFormats)
    {
        if (from.format == 7 || from.format == 1002)
            continue;
        const std::vector<std::uint8_t> source =
            RandomBytes(static_cast<std::size_t>(kCount) * ImageBytesPerPixel(from.format), from.format);
        for (const SdlFormat& to : kSdlFormats)
        {
            if (from.format == to.format)
                continue;
            const std::vector<std::uint8_t> ours = Convert(from.format, to.format, source, kCount);
            std::vector<std::uint8_t> theirs(ours.size());
            ASSERT_EQ(SDL_ConvertPixels(kCount, 1, from.sdl, source.data(), kCount * ImageBytesPerPixel(from.format),
                                        to.sdl, theirs.data(), kCount * ImageBytesPerPixel(to.format)),
                      0)
                << SDL_GetError();
            EXPECT_EQ(ours, theirs) << from.format << " -> " << to.format;
        }
    }
}

TEST(PixelConversion, FiveAndSixBitFieldsWidenByReplicatingTheirHighBits)
{
    std::vector<std::uint8_t> words;
    for (int word = 0; word < 65536; ++word)
    {
        words.push_back(static_cast<std::uint8_t>(word));
        words.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    const auto five = [](int v) { return (v << 3) | (v >> 2); };
    const auto six = [](int v) { return (v << 2) | (v >> 4); };
    const std::vector<std::uint8_t> from565 = Convert(7, 5, words, 65536);
    const std::vector<std::uint8_t> from1555 = Convert(1002, 5, words, 65536);
    for (int word = 0; word < 65536; ++word)
    {
        const std::uint8_t* p = &from565[word * 4];
        ASSERT_EQ(p[0], 255);
        ASSERT_EQ(p[1], five(word >> 11)) << word;
        ASSERT_EQ(p[2], six((word >> 5) & 63)) << word;
        ASSERT_EQ(p[3], five(word & 31)) << word;
        const std::uint8_t* q = &from1555[word * 4];
        ASSERT_EQ(q[0], (word & 0x8000) != 0 ? 255 : 0) << word;
        ASSERT_EQ(q[1], five((word >> 10) & 31)) << word;
        ASSERT_EQ(q[2], five((word >> 5) & 31)) << word;
        ASSERT_EQ(q[3], five(word & 31)) << word;
    }
}

// The direct kernels must give the two-stage result; 16-bit sources are checked on every word.
TEST(PixelConversion, DirectAndTwoStageConversionsAgree)
{
    for (TextureFormat from : kIntegerFormats)
    {
        const int bytes = ImageBytesPerPixel(from);
        std::vector<std::uint8_t> source;
        int count;
        if (bytes == 2)
        {
            count = 65536;
            for (int word = 0; word < 65536; ++word)
            {
                source.push_back(static_cast<std::uint8_t>(word));
                source.push_back(static_cast<std::uint8_t>(word >> 8));
            }
        }
        else
        {
            count = 8192;
            source = RandomBytes(static_cast<std::size_t>(count) * bytes, 7u + from);
        }
        for (TextureFormat to : kIntegerFormats)
        {
            if (from == to || from == 5 || to == 5 ||
                GetImageRowKernel(from, to, kImageRowKernelConvert) == nullptr)
                continue;
            ImageRowConverter twoStage;
            ASSERT_TRUE(twoStage.InitStages(GetImageRowKernel(from, 5, kImageRowKernelConvert),
                                            GetImageRowKernel(5, to, kImageRowKernelConvert), 4));
            std::vector<std::uint8_t> expected(static_cast<std::size_t>(count) * ImageBytesPerPixel(to));
            twoStage.ConvertRow(expected.data(), source.data(), count);
            EXPECT_EQ(Convert(from, to, source, count), expected) << from << " -> " << to;
        }
    }
}

TEST(PixelConversion, ChannelRulesByExample)
{
    const struct
    {
        TextureFormat from;
        TextureFormat to;
        std::vector<std::uint8_t> source;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {1, 3, {0x80}, {0, 0, 0}},                         // a missing colour is black
        {3, 1, {10, 20, 30}, {255}},                       // a missing alpha is opaque
        {1, 4, {0x42}, {0, 0, 0, 0x42}},                   //
        {7, 5, {0xFF, 0xFF}, {255, 255, 255, 255}},        // 5 and 6 bits widen by replication
        {7, 5, {0x10, 0x84}, {255, 132, 130, 132}},        // 0x8410
        {5, 1002, {127, 0, 0, 0}, {0x00, 0x00}},           // alpha 127 drops to 0
        {5, 1002, {128, 0, 0, 0}, {0x00, 0x80}},           // and 128 rises to 1
        {2, 5, {0xF0, 0x8C}, {136, 204, 255, 0}},          // 0x8CF0, nibbles widen by 17
        {5, 7, {0, 200, 0, 0}, {0x00, 0xC8}},              // 200 narrows to 25 in 5 bits
        {13, 4, {0x78, 0x56}, {0x55, 0x66, 0x77, 0x88}},   // 0x5678: R 5, G 6, B 7, A 8
        {1000, 14, {1, 2, 3, 4}, {2, 3, 4, 1}},            // A B G R -> B G R A
    };
    for (const auto& c : cases)
        EXPECT_EQ(Convert(c.from, c.to, c.source, 1), c.expected) << c.from << " -> " << c.to;
}

TEST(PixelConversion, FormatsOutsideTheElevenHaveNoConverter)
{
    for (TextureFormat other : {6, 10, 15, 20, 21, 22, 62, 63})
    {
        ImageRowConverter converter;
        EXPECT_FALSE(converter.Init(other, 5)) << other;
        EXPECT_FALSE(converter.Init(4, other)) << other;
        EXPECT_FALSE(converter.IsInitialized());
        // A refused converter writes nothing.
        std::uint8_t in[16] = {1, 2, 3, 4}, out[16] = {};
        converter.ConvertRow(out, in, 2);
        EXPECT_EQ(out[0], 0);
    }
    EXPECT_EQ(GetImageRowKernel(4, 5, 3), nullptr);
    EXPECT_EQ(GetImageRowKernel(1002, 1002, kImageRowKernelBilinearScale), nullptr);
}

TEST(PixelConversion, ZeroCountWritesNothingAndScratchIsReusedForShorterRows)
{
    std::vector<std::uint8_t> out(64, 0xAB);
    const std::vector<std::uint8_t> source = RandomBytes(64, 3);
    ImageRowConverter converter;
    ASSERT_TRUE(converter.Init(7, 13)); // two stages
    converter.ConvertRow(out.data(), source.data(), 0);
    EXPECT_EQ(out, std::vector<std::uint8_t>(64, 0xAB));
    // Rows of 10, 20 then 15 pixels each give what a fresh converter gives.
    for (int count : {10, 20, 15})
    {
        ImageRowConverter fresh;
        ASSERT_TRUE(fresh.Init(7, 13));
        std::vector<std::uint8_t> a(40), b(40);
        converter.ConvertRow(a.data(), source.data(), count);
        fresh.ConvertRow(b.data(), source.data(), count);
        EXPECT_EQ(a, b) << count;
    }
}

TEST(PixelConversion, ConvertImageRowsTouchesOnlyTheOverlap)
{
    std::vector<std::uint8_t> source(4 * 4 * 4, 0x11);
    std::vector<std::uint8_t> destination(8 * 2 * 3, 0xEE);
    const ImageReference from(4, 4, 16, 4, source.data());
    const ImageReference to(8, 2, 24, 3, destination.data());
    ImageRowConverter converter;
    ASSERT_TRUE(converter.Init(4, 3));
    ConvertImageRows(to, from, converter);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(destination[y * 24 + x * 3 + c], x < 4 ? 0x11 : 0xEE) << x << "," << y;
}
} // namespace
