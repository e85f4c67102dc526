// The YUYV to ARGB32 conversion of camera frames, against hand-worked values and against libyuv's
// YUY2ToARGB (the same limited-range BT.601 conversion in its own fixed-point form).

#include <gtest/gtest.h>

#include <libyuv/convert_argb.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Video/Movie/YUYVConversion.h"
#include "Tests/Support/RandomBytes.h"

namespace
{
struct PixelCase
{
    std::uint8_t y, u, v;
    std::uint8_t r, g, b;
};

TEST(YUYVConversion, ConvertsEachPairWithTheFixedPointTerms)
{
    // Worked by hand from y = (298 (Y - 16)) >> 8 and the four chroma terms, with arithmetic
    // shifts rounding negative terms down.
    const PixelCase cases[] = {
        {16, 128, 128, 0, 0, 0},        // black
        {235, 128, 128, 254, 254, 254}, // white of the limited range
        {81, 90, 240, 254, 0, 0},       // red: gu = -15, bu = -77, G and B clipped to 0
        {145, 54, 34, 0, 255, 1},       // green: bu = -149 against y = 150
        {41, 240, 110, 0, 0, 255},      // blue: gv = -15, gu = 44 against y = 29
        {0, 0, 0, 0, 135, 0},           // below the range on every input
    };
    // One row of 29 pairs, cycling through the cases: the first 24 pairs go through the 8-pair
    // vector path, the last 5 through the scalar one, and both must give the exact values.
    constexpr int kPairs = 29;
    constexpr int kCaseCount = static_cast<int>(sizeof(cases) / sizeof(cases[0]));
    std::vector<std::uint8_t> yuyv;
    for (int pair = 0; pair < kPairs; ++pair)
    {
        const PixelCase& c = cases[pair % kCaseCount];
        yuyv.insert(yuyv.end(), {c.y, c.u, c.y, c.v});
    }
    std::vector<std::uint8_t> argb(kPairs * 8);
    ConvertYUYVToARGB32(yuyv.data(), kPairs * 2, 1, argb.data());
    for (int pixel = 0; pixel < kPairs * 2; ++pixel)
    {
        const PixelCase& c = cases[(pixel / 2) % kCaseCount];
        const std::uint8_t* out = &argb[pixel * 4];
        EXPECT_EQ(out[0], 255) << "pixel " << pixel;
        EXPECT_EQ(out[1], c.r) << "pixel " << pixel << ": Y " << int(c.y) << " U " << int(c.u) << " V " << int(c.v);
        EXPECT_EQ(out[2], c.g) << "pixel " << pixel << ": Y " << int(c.y) << " U " << int(c.u) << " V " << int(c.v);
        EXPECT_EQ(out[3], c.b) << "pixel " << pixel << ": Y " << int(c.y) << " U " << int(c.u) << " V " << int(c.v);
    }
}

TEST(YUYVConversion, TheFirstInputRowBecomesTheLastAndAnOddLastColumnIsLeft)
{
    // Three pixels wide, two rows: row 0 white, row 1 black; the third column is never written.
    const std::uint8_t yuyv[] = {235, 128, 235, 128, 235, 128, //
                                 16,  128, 16,  128, 16,  128};
    std::vector<std::uint8_t> argb(3 * 2 * 4, 7);
    ConvertYUYVToARGB32(yuyv, 3, 2, argb.data());
    const std::uint8_t white[4] = {255, 254, 254, 254};
    const std::uint8_t black[4] = {255, 0, 0, 0};
    for (int x = 0; x < 2; ++x)
    {
        EXPECT_EQ(std::vector<std::uint8_t>(&argb[(3 + x) * 4], &argb[(3 + x) * 4 + 4]),
                  std::vector<std::uint8_t>(white, white + 4))
            << "input row 0 lands in the last output row, column " << x;
        EXPECT_EQ(std::vector<std::uint8_t>(&argb[x * 4], &argb[x * 4 + 4]), std::vector<std::uint8_t>(black, black + 4))
            << "input row 1 lands in output row 0, column " << x;
    }
    for (int row = 0; row < 2; ++row)
        for (int byte = 0; byte < 4; ++byte)
            EXPECT_EQ(argb[(row * 3 + 2) * 4 + byte], 7) << "odd column of row " << row;
}

TEST(YUYVConversion, AgreesWithLibyuvOnRandomFrames)
{
    struct Size
    {
        int width, height;
    };
    const Size sizes[] = {{64, 48}, {640, 480}, {18, 3}};
    for (const Size& size : sizes)
    {
        const std::vector<std::uint8_t> yuyv =
            RandomBytes(static_cast<std::size_t>(size.width) * size.height * 2, 1234);
        std::vector<std::uint8_t> ours(yuyv.size() * 2);
        std::vector<std::uint8_t> theirs(yuyv.size() * 2);
        ConvertYUYVToARGB32(yuyv.data(), size.width, size.height, ours.data());
        // libyuv writes B, G, R, A bytes; a negative height flips its output as ours is flipped.
        ASSERT_EQ(libyuv::YUY2ToARGB(yuyv.data(), size.width * 2, theirs.data(), size.width * 4, size.width,
                                     -size.height),
                  0);
        int largest = 0;
        for (std::size_t pixel = 0; pixel < ours.size() / 4; ++pixel)
        {
            const std::uint8_t* a = &ours[pixel * 4];
            const std::uint8_t* b = &theirs[pixel * 4];
            ASSERT_EQ(a[0], 255);
            ASSERT_EQ(b[3], 255);
            largest = std::max({largest, std::abs(a[1] - b[2]), std::abs(a[2] - b[1]), std::abs(a[3] - b[0])});
        }
        // The two fixed-point forms round differently: a few steps of 255 at most.
        EXPECT_LE(largest, 3) << size.width << " x " << size.height;
    }
}
} // namespace
