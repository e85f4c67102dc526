// The writer the OpenGL device reads render targets back through: pixels land at the destination
// offset in the image's format, clipped at its sides, and a rectangle outside the image writes
// nothing and says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Textures/DeviceImageReadback.h"

namespace
{
TEST(DeviceImageReadbackTest, PixelsLandAtTheOffsetConvertedAndClippedToTheImage)
{
    // 3 x 2 RGBA pixels, bottom row first, into a 4 x 4 RGB24 image at (2, 3): only the first two
    // pixels of the bottom row fit, at the image's last row.
    std::vector<std::uint8_t> pixels(3 * 2 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(10 + i);
    std::vector<std::uint8_t> image(4 * 4 * 3, 0xEE);
    ImageReference view(4, 4, 4 * 3, kTexFormatRGB24, image.data());
    ASSERT_TRUE(WriteDeviceReadbackPixels(view, 2, 3, pixels.data(), false, 3, 2));
    std::vector<std::uint8_t> expected(4 * 4 * 3, 0xEE);
    const std::size_t row3 = 3 * 4 * 3;
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 3; ++c)
            expected[row3 + static_cast<std::size_t>(2 + x) * 3 + static_cast<std::size_t>(c)] =
                pixels[static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(c)];
    EXPECT_EQ(image, expected);
}

TEST(DeviceImageReadbackTest, FloatPixelsConvertAndRectanglesOutsideTheImageWriteNothing)
{
    const float pixels[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    std::uint8_t image[2 * 1 * 4] = {};
    ImageReference view(2, 1, 8, kTexFormatRGBA32, image);
    ASSERT_TRUE(WriteDeviceReadbackPixels(view, 1, 0, pixels, true, 1, 1));
    EXPECT_EQ(image[0], 0);
    EXPECT_EQ(image[4], 255);
    EXPECT_EQ(image[5], 0);
    EXPECT_NEAR(image[6], 128, 1);
    EXPECT_EQ(image[7], 255);

    struct Case
    {
        int x, y;
    };
    for (const Case& outside : {Case{2, 0}, Case{0, 1}, Case{-1, 0}, Case{0, -1}})
    {
        std::uint8_t before[8];
        std::copy(image, image + 8, before);
        EXPECT_FALSE(WriteDeviceReadbackPixels(view, outside.x, outside.y, pixels, true, 1, 1))
            << outside.x << "," << outside.y;
        EXPECT_TRUE(std::equal(image, image + 8, before));
    }
    ImageReference invalid;
    EXPECT_FALSE(WriteDeviceReadbackPixels(invalid, 0, 0, pixels, true, 1, 1));
    EXPECT_FALSE(WriteDeviceReadbackPixels(view, 0, 0, nullptr, false, 1, 1));
}
} // namespace
