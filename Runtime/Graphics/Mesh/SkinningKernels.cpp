// The nine CPU skinning kernels (1, 2 or 4 bones a vertex; positions, + normals, + tangents) in
// SSE2: the vertex's bone matrices blended by its weights, then applied to the position (with
// translation) and to the normal and tangent (without). Unaligned 16-byte vertex loads and
// stores; the matrices are 16-byte aligned.

#include <emmintrin.h>

#include <cstring>
#include <type_traits>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinMeshJob.h"

namespace
{
constexpr std::uint32_t kPrefetchDistance = 256;

struct BlendedMatrix
{
    __m128 column[4];
};

template <int Bones>
BlendedMatrix BlendMatrices(const Matrix4x4f* matrices, const void* influence)
{
    BlendedMatrix out;
    if constexpr (Bones == 1)
    {
        const float* m = matrices[*static_cast<const std::int32_t*>(influence)].m_Data;
        for (int c = 0; c < 4; ++c)
            out.column[c] = _mm_load_ps(m + 4 * c);
    }
    else
    {
        using Record = std::conditional_t<Bones == 2, BoneWeights2, BoneWeights4>;
        const Record& record = *static_cast<const Record*>(influence);
        const float* m0 = matrices[record.boneIndex[0]].m_Data;
        const __m128 w0 = _mm_set1_ps(record.weight[0]);
        for (int c = 0; c < 4; ++c)
            out.column[c] = _mm_mul_ps(_mm_load_ps(m0 + 4 * c), w0);
        for (int b = 1; b < Bones; ++b)
        {
            const float* m = matrices[record.boneIndex[b]].m_Data;
            const __m128 w = _mm_set1_ps(record.weight[b]);
            for (int c = 0; c < 4; ++c)
                out.column[c] = _mm_add_ps(out.column[c], _mm_mul_ps(_mm_load_ps(m + 4 * c), w));
        }
    }
    return out;
}

// Lanes 0 to 2 of the transformed value, lane 3 of the source.
__m128 KeepFourthLane(__m128 transformed, __m128 source)
{
    const __m128 xyzMask = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    return _mm_or_ps(_mm_and_ps(xyzMask, transformed), _mm_andnot_ps(xyzMask, source));
}

__m128 Transform3x3(const BlendedMatrix& m, __m128 v)
{
    const __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.column[0], x), _mm_mul_ps(m.column[1], y)), _mm_mul_ps(m.column[2], z));
}

constexpr std::uint32_t InfluenceSize(int bones)
{
    return bones == 1 ? sizeof(std::int32_t) : bones == 2 ? sizeof(BoneWeights2) : sizeof(BoneWeights4);
}

// Channels: 0 positions, 1 + normals, 2 + tangents.
template <int Bones, int Channels>
void SkinVertices(const SkinKernelArguments& a, std::uint32_t count)
{
    const std::uint8_t* source = a.source;
    std::uint8_t* destination = a.destination;
    const std::uint8_t* influence = static_cast<const std::uint8_t*>(a.influences);
    for (std::uint32_t v = 0; v < count; ++v)
    {
        _mm_prefetch(reinterpret_cast<const char*>(source + kPrefetchDistance), _MM_HINT_T0);
        const BlendedMatrix m = BlendMatrices<Bones>(a.boneMatrices, influence);
        const __m128 position = _mm_loadu_ps(reinterpret_cast<const float*>(source));
        const __m128 moved = _mm_add_ps(Transform3x3(m, position), m.column[3]);
        _mm_storeu_ps(reinterpret_cast<float*>(destination), KeepFourthLane(moved, position));
        if constexpr (Channels >= 1)
        {
            const __m128 normal = _mm_loadu_ps(reinterpret_cast<const float*>(source + a.normalOffset));
            _mm_storeu_ps(reinterpret_cast<float*>(destination + a.normalOffset),
                          KeepFourthLane(Transform3x3(m, normal), normal));
        }
        if constexpr (Channels >= 2)
        {
            const __m128 tangent = _mm_loadu_ps(reinterpret_cast<const float*>(source + a.tangentOffset));
            _mm_storeu_ps(reinterpret_cast<float*>(destination + a.tangentOffset),
                          KeepFourthLane(Transform3x3(m, tangent), tangent));
        }
        source += a.sourceStride;
        destination += a.destinationStride;
        influence += InfluenceSize(Bones);
    }
}

// Every vertex but the last in place, the last through local copies of one vertex.
template <int Bones, int Channels>
void SkinWithTail(const SkinKernelArguments& a)
{
    if (a.count == 0)
        return;
    SkinVertices<Bones, Channels>(a, a.count - 1);
    alignas(16) std::uint8_t sourceVertex[kMaxSkinnedVertexStride] = {};
    alignas(16) std::uint8_t destinationVertex[kMaxSkinnedVertexStride] = {};
    const std::uint64_t last = a.count - 1;
    std::uint8_t* destination = a.destination + last * a.destinationStride;
    std::memcpy(sourceVertex, a.source + last * a.sourceStride, a.sourceStride);
    std::memcpy(destinationVertex, destination, a.destinationStride);
    SkinKernelArguments tail = a;
    tail.source = sourceVertex;
    tail.destination = destinationVertex;
    tail.influences = static_cast<const std::uint8_t*>(a.influences) + last * InfluenceSize(Bones);
    SkinVertices<Bones, Channels>(tail, 1);
    std::memcpy(destination, destinationVertex, a.destinationStride);
}
} // namespace

void SkinPosition1Bone(const SkinKernelArguments& args)
{
    SkinWithTail<1, 0>(args);
}
void SkinPosition2Bones(const SkinKernelArguments& args)
{
    SkinWithTail<2, 0>(args);
}
void SkinPosition4Bones(const SkinKernelArguments& args)
{
    SkinWithTail<4, 0>(args);
}
void SkinPositionNormal1Bone(const SkinKernelArguments& args)
{
    SkinWithTail<1, 1>(args);
}
void SkinPositionNormal2Bones(const SkinKernelArguments& args)
{
    SkinWithTail<2, 1>(args);
}
void SkinPositionNormal4Bones(const SkinKernelArguments& args)
{
    SkinWithTail<4, 1>(args);
}
void SkinPositionNormalTangent1Bone(const SkinKernelArguments& args)
{
    SkinWithTail<1, 2>(args);
}
void SkinPositionNormalTangent2Bones(const SkinKernelArguments& args)
{
    SkinWithTail<2, 2>(args);
}
void SkinPositionNormalTangent4Bones(const SkinKernelArguments& args)
{
    SkinWithTail<4, 2>(args);
}
