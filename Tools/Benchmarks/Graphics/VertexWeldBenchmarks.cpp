// A mesh's vertex welding beside meshoptimizer: a 100 x 100 grid drawn as separate triangles
// (60,000 vertices of position, normal and texture coordinate, 10,201 distinct ones), welded exactly
// by WeldVertices over its three channels (engine) beside meshopt_generateVertexRemap over the same
// interleaved vertices (anchor `meshopt`). Both keep the first vertex of each cluster and number
// the kept vertices in the order of their first use, so before timing both remaps must be equal.
// Registered when the process starts.

#include <benchmark/benchmark.h>

#include <meshoptimizer.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexWelding.h"

namespace
{
constexpr int kCells = 100;
// The two triangles of a cell, as corner offsets.
constexpr int kCellCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};

struct WeldVertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

std::vector<WeldVertex> GridSoup()
{
    std::vector<WeldVertex> vertices;
    const auto corner = [](int x, int y) {
        const float u = static_cast<float>(x) / kCells;
        const float v = static_cast<float>(y) / kCells;
        return WeldVertex{{u * 10.0f, 0.0f, v * 10.0f}, {0.0f, 1.0f, 0.0f}, {u, v}};
    };
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x)
            for (const auto& c : kCellCorners)
                vertices.push_back(corner(x + c[0], y + c[1]));
    return vertices;
}

struct WeldSetup
{
    std::vector<WeldVertex> vertices = GridSoup();
    WeldInput input;

    WeldSetup()
    {
        const auto* base = reinterpret_cast<const std::uint8_t*>(vertices.data());
        input.vertexCount = static_cast<std::uint32_t>(vertices.size());
        input.channels.push_back(WeldChannel{kChannelFormatFloat, 3, base, sizeof(WeldVertex), 0.0f});
        input.channels.push_back(WeldChannel{kChannelFormatFloat, 3, base + 12, sizeof(WeldVertex), 0.0f});
        input.channels.push_back(WeldChannel{kChannelFormatFloat, 2, base + 24, sizeof(WeldVertex), 0.0f});
    }
};

const WeldSetup& Welds()
{
    static const WeldSetup* setup = []
    {
        auto* made = new WeldSetup;
        WeldResult result;
        std::vector<unsigned int> remap(made->vertices.size());
        const std::size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, made->vertices.size(),
                                                               made->vertices.data(), made->vertices.size(),
                                                               sizeof(WeldVertex));
        bool agree = WeldVertices(made->input, result) && result.keptVertices.size() == unique &&
                     result.remap.size() == remap.size();
        for (std::size_t i = 0; agree && i < remap.size(); ++i)
            agree = result.remap[i] == remap[i];
        if (!agree)
        {
            std::fprintf(stderr, "GraphicsBenchmarks: WeldVertices kept %zu vertices, meshoptimizer %zu, or their "
                                 "remaps differ\n",
                         result.keptVertices.size(), unique);
            std::abort();
        }
        return made;
    }();
    return *setup;
}

void WeldVertices60k_engine(benchmark::State& state)
{
    const WeldSetup& setup = Welds();
    for (auto _ : state)
    {
        WeldResult result;
        benchmark::DoNotOptimize(WeldVertices(setup.input, result));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(setup.vertices.size()));
}

void WeldVertices60k_meshopt(benchmark::State& state)
{
    const WeldSetup& setup = Welds();
    for (auto _ : state)
    {
        std::vector<unsigned int> remap(setup.vertices.size());
        benchmark::DoNotOptimize(meshopt_generateVertexRemap(remap.data(), nullptr, setup.vertices.size(),
                                                             setup.vertices.data(), setup.vertices.size(),
                                                             sizeof(WeldVertex)));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(setup.vertices.size()));
}

[[maybe_unused]] const bool s_Registered = []
{
    benchmark::RegisterBenchmark("WeldVertices60k/engine", WeldVertices60k_engine);
    benchmark::RegisterBenchmark("WeldVertices60k/meshopt", WeldVertices60k_meshopt);
    return true;
}();
} // namespace
