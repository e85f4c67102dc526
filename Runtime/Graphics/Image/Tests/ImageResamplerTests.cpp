// The resampler against stb_image_resize, which filters the same way, for every filter and edge
// mode both define, 8-bit and float, linear and sRGB; the positive Mitchell filter, which stb
// lacks, against its formula; and the refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Graphics/Image/ImageResampler.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wfloat-conversion"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace
{
struct CountingAllocator
{
    int allocations = 0;
    int frees = 0;
    bool fail = false;

    static void* Allocate(std::size_t size, void* userData)
    {
        auto* self = static_cast<CountingAllocator*>(userData);
        ++self->allocations;
        return self->fail ? nullptr : std::malloc(size);
    }
    static void Free(void* pointer, void* userData)
    {
        ++static_cast<CountingAllocator*>(userData)->frees;
        std::free(pointer);
    }
    ResampleAllocator Get() { return {&Allocate, &Free, this}; }
};

struct Size
{
    int iw, ih, ow, oh;
};

// stb reads past its input when a reflected margin is wider than a tiny axis, so inputs of a few
// pixels are checked apart.
const Size kSizes[] = {{7, 5, 13, 11}, {16, 12, 5, 7}, {9, 9, 20, 4}, {6, 6, 6, 6}, {5, 4, 11, 3}, {31, 6, 3, 17}};

template <class T>
std::vector<T> RandomPixels(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<T> pixels(count);
    for (auto& p : pixels)
    {
        if constexpr (std::is_same_v<T, float>)
            p = std::uniform_real_distribution<float>(-0.25f, 1.5f)(random);
        else
            p = static_cast<T>(random());
    }
    return pixels;
}

template <class T>
void CompareWithStb(ResampleDataType type, stbir_datatype stbType)
{
    const struct
    {
        int channels;
        int alpha;
        int flags;
    } layouts[] = {{4, 3, 0}, {3, -1, 0}, {2, 0, STBIR_FLAG_ALPHA_PREMULTIPLIED}, {4, 3, STBIR_FLAG_ALPHA_USES_COLORSPACE}};
    int checked = 0;
    for (const Size& size : kSizes)
        for (const auto& layout : layouts)
            for (int filter = 0; filter <= 5; ++filter)
                for (int edge = 1; edge <= 4; ++edge)
                    for (int space = 0; space <= 1; ++space)
                    {
                        const std::vector<T> input = RandomPixels<T>(
                            static_cast<std::size_t>(size.iw) * size.ih * layout.channels, filter * 31 + edge);
                        const std::size_t outCount = static_cast<std::size_t>(size.ow) * size.oh * layout.channels;
                        std::vector<T> ours(outCount), theirs(outCount);
                        CountingAllocator allocator;
                        const ResampleAllocator callbacks = allocator.Get();
                        // The vertical axis takes the next filter, so mixed pairs are covered too.
                        const int filterV = filter == 5 ? 1 : filter + 1;
                        ASSERT_EQ(ResampleImage(input.data(), size.iw, size.ih, 0, ours.data(), size.ow, size.oh, 0,
                                                type, layout.channels, layout.alpha, layout.flags,
                                                static_cast<ResampleEdge>(edge), static_cast<ResampleEdge>(5 - edge),
                                                static_cast<ResampleFilter>(filter),
                                                static_cast<ResampleFilter>(filterV),
                                                static_cast<ResampleColorSpace>(space), &callbacks),
                                  1);
                        EXPECT_EQ(allocator.allocations, 1);
                        EXPECT_EQ(allocator.frees, 1);
                        ASSERT_EQ(stbir_resize(input.data(), size.iw, size.ih, 0, theirs.data(), size.ow, size.oh, 0,
                                               stbType, layout.channels, layout.alpha, layout.flags,
                                               static_cast<stbir_edge>(edge), static_cast<stbir_edge>(5 - edge),
                                               static_cast<stbir_filter>(filter), static_cast<stbir_filter>(filterV),
                                               static_cast<stbir_colorspace>(space), nullptr),
                                  1);
                        // stb caps a 32-bit alpha channel near 2^31 when the colours are sRGB; alpha
                        // filters the same in either space, so there it comes from stb's linear run.
                        if (type == kResampleUInt32 && space == 1 && layout.alpha >= 0 &&
                            (layout.flags & STBIR_FLAG_ALPHA_USES_COLORSPACE) == 0)
                        {
                            std::vector<T> linear(outCount);
                            ASSERT_EQ(stbir_resize(input.data(), size.iw, size.ih, 0, linear.data(), size.ow, size.oh,
                                                   0, stbType, layout.channels, layout.alpha, layout.flags,
                                                   static_cast<stbir_edge>(edge), static_cast<stbir_edge>(5 - edge),
                                                   static_cast<stbir_filter>(filter),
                                                   static_cast<stbir_filter>(filterV), STBIR_COLORSPACE_LINEAR,
                                                   nullptr),
                                      1);
                            for (std::size_t i = layout.alpha; i < outCount; i += layout.channels)
                                theirs[i] = linear[i];
                        }
                        ASSERT_EQ(std::memcmp(ours.data(), theirs.data(), outCount * sizeof(T)), 0)
                            << size.iw << "x" << size.ih << " -> " << size.ow << "x" << size.oh << " channels "
                            << layout.channels << " alpha " << layout.alpha << " flags " << layout.flags
                            << " filter " << filter << " edge " << edge << " space " << space;
                        ++checked;
                    }
    EXPECT_GT(checked, 0);
}

TEST(ImageResampler, EightBitOutputEqualsStbImageResize)
{
    CompareWithStb<std::uint8_t>(kResampleUInt8, STBIR_TYPE_UINT8);
}

TEST(ImageResampler, FloatOutputEqualsStbImageResize)
{
    CompareWithStb<float>(kResampleFloat, STBIR_TYPE_FLOAT);
}

TEST(ImageResampler, SixteenAndThirtyTwoBitOutputEqualsStbImageResize)
{
    CompareWithStb<std::uint16_t>(kResampleUInt16, STBIR_TYPE_UINT16);
    CompareWithStb<std::uint32_t>(kResampleUInt32, STBIR_TYPE_UINT32);
}

TEST(ResampleFilters, PositiveMitchellFollowsItsFormula)
{
    const auto mitchell = [](double a) {
        return a < 1 ? (16 + a * a * (21 * a - 36)) / 18 : (a < 2 ? (32 + a * (-60 + a * (36 - 7 * a))) / 18 : 0.0);
    };
    for (double x = -2.5; x <= 2.5; x += 0.0625)
    {
        const double a = std::fabs(x);
        const double expected = a < 2 ? (mitchell(a) + 2.0 / 27.0) * 27.0 / 35.0 : 0.0;
        EXPECT_NEAR(ResampleKernel(kResampleFilterPositiveMitchell, static_cast<float>(x), 1.0f), expected, 2e-7) << x;
    }
    EXPECT_NEAR(ResampleKernel(kResampleFilterPositiveMitchell, 0.0f, 1.0f), 26.0 / 35.0, 1e-7);
    EXPECT_NEAR(ResampleKernel(kResampleFilterPositiveMitchell, 1.0f, 1.0f), 0.1, 1e-7);
    EXPECT_NEAR(ResampleKernel(kResampleFilterPositiveMitchell, 10.0f / 7.0f, 1.0f), 0.0292, 1e-4);
    EXPECT_NEAR(ResampleKernel(kResampleFilterPositiveMitchell, 1.999f, 1.0f), 0.0571, 1e-4);
    EXPECT_EQ(ResampleKernel(kResampleFilterPositiveMitchell, 2.0f, 1.0f), 0.0f);
    // It integrates to one and stays positive inside its support.
    double integral = 0;
    for (int i = -40000; i < 40000; ++i)
    {
        const float value = ResampleKernel(kResampleFilterPositiveMitchell, (i + 0.5f) / 20000.0f, 1.0f);
        EXPECT_GT(value, 0.0f);
        integral += value / 20000.0;
    }
    EXPECT_NEAR(integral, 1.0, 1e-5);
}

// Resizing with the positive Mitchell filter is the weighted sum the formula gives: a linear
// ramp shrunk keeps its mean, and a constant stays constant, whatever the scale.
TEST(ImageResampler, PositiveMitchellKeepsConstantsAndWeighsByItsKernel)
{
    CountingAllocator allocator;
    const ResampleAllocator callbacks = allocator.Get();
    for (const Size& size : kSizes)
    {
        std::vector<float> input(static_cast<std::size_t>(size.iw) * size.ih, 0.375f);
        std::vector<float> output(static_cast<std::size_t>(size.ow) * size.oh, -1.0f);
        ASSERT_EQ(ResampleImage(input.data(), size.iw, size.ih, 0, output.data(), size.ow, size.oh, 0, kResampleFloat,
                                1, -1, 0, kResampleEdgeClamp, kResampleEdgeClamp, kResampleFilterPositiveMitchell,
                                kResampleFilterPositiveMitchell, kResampleLinear, &callbacks),
                  1);
        for (float v : output)
            EXPECT_NEAR(v, 0.375f, 1e-6f);
    }
    // 8 -> 4 of one row: output o weighs inputs i by kernel(((i + 0.5) * 0.5 - (o + 0.5)) / 1) * 0.5,
    // normalised.
    std::vector<float> row(8);
    for (int i = 0; i < 8; ++i)
        row[i] = static_cast<float>(i * i);
    std::vector<float> out(4);
    ASSERT_EQ(ResampleImage(row.data(), 8, 1, 0, out.data(), 4, 1, 0, kResampleFloat, 1, -1, 0, kResampleEdgeClamp,
                            kResampleEdgeClamp, kResampleFilterPositiveMitchell, kResampleFilterBox, kResampleLinear,
                            &callbacks),
              1);
    for (int o = 0; o < 4; ++o)
    {
        double sum = 0, weights = 0;
        for (int i = -4; i < 12; ++i)
        {
            const double d = (o + 0.5) - (i + 0.5) * 0.5;
            const double a = std::fabs(d);
            const double m = a < 1 ? (16 + a * a * (21 * a - 36)) / 18 : (a < 2 ? (32 + a * (-60 + a * (36 - 7 * a))) / 18 : 0.0);
            const double w = a < 2 ? (m + 2.0 / 27.0) * 27.0 / 35.0 : 0.0;
            const int clamped = std::min(std::max(i, 0), 7);
            sum += w * row[clamped];
            weights += w;
        }
        EXPECT_NEAR(out[o], sum / weights, 1e-3) << o;
    }
}

TEST(ImageResampler, TinyAxesKeepAConstantWithEveryEdgeAndFilter)
{
    CountingAllocator allocator;
    const ResampleAllocator callbacks = allocator.Get();
    for (const Size& size : {Size{1, 1, 3, 3}, Size{1, 3, 4, 1}, Size{3, 1, 1, 5}, Size{2, 3, 5, 2}, Size{31, 2, 3, 17}})
        for (int edge = 1; edge <= 3; ++edge)
            for (int filter = 0; filter <= 6; ++filter)
            {
                const std::vector<std::uint8_t> input(static_cast<std::size_t>(size.iw) * size.ih, 77);
                std::vector<std::uint8_t> output(static_cast<std::size_t>(size.ow) * size.oh, 0);
                ASSERT_EQ(ResampleImage(input.data(), size.iw, size.ih, 0, output.data(), size.ow, size.oh, 0,
                                        kResampleUInt8, 1, -1, 0, static_cast<ResampleEdge>(edge),
                                        static_cast<ResampleEdge>(edge), static_cast<ResampleFilter>(filter),
                                        static_cast<ResampleFilter>(filter), kResampleLinear, &callbacks),
                          1);
                EXPECT_EQ(output, std::vector<std::uint8_t>(output.size(), 77)) << edge << " " << filter;
            }
}

TEST(ResampleFilters, AxisGeometryByExample)
{
    const ResampleAxis up = MakeResampleAxis(kResampleFilterCatmullRom, 2, 4);
    EXPECT_TRUE(up.enlarges);
    EXPECT_EQ(up.coefficientWidth, 4);
    EXPECT_EQ(up.filterPixelWidth, 4);
    EXPECT_EQ(up.margin, 2);
    EXPECT_EQ(up.contributorCount, 4);
    const ResampleContributor range = ResampleEnlargeRange(up, 0);
    EXPECT_EQ(range.start, -2);
    EXPECT_EQ(range.end, 1);
    std::vector<ResampleContributor> contributors(up.contributorCount);
    std::vector<float> weights(static_cast<std::size_t>(up.contributorCount) * up.coefficientWidth, 0.0f);
    ComputeResampleContributors(up, contributors.data(), weights.data());
    float total = 0;
    for (int k = 0; k <= contributors[0].end - contributors[0].start; ++k)
        total += weights[k];
    EXPECT_NEAR(total, 1.0f, 1e-6f);

    const ResampleAxis down = MakeResampleAxis(kResampleFilterBox, 4, 2);
    EXPECT_FALSE(down.enlarges);
    EXPECT_FLOAT_EQ(ResampleSupport(kResampleFilterBox, 0.5f), 0.75f);
    EXPECT_EQ(down.filterPixelWidth, 3);
    EXPECT_EQ(down.margin, 1);
    EXPECT_EQ(down.coefficientWidth, 2);
    EXPECT_EQ(down.contributorCount, 6);

    // Scale 1 shrinks, and the B-spline spreads each pixel over its neighbours.
    const ResampleAxis same = MakeResampleAxis(kResampleFilterCubicBSpline, 5, 5);
    EXPECT_FALSE(same.enlarges);
    std::vector<ResampleContributor> spread(same.contributorCount);
    std::vector<float> spreadWeights(static_cast<std::size_t>(same.contributorCount) * same.coefficientWidth, 0.0f);
    ComputeResampleContributors(same, spread.data(), spreadWeights.data());
    const ResampleContributor& middle = spread[2 + same.margin];
    EXPECT_LT(middle.start, 2);
    EXPECT_GT(middle.end, 2);
    // Margin contributors never reach a negative output or one past the last.
    for (const ResampleContributor& c : spread)
    {
        EXPECT_GE(c.start, 0);
        EXPECT_LE(c.end, 4);
    }
}

TEST(ImageResampler, EdgeModesMapOutsideIndices)
{
    const struct
    {
        ResampleEdge edge;
        int size;
        int n;
        int expected;
    } cases[] = {
        {kResampleEdgeReflect, 2, -1, 1}, {kResampleEdgeReflect, 2, -2, 1}, {kResampleEdgeReflect, 2, -3, 1},
        {kResampleEdgeReflect, 2, 2, 1},  {kResampleEdgeReflect, 2, 3, 0},  {kResampleEdgeReflect, 2, 4, 0},
        {kResampleEdgeWrap, 3, -1, 2},    {kResampleEdgeWrap, 3, -3, 0},    {kResampleEdgeWrap, 3, 4, 1},
        {kResampleEdgeClamp, 3, -5, 0},   {kResampleEdgeClamp, 3, 9, 2},    {kResampleEdgeClamp, 3, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResampleEdgeIndex(c.edge, c.n, c.size), c.expected) << c.edge << " " << c.n;
}

TEST(ImageResampler, ColourSpaceAndAlphaRules)
{
    CountingAllocator allocator;
    const ResampleAllocator callbacks = allocator.Get();
    // Same size through a box in sRGB gives every byte back.
    std::vector<std::uint8_t> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> back(256);
    ASSERT_EQ(ResampleImage(ramp.data(), 256, 1, 0, back.data(), 256, 1, 0, kResampleUInt8, 1, -1, 0, kResampleEdgeClamp,
                            kResampleEdgeClamp, kResampleFilterBox, kResampleFilterBox, kResampleSRGB, &callbacks),
              1);
    EXPECT_EQ(back, ramp);
    // Float sRGB output is not clamped.
    const float bright[4] = {4.0f, 4.0f, 4.0f, 4.0f};
    float out[1];
    ASSERT_EQ(ResampleImage(bright, 2, 2, 0, out, 1, 1, 0, kResampleFloat, 1, -1, 0, kResampleEdgeClamp,
                            kResampleEdgeClamp, kResampleFilterBox, kResampleFilterBox, kResampleSRGB, &callbacks),
              1);
    EXPECT_GT(out[0], 1.0f);
    // A colour at alpha 0 survives premultiplication.
    std::vector<std::uint8_t> clear(5 * 5 * 4);
    for (int i = 0; i < 25; ++i)
    {
        clear[i * 4] = 200;
        clear[i * 4 + 1] = 100;
        clear[i * 4 + 2] = 50;
        clear[i * 4 + 3] = 0;
    }
    for (const Size& size : {Size{5, 5, 11, 9}, Size{5, 5, 2, 3}})
    {
        std::vector<std::uint8_t> resized(static_cast<std::size_t>(size.ow) * size.oh * 4);
        ASSERT_EQ(ResampleImage(clear.data(), 5, 5, 0, resized.data(), size.ow, size.oh, 0, kResampleUInt8, 4, 3, 0,
                                kResampleEdgeClamp, kResampleEdgeClamp, kResampleFilterDefault, kResampleFilterDefault,
                                kResampleLinear, &callbacks),
                  1);
        for (int i = 0; i < size.ow * size.oh; ++i)
        {
            EXPECT_EQ(resized[i * 4], 200);
            EXPECT_EQ(resized[i * 4 + 1], 100);
            EXPECT_EQ(resized[i * 4 + 2], 50);
            EXPECT_EQ(resized[i * 4 + 3], 0);
        }
    }
}

TEST(ImageResampler, RefusalsLeaveTheOutputAlone)
{
    const std::vector<std::uint8_t> input(4 * 4 * 65, 9);
    std::vector<std::uint8_t> output(2 * 2 * 65, 0xEE);
    const struct
    {
        const char* what;
        int channels;
        int alpha;
        std::uint32_t filter;
        int width;
        bool failAllocation;
    } cases[] = {
        {"65 channels", 65, -1, 1, 4, false},       {"negative channels", -1, -1, 1, 4, false},
        {"alpha index too high", 3, 3, 1, 4, false}, {"filter 7", 3, -1, 7, 4, false},
        {"zero width", 3, -1, 1, 0, false},          {"null allocation", 3, -1, 1, 4, true},
    };
    for (const auto& c : cases)
    {
        CountingAllocator allocator;
        allocator.fail = c.failAllocation;
        const ResampleAllocator callbacks = allocator.Get();
        EXPECT_EQ(ResampleImage(input.data(), c.width, 4, 0, output.data(), 2, 2, 0, kResampleUInt8, c.channels,
                                c.alpha, 0, kResampleEdgeClamp, kResampleEdgeClamp, static_cast<ResampleFilter>(c.filter),
                                kResampleFilterBox, kResampleLinear, &callbacks),
                  0)
            << c.what;
        EXPECT_EQ(allocator.allocations, c.failAllocation ? 1 : 0) << c.what;
        EXPECT_EQ(allocator.frees, 0) << c.what;
        EXPECT_EQ(output, std::vector<std::uint8_t>(output.size(), 0xEE)) << c.what;
    }
}
} // namespace
