#include "Runtime/2D/SpriteRenderData.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Graphics/Mesh/MeshStoredTypes.h"
#include "Runtime/Math/MathTypesTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// The mesh parts of the stored form carry meta flag 1, the vector values 0x200000.
constexpr TransferMetaFlags kMeshFieldMetaFlags = 0x1;
constexpr TransferMetaFlags kVectorMetaFlags = 0x200000;

template <class TransferFunction>
bool ReadsOtherByteOrder(const TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, SwappedStreamReadTransfer>)
        return true;
    else if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        return transfer.NeedsFlag(kTransferSwapEndianess);
    else
        return false;
}
} // namespace

SpriteRenderData::SpriteRenderData() : m_Mesh(SharedMeshData::Create(kMemVertexData)) {}

SpriteRenderData::SpriteRenderData(const SpriteRenderData& other)
    : texture(other.texture), alphaTexture(other.alphaTexture), textureRect(other.textureRect),
      textureRectOffset(other.textureRectOffset), atlasRectOffset(other.atlasRectOffset),
      uvTransform(other.uvTransform), downscaleMultiplier(other.downscaleMultiplier),
      settingsRaw(other.settingsRaw), needsUVUpdate(other.needsUVUpdate), needsUpload(other.needsUpload),
      m_Mesh(other.AcquireReadOnlyData())
{
}

SpriteRenderData& SpriteRenderData::operator=(const SpriteRenderData& other)
{
    if (this == &other)
        return *this;
    // The new reference is taken before the old one goes: both may be the same block.
    SharedMeshData* mesh = other.AcquireReadOnlyData();
    if (m_Mesh != nullptr)
        m_Mesh->Release();
    m_Mesh = mesh;
    texture = other.texture;
    alphaTexture = other.alphaTexture;
    textureRect = other.textureRect;
    textureRectOffset = other.textureRectOffset;
    atlasRectOffset = other.atlasRectOffset;
    uvTransform = other.uvTransform;
    downscaleMultiplier = other.downscaleMultiplier;
    settingsRaw = other.settingsRaw;
    needsUVUpdate = other.needsUVUpdate;
    needsUpload = other.needsUpload;
    return *this;
}

SpriteRenderData::~SpriteRenderData()
{
    if (m_Mesh != nullptr)
        m_Mesh->Release();
}

SharedMeshData* SpriteRenderData::AcquireReadOnlyData() const
{
    if (m_Mesh != nullptr)
        m_Mesh->AddRef();
    return m_Mesh;
}

bool SpriteRenderData::UnshareData()
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = SharedMeshData::Create(kMemVertexData);
        return m_Mesh != nullptr;
    }
    if (m_Mesh->GetRefCount() == 1)
        return true;
    SharedMeshData* copy = SharedMeshData::CreateCopy(*m_Mesh);
    if (copy == nullptr)
        return false;
    m_Mesh->Release();
    m_Mesh = copy;
    return true;
}

SharedMeshData* SpriteRenderData::AcquireWritableData()
{
    return UnshareData() ? AcquireReadOnlyData() : nullptr;
}

template <class TransferFunction>
void SpriteVertex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pos, "pos");
    transfer.Transfer(uv, "uv");
}

void SpriteRenderData::ReadVersionOneMesh(SafeReadTransfer& transfer)
{
    dynamic_array<SpriteVertex> vertices(kMemTempAlloc);
    dynamic_array<std::uint16_t> indices(kMemTempAlloc);
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(indices, "indices");
    if (vertices.empty() || indices.empty())
        return;
    const std::uint32_t vertexCount = static_cast<std::uint32_t>(vertices.size());
    const std::uint32_t indexCount = static_cast<std::uint32_t>(indices.size());
    const StreamChannelMasks oneStream = {{kShaderChannelsAll, 0, 0, 0}};
    const std::uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
    if (!m_Mesh->m_IndexBuffer.resize(static_cast<size_t>(indexCount) * 2) ||
        !m_Mesh->m_VertexData.Resize(vertexCount, channels, kShaderChannelsAll, oneStream,
                                     kDefaultChannelFormats))
        return;
    std::memcpy(m_Mesh->m_IndexBuffer.data(), indices.data(), static_cast<size_t>(indexCount) * 2);
    VertexData& data = m_Mesh->m_VertexData;
    std::uint8_t* positions = data.GetChannelDataPtr(kShaderChannelVertex);
    std::uint8_t* uvs = data.GetChannelDataPtr(kShaderChannelTexCoord0);
    const std::uint32_t positionStride = data.GetChannelStride(kShaderChannelVertex);
    const std::uint32_t uvStride = data.GetChannelStride(kShaderChannelTexCoord0);
    for (std::uint32_t i = 0; i < vertexCount && positions != nullptr && uvs != nullptr; ++i)
    {
        std::memcpy(positions + static_cast<size_t>(i) * positionStride, &vertices[i].pos, sizeof(Vector3f));
        std::memcpy(uvs + static_cast<size_t>(i) * uvStride, &vertices[i].uv, sizeof(Vector2f));
    }
    SubMesh subMesh = SubMesh::Empty();
    subMesh.indexCount = indexCount;
    subMesh.topology = kMeshTopologyTriangles;
    subMesh.vertexCount = vertexCount;
    m_Mesh->m_SubMeshes.clear();
    m_Mesh->m_SubMeshes.push_back(subMesh);
}

template <class TransferFunction>
void SpriteRenderData::TransferMesh(TransferFunction& transfer)
{
    transfer.Transfer(m_Mesh->m_SubMeshes, "m_SubMeshes", kMeshFieldMetaFlags);
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        if (!transfer.DidReadLastField() && transfer.IsVersionAtMost(1))
        {
            ReadVersionOneMesh(transfer);
            return;
        }
    }
    transfer.Transfer(m_Mesh->m_IndexBuffer, "m_IndexBuffer", kMeshFieldMetaFlags);
    transfer.Align();
    transfer.Transfer(m_Mesh->m_VertexData, "m_VertexData", kMeshFieldMetaFlags);
    transfer.Align();
    // Index words and vertex components travel as bytes: data of the other byte order is turned
    // around here, as meshes do, or the indices would name other vertices.
    if (ReadsOtherByteOrder(transfer))
    {
        dynamic_array<std::uint8_t>& indices = m_Mesh->m_IndexBuffer;
        for (size_t i = 0; i + 1 < indices.size(); i += 2)
            std::swap(indices[i], indices[i + 1]);
        m_Mesh->m_VertexData.SwapEndianComponents();
    }
}

template <class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // The mesh holds no references: the remapper has nothing to visit in it.
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        if (UnshareData())
            TransferMesh(transfer);
    }
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset", kVectorMetaFlags);
    transfer.Transfer(atlasRectOffset, "atlasRectOffset", kVectorMetaFlags);
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform", kVectorMetaFlags);
    transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
}

template void SpriteRenderData::Transfer(StreamWriteTransfer&);
template void SpriteRenderData::Transfer(SwappedStreamWriteTransfer&);
template void SpriteRenderData::Transfer(StreamReadTransfer&);
template void SpriteRenderData::Transfer(SwappedStreamReadTransfer&);
template void SpriteRenderData::Transfer(SafeReadTransfer&);
template void SpriteRenderData::Transfer(TypeTreeBuilder&);
template void SpriteRenderData::Transfer(PPtrRemapTransfer&);
template void SpriteVertex::Transfer(TypeTreeBuilder&);
