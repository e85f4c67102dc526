// The mesh's stored form (version 8) and its six visitor entry points. Index and vertex bytes of data in the
// other byte order are swapped after reading. Meshes are stored uncompressed; compressed data cannot be
// decoded here and leaves the geometry as it was. What a read produced is checked before anything uses it.

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshCompression.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// Every field of the mesh's top level carries this meta flag.
constexpr TransferMetaFlags kMeshFieldMetaFlags = 0x1;

// Element types of the per-channel arrays of data older than version 6.
struct LegacyVector4
{
    MOXEL_DECLARE_SERIALIZE(Vector4f)
    float x = 0, y = 0, z = 0, w = 0;
};

template <class TransferFunction>
void LegacyVector4::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
}

struct LegacyColor32
{
    MOXEL_DECLARE_SERIALIZE(ColorRGBA)
    std::uint32_t rgba = 0;
};

template <class TransferFunction>
void LegacyColor32::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(rgba, "rgba");
}

template <class TransferFunction>
constexpr bool IsSwappedReader()
{
    return std::is_same_v<TransferFunction, SwappedStreamReadTransfer>;
}

template <class TransferFunction>
bool ReadsOtherByteOrder(TransferFunction& transfer)
{
    if constexpr (IsSwappedReader<TransferFunction>())
        return true;
    else if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        return transfer.NeedsFlag(kTransferSwapEndianess);
    else
        return false;
}

void SwapIndexBytes(dynamic_array<std::uint8_t>& buffer)
{
    for (size_t i = 0; i + 1 < buffer.size(); i += 2)
        std::swap(buffer[i], buffer[i + 1]);
}

// Copies the first min(count, vertexCount) packed elements into the channel when it has at least
// the given float components (or is Color x4 for colours).
void CopyLegacyChannel(VertexData& vertices, int channel, const void* values, size_t count,
                       size_t elementSize, std::uint8_t format, std::uint8_t minimalDimension)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    std::uint8_t* destination = vertices.GetChannelDataPtr(channel);
    if (destination == nullptr || info.format != format || info.dimension < minimalDimension)
        return;
    const size_t n = count < vertices.GetVertexCount() ? count : vertices.GetVertexCount();
    const std::uint32_t stride = vertices.GetChannelStride(channel);
    const std::uint8_t* source = static_cast<const std::uint8_t*>(values);
    for (size_t v = 0; v < n; ++v)
        std::memcpy(destination + v * stride, source + v * elementSize, elementSize);
}
} // namespace

template <class TransferFunction>
void Mesh::TransferLegacyVertices(TransferFunction& transfer)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc);
    dynamic_array<Vector2f> uv1(kMemTempAlloc);
    dynamic_array<LegacyVector4> tangents(kMemTempAlloc);
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    dynamic_array<LegacyColor32> colors(kMemTempAlloc);
    transfer.Transfer(vertices, "m_Vertices");
    transfer.Transfer(uv, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");
    if (vertices.size() > kMeshMaxVertexCount)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.",
                          GetInstanceID());
        return;
    }
    // The colour's four bytes are r, g, b, a in memory order whatever the data's byte order.
    if (transfer.NeedsFlag(kTransferSwapEndianess))
    {
        for (LegacyColor32& color : colors)
            SwapEndianBytes(color.rgba);
    }

    const std::uint32_t count = static_cast<std::uint32_t>(vertices.size());
    std::uint32_t mask = 0;
    mask |= vertices.empty() ? 0u : 1u << kShaderChannelVertex;
    mask |= normals.empty() ? 0u : 1u << kShaderChannelNormal;
    mask |= colors.empty() ? 0u : 1u << kShaderChannelColor;
    mask |= uv.empty() ? 0u : 1u << kShaderChannelTexCoord0;
    mask |= uv1.empty() ? 0u : 1u << kShaderChannelTexCoord1;
    mask |= tangents.empty() ? 0u : 1u << kShaderChannelTangent;
    if (count != GetVertexCount() || mask != GetAvailableChannels())
        ResizeVerticesWithLayout(count, mask, GetStreamChannelMasks());

    VertexData& data = m_SharedData->m_VertexData;
    CopyLegacyChannel(data, kShaderChannelVertex, vertices.data(), vertices.size(), sizeof(Vector3f),
                      kChannelFormatFloat, 3);
    CopyLegacyChannel(data, kShaderChannelNormal, normals.data(), normals.size(), sizeof(Vector3f),
                      kChannelFormatFloat, 3);
    CopyLegacyChannel(data, kShaderChannelTexCoord0, uv.data(), uv.size(), sizeof(Vector2f),
                      kChannelFormatFloat, 2);
    CopyLegacyChannel(data, kShaderChannelTexCoord1, uv1.data(), uv1.size(), sizeof(Vector2f),
                      kChannelFormatFloat, 2);
    CopyLegacyChannel(data, kShaderChannelTangent, tangents.data(), tangents.size(), sizeof(LegacyVector4),
                      kChannelFormatFloat, 4);
    CopyLegacyChannel(data, kShaderChannelColor, colors.data(), colors.size(), sizeof(LegacyColor32),
                      kChannelFormatColor, 4);
}

template <class TransferFunction>
void Mesh::TransferBakedCollisionData(TransferFunction& transfer)
{
    // Cooked shapes belong to the physics module, which takes none from stored bytes: a read steps
    // over them and a write stores none.
    dynamic_array<std::uint8_t> bakedConvex(kMemTempAlloc);
    dynamic_array<std::uint8_t> bakedTriangles(kMemTempAlloc);
    transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh", kMeshFieldMetaFlags);
    transfer.Align();
    transfer.Transfer(bakedTriangles, "m_BakedTriangleCollisionMesh", kMeshFieldMetaFlags);
    transfer.Align();
}

template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        // A mesh holds no object references: only the common part runs.
        Super::Transfer(transfer);
        SharedMeshData& data = GetWritableMeshData();
        CompressedMesh compressedMesh;
        transfer.Transfer(data.m_VertexData, "m_VertexData", kMeshFieldMetaFlags);
        transfer.Transfer(compressedMesh, "m_CompressedMesh", kMeshFieldMetaFlags);
        return;
    }
    Super::Transfer(transfer);
    transfer.SetVersion(kMeshSerializeVersion);
    // Readers and writers that hold the current block keep it unchanged.
    SharedMeshData& data = GetWritableMeshData();
    constexpr bool kReading = TransferFunction::IsReading();
    // Stored colours are r, g, b, a; the device's order comes back after the body.
    const bool colorsSwapped = (m_MeshFlags & kMeshColorsInDeviceOrder) != 0;
    if (colorsSwapped)
        RestoreColorOrder(true);
    // Read data replaces the geometry the cooked shapes were made from.
    if constexpr (kReading)
        ReleaseCollisionMeshes();
    const bool copying = transfer.NeedsFlag(kTransferCopyThroughMemory);

    transfer.Transfer(data.m_SubMeshes, "m_SubMeshes", kMeshFieldMetaFlags);
    transfer.Align();
    transfer.Transfer(m_Shapes, "m_Shapes", kMeshFieldMetaFlags);
    transfer.Transfer(data.m_BindPose, "m_BindPose", kMeshFieldMetaFlags);
    transfer.Align();
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kMeshFieldMetaFlags);
    transfer.Align();
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kMeshFieldMetaFlags);
    std::uint8_t compression = m_MeshCompression;
    transfer.Transfer(compression, "m_MeshCompression", kMeshFieldMetaFlags);
    if constexpr (kReading)
        m_MeshCompression = compression;
    transfer.Transfer(m_IsReadable, "m_IsReadable", kMeshFieldMetaFlags);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMeshFieldMetaFlags);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMeshFieldMetaFlags);
    transfer.Align();

    // Object copies always carry the full buffers.
    const bool compressed = m_MeshCompression != 0 && !copying;
    const bool compressedRead = kReading && compressed;
    if (compressed)
    {
        // Empty in compressed data: the quantised copy below replaces them.
        dynamic_array<std::uint8_t> indexBuffer(kMemTempAlloc);
        dynamic_array<BoneWeights4> skin(kMemTempAlloc);
        VertexData vertexData(kMemTempAlloc);
        transfer.Transfer(indexBuffer, "m_IndexBuffer", kMeshFieldMetaFlags);
        transfer.Align();
        transfer.Transfer(skin, "m_Skin", kMeshFieldMetaFlags);
        transfer.Align();
        transfer.Transfer(vertexData, "m_VertexData", kMeshFieldMetaFlags);
        transfer.Align();
    }
    else
    {
        transfer.Transfer(data.m_IndexBuffer, "m_IndexBuffer", kMeshFieldMetaFlags);
        transfer.Align();
        if (ReadsOtherByteOrder(transfer))
            SwapIndexBytes(data.m_IndexBuffer);
        transfer.Transfer(data.m_Skin, "m_Skin", kMeshFieldMetaFlags);
        transfer.Align();
        bool legacyVertices = false;
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
            legacyVertices = transfer.IsVersionAtMost(5);
        if (legacyVertices)
        {
            TransferLegacyVertices(transfer);
        }
        else
        {
            transfer.Transfer(data.m_VertexData, "m_VertexData", kMeshFieldMetaFlags);
            transfer.Align();
            if (ReadsOtherByteOrder(transfer))
                data.m_VertexData.SwapEndianComponents();
        }
    }

    CompressedMesh compressedMesh;
    if constexpr (TransferFunction::IsWriting())
    {
        if (compressed)
            CompressMeshData(compressedMesh, *this, GetMeshCompressionBitCounts(m_MeshCompression));
    }
    transfer.Transfer(compressedMesh, "m_CompressedMesh", kMeshFieldMetaFlags);
    if constexpr (kReading)
    {
        // The safe reader decodes only data that holds the compressed form.
        bool present = true;
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
            present = transfer.DidReadLastField();
        if (compressedRead && present)
            DecompressMeshData(compressedMesh, *this);
    }
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kMeshFieldMetaFlags);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMeshFieldMetaFlags);
    TransferBakedCollisionData(transfer);

    if constexpr (kReading)
        ValidateLoadedData();
    if (colorsSwapped)
    {
        // The same byte exchange puts the colours back into the device's order.
        RestoreColorOrder(true);
        m_MeshFlags |= kMeshColorsInDeviceOrder;
    }
}

void Mesh::ValidateLoadedData()
{
    SharedMeshData& data = *m_SharedData;
    char message[200];
    if (data.m_IndexBuffer.size() % 2 != 0)
    {
        ErrorStringObject("Mesh index buffer has an odd byte count; its last byte was dropped.",
                          GetInstanceID());
        data.m_IndexBuffer.resize(data.m_IndexBuffer.size() - 1);
    }
    const std::uint32_t vertexCount = GetVertexCount();
    const size_t bufferSize = data.m_IndexBuffer.size();
    // Edits move later ranges by their neighbours' sizes, so the ranges must follow each other
    // from byte 0 to the buffer's end.
    bool consecutive = true;
    bool emptiedAny = false;
    std::uint64_t expectedFirstByte = 0;
    for (size_t i = 0; i < data.m_SubMeshes.size(); ++i)
    {
        SubMesh& range = data.m_SubMeshes[i];
        const std::uint64_t end = static_cast<std::uint64_t>(range.firstByte) + 2ull * range.indexCount;
        consecutive = consecutive && range.firstByte == expectedFirstByte;
        expectedFirstByte = end;
        bool valid = range.topology >= kMeshTopologyTriangles && range.topology <= kMeshTopologyPoints &&
                     range.firstByte % 2 == 0 && end <= bufferSize;
        if (valid)
        {
            const std::uint16_t* indices =
                reinterpret_cast<const std::uint16_t*>(data.m_IndexBuffer.data() + range.firstByte);
            valid = CheckIndicesInRange(vertexCount, indices, range.indexCount);
        }
        if (!valid)
        {
            std::snprintf(
                message, sizeof(message),
                "Mesh submesh %d has a bad topology or indices outside its buffers; it was emptied.",
                static_cast<int>(i));
            ErrorStringObject(message, GetInstanceID());
            emptiedAny = true;
            range.indexCount = 0;
            range.firstVertex = 0;
            range.vertexCount = 0;
            range.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
            if (range.topology < kMeshTopologyTriangles || range.topology > kMeshTopologyPoints)
                range.topology = kMeshTopologyTriangles;
        }
    }
    consecutive = consecutive && expectedFirstByte == bufferSize;
    if (!consecutive)
        ErrorStringObject("Mesh submesh ranges overlap or leave gaps; the index buffer was rebuilt.",
                          GetInstanceID());
    if (!consecutive || emptiedAny)
    {
        dynamic_array<std::uint8_t> packed(data.m_IndexBuffer.get_memory_label());
        for (SubMesh& range : data.m_SubMeshes)
        {
            const std::uint32_t firstByte = static_cast<std::uint32_t>(packed.size());
            // An emptied range keeps its old offset, which may lie past an empty buffer.
            if (range.indexCount > 0)
            {
                const std::uint8_t* source = data.m_IndexBuffer.data() + range.firstByte;
                for (std::uint32_t b = 0; b < 2 * range.indexCount; ++b)
                    packed.push_back(source[b]);
            }
            range.firstByte = firstByte;
        }
        data.m_IndexBuffer = std::move(packed);
    }
    if (!data.m_Skin.empty() && data.m_Skin.size() != vertexCount)
    {
        ErrorStringObject("Mesh bone weights do not match its vertex count; they were dropped.",
                          GetInstanceID());
        data.m_Skin.clear();
    }
    // Skinning reads one bind pose per bone index.
    if (!data.m_Skin.empty() && !data.m_BindPose.empty() &&
        !VerifyBoneIndices(static_cast<int>(data.m_BindPose.size())))
    {
        ErrorStringObject("Mesh bone weights name bones it has no bind poses for; they were dropped.",
                          GetInstanceID());
        data.m_Skin.clear();
    }
    // Skinning jobs offset vertices by the blend-shape indices without checking them.
    if (const char* problem = m_Shapes.FindInconsistency(vertexCount))
    {
        std::snprintf(message, sizeof(message), "Mesh blend shapes are inconsistent (%s); they were dropped.",
                      problem);
        ErrorStringObject(message, GetInstanceID());
        m_Shapes.Clear();
    }
    // What was derived from the skin before the read no longer holds (the device buffers go at the
    // next upload).
    m_MaxBoneIndex = -1;
    data.m_Skin2.clear();
    data.m_Skin1.clear();
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(Mesh)
