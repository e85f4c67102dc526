// The image routines beside their outside peers on the same pixels: ResampleImage of a 1024 x 1024
// RGBA image to half and double size, 8-bit and float, beside stb_image_resize's stbir_resize with
// the same filter, edges and colour space (anchor "stb"); CompressDXTBlocks of the same image into
// DXT1 and DXT5 beside a bare loop of stb_dxt's stb_compress_dxt_block over the 4 x 4 blocks
// (anchor "stb"). Before timing the resampled outputs are compared.

#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wuseless-cast"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>
#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/DXTCompression.h"
#include "Runtime/Graphics/Image/ImageResampler.h"

namespace
{
constexpr int kSide = 1024;
constexpr double kMinTimeSeconds = 0.1;

struct ResampleCase
{
    const char* name;
    int outputSide;
    bool isFloat;
};

constexpr ResampleCase kResampleCases[] = {
    {"ResampleHalf8", kSide / 2, false},
    {"ResampleDouble8", kSide * 2, false},
    {"ResampleHalfFloat", kSide / 2, true},
    {"ResampleDoubleFloat", kSide * 2, true},
};

std::vector<std::uint8_t> RandomBytes(std::size_t count)
{
    std::mt19937 random(1024);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

std::vector<float> RandomFloats(std::size_t count)
{
    std::mt19937 random(2048);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> values(count);
    for (float& value : values)
        value = unit(random);
    return values;
}

struct Images
{
    std::vector<std::uint8_t> bytes = RandomBytes(static_cast<std::size_t>(kSide) * kSide * 4);
    std::vector<float> floats = RandomFloats(static_cast<std::size_t>(kSide) * kSide * 4);
};

const void* InputOf(const Images& images, const ResampleCase& c)
{
    return c.isFloat ? static_cast<const void*>(images.floats.data()) : images.bytes.data();
}

std::size_t OutputBytes(const ResampleCase& c)
{
    return static_cast<std::size_t>(c.outputSide) * c.outputSide * 4 * (c.isFloat ? sizeof(float) : 1);
}

// The engine's work memory comes from the heap, as stb's does.
const ResampleAllocator kHeap{[](std::size_t size, void*) { return std::malloc(size); },
                              [](void* pointer, void*) { std::free(pointer); }, nullptr};

// Catmull-Rom with clamped edges in linear space, alpha in channel 3, for both.
bool ResampleEngine(const Images& images, const ResampleCase& c, void* output)
{
    return ResampleImage(InputOf(images, c), kSide, kSide, 0, output, c.outputSide, c.outputSide, 0,
                         c.isFloat ? kResampleFloat : kResampleUInt8, 4, 3, 0, kResampleEdgeClamp,
                         kResampleEdgeClamp, kResampleFilterCatmullRom, kResampleFilterCatmullRom,
                         kResampleLinear, &kHeap) == 1;
}

bool ResampleStb(const Images& images, const ResampleCase& c, void* output)
{
    return stbir_resize(InputOf(images, c), kSide, kSide, 0, output, c.outputSide, c.outputSide, 0,
                        c.isFloat ? STBIR_TYPE_FLOAT : STBIR_TYPE_UINT8, 4, 3, 0, STBIR_EDGE_CLAMP,
                        STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM, STBIR_FILTER_CATMULLROM,
                        STBIR_COLORSPACE_LINEAR, nullptr) == 1;
}

// The release build may fuse multiply-adds differently in the two codes, so the outputs may
// differ by one step of 8-bit channels or by a few float units; anything more is a fault.
bool ResamplesAgree(const Images& images, const ResampleCase& c)
{
    std::vector<std::uint8_t> ours(OutputBytes(c));
    std::vector<std::uint8_t> theirs(ours.size());
    bool agree = ResampleEngine(images, c, ours.data()) && ResampleStb(images, c, theirs.data());
    if (c.isFloat)
    {
        const auto* a = reinterpret_cast<const float*>(ours.data());
        const auto* b = reinterpret_cast<const float*>(theirs.data());
        for (std::size_t i = 0; agree && i < ours.size() / sizeof(float); ++i)
            agree = std::fabs(a[i] - b[i]) <= 1e-5f;
    }
    else
    {
        for (std::size_t i = 0; agree && i < ours.size(); ++i)
            agree = std::abs(ours[i] - theirs[i]) <= 1;
    }
    if (!agree)
        std::fprintf(stderr, "TexturesBenchmarks: %s differs from stb_image_resize\n", c.name);
    return agree;
}

template <bool (*Resample)(const Images&, const ResampleCase&, void*)>
void Resample_run(benchmark::State& state, const Images* images, const ResampleCase* c)
{
    std::vector<std::uint8_t> output(OutputBytes(*c));
    for (auto _ : state)
    {
        Resample(*images, *c, output.data());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4 *
                            static_cast<std::int64_t>(c->isFloat ? sizeof(float) : 1));
}

std::size_t BlockBytes(bool dxt5)
{
    return static_cast<std::size_t>(kSide / 4) * (kSide / 4) * (dxt5 ? 16 : 8);
}

void Compress_engine(benchmark::State& state, const Images* images, bool dxt5)
{
    std::vector<std::uint8_t> blocks(BlockBytes(dxt5));
    for (auto _ : state)
    {
        CompressDXTBlocks(kSide, kSide, images->bytes.data(), blocks.data(), dxt5, false);
        benchmark::DoNotOptimize(blocks.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
}

// The bare encoder: each 4 x 4 block gathered from the rows and handed to stb_dxt.
void Compress_stb(benchmark::State& state, const Images* images, bool dxt5)
{
    std::vector<std::uint8_t> blocks(BlockBytes(dxt5));
    const int blockBytes = dxt5 ? 16 : 8;
    for (auto _ : state)
    {
        std::uint8_t* out = blocks.data();
        for (int by = 0; by < kSide; by += 4)
            for (int bx = 0; bx < kSide; bx += 4)
            {
                unsigned char block[64];
                for (int row = 0; row < 4; ++row)
                    std::memcpy(block + row * 16,
                                images->bytes.data() + (static_cast<std::size_t>(by + row) * kSide + bx) * 4,
                                16);
                stb_compress_dxt_block(out, block, dxt5 ? 1 : 0, STB_DXT_NORMAL);
                out += blockBytes;
            }
        benchmark::DoNotOptimize(blocks.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * 4);
}
} // namespace

void RegisterImageRoutineBenchmarks()
{
    static const Images images;
    for (const ResampleCase& c : kResampleCases)
    {
        if (!ResamplesAgree(images, c))
            std::abort();
        benchmark::RegisterBenchmark((std::string(c.name) + "/engine").c_str(), Resample_run<&ResampleEngine>,
                                     &images, &c)
            ->MinTime(kMinTimeSeconds);
        benchmark::RegisterBenchmark((std::string(c.name) + "/stb").c_str(), Resample_run<&ResampleStb>,
                                     &images, &c)
            ->MinTime(kMinTimeSeconds);
    }
    for (const bool dxt5 : {false, true})
    {
        const std::string name = dxt5 ? "CompressDXT5" : "CompressDXT1";
        benchmark::RegisterBenchmark((name + "/engine").c_str(), Compress_engine, &images, dxt5)
            ->MinTime(kMinTimeSeconds);
        benchmark::RegisterBenchmark((name + "/stb").c_str(), Compress_stb, &images, dxt5)
            ->MinTime(kMinTimeSeconds);
    }
}
