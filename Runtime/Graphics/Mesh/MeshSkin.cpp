// The mesh's skinning data: bone weights with their two-bone and one-bone forms, the bone index
// check and the caches derived from the skin.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr std::uint32_t kBoneWeightsBytes[3] = {sizeof(BoneWeights4), sizeof(BoneWeights2), sizeof(std::int32_t)};

int BoneWeightsSlot(int bonesPerVertex)
{
    return bonesPerVertex == 4 ? 0 : bonesPerVertex == 2 ? 1 : 2;
}
} // namespace

void Mesh::SetBindposes(const Matrix4x4f* poses, int count)
{
    SharedMeshData& data = GetWritableMeshData();
    if (count <= 0 || poses == nullptr)
    {
        data.m_BindPose.clear();
        return;
    }
    data.m_BindPose.assign(poses, poses + count);
}

bool Mesh::SetBoneWeights(const BoneWeights4* weights, int count)
{
    SharedMeshData& data = GetWritableMeshData();
    ClearSkinningCaches();
    if (count <= 0 || weights == nullptr)
    {
        data.m_Skin.clear();
    }
    else if (static_cast<std::uint32_t>(count) != GetVertexCount())
    {
        ErrorStringObject("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                          "Mesh.vertices array.",
                          GetInstanceID());
        return false;
    }
    else
    {
        if (!data.m_Skin.assign(weights, weights + count))
            return false;
        SetChannelsDirty(0, false);
    }
    // The skinned layout keeps what skinning rewrites in stream 0.
    if (GetVertexCount() != 0 &&
        !data.m_VertexData.Resize(GetVertexCount(), 0, 0, GetStreamChannelMasks(), kDefaultChannelFormats))
        return false;
    m_MeshFlags |= kMeshVerticesDirty;
    EnsureSupportedChannelFormats();
    return true;
}

const void* Mesh::GetBoneWeights(int bonesPerVertex)
{
    SharedMeshData& data = *m_SharedData;
    if (data.m_Skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return data.m_Skin.data();
    if (bonesPerVertex == 2)
    {
        if (data.m_Skin2.empty())
        {
            if (!data.m_Skin2.resize(data.m_Skin.size()))
                return nullptr;
            for (size_t v = 0; v < data.m_Skin.size(); ++v)
            {
                const BoneWeights4& from = data.m_Skin[v];
                const float sum = from.weight[0] + from.weight[1];
                // Both weights 0 would divide by zero: the vertex follows its first bone.
                const float scale = sum != 0.0f ? 1.0f / sum : 0.0f;
                data.m_Skin2[v] = sum != 0.0f ? BoneWeights2{{from.weight[0] * scale, from.weight[1] * scale},
                                                             {from.boneIndex[0], from.boneIndex[1]}}
                                              : BoneWeights2{{1.0f, 0.0f}, {from.boneIndex[0], from.boneIndex[1]}};
            }
        }
        return data.m_Skin2.data();
    }
    if (bonesPerVertex == 1)
    {
        if (data.m_Skin1.empty())
        {
            if (!data.m_Skin1.resize(data.m_Skin.size()))
                return nullptr;
            for (size_t v = 0; v < data.m_Skin.size(); ++v)
                data.m_Skin1[v] = data.m_Skin[v].boneIndex[0];
        }
        return data.m_Skin1.data();
    }
    return nullptr;
}

bool Mesh::VerifyBoneIndices(int boneCount)
{
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex >= 0)
        return m_MaxBoneIndex < boneCount;
    m_MaxBoneIndex = -2;
    if (m_SharedData->m_Skin.empty())
    {
        m_MaxBoneIndex = 0;
        return boneCount > 0;
    }
    std::int32_t largest = 0;
    for (const BoneWeights4& weights : m_SharedData->m_Skin)
    {
        for (std::int32_t index : weights.boneIndex)
        {
            if (index < 0)
                return false;
            largest = index > largest ? index : largest;
        }
    }
    m_MaxBoneIndex = largest;
    return largest < boneCount;
}

void Mesh::ClearSkinningCaches()
{
    if (m_SharedData != nullptr)
    {
        m_SharedData->m_Skin2.clear();
        m_SharedData->m_Skin1.clear();
    }
    m_MaxBoneIndex = -1;
    m_CachedBoneBounds.clear();
    FreeBoneWeightsBuffers();
}

void Mesh::FreeBoneWeightsBuffers()
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    for (GfxBuffer*& buffer : m_BoneWeightsBuffers)
    {
        if (buffer != nullptr && device != nullptr)
            device->DeleteBuffer(buffer);
        buffer = nullptr;
    }
}

GfxBuffer* Mesh::GetBoneWeightsBuffer(int bonesPerVertex)
{
    const void* weights = GetBoneWeights(bonesPerVertex);
    if (weights == nullptr)
        return nullptr;
    MeshBuffers buffers = {};
    GetMeshBuffers(buffers, GetAvailableChannels(), nullptr, false);
    if (buffers.indexBuffer == nullptr)
        return nullptr;
    const int slot = BoneWeightsSlot(bonesPerVertex);
    if (m_BoneWeightsBuffers[slot] != nullptr)
        return m_BoneWeightsBuffers[slot];
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    if (device == nullptr)
        return nullptr;
    const GfxBufferDesc desc = {kBoneWeightsBytes[slot] * static_cast<std::uint32_t>(m_SharedData->m_Skin.size()),
                                kGfxBufferTargetVertex, kGfxBufferUsageStatic, kBoneWeightsBytes[slot]};
    // The derived arrays may go before the device reads them: it copies.
    m_BoneWeightsBuffers[slot] = device->CreateBuffer(desc, weights, 0);
    return m_BoneWeightsBuffers[slot];
}
