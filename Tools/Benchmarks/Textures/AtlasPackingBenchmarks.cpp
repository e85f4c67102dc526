// Packing 1,000 rectangles of random sizes (4 to 64 pixels a side) into one 2048 x 2048 atlas: the
// engine's PackRectsIntoAtlases beside stb_rect_pack's stbrp_pack_rects on the same sizes (anchor
// "stb"). Before timing both must place every rectangle in that one atlas.

#include <benchmark/benchmark.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Graphics/Packing/RectanglePacking.h"

namespace
{
constexpr int kRectCount = 1000;
constexpr int kAtlasSide = 2048;
constexpr double kMinTimeSeconds = 0.1;

struct Rectangles
{
    Rectangles()
    {
        std::mt19937 random(1000);
        std::uniform_int_distribution<int> side(4, 64);
        for (int i = 0; i < kRectCount; ++i)
            sizes.push_back(Vector2f(static_cast<float>(side(random)), static_cast<float>(side(random))));
    }
    dynamic_array<Vector2f> sizes;
};

// True when every rectangle landed in the one atlas.
bool PackEngine(const Rectangles& rects, dynamic_array<Vector2f>& sizes, dynamic_array<Vector2f>& positions,
                dynamic_array<int>& atlasIndices)
{
    sizes = rects.sizes; // the packer may scale sizes in place
    int atlasCount = 0;
    return PackRectsIntoAtlases(sizes, kAtlasSide, kAtlasSide, positions, atlasIndices, atlasCount, 0.0f,
                                nullptr) &&
           atlasCount == 1;
}

bool PackStb(const Rectangles& rects, std::vector<stbrp_rect>& out, std::vector<stbrp_node>& nodes)
{
    out.resize(kRectCount);
    for (int i = 0; i < kRectCount; ++i)
        out[i] = stbrp_rect{i, static_cast<stbrp_coord>(rects.sizes[i].x), static_cast<stbrp_coord>(rects.sizes[i].y),
                            0, 0, 0};
    stbrp_context context;
    stbrp_init_target(&context, kAtlasSide, kAtlasSide, nodes.data(), static_cast<int>(nodes.size()));
    return stbrp_pack_rects(&context, out.data(), kRectCount) == 1;
}

void PackAtlas_engine(benchmark::State& state, const Rectangles* rects)
{
    dynamic_array<Vector2f> sizes(kMemTempAlloc);
    dynamic_array<Vector2f> positions(kMemTempAlloc);
    dynamic_array<int> atlasIndices(kMemTempAlloc);
    for (auto _ : state)
    {
        const bool packed = PackEngine(*rects, sizes, positions, atlasIndices);
        benchmark::DoNotOptimize(packed);
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRectCount);
}

void PackAtlas_stb(benchmark::State& state, const Rectangles* rects)
{
    std::vector<stbrp_rect> out;
    std::vector<stbrp_node> nodes(kAtlasSide);
    for (auto _ : state)
    {
        const bool packed = PackStb(*rects, out, nodes);
        benchmark::DoNotOptimize(packed);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRectCount);
}
} // namespace

void RegisterAtlasPackingBenchmarks()
{
    static const Rectangles rects;
    dynamic_array<Vector2f> sizes(kMemTempAlloc);
    dynamic_array<Vector2f> positions(kMemTempAlloc);
    dynamic_array<int> atlasIndices(kMemTempAlloc);
    std::vector<stbrp_rect> out;
    std::vector<stbrp_node> nodes(kAtlasSide);
    // Timing a packer that leaves rectangles out would compare unequal work.
    if (!PackEngine(rects, sizes, positions, atlasIndices) || !PackStb(rects, out, nodes))
        std::abort();
    benchmark::RegisterBenchmark("PackAtlas/engine", PackAtlas_engine, &rects)->MinTime(kMinTimeSeconds);
    benchmark::RegisterBenchmark("PackAtlas/stb", PackAtlas_stb, &rects)->MinTime(kMinTimeSeconds);
}
