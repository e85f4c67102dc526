// Collision-mesh vertex welding beside meshoptimizer on the same positions: a 100 x 100 grid
// drawn as separate triangles, so 60,000 vertices hold 10,201 distinct positions, as a flat-shaded
// mesh does. The engine welds in place (each iteration starts from a fresh copy of the positions
// and indices), meshoptimizer builds its remap (meshopt_generateVertexRemap) and then writes the
// compacted positions and rewritten indices (meshopt_remapVertexBuffer, meshopt_remapIndexBuffer),
// which is the same work. Before anything is timed both must find the same distinct positions and
// the same map; the run aborts when they differ.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <meshoptimizer.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Physics/MeshCollisionData.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tools/Benchmarks/Common/BenchmarkRunner.h"

namespace
{
constexpr int kGridCells = 100;

struct WeldData
{
    std::vector<Vector3f> positions;
    std::vector<std::uint16_t> indices16;
    std::vector<unsigned int> indices32;
};

WeldData MakeGridSoup()
{
    WeldData data;
    auto corner = [](int x, int y) { return Vector3f(x * 0.5f, 0.25f * ((x * 7 + y * 3) % 5), y * 0.5f); };
    for (int y = 0; y < kGridCells; ++y)
        for (int x = 0; x < kGridCells; ++x)
        {
            const Vector3f a = corner(x, y), b = corner(x + 1, y), c = corner(x, y + 1),
                           d = corner(x + 1, y + 1);
            for (const Vector3f& p : {a, b, d, a, d, c})
                data.positions.push_back(p);
        }
    for (std::size_t i = 0; i < data.positions.size(); ++i)
    {
        data.indices16.push_back(static_cast<std::uint16_t>(i));
        data.indices32.push_back(static_cast<unsigned int>(i));
    }
    return data;
}

const WeldData& Data()
{
    static const WeldData data = MakeGridSoup();
    return data;
}

void CopyInto(const WeldData& data, dynamic_array<Vector3f>& positions, dynamic_array<std::uint16_t>& indices)
{
    positions.resize(data.positions.size());
    std::memcpy(positions.data(), data.positions.data(), data.positions.size() * sizeof(Vector3f));
    indices.resize(data.indices16.size());
    std::memcpy(indices.data(), data.indices16.data(), data.indices16.size() * sizeof(std::uint16_t));
}

// Both welds keep first occurrences in order, so their maps must agree entry for entry.
bool WeldsAgree(const WeldData& data)
{
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<std::uint16_t> indices(kMemTempAlloc);
    dynamic_array<std::uint16_t> remap(kMemTempAlloc);
    CopyInto(data, positions, indices);
    if (!WeldVertexPositions(positions, indices, remap))
        return false;
    std::vector<unsigned int> anchorRemap(data.positions.size());
    const size_t unique =
        meshopt_generateVertexRemap(anchorRemap.data(), nullptr, data.positions.size(), data.positions.data(),
                                    data.positions.size(), sizeof(Vector3f));
    if (unique != positions.size())
        return false;
    for (std::size_t i = 0; i < remap.size(); ++i)
    {
        if (remap[i] != anchorRemap[i] || indices[i] != anchorRemap[i])
            return false;
    }
    return true;
}

void BM_WeldEngine(benchmark::State& state)
{
    const WeldData& data = Data();
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<std::uint16_t> indices(kMemTempAlloc);
    dynamic_array<std::uint16_t> remap(kMemTempAlloc);
    for (auto _ : state)
    {
        CopyInto(data, positions, indices);
        benchmark::DoNotOptimize(WeldVertexPositions(positions, indices, remap));
        benchmark::ClobberMemory();
    }
    state.counters["distinct"] = static_cast<double>(positions.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(data.positions.size()));
}

void BM_WeldMeshopt(benchmark::State& state)
{
    const WeldData& data = Data();
    const size_t count = data.positions.size();
    std::vector<unsigned int> remap(count);
    std::vector<Vector3f> positions(count);
    std::vector<unsigned int> indices(count);
    size_t unique = 0;
    for (auto _ : state)
    {
        unique = meshopt_generateVertexRemap(remap.data(), nullptr, count, data.positions.data(), count,
                                             sizeof(Vector3f));
        meshopt_remapVertexBuffer(positions.data(), data.positions.data(), count, sizeof(Vector3f),
                                  remap.data());
        meshopt_remapIndexBuffer(indices.data(), data.indices32.data(), count, remap.data());
        benchmark::ClobberMemory();
    }
    state.counters["distinct"] = static_cast<double>(unique);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    if (!WeldsAgree(Data()))
    {
        std::fprintf(
            stderr, "PhysicsBenchmarks: the engine's weld differs from meshoptimizer's; nothing was timed\n");
        std::abort();
    }
    benchmark::RegisterBenchmark("WeldVertices60k/engine", &BM_WeldEngine);
    benchmark::RegisterBenchmark("WeldVertices60k/meshopt", &BM_WeldMeshopt);

    return RunRegisteredBenchmarks(argc, argv);
}
