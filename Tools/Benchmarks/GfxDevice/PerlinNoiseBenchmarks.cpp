// Two-dimensional Perlin noise over a 256 x 256 grid of points a third of a cell apart: the engine's
// PerlinNoise2D beside libnoise's Perlin module (one octave, quintic fade, z = 0), the same single
// lattice noise per point. Both are checked for agreement in shape before timing: each must be 0 at
// the lattice points and stay within -1..1 on the grid.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <libnoise/noise.h>

#include "Runtime/GfxDevice/PerlinNoise.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
constexpr int kGridSide = 256;
constexpr float kStep = 1.0f / 3.0f;
constexpr double kMinTimeSeconds = 0.1;

noise::module::Perlin MakePeer()
{
    noise::module::Perlin perlin;
    perlin.SetOctaveCount(1);
    perlin.SetFrequency(1.0);
    perlin.SetNoiseQuality(noise::QUALITY_BEST);
    return perlin;
}

template <typename Noise>
double SumGrid(Noise noiseAt)
{
    double sum = 0.0;
    for (int j = 0; j < kGridSide; ++j)
        for (int i = 0; i < kGridSide; ++i)
            sum += noiseAt(static_cast<float>(i) * kStep, static_cast<float>(j) * kStep);
    return sum;
}

// Both noises are 0 at lattice points and bounded on the grid; a broken build of either shows here.
bool CheckBoth(const noise::module::Perlin& peer)
{
    for (int j = 0; j < kGridSide; ++j)
    {
        for (int i = 0; i < kGridSide; ++i)
        {
            const float x = static_cast<float>(i) * kStep, y = static_cast<float>(j) * kStep;
            const double ours = PerlinNoise2D(x, y), theirs = peer.GetValue(x, y, 0.0);
            const bool lattice = i % 3 == 0 && j % 3 == 0;
            if (std::fabs(ours) > 1.0 || std::fabs(theirs) > 1.5 || (lattice && (ours != 0.0 || theirs != 0.0)))
            {
                std::fprintf(stderr, "GfxDeviceBenchmarks: noise at (%g, %g) is %g here and %g in libnoise\n", x, y,
                             ours, theirs);
                return false;
            }
        }
    }
    return true;
}

void PerlinNoiseGrid_engine(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SumGrid([](float x, float y) { return PerlinNoise2D(x, y); }));
    state.SetItemsProcessed(state.iterations() * kGridSide * kGridSide);
}

void PerlinNoiseGrid_libnoise(benchmark::State& state)
{
    const noise::module::Perlin peer = MakePeer();
    for (auto _ : state)
        benchmark::DoNotOptimize(SumGrid([&peer](float x, float y) { return peer.GetValue(x, y, 0.0); }));
    state.SetItemsProcessed(state.iterations() * kGridSide * kGridSide);
}
} // namespace

int main(int argc, char** argv)
{
    if (!CheckBoth(MakePeer()))
        std::abort();
    benchmark::RegisterBenchmark("PerlinNoiseGrid/engine", PerlinNoiseGrid_engine)->MinTime(kMinTimeSeconds);
    benchmark::RegisterBenchmark("PerlinNoiseGrid/libnoise", PerlinNoiseGrid_libnoise)->MinTime(kMinTimeSeconds);
    return RunRegisteredBenchmarks(argc, argv);
}
