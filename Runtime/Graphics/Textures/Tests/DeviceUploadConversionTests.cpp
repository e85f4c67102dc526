// The CPU conversions the devices' uploads are given for formats their GPU cannot sample.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/Textures/DeviceUploadConversion.h"
#include "Runtime/Graphics/Textures/TextureFormat.h"

namespace
{
TEST(VulkanUploadConversionTest, BlockFormatsDecodeIntoRGBA32)
{
    // One DXT1 block: colour 0 pure red (0xF800), colour 1 pure blue (0x001F), so four colours;
    // the first row picks colours 0, 1, 2 and 3, the other rows colour 0.
    const std::uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0, 0, 0};
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 0xEE);
    ASSERT_TRUE(ConvertPixelsForVulkanUpload(kTexFormatDXT1, block, kTexFormatRGBA32, pixels.data(), 4, 4));
    const std::uint8_t firstRow[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(pixels[static_cast<std::size_t>(x) * 4 + c], firstRow[x][c], 1) << "x " << x << " c " << c;
    for (std::size_t i = 16; i < pixels.size(); i += 4)
        EXPECT_EQ(std::memcmp(&pixels[i], firstRow[0], 4), 0) << "pixel " << i / 4;
}

TEST(VulkanUploadConversionTest, PlainPixelsConvertRowByRow)
{
    // 3 x 2 RGB pixels gain an opaque alpha.
    std::vector<std::uint8_t> rgb(3 * 2 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint8_t> rgba(3 * 2 * 4, 0);
    ASSERT_TRUE(ConvertPixelsForVulkanUpload(kTexFormatRGB24, rgb.data(), kTexFormatRGBA32, rgba.data(), 3, 2));
    for (std::size_t p = 0; p < 6; ++p)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(rgba[p * 4 + c], rgb[p * 3 + c]) << "pixel " << p;
        EXPECT_EQ(rgba[p * 4 + 3], 255) << "pixel " << p;
    }
}

TEST(VulkanUploadConversionTest, PairsWithoutADecoderOrKernelAreRefused)
{
    struct Case
    {
        int source;
        int destination;
    };
    // DXT1 decodes only into RGBA32; BC6H not into RGBA32; float formats have no row kernel.
    const Case cases[] = {
        {kTexFormatDXT1, kTexFormatRGB24},
        {kTexFormatBC6H, kTexFormatRGBA32},
        {kTexFormatRGBAFloat, kTexFormatRGBA32},
    };
    std::vector<std::uint8_t> source(256, 0x5A);
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> destination(256, 0xEE);
        EXPECT_FALSE(ConvertPixelsForVulkanUpload(c.source, source.data(), c.destination, destination.data(), 4, 4))
            << c.source << " to " << c.destination;
        EXPECT_EQ(destination, std::vector<std::uint8_t>(256, 0xEE)) << "written for " << c.source;
    }
    EXPECT_FALSE(ConvertPixelsForVulkanUpload(kTexFormatRGB24, source.data(), kTexFormatRGBA32, nullptr, 4, 4));
}
} // namespace

namespace
{
TEST(GLUploadConversionTest, EverySliceOfAVolumeIsConvertedAndPairsWithoutAnImageFormAreRefused)
{
    // Two 1 x 1 slices of A8R8G8B8 (graphics format 81) into R8G8B8A8 (8).
    const std::uint8_t argb[8] = {0x40, 0xFF, 0x80, 0x10, 0x41, 0x01, 0x02, 0x03};
    std::uint8_t rgba[8] = {};
    ASSERT_TRUE(ConvertPixelsForGLUpload(81, argb, 8, rgba, 1, 1, 2));
    const std::uint8_t expected[8] = {0xFF, 0x80, 0x10, 0x40, 0x01, 0x02, 0x03, 0x41};
    EXPECT_EQ(std::memcmp(rgba, expected, 8), 0);

    struct Case
    {
        int source;
        int destination;
    };
    // A block format (DXT1), a depth format, and a format without a texture equivalent (B8G8R8A8
    // signed, 68) have no image form to convert through.
    const Case cases[] = {{90, 8}, {83, 8}, {68, 8}, {81, 0}};
    std::vector<std::uint8_t> source(64, 0x5A);
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> destination(64, 0xEE);
        EXPECT_FALSE(ConvertPixelsForGLUpload(c.source, source.data(), c.destination, destination.data(), 2, 2, 1))
            << c.source << " to " << c.destination;
        EXPECT_EQ(destination, std::vector<std::uint8_t>(64, 0xEE)) << "written for " << c.source;
    }
    EXPECT_FALSE(ConvertPixelsForGLUpload(81, source.data(), 8, nullptr, 2, 2, 1));
}
} // namespace
