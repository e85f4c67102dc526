// The triangle stripifier beside meshoptimizer's meshopt_stripify (degenerate-triangle joins, no
// restart index) on terrain-patch sized grids. Each case first checks that the engine's strip draws
// exactly the input triangles with their windings and that meshoptimizer's strip draws as many
// triangles; a case that fails its check is reported as an error and not timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <meshoptimizer.h>

#include "Runtime/Geometry/TriangleStripifier.h"

namespace
{
using Triangle = std::array<uint32_t, 3>;

std::vector<uint32_t> GridIndices(uint32_t size)
{
    std::vector<uint32_t> indices;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            const uint32_t a = y * (size + 1) + x, b = a + 1, c = a + size + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    return indices;
}

Triangle Canonical(Triangle t)
{
    while (t[0] > t[1] || t[0] > t[2])
        t = {t[1], t[2], t[0]};
    return t;
}

std::vector<Triangle> Drawn(const uint32_t* strip, size_t length)
{
    std::vector<Triangle> drawn;
    for (size_t k = 0; k + 2 < length; ++k)
    {
        Triangle t = {strip[k], strip[k + 1], strip[k + 2]};
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            continue;
        if (k & 1)
            std::swap(t[1], t[2]);
        drawn.push_back(Canonical(t));
    }
    std::sort(drawn.begin(), drawn.end());
    return drawn;
}

std::vector<Triangle> Listed(const std::vector<uint32_t>& indices)
{
    std::vector<Triangle> listed;
    for (size_t i = 0; i < indices.size(); i += 3)
        listed.push_back(Canonical({indices[i], indices[i + 1], indices[i + 2]}));
    std::sort(listed.begin(), listed.end());
    return listed;
}

bool EngineStrip(const std::vector<uint32_t>& indices, std::vector<uint32_t>& strip)
{
    TriangleStripifier stripifier;
    StripifierResult result{};
    if (!stripifier.Init(
            StripifierInput{static_cast<uint32_t>(indices.size() / 3), indices.data(), nullptr}) ||
        !stripifier.Compute(result))
        return false;
    strip.assign(result.stripIndices, result.stripIndices + result.stripLengths[0]);
    return true;
}

void BM_TriangleStripifier(benchmark::State& state)
{
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    const std::vector<uint32_t> indices = GridIndices(size);
    std::vector<uint32_t> strip;
    if (!EngineStrip(indices, strip) || Drawn(strip.data(), strip.size()) != Listed(indices))
    {
        state.SkipWithError("the engine's strip does not draw the input triangles");
        return;
    }
    for (auto _ : state)
    {
        TriangleStripifier stripifier;
        StripifierResult result{};
        stripifier.Init(StripifierInput{static_cast<uint32_t>(indices.size() / 3), indices.data(), nullptr});
        stripifier.Compute(result);
        benchmark::DoNotOptimize(result.stripIndices);
    }
    state.counters["indices"] = static_cast<double>(strip.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(indices.size() / 3));
}

void BM_MeshoptStripify(benchmark::State& state)
{
    const uint32_t size = static_cast<uint32_t>(state.range(0));
    const std::vector<uint32_t> indices = GridIndices(size);
    const size_t vertexCount = static_cast<size_t>(size + 1) * (size + 1);
    std::vector<uint32_t> strip(meshopt_stripifyBound(indices.size()));
    const size_t length = meshopt_stripify(strip.data(), indices.data(), indices.size(), vertexCount, 0);
    if (Drawn(strip.data(), length).size() != indices.size() / 3)
    {
        state.SkipWithError("meshoptimizer's strip does not draw every input triangle");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            meshopt_stripify(strip.data(), indices.data(), indices.size(), vertexCount, 0));
        benchmark::ClobberMemory();
    }
    state.counters["indices"] = static_cast<double>(length);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(indices.size() / 3));
}
} // namespace

// 8 x 8 and 16 x 16 cells are terrain patch sizes; 64 x 64 shows how the cost grows.
BENCHMARK(BM_TriangleStripifier)->Name("TriangleStripGrid/engine")->Arg(8)->Arg(16)->Arg(64);
BENCHMARK(BM_MeshoptStripify)->Name("TriangleStripGrid/meshoptimizer")->Arg(8)->Arg(16)->Arg(64);
