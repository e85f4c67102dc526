#include "Runtime/GfxDevice/vulkan/VKDynamicGeometryBuffer.h"

#include <algorithm>
#include <immintrin.h>

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
// Chunk indices beyond this many records in one frame are refused rather than grown to.
constexpr std::uint32_t kMaxChunkRecords = 1u << 16;
constexpr std::int32_t kWriterHolds = -15;
} // namespace

VKDynamicGeometryBuffer::VKDynamicGeometryBuffer(VKRingBuffer& ring, const VKGeometryDeviceHooks& hooks)
    : m_Ring(ring), m_Hooks(hooks)
{
}

VKDynamicGeometryBuffer::~VKDynamicGeometryBuffer()
{
    for (Pool& pool : m_Pools)
    {
        for (ChunkRecord* block : pool.blocks)
            MOXEL_FREE(kMemRenderer, block);
        pool.blocks.clear();
        pool.used = 0;
    }
}

void VKDynamicGeometryBuffer::ReadLock() const
{
    std::int32_t value = m_Lock.load(std::memory_order_relaxed);
    for (;;)
    {
        if (value >= 0 && m_Lock.compare_exchange_weak(value, value + 1, std::memory_order_acquire))
            return;
        _mm_pause();
        value = m_Lock.load(std::memory_order_relaxed);
    }
}

void VKDynamicGeometryBuffer::ReadUnlock() const
{
    m_Lock.fetch_sub(1, std::memory_order_release);
}

void VKDynamicGeometryBuffer::WriteLock() const
{
    std::int32_t expected = 0;
    while (!m_Lock.compare_exchange_weak(expected, kWriterHolds, std::memory_order_acquire))
    {
        expected = 0;
        _mm_pause();
    }
}

void VKDynamicGeometryBuffer::WriteUnlock() const
{
    m_Lock.store(0, std::memory_order_release);
}

int VKDynamicGeometryBuffer::PoolOf(const DynamicGeometryChunk& chunk)
{
    return (chunk.stamp & 0x80000000u) != 0 ? 2 : static_cast<int>(chunk.stamp & 1);
}

void VKDynamicGeometryBuffer::SetFrameFence(std::uint64_t frame, VKCommandBuffer* recorder)
{
    m_Frame = frame;
    m_Recorder = recorder;
}

void VKDynamicGeometryBuffer::NewFrame(std::uint32_t frameIndex)
{
    WriteLock();
    DynamicGeometryBuffer::NewFrame(frameIndex);
    m_Pools[frameIndex & 1].used = 0;
    m_Pools[2].used = 0;
    WriteUnlock();
}

VKDynamicGeometryBuffer::ChunkRecord* VKDynamicGeometryBuffer::FindRecord(const DynamicGeometryChunk& chunk,
                                                                          bool create)
{
    if (chunk.index < 0)
        return nullptr;
    const std::uint32_t index = static_cast<std::uint32_t>(chunk.index);
    Pool& pool = m_Pools[PoolOf(chunk)];
    ReadLock();
    if (index < pool.used)
    {
        ChunkRecord* record = &pool.blocks[index / kBlockRecords][index % kBlockRecords];
        ReadUnlock();
        return record;
    }
    ReadUnlock();
    if (!create || index >= kMaxChunkRecords)
        return nullptr;
    WriteLock();
    while (pool.used <= index)
    {
        if (pool.used == pool.blocks.size() * kBlockRecords)
        {
            ChunkRecord* block = static_cast<ChunkRecord*>(
                MOXEL_MALLOC_ALIGNED(kMemRenderer, sizeof(ChunkRecord) * kBlockRecords, alignof(ChunkRecord)));
            if (block == nullptr || !pool.blocks.push_back(block))
            {
                if (block != nullptr)
                    MOXEL_FREE(kMemRenderer, block);
                WriteUnlock();
                return nullptr;
            }
        }
        ChunkRecord& fresh = pool.blocks[pool.used / kBlockRecords][pool.used % kBlockRecords];
        fresh = ChunkRecord{};
        fresh.info.topology = -1;
        ++pool.used;
    }
    ChunkRecord* record = &pool.blocks[index / kBlockRecords][index % kBlockRecords];
    WriteUnlock();
    return record;
}

DynamicGeometryChunkInfo* VKDynamicGeometryBuffer::GetChunkInfo(DynamicGeometryChunk& chunk, bool create)
{
    ChunkRecord* record = FindRecord(chunk, create);
    return record != nullptr ? &record->info : nullptr;
}

VKRingAllocation VKDynamicGeometryBuffer::Allocate(std::uint32_t bytes)
{
    return m_Recorder != nullptr ? m_Ring.Allocate(bytes, m_Recorder, m_Frame)
                                 : m_Ring.AllocateWithoutRecorder(bytes, m_Frame);
}

void* VKDynamicGeometryBuffer::AllocateVertices(std::uint32_t bytes, DynamicGeometryChunk& chunk)
{
    ChunkRecord* record = FindRecord(chunk, true);
    if (record == nullptr)
        return nullptr;
    record->vertices = Allocate(bytes);
    return record->vertices.pointer;
}

std::uint16_t* VKDynamicGeometryBuffer::AllocateIndices(std::uint32_t bytes, DynamicGeometryChunk& chunk)
{
    ChunkRecord* record = FindRecord(chunk, true);
    if (record == nullptr)
        return nullptr;
    record->indices = Allocate(bytes);
    return static_cast<std::uint16_t*>(record->indices.pointer);
}

void VKDynamicGeometryBuffer::DrawChunkRanges(DynamicGeometryChunk& chunk, std::uint32_t channelMask,
                                              std::uint32_t availableChannelMask, VertexDeclaration* declaration,
                                              const DynamicGeometryDrawRecord* records, int count, int stride)
{
    ChunkRecord* record = FindRecord(chunk, false);
    if (record == nullptr || record->vertices.buffer == VK_NULL_HANDLE || stride <= 0 || count <= 0 ||
        m_Hooks.drawBuffers == nullptr)
        return;
    const bool indexed = record->info.hasIndices;
    if (indexed && record->indices.buffer == VK_NULL_HANDLE)
        return;
    // The default data must cover the furthest vertex any record reads.
    std::uint64_t vertexCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const std::int64_t start = indexed ? records[i].baseVertex : records[i].firstVertex;
        vertexCount = std::max<std::uint64_t>(vertexCount, static_cast<std::uint64_t>(std::max<std::int64_t>(start, 0)) +
                                                               static_cast<std::uint32_t>(records[i].vertexCount));
    }
    VKGeometryDraw draw = {};
    draw.indexBuffer = indexed ? record->indices.buffer : VK_NULL_HANDLE;
    draw.indexOffset = indexed ? record->indices.offset : 0;
    draw.streams[0] = record->vertices.buffer;
    draw.offsets[0] = record->vertices.offset;
    draw.strides[0] = static_cast<std::uint32_t>(stride);
    draw.streamCount = 1;
    const std::uint32_t missing = kVKDefaultableChannels & channelMask & ~availableChannelMask;
    for (int channel = 0; channel < 8 && draw.streamCount < kVKGeometryMaxStreams; ++channel)
    {
        if ((missing & (1u << channel)) == 0 || m_Hooks.getDefaultVertices == nullptr)
            continue;
        const int kind = channel == 1 || channel == 7 ? 1 : 0;
        const int stream = draw.streamCount;
        if (m_Hooks.getDefaultVertices(m_Hooks.device, kind, static_cast<std::uint32_t>(vertexCount),
                                       draw.streams[stream], draw.offsets[stream], draw.strides[stream]))
            ++draw.streamCount;
    }
    draw.records = records;
    draw.recordCount = count;
    draw.declaration = declaration;
    m_Hooks.drawBuffers(m_Hooks.device, draw);
}
