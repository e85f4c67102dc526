// Clearing with a channel mask and flipping rows in place.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
std::vector<std::uint8_t> Cleared(TextureFormat format, std::vector<std::uint8_t> pixels,
                                  std::array<std::uint8_t, 4> color, int mask)
{
    const int bpp = ImageBytesPerPixel(format);
    const int width = static_cast<int>(pixels.size()) / bpp;
    const std::uint8_t rgba[4] = {color[0], color[1], color[2], color[3]};
    ImageReference(width, 1, width * bpp, format, pixels.data()).ClearImage(rgba, mask);
    return pixels;
}

TEST(ImageClear, ChannelMaskSelectsColourAndAlphaFields)
{
    const struct
    {
        TextureFormat format;
        std::vector<std::uint8_t> before;
        std::array<std::uint8_t, 4> color;
        int mask;
        std::vector<std::uint8_t> after;
    } cases[] = {
        {7, {0, 0, 0xFF, 0xFF}, {255, 128, 64, 0}, 1, {0x08, 0xFC, 0x08, 0xFC}},
        {5, {1, 2, 3, 4}, {10, 20, 30, 40}, 2, {40, 2, 3, 4}},
        {5, {1, 2, 3, 4}, {10, 20, 30, 40}, 1, {1, 10, 20, 30}},
        {3, {1, 2, 3}, {10, 20, 30, 40}, 2, {1, 2, 3}},
        {1, {7}, {10, 20, 30, 40}, 1, {7}},
        {1, {7}, {10, 20, 30, 40}, 2, {40}},
        {13, {0, 0}, {0x12, 0x34, 0x56, 0x78}, 3, {0x57, 0x13}},
        {13, {0xFF, 0xFF}, {0x12, 0x34, 0x56, 0x78}, 0, {0xFF, 0xFF}},
        {1002, {0xFF, 0x7F}, {0, 0, 0, 0xFF}, 2, {0xFF, 0xFF}},
        {3, {0, 0, 0, 9, 9, 9}, {1, 2, 3, 4}, 3, {1, 2, 3, 1, 2, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cleared(c.format, c.before, c.color, c.mask), c.after) << c.format << " mask " << c.mask;
}

TEST(ImageClear, HalfAndFloatImagesAreRefused)
{
    for (TextureFormat format : {17, 20, 6})
    {
        LogCapture log;
        std::vector<std::uint8_t> pixels(16, 0x5A);
        const std::uint8_t rgba[4] = {1, 2, 3, 4};
        ImageReference(1, 1, 16, format, pixels.data()).ClearImage(rgba, 3);
        EXPECT_EQ(pixels, std::vector<std::uint8_t>(16, 0x5A));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Clearing float images not supported in player");
    }
}

TEST(ImageFlip, RowsSwapAndTheMiddleRowStays)
{
    std::vector<std::uint8_t> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    ImageReference(2, 3, 6, 3, rows.data()).FlipImageY();
    EXPECT_EQ(rows, (std::vector<std::uint8_t>{13, 14, 15, 16, 17, 18, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
    std::vector<std::uint8_t> one = {1, 2, 3};
    ImageReference(1, 1, 3, 3, one.data()).FlipImageY();
    EXPECT_EQ(one, (std::vector<std::uint8_t>{1, 2, 3}));
    // A float image swaps whole rows (4 floats per pixel); padding beyond the width stays.
    std::vector<float> floats(2 * (2 * 4 + 1));
    for (std::size_t i = 0; i < floats.size(); ++i)
        floats[i] = static_cast<float>(i);
    const std::vector<float> before = floats;
    ImageReference(2, 2, 9 * 4, 20, floats.data()).FlipImageY();
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(floats[i], before[9 + i]);
        EXPECT_EQ(floats[9 + i], before[i]);
    }
    EXPECT_EQ(floats[8], before[8]);
    // A bottom-up view flips the same rows.
    std::vector<std::uint8_t> up = {1, 2, 3, 4};
    ImageReference(2, 2, -2, 1, up.data() + 2).FlipImageY();
    EXPECT_EQ(up, (std::vector<std::uint8_t>{3, 4, 1, 2}));
}
} // namespace
