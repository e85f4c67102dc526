// Views and owned images, the blit entry with its modes and flips, the filtered resize's choice of
// working format and filters (stb_image_resize as the oracle for the filters it has), image and
// mip-chain sizes, and CPU mip generation of 2-D and volume chains.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Image/ImageResampler.h"
#include "Runtime/Graphics/Image/MipMapGeneration.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/RandomBytes.h"
#include "Runtime/Math/HalfFloat.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace
{
// The half conversions' table is filled at start-up, which a test executable does not run.
[[maybe_unused]] const bool s_HalfTableReady = (InitializeFloatToHalfTable(), true);

TEST(ImageSizes, ByteSizesFollowTheBlockTables)
{
    struct Case
    {
        int w, h;
        TextureFormat format;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {1, 1, 10, 8},       {5, 5, 12, 64},     {1, 1, 32, 32},    {1, 1, 30, 32},   {13, 13, 49, 144},
        {0, 4, 4, 0},        {4, -1, 4, 0},      {7, 3, 10, 16},    {17, 9, 51, 3 * 2 * 16},
        {11, 11, 53, 16},    {3, 5, 21, 30},     {3, 5, 4, 60},     {64, 64, 28, 0},
        {10, 10, 47, 144}, // whole 4 x 4 blocks: what a decoder reads for the level
        {16384, 16384, 20, 16384ull * 16384 * 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateImageSize(c.w, c.h, c.format), c.bytes) << c.w << "x" << c.h << " format " << c.format;
}

TEST(ImageSizes, MipCountsAndChainsCountEveryLevel)
{
    EXPECT_EQ(CalculateMipMapCount3D(1024, 512, 1), 11);
    EXPECT_EQ(CalculateMipMapCount3D(3, 3, 3), 2);
    EXPECT_EQ(CalculateMipMapCount3D(1000, 1, 1), 10);
    EXPECT_EQ(CalculateMipMapCount3D(257, 1, 1), 9);
    EXPECT_EQ(CalculateMipChainSize(4, 4, 4, 3), 64u + 16 + 4);
    // A level count past 32 adds 1 x 1 levels and never shifts by the count modulo 32.
    EXPECT_EQ(CalculateMipChainSize(1 << 30, 1, 1, 40), CalculateMipChainSize(1 << 30, 1, 1, 31) + 9);
    EXPECT_EQ(CalculateMipChainSize(16384, 16384, 20, 15), 16ull * ((1ull << 30) - 1) / 3)
        << "the chain of 16k float pixels does not wrap";
}

TEST(ImageViews, ViewsOfNonImagesHaveNoPixelsAndBlitsIgnoreThem)
{
    std::uint8_t bytes[64] = {};
    EXPECT_FALSE(ImageReference(4, 4, 8, kTexFormatDXT1, bytes).IsValid());
    EXPECT_FALSE(ImageReference(0, 4, 16, kTexFormatRGBA32, bytes).IsValid());
    EXPECT_FALSE(ImageReference(4, 4, 16, kTexFormatAlpha16, bytes).IsValid());
    const ImageReference noPixels(4, 4, kTexFormatRGBA32);
    EXPECT_EQ(noPixels.GetRowBytes(), 16);
    EXPECT_FALSE(noPixels.IsValid());
    std::uint8_t target[64];
    std::memset(target, 7, sizeof(target));
    const ImageReference destination(4, 4, 16, kTexFormatRGBA32, target);
    BlitImage(destination, ImageReference(4, 4, 8, kTexFormatDXT1, bytes), kImageBlitCopy);
    BlitImage(destination, noPixels, kImageBlitBilinearScale);
    EXPECT_EQ(target[0], 7);
    EXPECT_TRUE(IsValidImage(1, 1, 1002));
    EXPECT_FALSE(IsValidImage(1, 1, 1001));
}

TEST(ImageBlit, AnOffsetCopiesOnlyTheOverlapWhateverTheMode)
{
    const std::vector<std::uint8_t> sourceBytes = RandomBytes(8 * 8 * 3, 1);
    const ImageReference source(8, 8, 24, kTexFormatRGB24, const_cast<std::uint8_t*>(sourceBytes.data()));
    Image destination(5, 4, kTexFormatRGBA32);
    std::memset(destination.GetImageData(), 0, 5 * 4 * 4);
    destination.BlitImage(3, 2, source, 0, kImageBlitHighQualityResize, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const std::uint8_t* p = destination.GetRowPtr(y) + 4 * x;
            if (x < 3 || y < 2)
                EXPECT_EQ(p[3], 0) << x << ", " << y;
            else
            {
                EXPECT_EQ(p[0], sourceBytes[((y - 2) * 8 + (x - 3)) * 3]);
                EXPECT_EQ(p[3], 255);
            }
        }
}

TEST(ImageBlit, FlipReadsTheSourceBottomRowFirst)
{
    const std::uint8_t rows[] = {1, 2, 3, 4, 5, 6}; // three rows of two "Alpha 8" pixels
    const ImageReference source(2, 3, 2, kTexFormatAlpha8, const_cast<std::uint8_t*>(rows));
    Image flipped(2, 3, kTexFormatAlpha8);
    flipped.BlitImage(0, 0, source, 0, kImageBlitCopy, true);
    EXPECT_EQ(std::vector<std::uint8_t>(flipped.GetImageData(), flipped.GetImageData() + 6),
              (std::vector<std::uint8_t>{5, 6, 3, 4, 1, 2}));
    Image at(3, 3, kTexFormatAlpha8);
    std::memset(at.GetImageData(), 0, 9);
    at.BlitImage(1, 1, source, 0, kImageBlitCopy, true);
    EXPECT_EQ(std::vector<std::uint8_t>(at.GetImageData(), at.GetImageData() + 9),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 5, 6, 0, 3, 4}));
    Image resized(2, 3, kTexFormatAlpha8);
    resized.BlitImage(0, 0, source, 0, kImageBlitHighQualityResize, true);
    EXPECT_EQ(resized.GetImageData()[0], 5) << "equal sizes copy, then the destination flips";
    Image untouched(2, 3, kTexFormatAlpha8);
    std::memset(untouched.GetImageData(), 9, 6);
    untouched.BlitImage(0, 0, source, 0, 4, false);
    untouched.BlitImage(0, 0, source, 0, -1, false);
    EXPECT_EQ(untouched.GetImageData()[0], 9) << "modes outside 0-3 do nothing";
}

TEST(ImageBlit, HighQualityResizePicksAWorkingFormat)
{
    struct Case
    {
        TextureFormat source, destination, working;
    };
    const Case cases[] = {
        {7, 3, 3},    {13, 13, 4},  {4, 3, 4},  {3, 4, 3},  {5, 14, 14}, {2, 2, 5},  {20, 4, 4},
        {6, 20, 6},   {17, 17, 0},  {15, 20, 20}, {14, 8, 14}, {1, 63, 1}, {62, 63, 0}, {4, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseHighQualityResizeFormat(c.source, c.destination), c.working)
            << c.source << " -> " << c.destination;
    // Without a working format, a resize writes nothing.
    std::vector<std::uint8_t> halves(8 * 8 * 8, 0);
    const ImageReference source(8, 8, 64, 17, halves.data());
    Image destination(4, 4, 17);
    std::memset(destination.GetImageData(), 0x55, 4 * 4 * 8);
    destination.BlitImage(0, 0, source, 0, kImageBlitHighQualityResize, false);
    EXPECT_EQ(destination.GetImageData()[0], 0x55);
}

std::vector<std::uint8_t> StbResize(const std::vector<std::uint8_t>& input, int w, int h, int ow, int oh,
                                    int channels, int alpha, stbir_filter fh, stbir_filter fv, bool srgb)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(ow) * oh * channels);
    EXPECT_EQ(stbir_resize(input.data(), w, h, 0, out.data(), ow, oh, 0, STBIR_TYPE_UINT8, channels, alpha,
                           STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, fh, fv,
                           srgb ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr),
              1);
    return out;
}

TEST(ImageBlit, HighQualityResizeFiltersAsStbWithTheRuleOfEachAxis)
{
    const std::vector<std::uint8_t> rgba = RandomBytes(16 * 12 * 4, 7);
    const ImageReference source(16, 12, 64, kTexFormatRGBA32, const_cast<std::uint8_t*>(rgba.data()));
    struct Case
    {
        int ow, oh;
        stbir_filter fh, fv;
        int colorSpace;
    };
    const Case cases[] = {
        {8, 6, STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, 0},
        {32, 24, STBIR_FILTER_CUBICBSPLINE, STBIR_FILTER_CUBICBSPLINE, 0},
        {8, 24, STBIR_FILTER_MITCHELL, STBIR_FILTER_CUBICBSPLINE, 1},
        {16, 6, STBIR_FILTER_CUBICBSPLINE, STBIR_FILTER_MITCHELL, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ow * 100 + c.oh);
        Image destination(c.ow, c.oh, kTexFormatRGBA32);
        destination.BlitImage(0, 0, source, c.colorSpace, kImageBlitHighQualityResize, false);
        const std::vector<std::uint8_t> expected = StbResize(rgba, 16, 12, c.ow, c.oh, 4, 3, c.fh, c.fv, c.colorSpace);
        EXPECT_EQ(std::vector<std::uint8_t>(destination.GetImageData(),
                                            destination.GetImageData() + expected.size()),
                  expected);
    }
    // "RGBA 32 bit" into "RGB 24 bit": filtered with four channels, then the alpha dropped.
    Image rgb(8, 6, kTexFormatRGB24);
    rgb.BlitImage(0, 0, source, 0, kImageBlitHighQualityResize, false);
    const std::vector<std::uint8_t> expected =
        StbResize(rgba, 16, 12, 8, 6, 4, 3, STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, false);
    for (int i = 0; i < 8 * 6; ++i)
        ASSERT_EQ(rgb.GetImageData()[i * 3 + 1], expected[i * 4 + 1]) << i;
    // "RGB 16 bit" resamples as "RGB 24 bit" with three channels.
    const std::vector<std::uint8_t> packed = RandomBytes(16 * 12 * 2, 9);
    const ImageReference source565(16, 12, 32, kTexFormatRGB565, const_cast<std::uint8_t*>(packed.data()));
    Image wide(16, 12, kTexFormatRGB24);
    wide.BlitImage(0, 0, source565, 0, kImageBlitCopy, false);
    const std::vector<std::uint8_t> wideBytes(wide.GetImageData(), wide.GetImageData() + 16 * 12 * 3);
    Image narrow(8, 6, kTexFormatRGB24);
    narrow.BlitImage(0, 0, source565, 0, kImageBlitHighQualityResize, false);
    EXPECT_EQ(std::vector<std::uint8_t>(narrow.GetImageData(), narrow.GetImageData() + 8 * 6 * 3),
              StbResize(wideBytes, 16, 12, 8, 6, 3, -1, STBIR_FILTER_MITCHELL, STBIR_FILTER_MITCHELL, false));
}

TEST(ImageBlit, HighRangeDownscalesUseTheEnginesKernel)
{
    std::vector<float> pixels(16 * 16 * 4);
    std::mt19937 random(3);
    for (float& v : pixels)
        v = static_cast<float>(random() % 1000) / 100.0f;
    const ImageReference source(16, 16, 256, kTexFormatRGBAFloat, pixels.data());
    const ResampleAllocator allocator{[](std::size_t size, void*) { return std::malloc(size); },
                                      [](void* p, void*) { std::free(p); }, nullptr};
    struct Case
    {
        int ow, oh;
        ResampleFilter fh, fv;
    };
    const Case cases[] = {
        {8, 8, kResampleFilterPositiveMitchell, kResampleFilterPositiveMitchell},
        {32, 32, kResampleFilterCubicBSpline, kResampleFilterCubicBSpline},
        {8, 16, kResampleFilterPositiveMitchell, kResampleFilterCubicBSpline},
    };
    for (const Case& c : cases)
    {
        Image destination(c.ow, c.oh, kTexFormatRGBAFloat);
        destination.BlitImage(0, 0, source, 0, kImageBlitHighQualityResize, false);
        std::vector<float> expected(static_cast<std::size_t>(c.ow) * c.oh * 4);
        ASSERT_EQ(ResampleImage(pixels.data(), 16, 16, 256, expected.data(), c.ow, c.oh, c.ow * 16, kResampleFloat, 4,
                                3, kResampleAlphaPremultiplied, kResampleEdgeClamp, kResampleEdgeClamp, c.fh, c.fv,
                                kResampleLinear, &allocator),
                  1);
        EXPECT_EQ(std::memcmp(destination.GetImageData(), expected.data(), expected.size() * 4), 0) << c.ow << "x" << c.oh;
    }
}

TEST(OwnedImage, StorageFollowsTheReformatRules)
{
    Image image(4, 4, kTexFormatRGBA32);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetRowBytes(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(image.GetImageData()[64 + i], 0) << "the trailing bytes are zeroed";
    std::uint8_t* block = image.GetImageData();
    image.ReformatImage(8, 2, kTexFormatRGBA32, true);
    EXPECT_EQ(image.GetImageData(), block) << "the same byte size keeps the block";
    image.ReformatImage(2, 2, kTexFormatRGBA32, false);
    EXPECT_EQ(image.GetImageData(), block) << "shrinking without exactSize keeps it";
    EXPECT_EQ(image.GetWidth(), 2);
    image.ReformatImage(64, 64, kTexFormatRGBA32, false);
    EXPECT_NE(image.GetImageData(), nullptr);
    EXPECT_EQ(image.GetRowBytes(), 256);
    image.ReformatImage(4, 4, kTexFormatDXT5, false);
    EXPECT_FALSE(image.IsValid()) << "a compressed format holds no pixels";
    const Image none(-3, 4, kTexFormatRGBA32);
    EXPECT_FALSE(none.IsValid());
    const Image huge(1 << 30, 4, kTexFormatRGBAFloat);
    EXPECT_FALSE(huge.IsValid()) << "row bytes beyond 32 bits give no pixels";
}

TEST(OwnedImage, CopiesAndConvertsIncludingInPlace)
{
    const std::uint8_t pixels[] = {10, 20, 30, 40, 50, 60, 70, 80};
    const Image source(2, 1, 8, kTexFormatRGBA32, pixels);
    ASSERT_TRUE(source.IsValid());
    EXPECT_TRUE(source.Equals(ImageReference(2, 1, 8, kTexFormatRGBA32, const_cast<std::uint8_t*>(pixels))));
    Image copy;
    copy.CopyFrom(source, true);
    EXPECT_TRUE(copy.Equals(source));
    copy.CopyFrom(copy, true);
    EXPECT_TRUE(copy.Equals(source));
    copy.ReformatAndConvert(copy, 2, 1, kTexFormatARGB32, kImageBlitCopy);
    EXPECT_EQ(copy.GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(copy.GetImageData()[0], 40);
    EXPECT_EQ(copy.GetImageData()[5], 50);
    std::uint8_t* block = copy.GetImageData();
    copy.ReformatAndConvertIfNeeded(2, 1, kTexFormatARGB32, kImageBlitCopy);
    EXPECT_EQ(copy.GetImageData(), block) << "nothing to do";
    copy.ReformatAndConvertIfNeeded(4, 2, kTexFormatRGB24, kImageBlitPointScale);
    EXPECT_EQ(copy.GetWidth(), 4);
    EXPECT_EQ(copy.GetImageData()[3 * 7], 50) << "point-scaled from the converted pixels";
}

TEST(MipMaps, TwoDimensionalLevelsFollowEachOtherWithoutGaps)
{
    const std::vector<std::uint8_t> level0 = RandomBytes(5 * 3 * 4, 11);
    std::vector<std::uint8_t> chain(60 + 8 + 4 + 4, 0xEE);
    std::memcpy(chain.data(), level0.data(), level0.size());
    CreateMipMap(chain.data(), 5, 3, 1, kTexFormatRGBA32);
    std::vector<std::uint8_t> expected1(8), expected2(4);
    const ImageReference l0(5, 3, 20, kTexFormatRGBA32, const_cast<std::uint8_t*>(level0.data()));
    const ImageReference l1(2, 1, 8, kTexFormatRGBA32, expected1.data());
    BlitImage(l1, l0, kImageBlitBilinearScale);
    BlitImage(ImageReference(1, 1, 4, kTexFormatRGBA32, expected2.data()), l1, kImageBlitBilinearScale);
    EXPECT_EQ(std::vector<std::uint8_t>(chain.begin() + 60, chain.begin() + 68), expected1);
    EXPECT_EQ(std::vector<std::uint8_t>(chain.begin() + 68, chain.begin() + 72), expected2);
    EXPECT_EQ(chain[72], 0xEE) << "nothing past the chain";

    LogCapture log;
    CreateMipMap(chain.data(), 5, 0, 1, kTexFormatRGBA32);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Invalid width (5) or height (0) used for creating mipmaps.");
    // A chain stored with fewer levels than the full count gets only those.
    std::vector<std::uint8_t> partial(64 + 16 + 1, 0);
    std::memset(partial.data(), 90, 64);
    CreateMipMapLevels(partial.data(), 8, 8, 1, kTexFormatAlpha8, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(partial.begin() + 64, partial.begin() + 80), std::vector<std::uint8_t>(16, 90));
    EXPECT_EQ(partial[80], 0) << "level 2 is not part of this chain";
    std::vector<std::uint8_t> blocks(16, 0x33);
    CreateMipMap(blocks.data(), 8, 8, 1, kTexFormatDXT1);
    EXPECT_EQ(blocks, std::vector<std::uint8_t>(16, 0x33)) << "only image formats are generated";
}

TEST(MipMaps, VolumesAverageSlicePairsAndDropTheLastOfAnOddDepth)
{
    // 4 x 4 x 3 "Alpha 8": slices of 10, 21 and 200; level 1 is 2 x 2 x 1 from slices 0 and 1.
    std::vector<std::uint8_t> chain(48 + 4 + 1, 0);
    std::memset(chain.data(), 10, 16);
    std::memset(chain.data() + 16, 21, 16);
    std::memset(chain.data() + 32, 200, 16);
    CreateMipMap(chain.data(), 4, 4, 3, kTexFormatAlpha8);
    EXPECT_EQ(std::vector<std::uint8_t>(chain.begin() + 48, chain.begin() + 52), std::vector<std::uint8_t>(4, 15));
    EXPECT_EQ(chain[52], 15);

    // Halves average in float and round back: 1 and 2 give 1.5.
    std::vector<std::uint16_t> plain(2 * 2 * 2 + 1, 0);
    for (int i = 0; i < 4; ++i)
        plain[i] = FloatToHalf(1.0f), plain[4 + i] = FloatToHalf(2.0f);
    CreateMipMap(reinterpret_cast<std::uint8_t*>(plain.data()), 2, 2, 2, kTexFormatRHalf);
    EXPECT_EQ(HalfToFloat(plain[8]), 1.5f);
}
} // namespace
