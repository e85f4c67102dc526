#include "Runtime/GfxDevice/opengles/DynamicGeometryBufferGLES.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Chunk indices beyond this many records in one frame are refused rather than grown to.
constexpr std::uint32_t kMaxChunkRecords = 1u << 16;
// Device buffers grow in steps of at least this many bytes.
constexpr std::uint32_t kMinimumBufferBytes = 64 * 1024;

std::uint32_t GrownSize(std::uint32_t bytes)
{
    std::uint32_t size = kMinimumBufferBytes;
    while (size < bytes && size < 0x80000000u)
        size *= 2;
    return size < bytes ? bytes : size;
}
} // namespace

DynamicGeometryBufferGLES::DynamicGeometryBufferGLES(GfxDevice& device) : m_Device(device) {}

DynamicGeometryBufferGLES::~DynamicGeometryBufferGLES()
{
    if (m_VertexBuffer != nullptr)
        m_Device.DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != nullptr)
        m_Device.DeleteBuffer(m_IndexBuffer);
    for (ChunkRecord* record : m_Records)
        MOXEL_DELETE(record, kMemGfxDevice);
}

DynamicGeometryBufferGLES::ChunkRecord*
DynamicGeometryBufferGLES::FindRecord(const DynamicGeometryChunk& chunk, bool create)
{
    if (chunk.index < 0 || static_cast<std::uint32_t>(chunk.index) >= kMaxChunkRecords ||
        !IsChunkValid(chunk))
        return nullptr;
    const std::size_t index = static_cast<std::size_t>(chunk.index);
    Mutex::AutoLock lock(m_Lock);
    if (index >= m_Records.size())
    {
        if (!create || !m_Records.resize(index + 1, nullptr))
            return nullptr;
    }
    ChunkRecord*& record = m_Records[index];
    if (record == nullptr)
    {
        if (!create)
            return nullptr;
        record = MOXEL_NEW(ChunkRecord, kMemGfxDevice);
        if (record == nullptr)
            return nullptr;
    }
    if (create)
    {
        record->stamp = chunk.stamp;
        record->info = DynamicGeometryChunkInfo();
    }
    // A record last taken in another frame belongs to no chunk of this one.
    return record->stamp == chunk.stamp ? record : nullptr;
}

DynamicGeometryChunkInfo* DynamicGeometryBufferGLES::GetChunkInfo(DynamicGeometryChunk& chunk, bool create)
{
    ChunkRecord* record = FindRecord(chunk, create);
    return record != nullptr ? &record->info : nullptr;
}

void* DynamicGeometryBufferGLES::AllocateVertices(std::uint32_t bytes, DynamicGeometryChunk& chunk)
{
    ChunkRecord* record = FindRecord(chunk, false);
    if (record == nullptr || !record->vertices.resize(bytes))
        return nullptr;
    return record->vertices.data();
}

std::uint16_t* DynamicGeometryBufferGLES::AllocateIndices(std::uint32_t bytes, DynamicGeometryChunk& chunk)
{
    ChunkRecord* record = FindRecord(chunk, false);
    if (record == nullptr || !record->indices.resize(bytes / 2))
        return nullptr;
    return record->indices.data();
}

GfxBuffer* DynamicGeometryBufferGLES::EnsureBuffer(GfxBuffer*& buffer, int target, std::uint32_t bytes)
{
    if (buffer != nullptr && buffer->GetSize() >= bytes)
        return buffer;
    if (buffer != nullptr)
        m_Device.DeleteBuffer(buffer);
    const std::uint32_t stride = target == kGfxBufferTargetIndex ? 2 : 0;
    buffer = m_Device.CreateBuffer(GfxBufferDesc{GrownSize(bytes), target, kGfxBufferUsageDynamic, stride},
                                   nullptr, 0);
    return buffer;
}

bool DynamicGeometryBufferGLES::WriteBuffer(GfxBuffer* buffer, const void* data, std::uint32_t bytes)
{
    void* destination = m_Device.BeginBufferWrite(buffer, 0, bytes);
    if (destination == nullptr)
        return false;
    std::memcpy(destination, data, bytes);
    m_Device.EndBufferWrite(buffer, bytes);
    return true;
}

void DynamicGeometryBufferGLES::DrawChunkRanges(DynamicGeometryChunk& chunk, std::uint32_t channelMask,
                                                std::uint32_t /*availableChannelMask*/,
                                                VertexDeclaration* declaration,
                                                const DynamicGeometryDrawRecord* records, int count,
                                                int stride)
{
    ChunkRecord* record = FindRecord(chunk, false);
    if (record == nullptr || count <= 0 || stride <= 0)
        return;
    const DynamicGeometryChunkInfo& info = record->info;
    const std::uint64_t vertexBytes =
        static_cast<std::uint64_t>(info.vertexCount) * static_cast<std::uint32_t>(stride);
    if (vertexBytes == 0 || vertexBytes > record->vertices.size())
        return;
    GfxBuffer* vertices =
        EnsureBuffer(m_VertexBuffer, kGfxBufferTargetVertex, static_cast<std::uint32_t>(vertexBytes));
    if (vertices == nullptr ||
        !WriteBuffer(vertices, record->vertices.data(), static_cast<std::uint32_t>(vertexBytes)))
        return;
    GfxBuffer* indices = nullptr;
    if (info.hasIndices)
    {
        const std::uint32_t indexBytes = info.indexCount * 2u;
        if (indexBytes == 0 || info.indexCount > record->indices.size())
            return;
        indices = EnsureBuffer(m_IndexBuffer, kGfxBufferTargetIndex, indexBytes);
        if (indices == nullptr || !WriteBuffer(indices, record->indices.data(), indexBytes))
            return;
    }
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    if (!ranges.resize(static_cast<std::size_t>(count)))
        return;
    for (int i = 0; i < count; ++i)
    {
        const DynamicGeometryDrawRecord& draw = records[i];
        ranges[i] = DrawBuffersRange{draw.topology,
                                     static_cast<std::uint32_t>(draw.firstIndex) * 2u,
                                     static_cast<std::uint32_t>(draw.indexCount),
                                     static_cast<std::uint32_t>(draw.baseVertex),
                                     static_cast<std::uint32_t>(draw.firstVertex),
                                     static_cast<std::uint32_t>(draw.vertexCount),
                                     1,
                                     0};
    }
    const VertexStreamSource streams[] = {{vertices, static_cast<std::uint32_t>(stride)}};
    m_Device.DrawBuffers(indices, streams, 1, ranges.data(), count, declaration, channelMask);
}
