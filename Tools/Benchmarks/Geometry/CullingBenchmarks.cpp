// Culling 100,000 boxes against the six planes of a perspective frustum: the four-planes-at-a-time
// IntersectAABBPlaneGroups (engine) beside the plane-by-plane IntersectAABBPlanes (anchor "scalar",
// the engine's own reference form, compiled with the same flags).

#include "Tools/Benchmarks/Geometry/CullingBenchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>

namespace
{
constexpr size_t kBoxCount = 100000;
constexpr double kMinTimeSeconds = 0.1;

Plane NormalizedPlane(const Vector3f& normal, float distance)
{
    const float length = Magnitude(normal);
    return Plane(normal / length, distance / length);
}

// A frustum looking down +z from the origin, 60 degrees wide, from 1 to 100.
void FrustumPlanes(Plane out[6])
{
    out[0] = NormalizedPlane(Vector3f(1, 0, 0.577f), 0);
    out[1] = NormalizedPlane(Vector3f(-1, 0, 0.577f), 0);
    out[2] = NormalizedPlane(Vector3f(0, 1, 0.577f), 0);
    out[3] = NormalizedPlane(Vector3f(0, -1, 0.577f), 0);
    out[4] = Plane(Vector3f(0, 0, 1), -1);
    out[5] = Plane(Vector3f(0, 0, -1), 100);
}

template <typename Test>
size_t CullAll(const CullingBenchmarkData& data, unsigned char* visible, Test test)
{
    size_t count = 0;
    for (size_t i = 0; i < data.boxes.size(); ++i)
    {
        const bool in = test(data.boxes[i]);
        visible[i] = in ? 1 : 0;
        count += in ? 1 : 0;
    }
    return count;
}

template <typename Test>
void RegisterCase(const char* name, CullingBenchmarkData& data, Test test)
{
    benchmark::RegisterBenchmark(name,
                                 [&data, test](benchmark::State& state)
                                 {
                                     for (auto _ : state)
                                     {
                                         benchmark::DoNotOptimize(CullAll(data, data.visible.data(), test));
                                         benchmark::ClobberMemory();
                                     }
                                     state.SetItemsProcessed(state.iterations() *
                                                             static_cast<int64_t>(data.boxes.size()));
                                 })
        ->MinTime(kMinTimeSeconds);
}
} // namespace

bool BuildCullingBenchmarkData(CullingBenchmarkData& data)
{
    FrustumPlanes(data.planes);
    data.paddedPlaneCount = PreparePlaneGroups(data.planes, 6, data.groups);
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> lateral(-80.0f, 80.0f), depth(-10.0f, 120.0f), size(0.1f, 4.0f);
    data.boxes.resize(kBoxCount);
    for (AABB& box : data.boxes)
    {
        const float x = lateral(rng), y = lateral(rng), z = depth(rng);
        const float ex = size(rng), ey = size(rng), ez = size(rng);
        box = AABB(Vector3f(x, y, z), Vector3f(ex, ey, ez));
    }
    data.visible.resize(kBoxCount);
    size_t visibleCount = 0;
    for (size_t i = 0; i < kBoxCount; ++i)
    {
        const bool grouped = IntersectAABBPlaneGroups(data.boxes[i], data.groups, data.paddedPlaneCount);
        const bool scalar = IntersectAABBPlanes(data.boxes[i], data.planes, 6);
        if (grouped != scalar)
        {
            std::fprintf(stderr,
                         "GeometryBenchmarks: box %zu is %s by the grouped test and %s plane by plane\n", i,
                         grouped ? "kept" : "culled", scalar ? "kept" : "culled");
            return false;
        }
        visibleCount += scalar ? 1 : 0;
    }
    std::fprintf(stderr, "GeometryBenchmarks: %zu of %zu boxes are visible\n", visibleCount, kBoxCount);
    return true;
}

void RegisterCullingBenchmarks(CullingBenchmarkData& data)
{
    RegisterCase("PlaneCulling100k/engine", data,
                 [&data](const AABB& box)
                 { return IntersectAABBPlaneGroups(box, data.groups, data.paddedPlaneCount); });
    RegisterCase("PlaneCulling100k/scalar", data,
                 [&data](const AABB& box) { return IntersectAABBPlanes(box, data.planes, 6); });
}
