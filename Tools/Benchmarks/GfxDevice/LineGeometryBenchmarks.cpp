// Line renderers' strips: BuildLineGeometry of 1,000 open lines of 100 points each (width 0.1, no
// corner or cap vertices, facing an identity camera) into one buffer of 24-byte vertices, beside
// memset of the same output bytes (anchor `memset`, the floor of writing them). Before timing,
// each strip's vertex pairs must straddle their points: the mean of the two vertices of point i is
// point i. Registered when the process starts; the executable's main runs it with the other device
// benchmarks.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Renderers/LineGeometry.h"
#include "Runtime/Renderers/LineParameters.h"

namespace
{
constexpr int kLines = 1000;
constexpr int kPoints = 100;

struct LineSet
{
    std::vector<Vector3f> points = std::vector<Vector3f>(std::size_t{kLines} * kPoints);
    LineParameters* parameters = LineParameters::Create(kMemRenderer);
    std::size_t lineBytes = 0;
    Matrix4x4f identity;

    LineSet()
    {
        std::mt19937 random(20261218);
        std::uniform_real_distribution<float> step(-0.5f, 0.5f);
        for (int l = 0; l < kLines; ++l)
        {
            Vector3f at(step(random) * 20.0f, step(random) * 20.0f, 10.0f + step(random));
            for (int p = 0; p < kPoints; ++p)
            {
                at = at + Vector3f(0.2f, step(random) * 0.1f, step(random) * 0.1f);
                points[std::size_t{static_cast<unsigned>(l)} * kPoints + static_cast<unsigned>(p)] = at;
            }
        }
        parameters->widthMultiplier = 0.1f;
        identity.SetIdentity();
        lineBytes = CalculateLineVertexCount(kPoints, 0, 0, false) * kLineVertexStride;
    }
    void Build(std::uint8_t* out)
    {
        for (int l = 0; l < kLines; ++l)
            BuildLineGeometry(out + std::size_t{static_cast<unsigned>(l)} * lineBytes, parameters, identity, identity,
                              points.data() + std::size_t{static_cast<unsigned>(l)} * kPoints, kPoints, false);
    }
};

LineSet& Lines()
{
    static LineSet* set = []
    {
        auto* made = new LineSet;
        if (made->parameters == nullptr || made->lineBytes != std::size_t{2} * kPoints * kLineVertexStride)
        {
            std::fprintf(stderr, "GfxDeviceBenchmarks: the line benchmark's strips are not two vertices a point\n");
            std::abort();
        }
        std::vector<std::uint8_t> out(made->lineBytes * kLines);
        made->Build(out.data());
        for (std::size_t v = 0; v + 1 < out.size() / kLineVertexStride; v += 2)
        {
            float a[3], b[3];
            std::memcpy(a, out.data() + v * kLineVertexStride, sizeof(a));
            std::memcpy(b, out.data() + (v + 1) * kLineVertexStride, sizeof(b));
            const Vector3f& point = made->points[v / 2];
            const float offset = std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]);
            if (std::fabs(0.5f * (a[0] + b[0]) - point.x) > 1e-4f || std::fabs(0.5f * (a[1] + b[1]) - point.y) > 1e-4f ||
                std::fabs(0.5f * (a[2] + b[2]) - point.z) > 1e-4f || offset == 0.0f)
            {
                std::fprintf(stderr, "GfxDeviceBenchmarks: the strip of line point %zu does not straddle it\n", v / 2);
                std::abort();
            }
        }
        return made;
    }();
    return *set;
}

void LineGeometry1000x100_engine(benchmark::State& state)
{
    LineSet& lines = Lines();
    std::vector<std::uint8_t> out(lines.lineBytes * kLines);
    for (auto _ : state)
    {
        lines.Build(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}

void LineGeometry1000x100_memset(benchmark::State& state)
{
    LineSet& lines = Lines();
    std::vector<std::uint8_t> out(lines.lineBytes * kLines);
    for (auto _ : state)
    {
        std::memset(out.data(), 1, out.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}

[[maybe_unused]] const bool s_Registered = []
{
    benchmark::RegisterBenchmark("LineGeometry1000x100/engine", LineGeometry1000x100_engine);
    benchmark::RegisterBenchmark("LineGeometry1000x100/memset", LineGeometry1000x100_memset);
    return true;
}();
} // namespace
