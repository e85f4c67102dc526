// Dynamic batching's CPU work on 64 small meshes of 300 vertices (position, normal Float x3, one
// texture coordinate Float x2) and 900 indices each, beside Eigen 3 doing the same (libeigen3-dev,
// headers only):
// - TransformMeshVerticesForBatch of every mesh under its own world matrix into one batch (the
//   position through the matrix, the normal through its 3 x 3 part, the texture coordinate
//   copied), beside a loop of Eigen's fixed-size Matrix4f products (anchor `eigen`);
// - CopyIndicesRebased of every mesh's indices to where its vertices land in the batch, beside
//   Eigen's array expression over the same indices (anchor `eigen`).
// Before timing, both vertex batches must agree within 1e-5 relative and the indices exactly.
// Registered when the process starts; the executable's main runs them with the other device
// benchmarks.

#include <benchmark/benchmark.h>

#include <Eigen/Core>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/GfxDevice/BatchIndices.h"
#include "Runtime/GfxDevice/MeshBatchDrawing.h"

namespace
{
constexpr int kMeshes = 64;
constexpr std::uint32_t kVertices = 300;
constexpr std::uint32_t kIndices = 900;
constexpr std::uint32_t kStride = 32;
// Position, normal and the first texture coordinate.
constexpr std::uint32_t kChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                    (1u << kShaderChannelTexCoord0);

struct BatchData
{
    std::vector<std::uint8_t> vertices = std::vector<std::uint8_t>(std::size_t{kMeshes} * kVertices * kStride);
    std::vector<std::uint16_t> indices = std::vector<std::uint16_t>(std::size_t{kMeshes} * kIndices);
    std::vector<Matrix4x4f> worlds = std::vector<Matrix4x4f>(kMeshes);
    BatchVertexSource sources[kMeshes] = {};

    BatchData()
    {
        std::mt19937 random(20261218);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (std::size_t i = 0; i < vertices.size() / 4; ++i)
        {
            const float value = unit(random);
            std::memcpy(vertices.data() + i * 4, &value, 4);
        }
        for (std::size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<std::uint16_t>(random() % kVertices);
        for (int m = 0; m < kMeshes; ++m)
        {
            Matrix4x4f& world = worlds[static_cast<std::size_t>(m)];
            for (int i = 0; i < 16; ++i)
                world.m_Data[i] = unit(random);
            world.m_Data[3] = world.m_Data[7] = world.m_Data[11] = 0.0f;
            world.m_Data[15] = 1.0f;
            BatchVertexSource& source = sources[m];
            source.channels.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
            source.channels.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
            source.channels.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 24, kChannelFormatFloat, 2};
            source.streams[0] = StreamInfo{kChannels, 0, static_cast<std::uint8_t>(kStride)};
            source.data = vertices.data() + std::size_t{static_cast<std::uint32_t>(m)} * kVertices * kStride;
            source.dataSize = std::uint64_t{kVertices} * kStride;
            source.vertexCount = kVertices;
        }
    }
};

void Fail(const char* what)
{
    std::fprintf(stderr, "GfxDeviceBenchmarks: %s\n", what);
    std::abort();
}

std::uint32_t TransformEngine(const BatchData& data, std::uint8_t* batch)
{
    std::uint32_t written = 0;
    for (int m = 0; m < kMeshes; ++m)
        written += TransformMeshVerticesForBatch(batch + std::size_t{written} * kStride,
                                                 data.worlds[static_cast<std::size_t>(m)], data.sources[m], 0,
                                                 kVertices, kChannels, 0);
    return written;
}

void TransformEigen(const BatchData& data, std::uint8_t* batch)
{
    for (int m = 0; m < kMeshes; ++m)
    {
        const Eigen::Map<const Eigen::Matrix4f> world(data.worlds[static_cast<std::size_t>(m)].m_Data);
        const Eigen::Matrix3f rotation = world.topLeftCorner<3, 3>();
        const Eigen::Vector3f translation = world.col(3).head<3>();
        const auto* in = reinterpret_cast<const float*>(data.sources[m].data);
        auto* out = reinterpret_cast<float*>(batch + std::size_t{static_cast<std::uint32_t>(m)} * kVertices * kStride);
        for (std::uint32_t v = 0; v < kVertices; ++v, in += 8, out += 8)
        {
            Eigen::Map<Eigen::Vector3f> position(out);
            position = rotation * Eigen::Map<const Eigen::Vector3f>(in) + translation;
            Eigen::Map<Eigen::Vector3f> normal(out + 3);
            normal = rotation * Eigen::Map<const Eigen::Vector3f>(in + 3);
            out[6] = in[6];
            out[7] = in[7];
        }
    }
}

void RebaseEngine(const BatchData& data, std::uint16_t* batch)
{
    for (int m = 0; m < kMeshes; ++m)
        CopyIndicesRebased(batch + std::size_t{static_cast<std::uint32_t>(m)} * kIndices,
                           data.indices.data() + std::size_t{static_cast<std::uint32_t>(m)} * kIndices, kIndices, 0,
                           static_cast<std::uint32_t>(m) * kVertices, false);
}

void RebaseEigen(const BatchData& data, std::uint16_t* batch)
{
    using Indices = Eigen::Array<std::uint16_t, Eigen::Dynamic, 1>;
    for (int m = 0; m < kMeshes; ++m)
    {
        const std::size_t at = std::size_t{static_cast<std::uint32_t>(m)} * kIndices;
        Eigen::Map<Indices>(batch + at, kIndices) =
            Eigen::Map<const Indices>(data.indices.data() + at, kIndices) +
            static_cast<std::uint16_t>(static_cast<std::uint32_t>(m) * kVertices);
    }
}

const BatchData& Batches()
{
    static const BatchData* data = []
    {
        auto* made = new BatchData;
        std::vector<std::uint8_t> engine(made->vertices.size()), eigen(made->vertices.size());
        if (TransformEngine(*made, engine.data()) != kMeshes * kVertices)
            Fail("TransformMeshVerticesForBatch refused the benchmark's meshes");
        TransformEigen(*made, eigen.data());
        for (std::size_t i = 0; i < engine.size(); i += 4)
        {
            float e, a;
            std::memcpy(&e, engine.data() + i, 4);
            std::memcpy(&a, eigen.data() + i, 4);
            if (std::fabs(e - a) > 1e-5f * std::fmax(1.0f, std::fabs(a)))
                Fail("the batch vertex transform differs from Eigen's");
        }
        std::vector<std::uint16_t> rebased(made->indices.size()), eigenRebased(made->indices.size());
        RebaseEngine(*made, rebased.data());
        RebaseEigen(*made, eigenRebased.data());
        if (rebased != eigenRebased)
            Fail("CopyIndicesRebased differs from Eigen's rebase");
        return made;
    }();
    return *data;
}

void BatchVertexTransform_engine(benchmark::State& state)
{
    const BatchData& data = Batches();
    std::vector<std::uint8_t> batch(data.vertices.size());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(TransformEngine(data, batch.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMeshes * kVertices);
}

void BatchVertexTransform_eigen(benchmark::State& state)
{
    const BatchData& data = Batches();
    std::vector<std::uint8_t> batch(data.vertices.size());
    for (auto _ : state)
    {
        TransformEigen(data, batch.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMeshes * kVertices);
}

void BatchIndexRebase_engine(benchmark::State& state)
{
    const BatchData& data = Batches();
    std::vector<std::uint16_t> batch(data.indices.size());
    for (auto _ : state)
    {
        RebaseEngine(data, batch.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMeshes * kIndices);
}

void BatchIndexRebase_eigen(benchmark::State& state)
{
    const BatchData& data = Batches();
    std::vector<std::uint16_t> batch(data.indices.size());
    for (auto _ : state)
    {
        RebaseEigen(data, batch.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMeshes * kIndices);
}

[[maybe_unused]] const bool s_Registered = []
{
    benchmark::RegisterBenchmark("BatchVertexTransform/engine", BatchVertexTransform_engine);
    benchmark::RegisterBenchmark("BatchVertexTransform/eigen", BatchVertexTransform_eigen);
    benchmark::RegisterBenchmark("BatchIndexRebase/engine", BatchIndexRebase_engine);
    benchmark::RegisterBenchmark("BatchIndexRebase/eigen", BatchIndexRebase_eigen);
    return true;
}();
} // namespace
