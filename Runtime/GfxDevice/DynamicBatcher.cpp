#include "Runtime/GfxDevice/DynamicBatcher.h"

#include <algorithm>
#include <atomic>

#include "Runtime/GfxDevice/BatchIndices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Time/TimeSource.h"

namespace
{
std::atomic<DynamicBatchVertexWriter> s_VertexWriter{nullptr};
} // namespace

void SetDynamicBatchVertexWriter(DynamicBatchVertexWriter writer)
{
    s_VertexWriter.store(writer, std::memory_order_release);
}

void DynamicBatcher::Begin(std::uint32_t channelMask, std::uint32_t availableChannelMask, std::uint32_t stride,
                           VertexDeclaration* declaration, std::uint32_t maxVertices, std::uint32_t maxIndices,
                           int topology)
{
    m_StartTime = TimeSinceStartup();
    m_ChannelMask = channelMask;
    m_AvailableChannelMask = availableChannelMask;
    m_Declaration = declaration;
    // Quads are drawn as two triangles each.
    if (topology == kPrimitiveQuads)
        maxIndices = maxIndices / 4 * 6;
    m_MaxVertices = std::min(maxVertices, kDynamicBatchVertexLimit);
    m_MaxIndices = maxIndices;
    m_Vertices = 0;
    m_Indices = 0;
    m_Meshes = 0;
    m_Topology = topology;
    m_Stride = stride;
    m_Overflow = false;
    m_Chunk = DynamicGeometryChunk();
    DynamicGeometryBuffer* buffer = m_Device.GetDynamicGeometryBuffer();
    const int chunkTopology = topology == kPrimitiveQuads ? int(kPrimitiveTriangles) : topology;
    m_Open = buffer != nullptr && s_VertexWriter.load(std::memory_order_acquire) != nullptr &&
             buffer->GetChunk(stride, m_MaxVertices, m_MaxIndices, chunkTopology, m_Chunk);
    m_VertexWrite = m_Open ? static_cast<std::uint8_t*>(m_Chunk.vertices) : nullptr;
    m_IndexWrite = m_Open ? m_Chunk.indices : nullptr;
    if (m_Open && (m_VertexWrite == nullptr || (m_MaxIndices != 0 && m_IndexWrite == nullptr)))
    {
        buffer->ReleaseChunk(m_Chunk, 0, 0);
        m_Open = false;
    }
}

std::uint32_t DynamicBatcher::IndicesWritten(std::uint32_t indexCount) const
{
    if (m_Topology == kPrimitiveQuads)
        return indexCount / 4 * 6;
    return GetStitchedIndexCount(indexCount, m_Topology == kPrimitiveTriangleStrip, m_Vertices != 0);
}

void DynamicBatcher::AddMesh(const Matrix4x4f& world, const VertexData& vertices, std::uint32_t firstVertex,
                             std::uint32_t vertexCount, const std::uint16_t* indices, std::uint32_t indexCount,
                             std::uint32_t transformFlags)
{
    if (!m_Open || vertexCount == 0)
        return;
    const std::uint32_t written = IndicesWritten(indexCount);
    // A mesh the batch has no room for is left out: writing it would run past the chunk.
    if (std::uint64_t{m_Vertices} + vertexCount > m_MaxVertices ||
        std::uint64_t{m_Indices} + written > m_MaxIndices || (indexCount > 0 && indices == nullptr))
    {
        if (!m_Overflow)
            ErrorString("Dynamic batching: a mesh does not fit the batch's vertex or index limits and is not drawn");
        m_Overflow = true;
        return;
    }
    const DynamicBatchVertexWriter writer = s_VertexWriter.load(std::memory_order_acquire);
    if (writer(m_VertexWrite, world, vertices, firstVertex, vertexCount, m_AvailableChannelMask, transformFlags) !=
        vertexCount)
        return;
    const std::uint16_t* source = indices;
    std::uint32_t count = indexCount;
    if (m_Topology == kPrimitiveQuads)
    {
        // Each quad (i0, i1, i2, i3) becomes the triangles (i0, i1, i2) and (i0, i2, i3).
        count = indexCount / 4 * 6;
        if (!m_QuadIndices.resize(count))
            return;
        for (std::uint32_t quad = 0; quad < indexCount / 4; ++quad)
        {
            const std::uint16_t* q = indices + quad * 4;
            std::uint16_t* t = m_QuadIndices.data() + quad * 6;
            t[0] = q[0], t[1] = q[1], t[2] = q[2], t[3] = q[0], t[4] = q[2], t[5] = q[3];
        }
        source = m_QuadIndices.data();
    }
    const std::uint32_t copied = count != 0 ? CopyIndicesRebased(m_IndexWrite, source, count, firstVertex, m_Vertices,
                                                                 m_Topology == kPrimitiveTriangleStrip)
                                            : 0;
    m_IndexWrite += copied;
    m_Indices += copied;
    m_VertexWrite += std::size_t(vertexCount) * m_Stride;
    m_Vertices += vertexCount;
    ++m_Meshes;
}

void DynamicBatcher::End(int transformType)
{
    if (!m_Open)
        return;
    m_Open = false;
    DynamicGeometryBuffer* buffer = m_Device.GetDynamicGeometryBuffer();
    if (buffer == nullptr)
        return;
    buffer->ReleaseChunk(m_Chunk, m_Vertices, m_Indices);
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Device.SetWorldMatrixAndType(identity, transformType);
    if (m_Vertices != 0)
        buffer->DrawChunk(m_Chunk, m_ChannelMask, m_AvailableChannelMask, m_Declaration, nullptr, 0);
    m_Chunk = DynamicGeometryChunk();
    GfxDeviceStats& stats = m_Device.GetFrameStats();
    if (stats.IsTimerRunning())
    {
        const int drawnTopology = m_Topology == kPrimitiveQuads ? int(kPrimitiveTriangles) : m_Topology;
        stats.dynamicBatches += 1;
        stats.dynamicBatchedMeshes += std::int32_t(m_Meshes);
        stats.dynamicBatchedPrimitives += std::int32_t(GetPrimitiveCount(drawnTopology, m_Indices));
        stats.dynamicBatchedVertices += std::int32_t(m_Vertices);
        stats.dynamicBatchingTimeNs += std::int64_t((TimeSinceStartup() - m_StartTime) * 1e9);
    }
}
