// Image buffer utilities: clipping views, padding borders, copying rows of compressed blocks,
// widening DXT1 blocks (decoded by libsquish to show they stay opaque and keep their colours),
// pixel-array conversion, comparison and the alpha operations.

#include <gtest/gtest.h>

#include <squish.h>

#include <cstring>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/ImageBufferUtilities.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/RandomBytes.h"

namespace
{
TEST(ImageClip, OriginClampsFirstAndTheSizeCountsFromIt)
{
    std::vector<std::uint8_t> pixels(20 * 20 * 4);
    const ImageReference view(20, 20, 80, kTexFormatRGBA32, pixels.data());
    struct Case
    {
        int x, y, w, h;
        int ow, oh, ox, oy; // expected size and origin
    };
    const Case cases[] = {
        {-5, 0, 10, 10, 10, 10, 0, 0},
        {15, 15, 10, 10, 5, 5, 15, 15},
        {30, 0, 4, 4, 0, 4, 20, 0},
        {2, 3, 4, 5, 4, 5, 2, 3},
        {0, 0, 2147483647, 2147483647, 20, 20, 0, 0},
        {5, 5, -3, 4, 0, 4, 5, 5},
    };
    for (const Case& c : cases)
    {
        const ImageReference clipped = view.ClipImage(c.x, c.y, c.w, c.h);
        EXPECT_EQ(clipped.GetWidth(), c.ow) << c.x << ", " << c.y;
        EXPECT_EQ(clipped.GetHeight(), c.oh);
        EXPECT_EQ(clipped.GetRowBytes(), 80);
        if (c.ow > 0 && c.oh > 0)
            EXPECT_EQ(clipped.GetImageData(), pixels.data() + c.oy * 80 + c.ox * 4);
        else
            EXPECT_FALSE(clipped.IsValid());
    }
    const ImageReference empty = ImageReference(4, 4, kTexFormatRGB24).ClipImage(0, 0, 2, 2);
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetRowBytes(), 0);
    EXPECT_EQ(empty.GetFormat(), kTexFormatRGB24);
}

TEST(ImagePadBorder, ReplicatesTheLastUsedColumnRowAndCorner)
{
    // 4 x 4 "Alpha 8", used 3 x 2: row 0 = 1 2 3, row 1 = 4 5 6.
    std::vector<std::uint8_t> pixels = {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const ImageReference view(4, 4, 4, kTexFormatAlpha8, pixels.data());
    view.PadImageBorder(3, 2);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{1, 2, 3, 3, 4, 5, 6, 6, 4, 5, 6, 6, 4, 5, 6, 6}));
    const std::vector<std::uint8_t> before = pixels;
    view.PadImageBorder(0, 2);
    view.PadImageBorder(5, 2);
    view.PadImageBorder(2, 9);
    EXPECT_EQ(pixels, before) << "used sizes outside the image are refused";
}

TEST(CompressedBlocks, RowsCopyIntoTheLargerImageWithTheRestZeroed)
{
    const std::vector<std::uint8_t> source = RandomBytes(2 * 2 * 8, 5); // 8 x 8 DXT1
    std::vector<std::uint8_t> target(4 * 4 * 8, 0xCC);                // 16 x 16
    ASSERT_TRUE(CopyCompressedImageBlocks(kTexFormatDXT1, source.data(), 8, 8, target.data(), 16, 16, true));
    for (int row = 0; row < 4; ++row)
        for (int b = 0; b < 32; ++b)
        {
            const std::uint8_t expected = row < 2 && b < 16 ? source[row * 16 + b] : 0;
            ASSERT_EQ(target[row * 32 + b], expected) << row << ", " << b;
        }
    std::vector<std::uint8_t> kept(4 * 4 * 8, 0xCC);
    ASSERT_TRUE(CopyCompressedImageBlocks(kTexFormatDXT1, source.data(), 8, 8, kept.data(), 16, 16, false));
    EXPECT_EQ(kept[16], 0xCC) << "without zeroFill the rest is left alone";
    // ASTC 6 x 6 blocks of 16 bytes: a 7 x 7 source is 2 x 2 blocks.
    const std::vector<std::uint8_t> astc = RandomBytes(4 * 16, 6);
    std::vector<std::uint8_t> wide(3 * 2 * 16, 0);
    ASSERT_TRUE(CopyCompressedImageBlocks(50, astc.data(), 7, 7, wide.data(), 13, 7, false));
    EXPECT_EQ(std::memcmp(wide.data() + 48, astc.data() + 32, 32), 0);
    std::vector<std::uint8_t> small(8, 0x11);
    EXPECT_FALSE(CopyCompressedImageBlocks(kTexFormatDXT1, source.data(), 8, 8, small.data(), 4, 4, true));
    EXPECT_EQ(small, std::vector<std::uint8_t>(8, 0x11)) << "a smaller destination is refused";
    EXPECT_FALSE(CopyCompressedImageBlocks(kTexFormatRGBA32, source.data(), 8, 8, target.data(), 16, 16, true));
}

TEST(CompressedBlocks, DXT1BlocksBecomeOpaqueDXT5Blocks)
{
    // A 5 x 5 image is 2 x 2 blocks of random four-colour DXT1 blocks (colour 0 above colour 1: a
    // DXT5 colour block always decodes four colours).
    std::vector<std::uint8_t> dxt1 = RandomBytes(4 * 8, 8);
    for (int b = 0; b < 4; ++b)
    {
        std::uint8_t* block = dxt1.data() + 8 * b;
        const int c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
        if (c0 == c1)
            block[0] = block[1] = 0xFF, block[2] = block[3] = 0;
        else if (c0 < c1)
            std::swap(block[0], block[2]), std::swap(block[1], block[3]);
    }
    std::vector<std::uint8_t> dxt5(3 * 2 * 16, 0x77); // a destination 12 pixels wide
    ASSERT_TRUE(ConvertDXT1ToDXT5Blocks(dxt1.data(), 5, 5, dxt5.data(), 12));
    EXPECT_EQ(dxt5[32], 0x77) << "the third block of each row is outside the source";
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx)
        {
            const std::uint8_t* block = dxt5.data() + by * 48 + bx * 16;
            for (int i = 0; i < 8; ++i)
                ASSERT_EQ(block[i], 0xFF);
            std::uint8_t fromDXT1[64], fromDXT5[64];
            squish::Decompress(fromDXT1, dxt1.data() + (by * 2 + bx) * 8, squish::kDxt1);
            squish::Decompress(fromDXT5, block, squish::kDxt5);
            for (int p = 0; p < 16; ++p)
            {
                ASSERT_EQ(fromDXT5[4 * p + 3], 255) << "opaque";
                ASSERT_EQ(std::memcmp(fromDXT5 + 4 * p, fromDXT1 + 4 * p, 3), 0);
            }
        }
    EXPECT_FALSE(ConvertDXT1ToDXT5Blocks(dxt1.data(), 8, 8, dxt5.data(), 4));
}

TEST(PixelArrays, ConvertByFormatAndImagesBecomeRGBA32)
{
    const std::uint8_t argb[] = {40, 10, 20, 30, 80, 50, 60, 70};
    std::uint8_t rgba[8] = {};
    ConvertPixelArray(argb, kTexFormatARGB32, rgba, kTexFormatRGBA32, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(rgba, rgba + 8), (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60, 70, 80}));
    std::uint8_t same[8] = {};
    ConvertPixelArray(argb, kTexFormatARGB32, same, kTexFormatARGB32, 2);
    EXPECT_EQ(std::memcmp(same, argb, 8), 0);

    const std::uint8_t alpha16[] = {0x34, 0x12, 0xFF, 0x80}; // values 0x1234 and 0x80FF
    std::uint32_t out[4] = {};                               // two rows of two words, one pixel used each
    ConvertImageToRGBA32(alpha16, kTexFormatAlpha16, out, 1, 2, 8);
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(out);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{0x12, 0x12, 0x12, 255}));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes + 8, bytes + 12), (std::vector<std::uint8_t>{0x80, 0x80, 0x80, 255}));
    const std::uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
    ConvertImageToRGBA32(rgb, kTexFormatRGB24, out, 2, 1, 8);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 8), (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(ImageEquality, ComparesFieldsAndPixels)
{
    std::vector<std::uint8_t> a = {1, 2, 3, 4, 5, 6}, b = a;
    const ImageReference va(2, 1, 6, kTexFormatRGB24, a.data()), vb(2, 1, 6, kTexFormatRGB24, b.data());
    EXPECT_TRUE(va.Equals(vb));
    b[5] = 9;
    EXPECT_FALSE(va.Equals(vb));
    EXPECT_FALSE(va.Equals(ImageReference(2, 1, 6, kTexFormatRGB24, nullptr))) << "one without pixels";
    EXPECT_TRUE(ImageReference(2, 1, kTexFormatRGB24).Equals(ImageReference(2, 1, 6, kTexFormatRGB24, nullptr)));
    EXPECT_FALSE(va.Equals(ImageReference(2, 1, 6, kTexFormatBGR24, a.data())));
    EXPECT_FALSE(va.NeedsReformat(2, 1, kTexFormatRGB24));
    EXPECT_TRUE(va.NeedsReformat(2, 1, kTexFormatBGR24));
}

TEST(AlphaOperations, PremultiplyAndTheWordOperationsFollowThePixelLayout)
{
    std::uint8_t rgba[] = {255, 128, 0, 128};
    ImageReference(1, 1, 4, kTexFormatRGBA32, rgba).PremultiplyAlpha();
    EXPECT_EQ(std::vector<std::uint8_t>(rgba, rgba + 4), (std::vector<std::uint8_t>{128, 64, 0, 128}));
    std::uint8_t argb[] = {51, 255, 100, 10};
    ImageReference(1, 1, 4, kTexFormatARGB32, argb).PremultiplyAlpha();
    EXPECT_EQ(std::vector<std::uint8_t>(argb, argb + 4), (std::vector<std::uint8_t>{51, 51, 20, 2}));
    {
        std::uint8_t rgb[] = {9, 9, 9};
        LogCapture log;
        ImageReference(1, 1, 3, kTexFormatRGB24, rgb).PremultiplyAlpha();
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Unsupported");
        EXPECT_EQ(rgb[0], 9);
    }

    std::uint32_t word;
    const std::uint8_t pixel[] = {200, 100, 50, 127};
    std::memcpy(&word, pixel, 4);
    MultiplyColorByAlpha(1, 1, &word, 4, kTexFormatRGBA32, 2);
    std::uint8_t result[4];
    std::memcpy(result, &word, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(result, result + 4), (std::vector<std::uint8_t>{99, 49, 24, 255}));

    // Two rows of one pixel, rows 4 bytes apart, in "ARGB 32 bit" (alpha in the low byte).
    std::uint32_t rows[2];
    const std::uint8_t first[] = {1, 2, 3, 4}, second[] = {5, 6, 7, 8};
    std::memcpy(&rows[0], first, 4);
    std::memcpy(&rows[1], second, 4);
    SetAlphaChannel(1, 2, rows, 4, kTexFormatARGB32, 0xEE);
    std::memcpy(result, &rows[1], 4);
    EXPECT_EQ(std::vector<std::uint8_t>(result, result + 4), (std::vector<std::uint8_t>{0xEE, 6, 7, 8}));
    CopyRedToAlpha(1, 2, rows, 4, kTexFormatARGB32);
    std::memcpy(result, &rows[0], 4);
    EXPECT_EQ(std::vector<std::uint8_t>(result, result + 4), (std::vector<std::uint8_t>{2, 2, 3, 4}));
    std::uint32_t untouched = 0x01020304;
    SetAlphaChannel(1, 1, &untouched, 4, kTexFormatRGB24, 0);
    EXPECT_EQ(untouched, 0x01020304u) << "formats other than 32-bit words are left alone";
    EXPECT_TRUE(ValidatePremultiplyFormat(kTexFormatARGB32));
}
} // namespace
