#include "Runtime/Graphics/Mesh/SkinMeshJob.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Mesh/BlendShapeApplication.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The header's size and the block's alignment: the matrices after it stay 16-byte aligned.
constexpr std::size_t kHeaderBytes = 192;
constexpr std::size_t kBlockAlignment = 64;
static_assert(sizeof(SkinMeshJobInfo) <= kHeaderBytes, "the header must fit its 48 words");

using SkinKernel = void (*)(const SkinKernelArguments&);

// By channels (positions; + normals; + tangents) and bones a vertex (1, 2, 4).
constexpr SkinKernel kKernels[3][3] = {
    {&SkinPosition1Bone, &SkinPosition2Bones, &SkinPosition4Bones},
    {&SkinPositionNormal1Bone, &SkinPositionNormal2Bones, &SkinPositionNormal4Bones},
    {&SkinPositionNormalTangent1Bone, &SkinPositionNormalTangent2Bones, &SkinPositionNormalTangent4Bones},
};

SkinKernel ChooseKernel(const SkinMeshJobInfo& info)
{
    const int family = info.bonesPerVertex == 1 ? 0 : info.bonesPerVertex == 2 ? 1 : info.bonesPerVertex == 4 ? 2 : -1;
    if (family < 0)
        return nullptr;
    const int channels = !info.hasNormals ? 0 : info.hasTangents ? 2 : 1;
    return kKernels[channels][family];
}

std::int32_t BoneIndexAt(const SkinMeshJobInfo& info, std::int32_t vertex, int slot)
{
    if (info.bonesPerVertex == 1)
        return static_cast<const std::int32_t*>(info.influences)[vertex];
    if (info.bonesPerVertex == 2)
        return static_cast<const BoneWeights2*>(info.influences)[vertex].boneIndex[slot];
    return static_cast<const BoneWeights4*>(info.influences)[vertex].boneIndex[slot];
}

// Every bone index names one of the block's matrices.
bool BoneIndicesFit(const SkinMeshJobInfo& info)
{
    if (info.influences == nullptr || info.boneCount > info.matrixCount)
        return false;
    for (std::int32_t v = 0; v < info.vertexCount; ++v)
    {
        for (int slot = 0; slot < info.bonesPerVertex; ++slot)
        {
            const std::int32_t bone = BoneIndexAt(info, v, slot);
            if (bone < 0 || bone >= info.boneCount)
                return false;
        }
    }
    return true;
}

// Each 16-byte access of a vertex lies inside one 48-byte vertex of both arrays.
bool VertexLayoutFits(const SkinMeshJobInfo& info)
{
    const auto fits = [&](std::int32_t offset) {
        return offset >= 0 && offset + 16 <= std::int32_t(kMaxSkinnedVertexStride);
    };
    return info.sourceStride > 0 && info.sourceStride <= std::int32_t(kMaxSkinnedVertexStride) &&
           info.destinationStride > 0 && info.destinationStride <= std::int32_t(kMaxSkinnedVertexStride) &&
           (!info.hasNormals || fits(info.normalOffset)) && (!info.hasNormals || !info.hasTangents || fits(info.tangentOffset));
}

void RunKernel(const SkinMeshJobInfo& info, const std::uint8_t* source)
{
    const SkinKernel kernel = ChooseKernel(info);
    if (kernel == nullptr)
        return;
    kernel(SkinKernelArguments{source, static_cast<std::uint32_t>(info.vertexCount),
                               static_cast<std::uint32_t>(info.normalOffset),
                               static_cast<std::uint32_t>(info.tangentOffset),
                               static_cast<std::uint32_t>(info.sourceStride), info.destination,
                               static_cast<std::uint32_t>(info.destinationStride), info.boneMatrices, info.influences});
}

// The bytes of every vertex (as many as both strides hold), then, when rotating, its first three
// floats turned by the first matrix's upper 3x3.
void CopyVertices(const SkinMeshJobInfo& info, const std::uint8_t* source, bool rotate)
{
    const std::size_t bytes = static_cast<std::size_t>(std::min(info.sourceStride, info.destinationStride));
    for (std::int32_t v = 0; v < info.vertexCount; ++v)
    {
        const std::uint8_t* from = source + static_cast<std::size_t>(v) * info.sourceStride;
        std::uint8_t* to = info.destination + static_cast<std::size_t>(v) * info.destinationStride;
        std::memcpy(to, from, bytes);
        if (!rotate || info.boneMatrices == nullptr)
            continue;
        float p[3];
        std::memcpy(p, from, sizeof(p));
        const Vector3f turned = info.boneMatrices[0].MultiplyVector3(Vector3f(p[0], p[1], p[2]));
        std::memcpy(to, &turned, sizeof(p));
    }
}
} // namespace

SkinMeshJobInfo* SkinMeshJobInfo::Create(std::int32_t boneCount, std::int32_t blendWeightCount,
                                         bool oneMatrixWithoutBones)
{
    if (boneCount < 0 || blendWeightCount < 0)
        return nullptr;
    const std::int32_t matrixCount = boneCount > 0 ? boneCount : (oneMatrixWithoutBones ? 1 : 0);
    const std::size_t bytes = kHeaderBytes + sizeof(Matrix4x4f) * static_cast<std::size_t>(matrixCount) +
                              sizeof(float) * static_cast<std::size_t>(blendWeightCount);
    void* block = AllocateWithLabel(bytes, kBlockAlignment, kMemTempJobAlloc, kAllocNullOnFailure, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    std::memset(block, 0, kHeaderBytes);
    SkinMeshJobInfo* info = new (block) SkinMeshJobInfo();
    std::uint8_t* after = static_cast<std::uint8_t*>(block) + kHeaderBytes;
    info->boneCount = boneCount;
    info->matrixCount = matrixCount;
    info->boneMatrices = matrixCount > 0 ? reinterpret_cast<Matrix4x4f*>(after) : nullptr;
    info->blendWeights = blendWeightCount > 0
                             ? reinterpret_cast<float*>(after + sizeof(Matrix4x4f) * static_cast<std::size_t>(matrixCount))
                             : nullptr;
    info->blendWeightCount = blendWeightCount;
    info->releaseAfterRun = 1;
    info->refCount.store(1, std::memory_order_relaxed);
    return info;
}

void SkinMeshJobInfo::Release(SkinMeshJobInfo* info)
{
    if (info == nullptr || info->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    info->ReleaseResources();
    info->~SkinMeshJobInfo();
    FreeWithLabel(info, kMemTempJobAlloc);
}

void SkinMeshJobInfo::ReleaseResources()
{
    if (fence.group != nullptr)
        SyncJobFence(fence);
    if (meshData != nullptr)
    {
        meshData->Release();
        meshData = nullptr;
    }
}

void SkinMeshJobInfo::Execute()
{
    if (fence.group != nullptr)
        SyncJobFence(fence);
    if (destination == nullptr || vertexCount <= 0)
        return;
    if (!VertexLayoutFits(*this))
    {
        ErrorString("Skinning refused: vertex strides and offsets must fit a 48-byte vertex");
        return;
    }
    // Another count of bones a vertex has no kernel: nothing is written.
    if (boneCount > 0 && ChooseKernel(*this) == nullptr)
        return;
    if (boneCount > 0 && !BoneIndicesFit(*this))
    {
        ErrorString("Skinning refused: a bone index is not below the bone count");
        return;
    }
    if (blendWeightCount > 0)
    {
        const std::size_t bytes = static_cast<std::size_t>(sourceStride) * static_cast<std::size_t>(vertexCount);
        auto* blended = static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemTempAlloc, bytes));
        if (blended == nullptr)
            return;
        const BlendShapeApplyInput input{source,
                                         static_cast<std::uint32_t>(sourceStride),
                                         static_cast<std::uint32_t>(normalOffset),
                                         static_cast<std::uint32_t>(tangentOffset),
                                         hasNormals != 0,
                                         hasTangents != 0,
                                         static_cast<std::uint32_t>(vertexCount),
                                         blendWeights,
                                         static_cast<std::uint32_t>(blendWeightCount),
                                         blendShapes};
        ApplyBlendShapes(input, blended);
        if (boneCount > 0)
            RunKernel(*this, blended);
        else
            CopyVertices(*this, blended, false);
        MOXEL_FREE(kMemTempAlloc, blended);
        return;
    }
    if (boneCount > 0)
        RunKernel(*this, source);
    else
        CopyVertices(*this, source, true);
}

void SkinMeshJob(void* userData)
{
    SkinMeshJobInfo* info = static_cast<SkinMeshJobInfo*>(userData);
    if (info->mappedDestination != nullptr)
        info->destination = static_cast<std::uint8_t*>(info->mappedDestination);
    info->Execute();
    if (info->releaseAfterRun != 0)
        SkinMeshJobInfo::Release(info);
}
