// Whole images between graphics formats: plain pairs converted image after image with each side
// advancing by its own image size, destination rows at the given pitch, block sources decoded
// once, and formats without a texture equivalent leaving the destination alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Image/GraphicsFormatConversion.h"

namespace
{
constexpr GraphicsFormat kRGB8UNorm = 7;
constexpr GraphicsFormat kBGRA8UNorm = 66;

TEST(GraphicsFormatConversionTest, PlainImagesConvertOneAfterAnother)
{
    // Two 3 x 2 RGBA images into BGRA, packed.
    std::vector<std::uint8_t> source(2 * 3 * 2 * 4);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 5 + 1);
    std::vector<std::uint8_t> destination(source.size() + 4, 0xEE);
    ConvertImagesPacked(kFormatRGBA8UNorm, source.data(), kBGRA8UNorm, destination.data(), 3, 2, 2);
    for (std::size_t pixel = 0; pixel < source.size() / 4; ++pixel)
    {
        SCOPED_TRACE(pixel);
        EXPECT_EQ(destination[pixel * 4 + 0], source[pixel * 4 + 2]);
        EXPECT_EQ(destination[pixel * 4 + 1], source[pixel * 4 + 1]);
        EXPECT_EQ(destination[pixel * 4 + 2], source[pixel * 4 + 0]);
        EXPECT_EQ(destination[pixel * 4 + 3], source[pixel * 4 + 3]);
    }
    for (std::size_t i = source.size(); i < destination.size(); ++i)
        EXPECT_EQ(destination[i], 0xEE) << "nothing past the two images";
}

TEST(GraphicsFormatConversionTest, DestinationRowsFollowTheGivenPitchAndImagesTheirOwnSize)
{
    // Two 2 x 2 RGB images (12 bytes each) into RGBA rows 12 bytes apart; the second image starts
    // 16 bytes on (its packed size), so its first row overlaps the padding of the first's last row.
    std::vector<std::uint8_t> source(2 * 12);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(10 + i);
    std::vector<std::uint8_t> destination(64, 0xEE);
    ConvertImages(kRGB8UNorm, source.data(), kFormatRGBA8UNorm, destination.data(), 12, 2, 2, 1);
    const std::uint8_t firstRow[] = {10, 11, 12, 255, 13, 14, 15, 255};
    const std::uint8_t secondRow[] = {16, 17, 18, 255, 19, 20, 21, 255};
    EXPECT_EQ(std::vector<std::uint8_t>(destination.begin(), destination.begin() + 8),
              std::vector<std::uint8_t>(firstRow, firstRow + 8));
    EXPECT_EQ(std::vector<std::uint8_t>(destination.begin() + 8, destination.begin() + 12),
              std::vector<std::uint8_t>(4, 0xEE));
    EXPECT_EQ(std::vector<std::uint8_t>(destination.begin() + 12, destination.begin() + 20),
              std::vector<std::uint8_t>(secondRow, secondRow + 8));

    std::vector<std::uint8_t> two(64, 0xEE);
    ConvertImages(kRGB8UNorm, source.data(), kFormatRGBA8UNorm, two.data(), 12, 2, 2, 2);
    const std::uint8_t secondImage[] = {22, 23, 24, 255, 25, 26, 27, 255};
    EXPECT_EQ(std::vector<std::uint8_t>(two.begin() + 16, two.begin() + 24),
              std::vector<std::uint8_t>(secondImage, secondImage + 8));
}

TEST(GraphicsFormatConversionTest, ABlockSourceIsDecodedOnceWhateverTheCount)
{
    // Two solid red DXT1 blocks; only the first is decoded.
    const std::uint8_t block[8] = {0x00, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::vector<std::uint8_t> source(block, block + 8);
    source.insert(source.end(), block, block + 8);
    std::vector<std::uint8_t> destination(2 * 16 * 4, 0xEE);
    ConvertImagesPacked(kFormatDXT1UNorm, source.data(), kFormatRGBA8UNorm, destination.data(), 4, 4, 2);
    for (std::size_t pixel = 0; pixel < 16; ++pixel)
    {
        SCOPED_TRACE(pixel);
        EXPECT_EQ(destination[pixel * 4 + 0], 255);
        EXPECT_EQ(destination[pixel * 4 + 1], 0);
        EXPECT_EQ(destination[pixel * 4 + 2], 0);
        EXPECT_EQ(destination[pixel * 4 + 3], 255);
    }
    EXPECT_EQ(std::vector<std::uint8_t>(destination.begin() + 64, destination.end()),
              std::vector<std::uint8_t>(64, 0xEE));
}

TEST(GraphicsFormatConversionTest, FormatsWithoutATextureEquivalentLeaveTheDestinationAlone)
{
    const std::vector<std::uint8_t> source(64, 0x40);
    std::vector<std::uint8_t> destination(64, 0xEE);
    ConvertImagesPacked(kFormatNone, source.data(), kFormatRGBA8UNorm, destination.data(), 2, 2, 1);
    ConvertImagesPacked(kFormatRGBA8UNorm, source.data(), kFormatD24S8, destination.data(), 2, 2, 1);
    ConvertImagesPacked(kFormatRGBA8UNorm, source.data(), kFormatRGBA8UNorm, destination.data(), 0, 2, 1);
    EXPECT_EQ(destination, std::vector<std::uint8_t>(64, 0xEE));
}
} // namespace
