#include "Runtime/GfxDevice/Threaded/ClientDynamicGeometryBuffer.h"

#include <algorithm>

#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"

DynamicGeometryBuffer* ClientDynamicGeometryBuffer::RealBuffer() const
{
    GfxDevice* real = m_Client.GetDirectDevice();
    return real != nullptr ? real->GetDynamicGeometryBuffer() : nullptr;
}

void ClientDynamicGeometryBuffer::FreeStaging()
{
    m_VertexStaging.clear();
    m_IndexStaging.clear();
}

bool ClientDynamicGeometryBuffer::GetChunk(std::uint32_t stride, std::uint32_t maxVertices, std::uint32_t maxIndices,
                                           int topology, DynamicGeometryChunk& chunk)
{
    if (!m_Client.IsSerializing())
    {
        DynamicGeometryBuffer* real = RealBuffer();
        return real != nullptr && real->GetChunk(stride, maxVertices, maxIndices, topology, chunk);
    }
    m_Stride = stride;
    m_Topology = std::uint32_t(topology);
    AssignChunkHandle(chunk, *this);
    // Sizes in 64 bits: a chunk no stream block could carry is refused here.
    const std::uint64_t vertexBytes = std::uint64_t(stride) * maxVertices;
    const std::uint64_t indexBytes = std::uint64_t(maxIndices) * 2;
    if (vertexBytes > kThreadedStreamMaxBlock || indexBytes > kThreadedStreamMaxBlock)
    {
        ErrorString("Dynamic geometry chunk too large for the graphics worker thread");
        chunk.vertices = nullptr;
        chunk.indices = nullptr;
        m_Granted = false;
        return false;
    }
    m_Granted = true;
    m_MaxVertices = maxVertices;
    m_MaxIndices = maxIndices;
    if (maxVertices > 0)
    {
        m_Granted = m_VertexStaging.resize(std::size_t(vertexBytes));
        chunk.vertices = m_Granted ? m_VertexStaging.data() : nullptr;
    }
    if (maxIndices > 0)
    {
        const bool indices = m_IndexStaging.resize(maxIndices);
        chunk.indices = indices ? m_IndexStaging.data() : nullptr;
        m_Granted = m_Granted && indices;
    }
    return m_Granted;
}

void ClientDynamicGeometryBuffer::ReleaseChunk(DynamicGeometryChunk& chunk, std::uint32_t verticesWritten,
                                               std::uint32_t indicesWritten)
{
    if (!m_Client.IsSerializing())
    {
        if (DynamicGeometryBuffer* real = RealBuffer())
            real->ReleaseChunk(chunk, verticesWritten, indicesWritten);
        return;
    }
    // No more travels than the staging holds, whatever the caller says it wrote.
    const std::uint32_t vertexCount = m_Granted ? std::min(verticesWritten, m_MaxVertices) : 0;
    const std::uint32_t indexCount = m_Granted ? std::min(indicesWritten, m_MaxIndices) : 0;
    m_ReleasedVertices = vertexCount;
    m_ReleasedIndices = indexCount;
    m_Granted = false;
    if (vertexCount > 0 && (m_MaxIndices == 0 || indexCount > 0))
    {
        const ReleaseRecord record{m_Stride, vertexCount, indexCount, m_Topology, chunk};
        ThreadedStreamWriter writer = m_Client.Writer();
        writer.WriteCommand(kGfxCmdReleaseDynamicGeometryChunk);
        writer.WriteRecord(&record, sizeof(record), 8);
        // Blocks by the stream's rule, which the worker's reading follows: chunked in the ring,
        // inline in a display list.
        writer.WriteBlock(m_VertexStaging.data(), std::uint64_t(m_Stride) * vertexCount);
        if (indexCount > 0)
            writer.WriteBlock(m_IndexStaging.data(), std::uint64_t(indexCount) * 2);
        m_Client.GetCurrentStream().SubmitWriteData();
    }
    FreeStaging();
}

void ClientDynamicGeometryBuffer::DrawChunk(DynamicGeometryChunk& chunk, std::uint32_t channelMask,
                                            std::uint32_t availableChannelMask, VertexDeclaration* declaration,
                                            const DynamicGeometryDrawRange* ranges, int rangeCount)
{
    if (!m_Client.IsSerializing())
    {
        DynamicGeometryBuffer* real = RealBuffer();
        if (real != nullptr)
            real->DrawChunk(chunk, channelMask, availableChannelMask,
                            ResolveClientDeclaration(*m_Client.GetDirectDevice(), declaration), ranges, rangeCount);
        return;
    }
    m_Client.BeforeDrawCall();
    const DynamicGeometryDrawRange whole{std::int32_t(m_Stride), 0, std::int32_t(m_ReleasedVertices), 0,
                                         std::int32_t(m_ReleasedIndices)};
    if (ranges == nullptr || rangeCount <= 0)
    {
        ranges = &whole;
        rangeCount = 1;
    }
    if (ranges[0].vertexCount == 0)
        return;
    const DrawRecord record{channelMask, availableChannelMask, declaration, chunk, rangeCount, 0};
    ThreadedStreamWriter writer = m_Client.Writer();
    writer.WriteCommand(kGfxCmdDrawDynamicGeometryChunk);
    writer.WriteRecord(&record, sizeof(record), 8);
    writer.WriteInline(ranges, std::uint64_t(rangeCount) * sizeof(DynamicGeometryDrawRange));
    m_Client.GetCurrentStream().SubmitWriteData();
}
