// Cube-map convolution across the job workers: FilterCubeFaces of a 64 x 64 RGBA float cube into a
// 64 x 64 cube with the cone kernel at 20 degrees, on a job queue of N workers (1, 2, 4, 8), beside
// the same filter on a queue of one worker (anchor `one-worker`), so that the ratio is the inverse of
// the speed-up N workers give. There is no outside peer: the engine's own single worker is the
// reference. Before timing, the N-worker result must equal the one-worker result bit for bit (the
// jobs write disjoint rows). Registered when the process starts.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "Runtime/Graphics/Textures/CubemapConvolution.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
constexpr int kSize = 64;
constexpr int kChannels = 4;
constexpr float kAngleDegrees = 20.0f;

OwnedCubeImage MakeCube(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(0.0f, 4.0f);
    OwnedCubeImage cube;
    for (int face = 0; face < 6; ++face)
    {
        cube.storage[face].resize(static_cast<std::size_t>(kSize) * kSize * kChannels);
        for (float& value : cube.storage[face])
            value = seed == 0 ? 0.0f : values(random);
        cube.faces[face] = CubeFaceImage{kSize, kSize, kChannels, cube.storage[face].data()};
    }
    return cube;
}

struct Convolution
{
    OwnedCubeImage source = MakeCube(20261218);
    CubeFilterTables tables;

    Convolution()
    {
        tables.weights.assign(256, 0.0f);
        PrepareCubeFilterTables(tables, kCubeFilterCone, kSize, kCubemapFixupNone, kAngleDegrees, 0.0f);
    }
    bool Run(OwnedCubeImage& destination) const
    {
        return FilterCubeFaces(source.faces, destination.faces, kCubeFilterCone, true, kCubemapFixupNone,
                               kAngleDegrees, 0.0f, 1.0f, 0, tables, nullptr, nullptr, 0.0f, 1.0f);
    }
};

const Convolution& TheConvolution()
{
    static const Convolution* convolution = new Convolution;
    return *convolution;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "GraphicsBenchmarks: %s\n", what);
    std::abort();
}

// The filter on a queue of workers threads, checked against one worker's result before timing.
void Convolve(benchmark::State& state, int workers)
{
    const Convolution& convolution = TheConvolution();
    OwnedCubeImage reference = MakeCube(0);
    OwnedCubeImage destination = MakeCube(0);
    CreateJobQueue("Moxel Job System", "Worker Thread", 1);
    const bool referenceMade = convolution.Run(reference);
    DestroyJobQueue();
    CreateJobQueue("Moxel Job System", "Worker Thread", workers);
    if (!referenceMade || !convolution.Run(destination))
        Fail("FilterCubeFaces refused the benchmark's cube");
    for (int face = 0; face < 6; ++face)
        if (destination.storage[face] != reference.storage[face])
            Fail("the cube convolution's result depends on the worker count");
    for (auto _ : state)
        benchmark::DoNotOptimize(convolution.Run(destination));
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * 6 * kSize * kSize);
}

[[maybe_unused]] const bool s_Registered = []
{
    for (int workers : {1, 2, 4, 8})
    {
        // The worker count is in the case name, so both sides pair on it.
        const std::string name = "CubeConvolution64_Workers" + std::to_string(workers);
        benchmark::RegisterBenchmark((name + "/engine").c_str(), Convolve, workers)->UseRealTime();
        benchmark::RegisterBenchmark((name + "/one-worker").c_str(), Convolve, 1)->UseRealTime();
    }
    return true;
}();
} // namespace
