#include "Runtime/GfxDevice/opengles/MappedDynamicGeometryBuffer.h"

#include <algorithm>

#include "Runtime/GfxDevice/opengles/GLBufferPool.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Chunks start on this many bytes: every vertex attribute and index format is aligned then.
constexpr std::size_t kChunkAlignment = 16;
// Writes go to bytes no draw has read, so nothing needs to wait for the GPU.
constexpr GLbitfield kChunkMapAccess =
    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
// Draw ranges of this many records are built on the stack.
constexpr int kStackRanges = 62;

std::size_t AlignChunk(std::size_t offset)
{
    return (offset + kChunkAlignment - 1) & ~(kChunkAlignment - 1);
}
} // namespace

MappedDynamicGeometryBuffer::MappedDynamicGeometryBuffer(GfxDeviceGLES& device, int mode,
                                                         std::uint32_t vertexChunkSize, std::uint32_t indexChunkSize)
    : m_Device(device), m_Pool(*device.GetBufferPool()), m_Mode(mode)
{
    m_Vertices.usageKind = kGLBufferUsageStreamVertex;
    m_Vertices.minimumSize = vertexChunkSize;
    m_Indices.usageKind = kGLBufferUsageStreamIndex;
    m_Indices.minimumSize = indexChunkSize;
}

MappedDynamicGeometryBuffer::~MappedDynamicGeometryBuffer()
{
    for (ChunkRecord& record : m_Records)
    {
        Unmap(record.vertices);
        Unmap(record.indices);
    }
    RetireBuffers();
    m_Pool.ReleaseBuffer(m_Vertices.current);
    m_Pool.ReleaseBuffer(m_Indices.current);
}

void MappedDynamicGeometryBuffer::ForgetContextBuffers()
{
    for (ChunkRecord& record : m_Records)
        record = ChunkRecord();
    m_Mapped.clear();
    RetireBuffers();
    m_Pool.ReleaseBuffer(m_Vertices.current);
    m_Pool.ReleaseBuffer(m_Indices.current);
    m_Vertices.current = nullptr;
    m_Indices.current = nullptr;
}

std::size_t MappedDynamicGeometryBuffer::GetBufferCount() const
{
    return m_Retired.size() + (m_Vertices.current != nullptr ? 1 : 0) + (m_Indices.current != nullptr ? 1 : 0);
}

void MappedDynamicGeometryBuffer::NewFrame(std::uint32_t frameIndex)
{
    DynamicGeometryBuffer::NewFrame(frameIndex);
    // Chunks of the frame that ended are no longer drawn: their retired buffers can go.
    for (ChunkRecord& record : m_Records)
    {
        Unmap(record.vertices);
        Unmap(record.indices);
        record.live = false;
    }
    RetireBuffers();
}

void MappedDynamicGeometryBuffer::RetireBuffers()
{
    for (DataBufferGLES* buffer : m_Retired)
        m_Pool.ReleaseBuffer(buffer);
    m_Retired.clear();
}

MappedDynamicGeometryBuffer::ChunkRecord* MappedDynamicGeometryBuffer::FindRecord(const DynamicGeometryChunk& chunk)
{
    if (chunk.index < 0 || static_cast<std::size_t>(chunk.index) >= m_Records.size() || !IsChunkValid(chunk))
        return nullptr;
    ChunkRecord& record = m_Records[static_cast<std::size_t>(chunk.index)];
    return record.live && record.stamp == chunk.stamp ? &record : nullptr;
}

DynamicGeometryChunkInfo* MappedDynamicGeometryBuffer::GetChunkInfo(DynamicGeometryChunk& chunk, bool create)
{
    if (!create)
    {
        ChunkRecord* record = FindRecord(chunk);
        return record != nullptr ? &record->info : nullptr;
    }
    if (chunk.index < 0)
        return nullptr;
    const std::size_t index = static_cast<std::size_t>(chunk.index);
    if (index >= m_Records.size() && !m_Records.resize(index + 1))
        return nullptr;
    ChunkRecord& record = m_Records[index];
    // A record taken again gives up what it held: its bytes stay unused until their buffer retires.
    Unmap(record.vertices);
    Unmap(record.indices);
    record.stamp = chunk.stamp;
    record.live = true;
    record.info = DynamicGeometryChunkInfo();
    record.vertices = Region();
    record.indices = Region();
    return &record.info;
}

void* MappedDynamicGeometryBuffer::Allocate(Stream& stream, Region& region, dynamic_array<std::uint8_t>& staging,
                                            std::uint32_t bytes)
{
    Unmap(region);
    region = Region();
    std::size_t start = AlignChunk(stream.cursor);
    if (stream.current == nullptr || start > stream.current->GetSize() || bytes > stream.current->GetSize() - start)
    {
        if (stream.current != nullptr && !m_Retired.push_back(stream.current))
            return nullptr;
        stream.current = m_Pool.AcquireBuffer(std::max<std::size_t>(bytes, stream.minimumSize), stream.usageKind);
        stream.cursor = 0;
        start = 0;
        if (stream.current == nullptr || stream.current->GetName() == 0 || stream.current->GetSize() < bytes)
            return nullptr;
    }
    void* memory = nullptr;
    if (m_Mode == kDynamicGeometryMapped)
    {
        memory = stream.current->Map(start, bytes, kChunkMapAccess);
        if (memory == nullptr || !m_Mapped.push_back(stream.current))
        {
            if (memory != nullptr)
                stream.current->Unmap();
            return nullptr;
        }
        region.mapped = memory;
    }
    else
    {
        if (!staging.resize(bytes))
            return nullptr;
        memory = staging.data();
    }
    region.buffer = stream.current;
    region.offset = start;
    region.size = bytes;
    stream.cursor = start + bytes;
    return memory;
}

void* MappedDynamicGeometryBuffer::AllocateVertices(std::uint32_t bytes, DynamicGeometryChunk& chunk)
{
    ChunkRecord* record = FindRecord(chunk);
    return record != nullptr ? Allocate(m_Vertices, record->vertices, record->vertexStaging, bytes) : nullptr;
}

std::uint16_t* MappedDynamicGeometryBuffer::AllocateIndices(std::uint32_t bytes, DynamicGeometryChunk& chunk)
{
    ChunkRecord* record = FindRecord(chunk);
    return record != nullptr
               ? static_cast<std::uint16_t*>(Allocate(m_Indices, record->indices, record->indexStaging, bytes))
               : nullptr;
}

void MappedDynamicGeometryBuffer::Unmap(Region& region)
{
    if (region.mapped == nullptr)
        return;
    region.buffer->Unmap();
    region.mapped = nullptr;
    const auto found = std::find(m_Mapped.begin(), m_Mapped.end(), region.buffer);
    if (found != m_Mapped.end())
        m_Mapped.erase(found);
}

bool MappedDynamicGeometryBuffer::IsMapped(const DataBufferGLES* buffer) const
{
    return std::find(m_Mapped.begin(), m_Mapped.end(), buffer) != m_Mapped.end();
}

void MappedDynamicGeometryBuffer::Commit(Stream& stream, Region& region, const dynamic_array<std::uint8_t>& staging,
                                         std::size_t written)
{
    if (region.buffer == nullptr)
        return;
    written = std::min(written, region.size);
    if (region.mapped != nullptr)
    {
        region.buffer->FlushMappedRange(0, written);
        Unmap(region);
    }
    else if (written > 0)
        region.buffer->Update(region.offset, written, staging.data());
    // The newest chunk of the stream gives back what it did not write.
    if (stream.current == region.buffer && stream.cursor == region.offset + region.size)
        stream.cursor = region.offset + written;
    region.size = written;
}

void MappedDynamicGeometryBuffer::FinishChunk(DynamicGeometryChunk& chunk, std::uint32_t vertexCount,
                                              std::uint32_t indexCount)
{
    ChunkRecord* record = FindRecord(chunk);
    if (record == nullptr)
        return;
    const std::size_t stride = static_cast<std::size_t>(std::max(record->info.stride, 0));
    Commit(m_Vertices, record->vertices, record->vertexStaging, stride * vertexCount);
    Commit(m_Indices, record->indices, record->indexStaging, std::size_t{indexCount} * 2);
}

void MappedDynamicGeometryBuffer::DrawChunkRanges(DynamicGeometryChunk& chunk, std::uint32_t channelMask,
                                                  std::uint32_t, VertexDeclaration* declaration,
                                                  const DynamicGeometryDrawRecord* records, int count, int stride)
{
    ChunkRecord* record = FindRecord(chunk);
    if (record == nullptr || record->vertices.buffer == nullptr || stride <= 0 || count <= 0)
        return;
    const bool indexed = record->info.hasIndices;
    if (indexed && record->indices.buffer == nullptr)
        return;
    // GL draws nothing from a buffer with an open mapping.
    if (IsMapped(record->vertices.buffer) || (indexed && IsMapped(record->indices.buffer)))
    {
        LogMessageOnce("OpenGL: a dynamic geometry chunk is drawn while a chunk of its buffer is still open; "
                       "the draw is skipped",
                       kLogModeError, 0);
        return;
    }

    DrawBuffersRange stackRanges[kStackRanges];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* ranges = stackRanges;
    if (count > kStackRanges)
    {
        if (!heapRanges.resize(static_cast<std::size_t>(count)))
            return;
        ranges = heapRanges.data();
    }
    // Ranges reading vertices past those written are left out.
    const std::uint64_t committedVertices = record->vertices.size / static_cast<std::size_t>(stride);
    int rangeCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const DynamicGeometryDrawRecord& draw = records[i];
        const std::int64_t start = indexed ? draw.baseVertex : draw.firstVertex;
        if (start < 0 || draw.vertexCount < 0 || draw.firstIndex < 0 || draw.indexCount < 0 ||
            std::uint64_t(start) + std::uint64_t(draw.vertexCount) > committedVertices)
        {
            LogMessageOnce("OpenGL: a dynamic geometry draw range reads past the chunk's vertices; skipped",
                           kLogModeError, 0);
            continue;
        }
        DrawBuffersRange& range = ranges[rangeCount++];
        range = DrawBuffersRange{draw.topology, 0, 0, 0, 0, static_cast<std::uint32_t>(draw.vertexCount), 1, 0};
        if (indexed)
        {
            range.firstIndexByte = static_cast<std::uint32_t>(draw.firstIndex) * 2u;
            range.indexCount = static_cast<std::uint32_t>(draw.indexCount);
            range.baseVertex = static_cast<std::uint32_t>(draw.baseVertex);
        }
        else
            range.firstVertex = static_cast<std::uint32_t>(draw.firstVertex);
    }
    if (rangeCount == 0)
        return;
    const GLVertexStream stream = {record->vertices.buffer, record->vertices.buffer->GetName(),
                                   static_cast<std::uint32_t>(stride), record->vertices.offset};
    GLDrawGeometry geometry = {&stream, 1, false, nullptr, 0, 0, 0};
    if (indexed)
    {
        geometry.indexed = true;
        geometry.indexData = record->indices.buffer;
        geometry.indexBuffer = record->indices.buffer->GetName();
        geometry.indexOffset = record->indices.offset;
        geometry.indexBytes = record->indices.size;
    }
    m_Device.DrawGeometry(geometry, ranges, rangeCount, declaration, channelMask);
}
