#include "Runtime/Graphics/Mesh/MeshRenderingData.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpuBuffers.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"

namespace
{
constexpr std::uint32_t kNormalChannelMask = 1u << kShaderChannelNormal;

void ClearMeshBuffers(MeshBuffers& out)
{
    out = MeshBuffers{};
}

// Appends holder's streams from its first slot, stopping at the first one without a buffer.
void AppendStreams(const MeshGpuBuffers& holder, MeshBuffers& out)
{
    for (const VertexStreamSource& stream : holder.vertexStreams)
    {
        if (stream.buffer == nullptr || !out.AppendStream(stream))
            break;
    }
}
} // namespace

void MeshRenderingData::Init(Mesh& mesh, Mesh* additionalStreamsMesh, std::int32_t instanceID,
                             SharedGfxBuffer* skinned, SharedGfxBuffer* previousSkinned)
{
    sharedMeshData = mesh.AcquireSharedMeshData();
    meshBuffers = mesh.AcquireGpuBuffers();
    additionalSharedMeshData =
        additionalStreamsMesh != nullptr ? additionalStreamsMesh->AcquireSharedMeshData() : nullptr;
    additionalMeshBuffers =
        additionalStreamsMesh != nullptr ? additionalStreamsMesh->AcquireGpuBuffers() : nullptr;
    rendererInstanceID = instanceID;
    if (skinned != nullptr)
        skinned->AddRef();
    skinnedVertexBuffer = skinned;
    if (previousSkinned != nullptr)
        previousSkinned->AddRef();
    previousSkinnedVertexBuffer = previousSkinned;
}

void MeshRenderingData::Release()
{
    if (sharedMeshData != nullptr)
        sharedMeshData->Release();
    if (additionalSharedMeshData != nullptr)
        additionalSharedMeshData->Release();
    if (meshBuffers != nullptr)
        meshBuffers->Release();
    if (additionalMeshBuffers != nullptr)
        additionalMeshBuffers->Release();
    if (skinnedVertexBuffer != nullptr)
        skinnedVertexBuffer->Release();
    if (previousSkinnedVertexBuffer != nullptr)
        previousSkinnedVertexBuffer->Release();
}

bool MeshRenderingData::CollectStreams(MeshBuffers& out, std::uint32_t& available,
                                       const VertexFormat*& extraLayout) const
{
    if (meshBuffers == nullptr || meshBuffers->vertexFormat == nullptr ||
        sharedMeshData->m_VertexData.GetVertexCount() == 0)
    {
        ClearMeshBuffers(out);
        return false;
    }
    ClearMeshBuffers(out);
    available = sharedMeshData->m_VertexData.GetChannelMask();
    out.indexBuffer = meshBuffers->indexBuffer;
    AppendStreams(*meshBuffers, out);
    if (skinnedVertexBuffer != nullptr)
    {
        // The skinned vertices take the place of the first stream, with its stride.
        out.vertexStreams[0].buffer = skinnedVertexBuffer->GetBuffer();
        out.vertexStreamCount = std::max(out.vertexStreamCount, 1);
    }
    extraLayout = nullptr;
    if (additionalMeshBuffers != nullptr && additionalMeshBuffers->vertexStreams[0].buffer != nullptr)
    {
        const int before = out.vertexStreamCount;
        AppendStreams(*additionalMeshBuffers, out);
        if (out.vertexStreamCount > before)
        {
            extraLayout = additionalMeshBuffers->vertexFormat;
            available |= additionalSharedMeshData->m_VertexData.GetChannelMask();
        }
    }
    return true;
}

bool MeshRenderingData::GetMeshBuffers(std::uint32_t wantedChannels, MeshBuffers& out,
                                       bool bindPreviousPositions) const
{
    std::uint32_t available = 0;
    const VertexFormat* extraLayout = nullptr;
    if (!CollectStreams(out, available, extraLayout))
        return false;
    // Last frame's positions are described by the normals-only format, resolved with the graphics.
    const VertexFormat* normalsOnly = GetNormalsOnlyVertexFormat();
    if (bindPreviousPositions && previousSkinnedVertexBuffer != nullptr && normalsOnly != nullptr &&
        out.AppendStream(
            VertexStreamSource{previousSkinnedVertexBuffer->GetBuffer(), out.vertexStreams[0].stride}))
    {
        // Last frame's positions are read through the normal channel.
        wantedChannels |= kNormalChannelMask;
        available |= kNormalChannelMask;
        extraLayout = normalsOnly;
    }
    GfxDevice* device = GetCurrentGfxDevice();
    const std::uint32_t vertexCount = sharedMeshData->m_VertexData.GetVertexCount();
    if (device != nullptr)
        device->AddDefaultVertexStreams(out, vertexCount, wantedChannels, available);
    out.vertexDecl = meshBuffers->vertexFormat->GetVertexDeclaration(wantedChannels, extraLayout, 0);
    return out.indexBuffer != nullptr || out.vertexStreamCount > 0;
}

bool MeshRenderingData::GetMeshBuffersAndRange(std::uint32_t wantedChannels, std::int32_t subMeshIndex,
                                               MeshBuffers& out, DrawBuffersRange& range) const
{
    std::uint32_t available = 0;
    const VertexFormat* extraLayout = nullptr;
    if (!CollectStreams(out, available, extraLayout))
        return false;
    GfxDevice* device = GetCurrentGfxDevice();
    const std::uint32_t vertexCount = sharedMeshData->m_VertexData.GetVertexCount();
    if (device != nullptr)
        device->AddDefaultVertexStreams(out, vertexCount, wantedChannels, available);
    out.vertexDecl = meshBuffers->vertexFormat->GetVertexDeclaration(wantedChannels, extraLayout, 0);
    if (out.indexBuffer == nullptr && out.vertexStreamCount == 0)
        return false;

    const std::uint32_t subMeshCount = static_cast<std::uint32_t>(sharedMeshData->m_SubMeshes.size());
    if (subMeshCount == 0)
        return false;
    // Read as unsigned, a negative index lies past the end as well.
    const SubMesh& subMesh =
        sharedMeshData->m_SubMeshes[std::min(static_cast<std::uint32_t>(subMeshIndex), subMeshCount - 1)];
    const bool tessellated = device != nullptr && (device->IsShaderActive(kShaderStageHull) ||
                                                   device->IsShaderActive(kShaderStageDomain));
    // Tessellation reads quads as patches; without it they are drawn from their triangle list.
    const std::int32_t substituted = tessellated ? kPrimitiveTriangleStrip : kPrimitiveQuads;
    if (subMesh.topology == substituted)
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = subMesh.convertedFirstByte;
        range.indexCount = subMesh.convertedIndexCount;
    }
    else
    {
        range.topology = subMesh.topology;
        range.firstIndexByte = subMesh.firstByte;
        range.indexCount = subMesh.indexCount;
    }
    range.baseVertex = 0;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    range.instanceCount = 0;
    range.reserved = 0;
    return true;
}

int ShaderChannelFromName(const core::string& name)
{
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (name == kShaderChannelShaderNames[channel])
            return channel;
    }
    return -1;
}
