// CPU skinning: the engine's nine kernels (1, 2 or 4 bones a vertex; positions, + normals,
// + tangents) over 10,000 and 100,000 vertices of 40 bytes (position, normal, tangent) with 64
// bones, beside an Eigen 3 loop doing the same blend of the bone matrices by the weights and the
// same transforms (anchor `eigen`: Matrix4f blend, the 3 x 3 part and translation applied with
// Eigen's fixed-size products), and beside memcpy of the vertex bytes (anchor `memcpy`, the
// ceiling of a pass that touches every vertex once). Before anything is timed every kernel's output
// must match Eigen's within 1e-4 relative. Registered when the process starts.

#include <benchmark/benchmark.h>

#include <Eigen/Core>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinMeshJob.h"

namespace
{
constexpr int kBoneCount = 64;
constexpr std::uint32_t kStride = 40;
constexpr std::uint32_t kNormalOffset = 12;
constexpr std::uint32_t kTangentOffset = 24;
constexpr int kMaxVertices = 100000;

using Kernel = void (*)(const SkinKernelArguments&);
// By bones (1, 2, 4) and channels (positions, + normals, + tangents).
const Kernel kKernels[3][3] = {
    {SkinPosition1Bone, SkinPositionNormal1Bone, SkinPositionNormalTangent1Bone},
    {SkinPosition2Bones, SkinPositionNormal2Bones, SkinPositionNormalTangent2Bones},
    {SkinPosition4Bones, SkinPositionNormal4Bones, SkinPositionNormalTangent4Bones},
};
const char* const kChannelNames[3] = {"Positions", "Normals", "Tangents"};

struct SkinData
{
    std::vector<std::uint8_t> source = std::vector<std::uint8_t>(std::size_t{kMaxVertices} * kStride);
    std::vector<Matrix4x4f> bones = std::vector<Matrix4x4f>(kBoneCount);
    std::vector<std::int32_t> influences1 = std::vector<std::int32_t>(kMaxVertices);
    std::vector<BoneWeights2> influences2 = std::vector<BoneWeights2>(kMaxVertices);
    std::vector<BoneWeights4> influences4 = std::vector<BoneWeights4>(kMaxVertices);

    SkinData()
    {
        std::mt19937 random(20261218);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_int_distribution<int> bone(0, kBoneCount - 1);
        for (float* f = reinterpret_cast<float*>(source.data()); f < reinterpret_cast<float*>(source.data() + source.size());
             ++f)
            *f = unit(random);
        for (Matrix4x4f& m : bones)
        {
            for (int i = 0; i < 16; ++i)
                m.m_Data[i] = 0.5f * unit(random);
            m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
            m.m_Data[15] = 1.0f;
        }
        for (int v = 0; v < kMaxVertices; ++v)
        {
            influences1[v] = bone(random);
            const float a = 0.5f + 0.5f * std::fabs(unit(random));
            influences2[v] = BoneWeights2{{a, 1.0f - a}, {bone(random), bone(random)}};
            const float b = (1.0f - a) * 0.5f;
            influences4[v] = BoneWeights4{{a, b, b * 0.5f, b * 0.5f}, {bone(random), bone(random), bone(random), bone(random)}};
        }
    }
    const void* Influences(int bonesIndex) const
    {
        return bonesIndex == 0 ? static_cast<const void*>(influences1.data())
               : bonesIndex == 1 ? static_cast<const void*>(influences2.data())
                                 : static_cast<const void*>(influences4.data());
    }
};

const SkinData& Data()
{
    static const SkinData* data = new SkinData;
    return *data;
}

Eigen::Map<const Eigen::Matrix4f, Eigen::Aligned16> Bone(const SkinData& data, int index)
{
    return Eigen::Map<const Eigen::Matrix4f, Eigen::Aligned16>(data.bones[static_cast<std::size_t>(index)].m_Data);
}

template <int Bones>
Eigen::Matrix4f BlendEigen(const SkinData& data, int v)
{
    if constexpr (Bones == 1)
        return Bone(data, data.influences1[static_cast<std::size_t>(v)]);
    else if constexpr (Bones == 2)
    {
        const BoneWeights2& w = data.influences2[static_cast<std::size_t>(v)];
        return w.weight[0] * Bone(data, w.boneIndex[0]) + w.weight[1] * Bone(data, w.boneIndex[1]);
    }
    else
    {
        const BoneWeights4& w = data.influences4[static_cast<std::size_t>(v)];
        return w.weight[0] * Bone(data, w.boneIndex[0]) + w.weight[1] * Bone(data, w.boneIndex[1]) +
               w.weight[2] * Bone(data, w.boneIndex[2]) + w.weight[3] * Bone(data, w.boneIndex[3]);
    }
}

template <int Bones, int Channels>
void SkinEigen(const SkinData& data, std::uint8_t* destination, int count)
{
    for (int v = 0; v < count; ++v)
    {
        const Eigen::Matrix4f m = BlendEigen<Bones>(data, v);
        const float* in = reinterpret_cast<const float*>(data.source.data() + std::size_t{kStride} * v);
        float* out = reinterpret_cast<float*>(destination + std::size_t{kStride} * v);
        const Eigen::Matrix3f rotation = m.topLeftCorner<3, 3>();
        Eigen::Map<Eigen::Vector3f> position(out);
        position = rotation * Eigen::Map<const Eigen::Vector3f>(in) + m.col(3).head<3>();
        if constexpr (Channels >= 1)
        {
            Eigen::Map<Eigen::Vector3f> normal(out + 3);
            normal = rotation * Eigen::Map<const Eigen::Vector3f>(in + 3);
        }
        if constexpr (Channels >= 2)
        {
            Eigen::Map<Eigen::Vector3f> tangent(out + 6);
            tangent = rotation * Eigen::Map<const Eigen::Vector3f>(in + 6);
            out[9] = in[9];
        }
    }
}

using EigenLoop = void (*)(const SkinData&, std::uint8_t*, int);
const EigenLoop kEigenLoops[3][3] = {
    {SkinEigen<1, 0>, SkinEigen<1, 1>, SkinEigen<1, 2>},
    {SkinEigen<2, 0>, SkinEigen<2, 1>, SkinEigen<2, 2>},
    {SkinEigen<4, 0>, SkinEigen<4, 1>, SkinEigen<4, 2>},
};

SkinKernelArguments Arguments(const SkinData& data, int bonesIndex, std::uint8_t* destination, int count)
{
    return SkinKernelArguments{data.source.data(), static_cast<std::uint32_t>(count), kNormalOffset, kTangentOffset,
                               kStride, destination, kStride, data.bones.data(), data.Influences(bonesIndex)};
}

// The floats the channels write: 3 for positions, 6 with normals, 10 with tangents (the tangent's w
// kept).
bool KernelsMatchEigen()
{
    const SkinData& data = Data();
    const int floatsWritten[3] = {3, 6, 10};
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 3; ++c)
        {
            std::vector<std::uint8_t> engine(data.source), eigen(data.source);
            kKernels[b][c](Arguments(data, b, engine.data(), kMaxVertices));
            kEigenLoops[b][c](data, eigen.data(), kMaxVertices);
            for (int v = 0; v < kMaxVertices; ++v)
            {
                const float* e = reinterpret_cast<const float*>(engine.data() + std::size_t{kStride} * v);
                const float* a = reinterpret_cast<const float*>(eigen.data() + std::size_t{kStride} * v);
                for (int f = 0; f < floatsWritten[c]; ++f)
                    if (std::fabs(e[f] - a[f]) > 1e-4f * std::fmax(1.0f, std::fabs(a[f])))
                    {
                        std::fprintf(stderr, "GraphicsBenchmarks: skinning kernel %d/%d differs from Eigen at vertex %d\n",
                                     b, c, v);
                        return false;
                    }
            }
        }
    return true;
}

const SkinData& CheckedData()
{
    static const bool checked = KernelsMatchEigen();
    if (!checked)
        std::abort();
    return Data();
}

void Skin_engine(benchmark::State& state, int bonesIndex, int channels)
{
    const SkinData& data = CheckedData();
    const int count = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> destination(data.source);
    const SkinKernelArguments arguments = Arguments(data, bonesIndex, destination.data(), count);
    for (auto _ : state)
    {
        kKernels[bonesIndex][channels](arguments);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void Skin_eigen(benchmark::State& state, int bonesIndex, int channels)
{
    const SkinData& data = CheckedData();
    const int count = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> destination(data.source);
    for (auto _ : state)
    {
        kEigenLoops[bonesIndex][channels](data, destination.data(), count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void Skin_memcpy(benchmark::State& state)
{
    const SkinData& data = CheckedData();
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * kStride;
    std::vector<std::uint8_t> destination(data.source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), data.source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

[[maybe_unused]] const bool s_Registered = []
{
    const int bonesPerVertex[3] = {1, 2, 4};
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 3; ++c)
        {
            const std::string name = "Skin" + std::to_string(bonesPerVertex[b]) + "Bone" + kChannelNames[c];
            for (int count : {10000, kMaxVertices})
            {
                benchmark::RegisterBenchmark((name + "/engine").c_str(), Skin_engine, b, c)->Arg(count);
                benchmark::RegisterBenchmark((name + "/eigen").c_str(), Skin_eigen, b, c)->Arg(count);
                benchmark::RegisterBenchmark((name + "/memcpy").c_str(), Skin_memcpy)->Arg(count);
            }
        }
    return true;
}();
} // namespace
