// Image blits of a 1024 x 1024 picture beside pixman's composites with PIXMAN_OP_SRC
// (libpixman-1-dev) on the same pixels:
// - format conversion of the whole image (BlitImage mode 0) per pair: RGBA32 to BGRA32, RGB24 to
//   RGBA32 and RGB565 to RGBA32 (pixman's a8b8g8r8, a8r8g8b8, b8g8r8 and r5g6b5 are the same byte
//   orders on this little-endian machine);
// - a bilinear scale of the RGBA32 image to 640 x 480 (BlitImage mode 2) beside pixman with a
//   scaling transform and PIXMAN_FILTER_BILINEAR.
// Before timing, the conversions must give pixman's bytes exactly (RGB565 within one step: the two
// widen five and six bits differently at most by one), the scale within 8 steps per channel (the
// two place their samples alike but round differently). Registered when the process starts.

#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/ImageReference.h"

namespace
{
constexpr int kSide = 1024;
constexpr int kScaledWidth = 640;
constexpr int kScaledHeight = 480;

struct BlitPair
{
    const char* name;
    TextureFormat source;
    pixman_format_code_t pixmanSource;
    int sourceBytes;
    TextureFormat destination;
    pixman_format_code_t pixmanDestination;
    int destinationBytes;
    int tolerance;
};

const BlitPair kPairs[] = {
    {"BlitRGBA32ToBGRA32", kTexFormatRGBA32, PIXMAN_a8b8g8r8, 4, kTexFormatBGRA32, PIXMAN_a8r8g8b8, 4, 0},
    {"BlitRGB24ToRGBA32", kTexFormatRGB24, PIXMAN_b8g8r8, 3, kTexFormatRGBA32, PIXMAN_a8b8g8r8, 4, 0},
    {"BlitRGB565ToRGBA32", kTexFormatRGB565, PIXMAN_r5g6b5, 2, kTexFormatRGBA32, PIXMAN_a8b8g8r8, 4, 1},
};
const BlitPair kScalePair = {"BlitBilinearRGBA32To640x480", kTexFormatRGBA32, PIXMAN_a8b8g8r8, 4,
                             kTexFormatRGBA32, PIXMAN_a8b8g8r8, 4, 8};

void Fail(const std::string& what)
{
    std::fprintf(stderr, "GraphicsBenchmarks: %s\n", what.c_str());
    std::abort();
}

std::vector<std::uint8_t> RandomBytes(std::size_t size)
{
    std::mt19937 random(20261218);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

// Pixman's images over the caller's bytes (rows bytesPerPixel * width apart, padded to 4 bytes as
// pixman needs; every width here keeps rows on 4 bytes).
pixman_image_t* PixmanView(pixman_format_code_t format, int width, int height, std::vector<std::uint8_t>& bytes,
                           int bytesPerPixel)
{
    return pixman_image_create_bits(format, width, height, reinterpret_cast<std::uint32_t*>(bytes.data()),
                                    width * bytesPerPixel);
}

struct BlitCase
{
    BlitPair pair;
    int destinationWidth;
    int destinationHeight;
    int mode;
    std::vector<std::uint8_t> source;
    std::vector<std::uint8_t> engine;
    std::vector<std::uint8_t> pixman;
    pixman_image_t* pixmanSource = nullptr;
    pixman_image_t* pixmanDestination = nullptr;
    bool checked = false;

    BlitCase(const BlitPair& p, int width, int height, int blitMode)
        : pair(p), destinationWidth(width), destinationHeight(height), mode(blitMode),
          source(RandomBytes(static_cast<std::size_t>(kSide) * kSide * p.sourceBytes)),
          engine(static_cast<std::size_t>(width) * height * p.destinationBytes),
          pixman(engine.size())
    {
        // Opaque sources: the formats without alpha read as opaque, and pixman's a8 stays 255.
        if (pair.source == kTexFormatRGBA32)
            for (std::size_t i = 3; i < source.size(); i += 4)
                source[i] = 255;
        pixmanSource = PixmanView(pair.pixmanSource, kSide, kSide, source, pair.sourceBytes);
        pixmanDestination = PixmanView(pair.pixmanDestination, width, height, pixman, pair.destinationBytes);
        if (mode == kImageBlitBilinearScale)
        {
            pixman_transform_t transform;
            pixman_transform_init_scale(&transform, pixman_double_to_fixed(static_cast<double>(kSide) / width),
                                        pixman_double_to_fixed(static_cast<double>(kSide) / height));
            pixman_image_set_transform(pixmanSource, &transform);
            pixman_image_set_filter(pixmanSource, PIXMAN_FILTER_BILINEAR, nullptr, 0);
            pixman_image_set_repeat(pixmanSource, PIXMAN_REPEAT_PAD);
        }
    }
    void Engine()
    {
        const ImageReference from(kSide, kSide, kSide * pair.sourceBytes, pair.source, source.data());
        const ImageReference to(destinationWidth, destinationHeight, destinationWidth * pair.destinationBytes,
                                pair.destination, engine.data());
        BlitImage(to, from, mode);
    }
    void Pixman()
    {
        pixman_image_composite32(PIXMAN_OP_SRC, pixmanSource, nullptr, pixmanDestination, 0, 0, 0, 0, 0, 0,
                                 destinationWidth, destinationHeight);
    }
    // Once, before the first timed run of either side.
    void EnsureChecked()
    {
        if (checked)
            return;
        checked = true;
        const int tolerance = pair.tolerance;
        Engine();
        Pixman();
        for (std::size_t i = 0; i < engine.size(); ++i)
            if (engine[i] - pixman[i] > tolerance || pixman[i] - engine[i] > tolerance)
                Fail(std::string(pair.name) + ": the engine's byte " + std::to_string(i) + " is " +
                     std::to_string(engine[i]) + ", pixman's " + std::to_string(pixman[i]));
    }
};

void Blit_engine(benchmark::State& state, BlitCase* blit)
{
    blit->EnsureChecked();
    for (auto _ : state)
    {
        blit->Engine();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(blit->engine.size()));
}

void Blit_pixman(benchmark::State& state, BlitCase* blit)
{
    blit->EnsureChecked();
    for (auto _ : state)
    {
        blit->Pixman();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(blit->pixman.size()));
}

[[maybe_unused]] const bool s_Registered = []
{
    // Made once and checked by the first case of each that runs; the process ends with them.
    for (const BlitPair& pair : kPairs)
    {
        auto* blit = new BlitCase(pair, kSide, kSide, 0);
        const std::string name = pair.name;
        benchmark::RegisterBenchmark((name + "/engine").c_str(), Blit_engine, blit);
        benchmark::RegisterBenchmark((name + "/pixman").c_str(), Blit_pixman, blit);
    }
    auto* scale = new BlitCase(kScalePair, kScaledWidth, kScaledHeight, kImageBlitBilinearScale);
    benchmark::RegisterBenchmark("BlitBilinearRGBA32To640x480/engine", Blit_engine, scale);
    benchmark::RegisterBenchmark("BlitBilinearRGBA32To640x480/pixman", Blit_pixman, scale);
    return true;
}();
} // namespace
