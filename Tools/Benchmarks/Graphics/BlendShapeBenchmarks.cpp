// Blend shapes on the processor: ApplyBlendShapes of one channel at half weight whose one frame
// moves 5 % of 100,000 vertices (every twentieth; position, normal, tangent of 40 bytes), beside
// memcpy of the vertex bytes (anchor `memcpy`: the copy the call starts from, so the ratio less one
// is what the offsets cost). Before timing, every moved vertex must be the source plus half its
// offsets within 1e-5 and every other vertex its source bytes. Registered when the process starts.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Graphics/Mesh/BlendShapeApplication.h"

namespace
{
constexpr std::uint32_t kVertices = 100000;
constexpr std::uint32_t kStride = 40;
constexpr std::uint32_t kEvery = 20;
constexpr float kWeight = 50.0f;

struct BlendData
{
    std::vector<std::uint8_t> source = std::vector<std::uint8_t>(std::size_t{kVertices} * kStride);
    BlendShapeData shapes;
    float weight = kWeight;
    BlendShapeApplyInput input = {};

    BlendData()
    {
        std::mt19937 random(20261218);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (std::size_t i = 0; i < source.size() / 4; ++i)
        {
            const float value = unit(random);
            std::memcpy(source.data() + i * 4, &value, 4);
        }
        for (std::uint32_t v = 0; v < kVertices; v += kEvery)
        {
            BlendShapeVertex offset;
            offset.vertex = Vector3f(unit(random), unit(random), unit(random));
            offset.normal = Vector3f(unit(random), unit(random), unit(random));
            offset.tangent = Vector3f(unit(random), unit(random), unit(random));
            offset.index = v;
            shapes.vertices.push_back(offset);
        }
        MeshBlendShape frame;
        frame.firstVertex = 0;
        frame.vertexCount = static_cast<std::uint32_t>(shapes.vertices.size());
        frame.hasNormals = true;
        frame.hasTangents = true;
        shapes.shapes.push_back(frame);
        MeshBlendShapeChannel channel;
        channel.Set(core::string("Smile", kMemGeometry), 0, 1);
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100.0f);
        input = BlendShapeApplyInput{source.data(), kStride, 12, 24, true, true, kVertices, &weight, 1, &shapes};
    }
};

bool Near(float a, float b)
{
    return std::fabs(a - b) <= 1e-5f * std::fmax(1.0f, std::fabs(b));
}

const BlendData& Blends()
{
    static const BlendData* data = []
    {
        auto* made = new BlendData;
        std::vector<std::uint8_t> out(made->source.size());
        ApplyBlendShapes(made->input, out.data());
        std::size_t next = 0;
        for (std::uint32_t v = 0; v < kVertices; ++v)
        {
            const float* in = reinterpret_cast<const float*>(made->source.data() + std::size_t{v} * kStride);
            const float* got = reinterpret_cast<const float*>(out.data() + std::size_t{v} * kStride);
            bool right = true;
            if (next < made->shapes.vertices.size() && made->shapes.vertices[next].index == v)
            {
                const BlendShapeVertex& offset = made->shapes.vertices[next++];
                const Vector3f* parts[3] = {&offset.vertex, &offset.normal, &offset.tangent};
                for (int p = 0; p < 3; ++p)
                    for (int c = 0; c < 3; ++c)
                        right = right && Near(got[p * 3 + c], in[p * 3 + c] + 0.5f * (*parts[p])[c]);
            }
            else
                right = std::memcmp(got, in, 36) == 0;
            if (!right)
            {
                std::fprintf(stderr, "GraphicsBenchmarks: ApplyBlendShapes is wrong at vertex %u\n", v);
                std::abort();
            }
        }
        return made;
    }();
    return *data;
}

void BlendShapes5Percent_engine(benchmark::State& state)
{
    const BlendData& data = Blends();
    std::vector<std::uint8_t> out(data.source.size());
    for (auto _ : state)
    {
        ApplyBlendShapes(data.input, out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BlendShapes5Percent_memcpy(benchmark::State& state)
{
    const BlendData& data = Blends();
    std::vector<std::uint8_t> out(data.source.size());
    for (auto _ : state)
    {
        std::memcpy(out.data(), data.source.data(), data.source.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

[[maybe_unused]] const bool s_Registered = []
{
    benchmark::RegisterBenchmark("BlendShapes5Percent/engine", BlendShapes5Percent_engine);
    benchmark::RegisterBenchmark("BlendShapes5Percent/memcpy", BlendShapes5Percent_memcpy);
    return true;
}();
} // namespace
