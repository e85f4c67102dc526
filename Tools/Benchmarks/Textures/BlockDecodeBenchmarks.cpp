// Decoding a 1024 x 1024 image of DXT1, DXT3, DXT5, BC4 and BC5 blocks into RGBA pixels: the
// engine's DecompressTextureFallback beside libsquish's DecompressImage on the same random blocks
// (anchor "libsquish"). Before timing both decodes of each format are compared: the colours must
// agree exactly, the interpolated alpha and channel values within one (libsquish truncates where
// the engine rounds).

#include <benchmark/benchmark.h>

#include <squish.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
constexpr int kSide = 1024;
constexpr double kMinTimeSeconds = 0.1;

struct Format
{
    const char* name;
    TextureFormat format;
    int squishFlags;
    int blockBytes;
    int channels; // compared channels: 4 for colour formats, 1 or 2 for BC4 and BC5
};

constexpr Format kFormats[] = {
    {"BC1", 10, squish::kDxt1, 8, 4},  {"BC2", 11, squish::kDxt3, 16, 4}, {"BC3", 12, squish::kDxt5, 16, 4},
    {"BC4", 26, squish::kBc4, 8, 1},   {"BC5", 27, squish::kBc5, 16, 2},
};

std::vector<std::uint8_t> RandomBlocks(const Format& format)
{
    std::mt19937 random(1024);
    std::vector<std::uint8_t> blocks(static_cast<std::size_t>(kSide / 4) * (kSide / 4) * format.blockBytes);
    for (std::uint8_t& byte : blocks)
        byte = static_cast<std::uint8_t>(random());
    return blocks;
}

bool DecodesAgree(const Format& format, const std::vector<std::uint8_t>& blocks)
{
    std::vector<std::uint8_t> ours(static_cast<std::size_t>(kSide) * kSide * 4);
    std::vector<std::uint8_t> theirs(ours.size());
    if (!DecompressTextureFallback(format.format, 4, kSide, kSide, blocks.data(), kSide, ours.data()))
        return false;
    squish::DecompressImage(theirs.data(), kSide, kSide, blocks.data(), format.squishFlags);
    for (std::size_t i = 0; i < ours.size(); ++i)
    {
        const int channel = static_cast<int>(i % 4);
        if (channel >= format.channels)
            continue;
        const int difference = std::abs(ours[i] - theirs[i]);
        const bool interpolatedChannel = format.channels < 4 || (format.format == 12 && channel == 3);
        if (difference > (interpolatedChannel ? 1 : 0))
        {
            std::fprintf(stderr, "TexturesBenchmarks: %s byte %zu is %d here and %d in libsquish\n", format.name, i,
                         ours[i], theirs[i]);
            return false;
        }
    }
    return true;
}

void Decode_engine(benchmark::State& state, const Format* format, const std::vector<std::uint8_t>* blocks)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSide) * kSide * 4);
    for (auto _ : state)
    {
        DecompressTextureFallback(format->format, 4, kSide, kSide, blocks->data(), kSide, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pixels.size()));
}

void Decode_libsquish(benchmark::State& state, const Format* format, const std::vector<std::uint8_t>* blocks)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSide) * kSide * 4);
    for (auto _ : state)
    {
        squish::DecompressImage(pixels.data(), kSide, kSide, blocks->data(), format->squishFlags);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pixels.size()));
}
} // namespace

// The resampler and DXT compressor beside stb (ImageRoutineBenchmarks.cpp).
void RegisterImageRoutineBenchmarks();
// The atlas packer beside stb_rect_pack (AtlasPackingBenchmarks.cpp).
void RegisterAtlasPackingBenchmarks();

int main(int argc, char** argv)
{
    RegisterImageRoutineBenchmarks();
    RegisterAtlasPackingBenchmarks();
    static std::vector<std::uint8_t> blocks[std::size(kFormats)];
    for (std::size_t i = 0; i < std::size(kFormats); ++i)
    {
        blocks[i] = RandomBlocks(kFormats[i]);
        // A format whose decodes disagree is left out (reported above) rather than timed.
        if (!DecodesAgree(kFormats[i], blocks[i]))
            continue;
        const std::string name = std::string("Decode") + kFormats[i].name;
        benchmark::RegisterBenchmark((name + "/engine").c_str(), Decode_engine, &kFormats[i], &blocks[i])
            ->MinTime(kMinTimeSeconds);
        benchmark::RegisterBenchmark((name + "/libsquish").c_str(), Decode_libsquish, &kFormats[i], &blocks[i])
            ->MinTime(kMinTimeSeconds);
    }
    return RunRegisteredBenchmarks(argc, argv);
}
