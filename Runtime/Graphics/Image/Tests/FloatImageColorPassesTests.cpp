// The float colour passes: the row bands handed to the job batch, the per-pixel results against
// the sRGB and RGBM formulas worked out in double precision here, the refusals, and the same bytes
// whether the bands run on the calling thread, one worker or several.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Graphics/ColorSpaceConversion.h"
#include "Runtime/Graphics/Image/FloatImageColorPasses.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Graphics/Image/Tests/ScopedJobQueue.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr TextureFormat kARGBFloat = kTexFormatARGBFloat;

struct FloatImage
{
    FloatImage(int width, int height)
        : width(width), height(height), pixels(static_cast<std::size_t>(width) * height * 4)
    {
    }
    ImageReference View() { return ImageReference(width, height, width * 16, kARGBFloat, pixels.data()); }
    float* Pixel(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }

    int width;
    int height;
    std::vector<float> pixels;
};

double SrgbToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double v)
{
    if (v <= 0.0)
        return 0.0;
    if (v <= 0.0031308)
        return 12.92 * v;
    return v < 1.0 ? 1.055 * std::pow(v, 1.0 / 2.4) - 0.055 : std::pow(v, 1.0 / 2.2);
}

TEST(FloatImageColorPasses, SplitsRowsIntoAtMost64BandsWithTheRemainderFirst)
{
    struct Case
    {
        int height;
        int count;
        int firstRows;
        int otherRows;
    };
    const Case cases[] = {{0, 0, 0, 0},    {-5, 0, 0, 0},   {1, 1, 1, 0},
                          {63, 63, 1, 1},  {64, 64, 1, 1},  {100, 64, 37, 1},
                          {128, 64, 2, 2}, {130, 64, 4, 2}, {1000, 64, 55, 15}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        const ImageReference image(4, c.height, kARGBFloat);
        ImageRowJob jobs[kMaxImageRowJobs];
        ASSERT_EQ(SplitImageRows(image, jobs), c.count);
        int row = 0;
        for (int i = 0; i < c.count; ++i)
        {
            EXPECT_EQ(jobs[i].image, &image);
            EXPECT_EQ(jobs[i].firstRow, row);
            EXPECT_EQ(jobs[i].endRow - jobs[i].firstRow, i == 0 ? c.firstRows : c.otherRows);
            row = jobs[i].endRow;
        }
        EXPECT_EQ(row, std::max(c.height, 0));
    }
}

// Each visit writes its band into the row's pixel and counts itself.
void RecordBand(const ImageRowJob& job)
{
    for (int y = job.firstRow; y < job.endRow; ++y)
    {
        float* p = reinterpret_cast<float*>(job.image->GetRowPtr(y));
        p[0] = static_cast<float>(job.firstRow);
        p[1] = static_cast<float>(job.endRow);
        p[2] += 1.0f;
    }
}

TEST(FloatImageColorPasses, ParallelForImageRowsVisitsEveryRowOnceOnTheWorkers)
{
    ScopedJobQueue queue(4);
    ASSERT_TRUE(queue.Created());
    FloatImage image(1, 100);
    ParallelForImageRows(image.View(), RecordBand);
    for (int y = 0; y < 100; ++y)
    {
        SCOPED_TRACE(y);
        const float* p = image.Pixel(0, y);
        EXPECT_EQ(p[2], 1.0f);
        EXPECT_EQ(p[0], y < 37 ? 0.0f : static_cast<float>(y));
        EXPECT_EQ(p[1], y < 37 ? 37.0f : static_cast<float>(y + 1));
    }
}

TEST(FloatImageColorPasses, CurvesConvertTheColourChannelsAndKeepChannelZero)
{
    const float inputs[] = {-1.0f, 0.0f, 0.002f, 0.04f, 0.25f, 0.5f, 0.9f, 1.0f, 2.0f, 4.0f};
    const int count = static_cast<int>(std::size(inputs));
    FloatImage toLinear(count, 1);
    FloatImage toGamma(count, 1);
    for (int x = 0; x < count; ++x)
    {
        const float pixel[4] = {inputs[x], inputs[x], inputs[x], inputs[x]};
        std::memcpy(toLinear.Pixel(x, 0), pixel, sizeof pixel);
        std::memcpy(toGamma.Pixel(x, 0), pixel, sizeof pixel);
    }
    ASSERT_TRUE(ConvertImageGammaToLinear(toLinear.View()));
    ASSERT_TRUE(ConvertImageLinearToGamma(toGamma.View()));
    for (int x = 0; x < count; ++x)
    {
        SCOPED_TRACE(inputs[x]);
        const double v = inputs[x];
        const double linear = v <= 1.0 ? SrgbToLinear(v) : std::pow(v, 2.2);
        EXPECT_EQ(toLinear.Pixel(x, 0)[0], inputs[x]);
        EXPECT_EQ(toGamma.Pixel(x, 0)[0], inputs[x]);
        for (int c = 1; c < 4; ++c)
        {
            EXPECT_NEAR(toLinear.Pixel(x, 0)[c], linear, 1e-5 * std::max(1.0, linear));
            EXPECT_NEAR(toGamma.Pixel(x, 0)[c], LinearToSrgb(v), 1e-5 * std::max(1.0, v));
        }
    }
    // The values worked out by hand.
    EXPECT_NEAR(toGamma.Pixel(5, 0)[1], 0.7354f, 1e-4f);
    EXPECT_EQ(toGamma.Pixel(7, 0)[1], 1.0f);
    EXPECT_NEAR(toGamma.Pixel(9, 0)[1], 1.878f, 1e-3f);
    EXPECT_EQ(toGamma.Pixel(0, 0)[1], 0.0f);
}

// The RGBM multiplier and colour of one gamma-space colour, in double precision.
void ExpectRGBM(const float* encoded, double r, double g, double b)
{
    const double linear[3] = {r <= 1.0 ? SrgbToLinear(r) : std::pow(r, 2.2),
                              g <= 1.0 ? SrgbToLinear(g) : std::pow(g, 2.2),
                              b <= 1.0 ? SrgbToLinear(b) : std::pow(b, 2.2)};
    const double largest = std::max({linear[0], linear[1], linear[2], 0.010022826});
    const double multiplier = std::ceil(std::pow(largest, 1.0 / 2.2) * 0.2 * 255.0) / 255.0;
    const double scale = std::pow(5.0 * multiplier, 2.2);
    EXPECT_NEAR(encoded[0], std::min(multiplier, 1.0), 1e-6);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(encoded[c + 1], std::min(LinearToSrgb(linear[c] / scale), 1.0), 1e-5);
}

TEST(FloatImageColorPasses, EncodeImageRGBMQuantisesTheMultiplierUpwards)
{
    FloatImage image(4, 1);
    const float colours[4][4] = {{0.3f, 0.0f, 0.0f, 0.0f},
                                 {1.0f, 0.5f, 0.25f, 0.0f},
                                 {0.0f, 5.5f, 0.5f, 1.0f},
                                 {0.0f, 0.2f, 0.9f, 0.6f}};
    std::memcpy(image.pixels.data(), colours, sizeof colours);
    ASSERT_TRUE(EncodeImageRGBM(image.View()));

    // Black keeps the smallest multiplier, 7/255, and no colour.
    EXPECT_FLOAT_EQ(image.Pixel(0, 0)[0], 7.0f / 255.0f);
    EXPECT_EQ(image.Pixel(0, 0)[1], 0.0f);
    EXPECT_EQ(image.Pixel(0, 0)[2], 0.0f);
    EXPECT_EQ(image.Pixel(0, 0)[3], 0.0f);
    // 0.5 is 0.21404 linear: 0.21404^(1/2.2) x 51 = 25.3, so the multiplier is 26/255.
    EXPECT_FLOAT_EQ(image.Pixel(1, 0)[0], 26.0f / 255.0f);
    ExpectRGBM(image.Pixel(1, 0), 0.5, 0.25, 0.0);
    // A colour beyond the range clamps the multiplier to 1.
    EXPECT_EQ(image.Pixel(2, 0)[0], 1.0f);
    ExpectRGBM(image.Pixel(2, 0), 5.5, 0.5, 1.0);
    ExpectRGBM(image.Pixel(3, 0), 0.2, 0.9, 0.6);
}

TEST(FloatImageColorPasses, HalveImageColorsClearsChannelZeroAndClampsAtOne)
{
    FloatImage image(1, 1);
    const float pixel[4] = {0.7f, 3.0f, 1.0f, 0.4f};
    std::memcpy(image.Pixel(0, 0), pixel, sizeof pixel);
    ASSERT_TRUE(HalveImageColors(image.View()));
    EXPECT_EQ(image.Pixel(0, 0)[0], 0.0f);
    EXPECT_EQ(image.Pixel(0, 0)[1], 1.0f);
    EXPECT_EQ(image.Pixel(0, 0)[2], 0.5f);
    EXPECT_EQ(image.Pixel(0, 0)[3], 0.2f);
}

TEST(FloatImageColorPasses, RefusesImagesTheyCannotReadAsFourFloats)
{
    struct NamedPass
    {
        const char* name;
        bool (*pass)(const ImageReference&);
    };
    const NamedPass passes[] = {{"ConvertImageGammaToLinear", ConvertImageGammaToLinear},
                                {"ConvertImageLinearToGamma", ConvertImageLinearToGamma},
                                {"EncodeImageRGBM", EncodeImageRGBM},
                                {"HalveImageColors", HalveImageColors}};
    std::vector<float> pixels(64, 0.5f);
    const ImageReference images[] = {
        ImageReference(4, 4, 16, kTexFormatRGBA32, pixels.data()), // bytes, not floats
        ImageReference(4, 4, kARGBFloat),                          // no pixels
        ImageReference(4, 4, 48, kARGBFloat, pixels.data()),       // rows shorter than four pixels
        ImageReference(4, 2, -48, kARGBFloat, pixels.data() + 12), // bottom-up, still too short
    };
    for (const NamedPass& named : passes)
        for (const ImageReference& image : images)
        {
            SCOPED_TRACE(named.name);
            LogCapture capture;
            EXPECT_FALSE(named.pass(image));
            EXPECT_EQ(capture.Messages(),
                      std::vector<std::string>{std::string(named.name) +
                                               " needs an ARGB float image with pixels, in rows of at least "
                                               "width x 16 bytes."});
        }
    for (float value : pixels)
        EXPECT_EQ(value, 0.5f);
}

// A large image of gamma, HDR and negative values, with padded rows.
std::vector<float> RandomPixels(int width, int height, int rowFloats)
{
    std::mt19937 random(65);
    std::uniform_real_distribution<float> value(-0.5f, 6.0f);
    std::vector<float> pixels(static_cast<std::size_t>(rowFloats) * height, -7.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            pixels[static_cast<std::size_t>(y) * rowFloats + x] = value(random);
    return pixels;
}

TEST(FloatImageColorPasses, LargeImagesGiveTheSameBytesOnTheCallingThreadOneWorkerAndMany)
{
    using Pass = bool (*)(const ImageReference&);
    const Pass passes[] = {ConvertImageGammaToLinear, ConvertImageLinearToGamma, EncodeImageRGBM};
    const int width = 333;
    const int height = 517;
    const int rowFloats = width * 4 + 4;
    const std::vector<float> source = RandomPixels(width, height, rowFloats);
    for (Pass pass : passes)
    {
        // Without a job queue the bands run one after the other here.
        std::vector<float> inline_ = source;
        ASSERT_TRUE(pass(ImageReference(width, height, rowFloats * 4, kARGBFloat, inline_.data())));
        for (int workers : {1, 4})
        {
            SCOPED_TRACE(workers);
            ScopedJobQueue queue(workers);
            ASSERT_TRUE(queue.Created());
            std::vector<float> parallel = source;
            ASSERT_TRUE(pass(ImageReference(width, height, rowFloats * 4, kARGBFloat, parallel.data())));
            EXPECT_EQ(std::memcmp(parallel.data(), inline_.data(), parallel.size() * sizeof(float)), 0);
            // Bottom-up over the same rows: the same bytes again.
            std::vector<float> flipped = source;
            const ImageReference up(width, height, rowFloats * 4, kARGBFloat, flipped.data());
            ASSERT_TRUE(pass(up.FlippedView()));
            EXPECT_EQ(std::memcmp(flipped.data(), inline_.data(), flipped.size() * sizeof(float)), 0);
        }
    }

    // The gamma pass against a plain loop over the curve, padding untouched.
    ScopedJobQueue queue(4);
    std::vector<float> converted = source;
    ASSERT_TRUE(ConvertImageGammaToLinear(
        ImageReference(width, height, rowFloats * 4, kARGBFloat, converted.data())));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < rowFloats; ++x)
        {
            const std::size_t i = static_cast<std::size_t>(y) * rowFloats + x;
            const bool colour = x < width * 4 && x % 4 != 0;
            ASSERT_EQ(converted[i], colour ? GammaToLinearSpace(source[i]) : source[i]) << x << "," << y;
        }
}
} // namespace
