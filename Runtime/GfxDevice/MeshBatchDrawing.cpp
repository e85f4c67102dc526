#include "Runtime/GfxDevice/MeshBatchDrawing.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/BatchIndices.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/InstancingProps.h"
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexFormatManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Renderers/InstancedBatchDrawing.h"
#include "Runtime/Renderers/VertexTransformer.h"

namespace
{
constexpr std::uint32_t kBlockChannels = 0x7C; // colour and the four texture coordinates
constexpr std::uint32_t kNormalBit = 1u << kShaderChannelNormal;
constexpr std::uint32_t kColorBit = 1u << kShaderChannelColor;
constexpr std::uint32_t kTexCoord0Bit = 1u << kShaderChannelTexCoord0;
constexpr std::uint32_t kTangentBit = 1u << kShaderChannelTangent;
constexpr std::uint32_t kDynamicBatchMaxFirstIndices = 31999;
constexpr std::uint32_t kDynamicBatchMinJobIndices = 4000;
// Ranges of one static-batch draw kept on the stack (2 KiB).
constexpr std::uint32_t kStackRanges = 64;

bool IsStrip(int topology)
{
    return topology == kPrimitiveTriangleStrip;
}

// The record an entry draws: its index clamped to the last sub-mesh; null for a mesh without any.
const SubMesh* GetClampedSubMesh(const SharedMeshData& mesh, std::uint32_t subMeshIndex)
{
    const std::size_t count = mesh.m_SubMeshes.size();
    if (count == 0)
        return nullptr;
    return &mesh.m_SubMeshes[std::min<std::size_t>(subMeshIndex, count - 1)];
}

// Where the transformer reads one mesh: positions, normals and tangents of one stream, and the
// block of colour and texture coordinates of a mask laid out one after the other in one stream.
struct BatchReadLayout
{
    int positionStream;
    int normalOffset;  // from the position, -1: none
    int tangentOffset; // from the position, -1: none
    int blockStream;   // -1: no block
    std::uint32_t blockOffset;
    std::uint32_t blockBytes;
};

bool IsFloatChannel(const ChannelInfo& channel, int dimension)
{
    return channel.format == kChannelFormatFloat && channel.dimension == dimension;
}

bool GetBatchReadLayout(const ChannelInfoArray& channels, std::uint32_t channelMask, BatchReadLayout& out)
{
    const ChannelInfo& position = channels.channels[kShaderChannelVertex];
    if (!IsFloatChannel(position, 3))
        return false;
    out = BatchReadLayout{position.stream, -1, -1, -1, 0, 0};
    const auto directionOffset = [&](int channelIndex, int dimension, int& offset)
    {
        const ChannelInfo& channel = channels.channels[channelIndex];
        if ((channelMask & (1u << channelIndex)) == 0 || !channel.IsValid())
            return true;
        if (!IsFloatChannel(channel, dimension) || channel.stream != position.stream)
            return false;
        offset = int(channel.offset) - int(position.offset);
        return true;
    };
    if (!directionOffset(kShaderChannelNormal, 3, out.normalOffset) ||
        !directionOffset(kShaderChannelTangent, 4, out.tangentOffset))
        return false;
    for (int channelIndex = kShaderChannelColor; channelIndex <= kShaderChannelTexCoord3; ++channelIndex)
    {
        const ChannelInfo& channel = channels.channels[channelIndex];
        if ((channelMask & (1u << channelIndex)) == 0 || !channel.IsValid())
            continue;
        if (out.blockStream < 0)
        {
            out.blockStream = channel.stream;
            out.blockOffset = channel.offset;
        }
        else if (channel.stream != out.blockStream || channel.offset != out.blockOffset + out.blockBytes)
            return false;
        out.blockBytes += channel.GetByteSize();
    }
    return true;
}

// The CPU indices of a sub-mesh for a batch: both ends of its range inside the index data and
// every index inside the sub-mesh's vertices, which lie inside the mesh's. False otherwise.
bool GetBatchIndices(const SharedMeshData& mesh, const SubMesh& subMesh, const std::uint16_t*& indices,
                     std::uint32_t& count)
{
    const std::uint64_t end = std::uint64_t{subMesh.firstByte} + std::uint64_t{subMesh.indexCount} * 2;
    if (mesh.m_IndexBuffer.empty() || (subMesh.firstByte & 1u) != 0 || end > mesh.m_IndexBuffer.size())
        return false;
    if (std::uint64_t{subMesh.firstVertex} + subMesh.vertexCount > mesh.m_VertexData.GetVertexCount())
        return false;
    indices = reinterpret_cast<const std::uint16_t*>(mesh.m_IndexBuffer.data() + subMesh.firstByte);
    count = subMesh.indexCount;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (indices[i] < subMesh.firstVertex || indices[i] - subMesh.firstVertex >= subMesh.vertexCount)
            return false;
    }
    return true;
}

// One entry as the batcher sees it, with the buffers its draw would use.
struct PreparedEntry
{
    const RenderNode* node;
    const SharedMeshData* mesh;
    const SubMesh* subMesh;
    MeshBuffers buffers;
    std::uint32_t available;
};

bool PrepareEntry(const RenderNode* nodes, const MeshNodeBatchEntry& entry, std::uint32_t wantedChannels,
                  PreparedEntry& out)
{
    const RenderNode& node = nodes[entry.nodeIndex];
    const int type = node.GetRendererType();
    const MeshRenderingData* data = node.meshRenderingData;
    if ((type >= 2 && type < kRenderNodeFirstIntermediateRenderer) || data == nullptr ||
        data->sharedMeshData == nullptr)
        return false;
    out.node = &node;
    out.mesh = data->sharedMeshData;
    out.subMesh = GetClampedSubMesh(*out.mesh, entry.subMeshIndex);
    DrawBuffersRange range;
    if (out.subMesh == nullptr ||
        !data->GetMeshBuffersAndRange(wantedChannels, static_cast<std::int32_t>(entry.subMeshIndex),
                                      out.buffers, range))
        return false;
    out.available = out.mesh->m_VertexData.GetChannelMask();
    if (data->additionalSharedMeshData != nullptr)
        out.available |= data->additionalSharedMeshData->m_VertexData.GetChannelMask();
    return true;
}

// The geometry of a mesh node's sub-mesh for an instanced draw.
bool PrepareMeshInstancedGeometry(const RenderNode& node, std::uint32_t channels, std::uint32_t subMeshIndex,
                                  InstancedGeometry& out)
{
    const MeshRenderingData* data = node.meshRenderingData;
    const int type = node.GetRendererType();
    if ((type >= 2 && type < kRenderNodeFirstIntermediateRenderer) || data == nullptr ||
        data->sharedMeshData == nullptr)
        return false;
    return data->GetMeshBuffersAndRange(channels, static_cast<std::int32_t>(subMeshIndex), out.buffers, out.range);
}

// What every mesh of a dynamic batch must satisfy, the first one included.
bool IsDynamicBatchableMesh(const PreparedEntry& entry, int topology, std::uint32_t gapFilledChannels,
                            std::uint32_t attributeCount)
{
    const SubMesh& subMesh = *entry.subMesh;
    const std::uint16_t* indices = nullptr;
    std::uint32_t indexCount = 0;
    BatchReadLayout layout;
    return subMesh.topology == topology && entry.buffers.indexBuffer != nullptr &&
           entry.node->meshRenderingData->additionalSharedMeshData == nullptr &&
           (entry.node->transformType & kTransformTypeOddNegativeScale) == 0 &&
           subMesh.vertexCount <= kDynamicBatchMaxMeshVertices &&
           subMesh.vertexCount * attributeCount <= kDynamicBatchMaxMeshAttributes &&
           IsVertexLayoutBatchable(entry.mesh->m_VertexData.GetChannels()) &&
           GetBatchReadLayout(entry.mesh->m_VertexData.GetChannels(), gapFilledChannels & entry.available,
                              layout) &&
           GetBatchIndices(*entry.mesh, subMesh, indices, indexCount);
}

// The single stream of a dynamic batch, in the order the vertex transformer writes it.
std::uint32_t BuildDynamicBatchLayout(std::uint32_t available, std::uint32_t defaults,
                                      const ChannelFormats& formats, VertexChannelLayout (&layout)[8])
{
    std::memset(layout, 0, sizeof(layout));
    std::uint32_t offset = 0;
    const auto place = [&](int channel, std::uint8_t format, std::uint8_t dimension)
    {
        layout[channel] = VertexChannelLayout{0, static_cast<std::uint8_t>(offset), format, dimension};
        offset += GetVertexChannelFormatSize(format) * dimension;
    };
    place(kShaderChannelVertex, kChannelFormatFloat, 3);
    if (((available | defaults) & kNormalBit) != 0)
        place(kShaderChannelNormal, kChannelFormatFloat, 3);
    if ((defaults & kColorBit) != 0)
        place(kShaderChannelColor, kChannelFormatColor, 4);
    if ((defaults & kTexCoord0Bit) != 0)
        place(kShaderChannelTexCoord0, kChannelFormatFloat, 2);
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if ((available & kBlockChannels & (1u << channel)) != 0)
            place(channel, formats.formats[channel].format, formats.formats[channel].dimension);
    }
    if (((available | defaults) & kTangentBit) != 0)
        place(kShaderChannelTangent, kChannelFormatFloat, 4);
    return offset;
}

std::uint32_t GetTransformFlags(std::uint32_t defaults)
{
    std::uint32_t flags = 0;
    if ((defaults & kNormalBit) != 0)
        flags |= kTransformWriteDefaultNormal;
    if ((defaults & kColorBit) != 0)
        flags |= kTransformWriteDefaultColor;
    if ((defaults & kTexCoord0Bit) != 0)
        flags |= kTransformWriteDefaultTexCoord0;
    if ((defaults & kTangentBit) != 0)
        flags |= kTransformWriteDefaultTangent;
    return flags;
}

struct DynamicBatchItem
{
    std::uint32_t flags; // VertexTransformFlags
    BatchVertexSource source;
    Matrix4x4f world;
    std::uint32_t firstVertex;
    std::uint32_t vertexCount;
    const std::uint16_t* indices;
    std::uint32_t indexCount;
};

struct DynamicBatchJobRecord
{
    std::uint32_t firstItem;
    std::uint32_t itemCount;
    std::uint32_t vertexBase;        // the job's first vertex in the chunk
    std::uint32_t availableChannels; // read from the meshes
    std::uint32_t stride;
    std::int32_t topology;
    std::int32_t joinIndex; // the strip index before the job's first one, -1: none
};

// One group of a dynamic batch: the geometry-job manager reads the descriptors through the first
// field.
struct DynamicBatchJobData
{
    DynamicGeometryJobDesc* descriptors;
    DynamicBatchJobRecord* jobs;
    DynamicGeometryJobDesc descriptorStorage[kDynamicBatchGroupEntries];
    DynamicBatchJobRecord jobStorage[kDynamicBatchGroupEntries];
    DynamicBatchItem items[kDynamicBatchGroupEntries];
};

// The index count an item writes: quads as triangles, strips joined and padded.
std::uint32_t GetItemWrittenIndices(std::uint32_t indexCount, int topology, bool joined)
{
    if (topology == kPrimitiveQuads)
        return indexCount / 4 * 6;
    return GetStitchedIndexCount(indexCount, IsStrip(topology), joined);
}
} // namespace

bool IsVertexLayoutBatchable(const ChannelInfoArray& channels)
{
    for (int channel : {int(kShaderChannelVertex), int(kShaderChannelNormal), int(kShaderChannelTangent)})
    {
        const ChannelInfo& info = channels.channels[channel];
        if (info.IsValid() && info.format != kChannelFormatFloat)
            return false;
    }
    std::uint32_t texCoordBytes = 0;
    for (int channel = kShaderChannelTexCoord0; channel <= kShaderChannelTexCoord3; ++channel)
        texCoordBytes += channels.channels[channel].GetByteSize();
    return texCoordBytes % 4 == 0;
}

bool ChannelFormatsMatch(const ChannelFormats& formats, std::uint32_t channelMask,
                         const ChannelFormats& packed)
{
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        if (formats.formats[channel].format != packed.formats[channel].format ||
            formats.formats[channel].dimension != packed.formats[channel].dimension)
            return false;
    }
    return true;
}

void MakeBatchVertexSource(const VertexData& vertices, BatchVertexSource& out, std::uint32_t word)
{
    out.channels = vertices.GetChannels();
    for (int stream = 0; stream < kMaxVertexStreams; ++stream)
        out.streams[stream] = vertices.GetStream(stream);
    out.data = vertices.GetDataPtr();
    out.dataSize = vertices.GetDataSize();
    out.vertexCount = vertices.GetVertexCount();
    out.word = word;
}

namespace
{
// The vertex writer of the device's own dynamic batching (DynamicBatcher.h).
std::uint32_t WriteDeviceBatchVertices(std::uint8_t* destination, const Matrix4x4f& world, const VertexData& vertices,
                                       std::uint32_t firstVertex, std::uint32_t vertexCount, std::uint32_t channelMask,
                                       std::uint32_t flags)
{
    BatchVertexSource source;
    MakeBatchVertexSource(vertices, source, 0);
    return TransformMeshVerticesForBatch(destination, world, source, firstVertex, vertexCount, channelMask, flags);
}

void InstallDeviceBatchVertexWriter(void*)
{
    SetDynamicBatchVertexWriter(&WriteDeviceBatchVertices);
}

void RemoveDeviceBatchVertexWriter(void*)
{
    SetDynamicBatchVertexWriter(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_DeviceBatchVertexWriter(&InstallDeviceBatchVertexWriter,
                                                              &RemoveDeviceBatchVertexWriter);
} // namespace

std::uint32_t TransformMeshVerticesForBatch(std::uint8_t* destination, const Matrix4x4f& matrix,
                                            const BatchVertexSource& source, std::uint32_t firstVertex,
                                            std::uint32_t vertexCount, std::uint32_t channelMask,
                                            std::uint32_t flags)
{
    BatchReadLayout layout;
    if (source.data == nullptr || std::uint64_t{firstVertex} + vertexCount > source.vertexCount ||
        !GetBatchReadLayout(source.channels, channelMask, layout))
        return 0;
    // Every stream read must hold the vertices asked for.
    const auto streamStart = [&](int stream, std::uint32_t offset) -> const std::uint8_t*
    {
        const StreamInfo& info = source.streams[stream];
        const std::uint64_t end = info.offset + std::uint64_t{firstVertex + vertexCount} * info.stride;
        if (vertexCount != 0 && end > source.dataSize)
            return nullptr;
        return source.data + info.offset + std::uint64_t{firstVertex} * info.stride + offset;
    };
    const std::uint8_t* positions =
        streamStart(layout.positionStream, source.channels.channels[kShaderChannelVertex].offset);
    const std::uint8_t* block =
        layout.blockStream >= 0 ? streamStart(layout.blockStream, layout.blockOffset) : nullptr;
    if (positions == nullptr || (layout.blockStream >= 0 && block == nullptr))
        return 0;
    TransformVertices(destination, matrix, vertexCount, positions, layout.normalOffset, layout.tangentOffset,
                      source.streams[layout.positionStream].stride, block,
                      layout.blockStream >= 0 ? source.streams[layout.blockStream].stride : 0,
                      layout.blockBytes, flags);
    return vertexCount;
}

void DrawStaticBatchRanges(GfxDevice& device, const SharedMeshData& mesh, const MeshBuffers& buffers,
                           const MeshNodeBatchEntry* entries, std::uint32_t count, std::uint32_t channelMask,
                           const Matrix4x4f& world)
{
    device.SetDynamicGeometryDrawInProgress(1);
    device.SetWorldMatrixAndType(world, 0);
    const bool tessellated =
        device.IsShaderActive(kShaderStageHull) || device.IsShaderActive(kShaderStageDomain);
    DrawBuffersRange stackRanges[kStackRanges];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* ranges = stackRanges;
    if (count > kStackRanges)
    {
        if (!heapRanges.resize(count))
        {
            device.SetDynamicGeometryDrawInProgress(0);
            return;
        }
        ranges = heapRanges.data();
    }
    const std::uint64_t indexBytes = buffers.indexBuffer != nullptr ? buffers.indexBuffer->GetSize() : 0;
    std::uint32_t rangeCount = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const SubMesh* subMesh = GetClampedSubMesh(mesh, entries[i].subMeshIndex);
        if (subMesh == nullptr)
            continue;
        // Tessellation reads quads as patches and cannot read strips; either substitute is drawn
        // from the triangle list the mesh keeps beside it.
        const bool substitute =
            tessellated ? subMesh->topology == kPrimitiveTriangleStrip : subMesh->topology == kPrimitiveQuads;
        const std::int32_t topology = substitute ? kPrimitiveTriangles : subMesh->topology;
        const std::uint32_t firstByte = substitute ? subMesh->convertedFirstByte : subMesh->firstByte;
        const std::uint32_t indexCount = substitute ? subMesh->convertedIndexCount : subMesh->indexCount;
        // A range reaching past the index buffer is not drawn.
        if (std::uint64_t{firstByte} + std::uint64_t{indexCount} * 2 > indexBytes)
            continue;
        if (rangeCount != 0)
        {
            DrawBuffersRange& last = ranges[rangeCount - 1];
            const bool mergeable = topology == kPrimitiveTriangles || topology == kPrimitiveQuads;
            if (mergeable && last.topology == topology &&
                std::uint64_t{firstByte} ==
                    std::uint64_t{last.firstIndexByte} + std::uint64_t{last.indexCount} * 2)
            {
                const std::uint32_t end = std::max(last.firstVertex + last.vertexCount,
                                                   subMesh->firstVertex + subMesh->vertexCount);
                last.indexCount += indexCount;
                last.firstVertex = std::min(last.firstVertex, subMesh->firstVertex);
                last.vertexCount = end - last.firstVertex;
                continue;
            }
        }
        ranges[rangeCount++] = DrawBuffersRange{
            topology, firstByte, indexCount, 0, subMesh->firstVertex, subMesh->vertexCount, 0, 0};
    }
    if (rangeCount != 0)
        device.DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, ranges,
                           static_cast<int>(rangeCount), buffers.vertexDecl, channelMask);
    device.SetDynamicGeometryDrawInProgress(0);
}

void DynamicBatchJob(void* jobData, unsigned jobIndex)
{
    DynamicBatchJobData& data = *static_cast<DynamicBatchJobData*>(jobData);
    const DynamicGeometryJobDesc& desc = data.descriptors[jobIndex];
    const DynamicBatchJobRecord& job = data.jobs[jobIndex];
    if (desc.vertices == nullptr || desc.indices == nullptr || job.itemCount == 0)
        return;
    const bool quads = job.topology == kPrimitiveQuads;
    const bool strip = IsStrip(job.topology);
    dynamic_array<std::uint16_t> triangles(kMemTempJobAlloc);
    if (quads)
    {
        std::uint32_t largest = 0;
        for (std::uint32_t i = 0; i < job.itemCount; ++i)
            largest = std::max(largest, data.items[job.firstItem + i].indexCount / 4 * 6);
        if (!triangles.resize(largest))
            return;
    }
    auto* vertices = static_cast<std::uint8_t*>(desc.vertices);
    std::uint16_t* indices = desc.indices;
    std::uint32_t baseVertex = job.vertexBase;
    std::int32_t previous = job.joinIndex;
    for (std::uint32_t i = 0; i < job.itemCount; ++i)
    {
        const DynamicBatchItem& item = data.items[job.firstItem + i];
        const std::uint16_t* source = item.indices;
        std::uint32_t count = item.indexCount;
        if (quads)
        {
            const std::uint32_t quadCount = count / 4;
            for (std::uint32_t q = 0; q < quadCount; ++q)
            {
                const std::uint16_t* quad = source + q * 4;
                std::uint16_t* out = triangles.data() + q * 6;
                out[0] = quad[0], out[1] = quad[1], out[2] = quad[2];
                out[3] = quad[0], out[4] = quad[2], out[5] = quad[3];
            }
            source = triangles.data();
            count = quadCount * 6;
        }
        const std::uint32_t written =
            CopyIndicesRebasedAfter(indices, source, count, item.firstVertex, baseVertex, strip, previous);
        if (written != 0)
            previous = indices[written - 1];
        TransformMeshVerticesForBatch(vertices, item.world, item.source, item.firstVertex, item.vertexCount,
                                      job.availableChannels, item.flags);
        vertices += std::size_t(desc.stride) * item.vertexCount;
        indices += written;
        baseVertex += item.vertexCount;
    }
}

void FreeDynamicBatchJobData(void* jobData)
{
    MOXEL_DELETE(static_cast<DynamicBatchJobData*>(jobData), kMemTempJobAlloc);
}

void DrawDynamicBatch(GfxDevice& device, const RenderNode* nodes, const MeshNodeBatchEntry* entries,
                      std::uint32_t count, std::uint32_t wantedChannels, std::uint32_t availableChannels,
                      const ChannelFormats& formats, int topology)
{
    DynamicGeometryBuffer* buffer = device.GetDynamicGeometryBuffer();
    if (buffer == nullptr || count == 0)
        return;
    const std::uint32_t defaults = wantedChannels & (kNormalBit | kColorBit | kTexCoord0Bit | kTangentBit) &
                                   device.GetDefaultVertexChannels() & ~availableChannels;
    VertexChannelLayout layout[8];
    const std::uint32_t stride = BuildDynamicBatchLayout(availableChannels, defaults, formats, layout);
    const VertexFormat* format = GetVertexFormatManager().GetVertexFormat(layout);
    if (format == nullptr)
    {
        ErrorString("Dynamic batch not drawn: out of memory for its vertex format");
        return;
    }
    device.SetDynamicGeometryDrawInProgress(2);
    VertexDeclaration* declaration = format->GetVertexDeclaration(wantedChannels, nullptr, 0);
    const std::uint32_t baseFlags = GetTransformFlags(defaults);
    const int workers = std::max(1, GetJobWorkerThreadCount());
    const std::uint32_t jobIndexBudget =
        std::max(kDynamicBatchMinJobIndices, kDynamicBatchMaxIndices / workers);
    const bool strip = IsStrip(topology);
    const int drawnTopology = topology == kPrimitiveQuads ? int(kPrimitiveTriangles) : topology;
    dynamic_array<SharedMeshData*> references(kMemTempAlloc);

    std::uint32_t next = 0;
    while (next < count)
    {
        DynamicBatchJobData* data = MOXEL_NEW(DynamicBatchJobData, kMemTempJobAlloc);
        data->descriptors = data->descriptorStorage;
        data->jobs = data->jobStorage;
        std::uint32_t itemCount = 0;
        std::uint32_t jobCount = 0;
        std::uint32_t groupVertices = 0;
        std::uint32_t groupIndices = 0;
        std::int32_t lastStripIndex = -1;
        bool jobOpen = false;
        std::uint32_t jobVertices = 0;
        std::uint32_t jobIndices = 0;
        const auto closeJob = [&]()
        {
            data->descriptors[jobCount] =
                DynamicGeometryJobDesc{nullptr, nullptr, jobVertices, jobIndices, stride};
            ++jobCount;
            jobOpen = false;
        };
        for (; next < count && itemCount < kDynamicBatchGroupEntries; ++next)
        {
            const RenderNode& node = nodes[entries[next].nodeIndex];
            const int type = node.GetRendererType();
            const MeshRenderingData* meshData = node.meshRenderingData;
            if ((type != kRenderNodeMeshRenderer && type < kRenderNodeFirstIntermediateRenderer) ||
                meshData == nullptr || meshData->sharedMeshData == nullptr)
                continue;
            SharedMeshData* mesh = meshData->sharedMeshData;
            const SubMesh* subMesh = GetClampedSubMesh(*mesh, entries[next].subMeshIndex);
            const std::uint16_t* indices = nullptr;
            std::uint32_t indexCount = 0;
            if (subMesh == nullptr || subMesh->topology != topology ||
                !GetBatchIndices(*mesh, *subMesh, indices, indexCount))
                continue;
            const std::uint32_t written = GetItemWrittenIndices(indexCount, topology, lastStripIndex >= 0);
            if (itemCount != 0 && groupIndices + written >= kDynamicBatchMaxIndices)
                break;
            if (!jobOpen)
            {
                data->jobs[jobCount] = DynamicBatchJobRecord{
                    itemCount, 0, groupVertices, availableChannels, stride, topology, lastStripIndex};
                jobVertices = 0;
                jobIndices = 0;
                jobOpen = true;
            }
            mesh->AddRef();
            references.push_back(mesh);
            DynamicBatchItem& item = data->items[itemCount++];
            item.flags = baseFlags;
            if ((wantedChannels & kNormalBit) != 0 &&
                (node.transformType & kTransformTypeNonUniformScale) != 0)
                item.flags |= kTransformRenormalizeNormals;
            MakeBatchVertexSource(mesh->m_VertexData, item.source, 0);
            item.world = node.worldMatrix;
            item.firstVertex = subMesh->firstVertex;
            item.vertexCount = subMesh->vertexCount;
            item.indices = indices;
            item.indexCount = indexCount;
            if (strip && indexCount != 0)
                lastStripIndex = std::int32_t(indices[indexCount - 1] - subMesh->firstVertex + groupVertices);
            groupVertices += subMesh->vertexCount;
            groupIndices += written;
            jobVertices += subMesh->vertexCount;
            jobIndices += written;
            if (++data->jobs[jobCount].itemCount == kDynamicBatchMaxJobItems || jobIndices >= jobIndexBudget)
                closeJob();
        }
        if (jobOpen)
            closeJob();
        if (jobCount == 0)
        {
            FreeDynamicBatchJobData(data);
            continue;
        }
        DynamicGeometryChunk chunk;
        device.ScheduleDynamicGeometryJobs(&DynamicBatchJob, &FreeDynamicBatchJobData, nullptr, data,
                                           jobCount, drawnTopology, &chunk);
        const RenderNode& first = nodes[entries[0].nodeIndex];
        if (first.customProperties != nullptr)
            device.SetShaderPropertiesShared(*first.customProperties);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrixAndType(identity, 0);
        const DynamicGeometryDrawRange range{static_cast<std::int32_t>(stride), 0,
                                             static_cast<std::int32_t>(groupVertices), 0,
                                             static_cast<std::int32_t>(groupIndices)};
        buffer->DrawChunk(chunk, wantedChannels, format->GetChannelMask(), declaration, &range, 1);
    }
    device.SetDynamicGeometryDrawInProgress(0);
    for (SharedMeshData* mesh : references)
        device.ReleaseSharedMeshData(mesh);
}

void DrawMeshNodeBatch(const RenderNode* nodes, const MeshNodeBatch& batch, std::uint32_t wantedChannels)
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (device == nullptr || batch.entryCount == 0)
        return;
    const MeshNodeBatchEntry* entries = batch.entries;
    // An instanced batch carries the applied pass's InstancingProps; a pass without an instancing
    // buffer (capacity 0), or a device without instancing, draws node by node.
    const InstancingProps* instancing = static_cast<const InstancingProps*>(batch.instancingData);
    if (instancing != nullptr && instancing->maxInstanceCount != 0 && IsGPUInstancingSupported())
    {
        RenderInstancedBatch(*instancing, nodes, entries, batch.entryCount, wantedChannels,
                             &PrepareMeshInstancedGeometry);
        return;
    }
    if (instancing != nullptr)
    {
        for (std::uint32_t i = 0; i < batch.entryCount; ++i)
        {
            const RenderNode& node = nodes[entries[i].nodeIndex];
            device->SetWorldMatrixAndType(node.worldMatrix, static_cast<int>(node.transformType));
            node.drawFunc(nodes, entries[i].nodeIndex, wantedChannels,
                          static_cast<std::int32_t>(entries[i].subMeshIndex));
        }
        return;
    }
    const RenderNode& firstNode = nodes[entries[0].nodeIndex];
    if (firstNode.customProperties != nullptr)
        device->SetShaderPropertiesShared(*firstNode.customProperties);
    const std::uint32_t gapFilled = FillTexCoordChannelGaps(wantedChannels);
    const std::uint32_t attributeCount = static_cast<std::uint32_t>(std::popcount(gapFilled));
    // Without a dynamic geometry buffer a dynamic batch would draw nothing.
    const bool dynamicBatching =
        batch.dynamicBatchingAllowed && device->GetDynamicGeometryBuffer() != nullptr;

    std::uint32_t i = 0;
    while (i < batch.entryCount)
    {
        PreparedEntry entry;
        if (!PrepareEntry(nodes, entries[i], wantedChannels, entry))
        {
            ++i;
            continue;
        }
        const RenderNode& node = *entry.node;
        const int topology = entry.subMesh->topology;
        const bool strip = IsStrip(topology);
        std::uint32_t end = i + 1;
        if (node.staticBatchId != 0)
        {
            std::uint64_t indexTotal = std::uint64_t{entry.subMesh->indexCount} + (strip ? 1 : 0);
            const std::uint32_t shared = wantedChannels & entry.available;
            for (; end < batch.entryCount; ++end)
            {
                PreparedEntry other;
                if (!PrepareEntry(nodes, entries[end], wantedChannels, other) ||
                    other.node->staticBatchId == 0 || other.node->staticBatchKey != node.staticBatchKey ||
                    other.mesh != entry.mesh || other.subMesh->topology != topology ||
                    other.buffers.indexBuffer != entry.buffers.indexBuffer ||
                    (wantedChannels & other.available) != shared)
                    break;
                indexTotal += other.subMesh->indexCount + (strip ? 3 : 0);
                if (indexTotal > GetStaticBatchIndexLimit())
                    break;
            }
            DrawStaticBatchRanges(*device, *entry.mesh, entry.buffers, entries + i, end - i, wantedChannels,
                                  node.worldMatrix);
            i = end;
            continue;
        }
        if (dynamicBatching &&
            entry.subMesh->indexCount + (strip ? 1u : 0u) <= kDynamicBatchMaxFirstIndices &&
            topology != kPrimitiveLineStrip &&
            IsDynamicBatchableMesh(entry, topology, gapFilled, attributeCount))
        {
            const ChannelFormats formats = entry.mesh->m_VertexData.GetChannelFormats();
            const std::uint32_t shared = gapFilled & entry.available;
            std::uint64_t vertexTotal = entry.subMesh->vertexCount;
            std::uint64_t indexTotal = entry.subMesh->indexCount;
            for (; end < batch.entryCount; ++end)
            {
                PreparedEntry other;
                if (!PrepareEntry(nodes, entries[end], wantedChannels, other) ||
                    other.node->staticBatchId != 0)
                    break;
                const int type = other.node->GetRendererType();
                if (type != kRenderNodeMeshRenderer && type < kRenderNodeFirstIntermediateRenderer)
                    break;
                if (!IsDynamicBatchableMesh(other, topology, gapFilled, attributeCount) ||
                    (gapFilled & other.available) != shared ||
                    !ChannelFormatsMatch(other.mesh->m_VertexData.GetChannelFormats(), gapFilled, formats))
                    break;
                vertexTotal += other.subMesh->vertexCount;
                indexTotal += other.subMesh->indexCount + (strip ? 3 : 0);
                if (vertexTotal > kDynamicBatchMaxVertices || indexTotal > kDynamicBatchMaxIndices)
                    break;
            }
            if (end - i >= 2)
            {
                DrawDynamicBatch(*device, nodes, entries + i, end - i, wantedChannels, shared, formats,
                                 topology);
                i = end;
                continue;
            }
            end = i + 1;
        }
        device->SetWorldMatrixAndType(node.worldMatrix, static_cast<int>(node.transformType));
        node.drawFunc(nodes, entries[i].nodeIndex, wantedChannels,
                      static_cast<std::int32_t>(entries[i].subMeshIndex));
        i = end;
    }
}
