#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"

#include <algorithm>
#include <atomic>

#include "Runtime/GfxDevice/GeometryJobManager.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The frame counters of chunk handles: a stamp per frame and the chunks handed out in it, one pair
// for buffers of the main thread and one for buffers of the render thread.
struct GeometryFrameCounters
{
    std::atomic<std::uint32_t> stamp{0};
    std::atomic<std::uint32_t> chunkCount{0};
};
GeometryFrameCounters s_MainThreadCounters;
GeometryFrameCounters s_RenderThreadCounters;

constexpr std::uint32_t kStampMask = 0x7FFFFFFFu;
constexpr std::uint32_t kRenderThreadStampBit = 0x80000000u;
// Draw records of this many ranges live on the stack.
constexpr int kStackDrawRecords = 62;

GeometryFrameCounters& CountersOf(const DynamicGeometryBuffer& buffer)
{
    return buffer.IsCreatedOffMainThread() ? s_RenderThreadCounters : s_MainThreadCounters;
}

bool DrawsQuadsAsTriangles(int topology)
{
    return topology == kPrimitiveQuads && !GetGraphicsCaps()->nativeQuadsAvailable;
}
} // namespace

DynamicGeometryBuffer::DynamicGeometryBuffer()
    : m_QuadIndices(kMemTempAlloc), m_CreatedOffMainThread(!CurrentThreadIsMainThread())
{
}

void AssignChunkHandle(DynamicGeometryChunk& chunk, const DynamicGeometryBuffer& buffer)
{
    GeometryFrameCounters& counters = CountersOf(buffer);
    chunk.index = static_cast<std::int32_t>(counters.chunkCount.fetch_add(1, std::memory_order_relaxed));
    chunk.stamp = counters.stamp.load(std::memory_order_relaxed) & kStampMask;
    if (buffer.IsCreatedOffMainThread())
        chunk.stamp |= kRenderThreadStampBit;
    chunk.vertices = nullptr;
    chunk.indices = nullptr;
}

std::uint32_t AdvanceMainThreadGeometryFrame()
{
    const std::uint32_t stamp = s_MainThreadCounters.stamp.load(std::memory_order_relaxed);
    s_MainThreadCounters.chunkCount.store(0, std::memory_order_relaxed);
    s_MainThreadCounters.stamp.store(stamp + 1, std::memory_order_relaxed);
    return stamp;
}

std::uint32_t GetPrimitiveCount(int topology, std::uint32_t count)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return count / 3;
    // A strip of fewer than three vertices, or a line strip of fewer than two, makes nothing.
    case kPrimitiveTriangleStrip: return count > 2 ? count - 2 : 0;
    case kPrimitiveQuads: return count / 4 * 2;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return count > 1 ? count - 1 : 0;
    case kPrimitivePoints: return count;
    default: return 0;
    }
}

bool DynamicGeometryBuffer::IsChunkValid(const DynamicGeometryChunk& chunk) const
{
    if (chunk.index == -1)
        return false;
    return (chunk.stamp & kStampMask) == (CountersOf(*this).stamp.load(std::memory_order_relaxed) & kStampMask);
}

bool DynamicGeometryBuffer::RefuseChunk(DynamicGeometryChunk& chunk, std::uint32_t stride, std::uint32_t maxVertices,
                                        std::uint32_t maxIndices)
{
    ErrorString(FormatString("Dynamic geometry chunk of %u vertices of %u bytes and %u indices cannot be handed out",
                             maxVertices, stride, maxIndices)
                    .c_str());
    FinishChunk(chunk, 0, 0);
    chunk.vertices = nullptr;
    chunk.indices = nullptr;
    m_ChunkOpen = false;
    return false;
}

void DynamicGeometryBuffer::FinishPendingJobChunk()
{
    if (m_JobManager != nullptr)
        m_JobManager->FinishDynamicGeometryChunk(*m_JobDevice);
}

bool DynamicGeometryBuffer::GetChunk(std::uint32_t stride, std::uint32_t maxVertices, std::uint32_t maxIndices,
                                     int topology, DynamicGeometryChunk& chunk)
{
    FinishPendingJobChunk();
    if (chunk.index == -1 || !IsChunkValid(chunk))
        AssignChunkHandle(chunk, *this);
    // A record taken again in its frame must not keep pointers of its earlier use.
    chunk.vertices = nullptr;
    chunk.indices = nullptr;
    DynamicGeometryChunkInfo* info = GetChunkInfo(chunk, true);
    const std::uint64_t vertexBytes = static_cast<std::uint64_t>(stride) * maxVertices;
    const std::uint64_t indexBytes = DrawsQuadsAsTriangles(topology) ? 0 : 2ull * maxIndices;
    if (info == nullptr || vertexBytes > UINT32_MAX || indexBytes > UINT32_MAX)
        return RefuseChunk(chunk, stride, maxVertices, maxIndices);
    info->stride = static_cast<std::int32_t>(stride);
    info->topology = topology;
    info->vertexCount = maxVertices;
    info->maxVertices = maxVertices;
    info->hasIndices = maxIndices != 0;
    info->indexCount = maxIndices;
    info->maxIndices = maxIndices;

    if (DrawsQuadsAsTriangles(topology))
    {
        // The caller writes quad indices into scratch memory; the release writes the triangles.
        if (!m_QuadIndices.resize(maxIndices) || (maxIndices > 0 && m_QuadIndices.data() == nullptr))
            return RefuseChunk(chunk, stride, maxVertices, maxIndices);
        chunk.indices = maxIndices > 0 ? m_QuadIndices.data() : nullptr;
    }
    if (vertexBytes > 0)
    {
        chunk.vertices = AllocateVertices(static_cast<std::uint32_t>(vertexBytes), chunk);
        if (chunk.vertices == nullptr)
            return RefuseChunk(chunk, stride, maxVertices, maxIndices);
    }
    if (indexBytes > 0)
    {
        chunk.indices = AllocateIndices(static_cast<std::uint32_t>(indexBytes), chunk);
        if (chunk.indices == nullptr)
            return RefuseChunk(chunk, stride, maxVertices, maxIndices);
    }
    m_ChunkOpen = true;
    return true;
}

void DynamicGeometryBuffer::ReleaseChunk(DynamicGeometryChunk& chunk, std::uint32_t verticesWritten,
                                         std::uint32_t indicesWritten)
{
    DynamicGeometryChunkInfo* info = GetChunkInfo(chunk, false);
    if (info == nullptr)
        return;
    // More than the chunk was taken for would commit memory nobody wrote, or beyond the chunk.
    info->vertexCount = std::min(verticesWritten, info->maxVertices);
    info->indexCount = std::min(indicesWritten, info->maxIndices);

    if (DrawsQuadsAsTriangles(info->topology))
    {
        const std::uint32_t n = info->hasIndices ? info->indexCount : info->vertexCount;
        const std::uint32_t quads = n / 4;
        std::uint16_t* triangles = quads > 0 ? AllocateIndices(quads * 12, chunk) : nullptr;
        if (triangles != nullptr)
        {
            for (std::uint32_t q = 0; q < quads; ++q)
            {
                std::uint16_t corner[4];
                for (std::uint32_t k = 0; k < 4; ++k)
                    corner[k] = info->hasIndices ? m_QuadIndices[q * 4 + k] : static_cast<std::uint16_t>(q * 4 + k);
                const std::uint16_t order[6] = {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]};
                std::copy(order, order + 6, triangles + q * 6);
            }
            chunk.indices = triangles;
        }
        info->hasIndices = true;
        info->indexCount = triangles != nullptr ? quads * 6 : 0;
        info->topology = kPrimitiveTriangles;
        m_QuadIndices.clear();
        m_QuadIndices.shrink_to_fit();
    }
    FinishChunk(chunk, info->vertexCount, info->indexCount);
    m_ChunkOpen = false;
}

void DynamicGeometryBuffer::DrawChunk(DynamicGeometryChunk& chunk, std::uint32_t channelMask,
                                      std::uint32_t availableChannelMask, VertexDeclaration* declaration,
                                      const DynamicGeometryDrawRange* ranges, int rangeCount)
{
    FinishPendingJobChunk();
    DynamicGeometryChunkInfo* info = GetChunkInfo(chunk, false);
    if (info == nullptr || (info->hasIndices && info->indexCount == 0) || info->vertexCount == 0)
        return;
    const DynamicGeometryDrawRange whole{info->stride, 0, static_cast<std::int32_t>(info->vertexCount), 0,
                                         static_cast<std::int32_t>(info->indexCount)};
    if (ranges == nullptr || rangeCount <= 0)
    {
        ranges = &whole;
        rangeCount = 1;
    }
    DynamicGeometryDrawRecord stackRecords[kStackDrawRecords];
    dynamic_array<DynamicGeometryDrawRecord> heapRecords(kMemTempAlloc);
    DynamicGeometryDrawRecord* records = stackRecords;
    if (rangeCount > kStackDrawRecords)
    {
        if (!heapRecords.resize(static_cast<std::size_t>(rangeCount)))
            return;
        records = heapRecords.data();
    }
    for (int i = 0; i < rangeCount; ++i)
    {
        const DynamicGeometryDrawRange& range = ranges[i];
        DynamicGeometryDrawRecord& record = records[i];
        record = DynamicGeometryDrawRecord{info->topology, 0, 0, 0, 0, range.vertexCount, {0, 0}};
        if (info->hasIndices)
        {
            record.firstIndex = range.firstIndex;
            record.indexCount = range.indexCount;
            record.baseVertex = range.firstVertex;
        }
        else
            record.firstVertex = range.firstVertex;
    }
    DrawChunkRanges(chunk, channelMask, availableChannelMask, declaration, records, rangeCount, ranges[0].stride);
}

void DynamicGeometryBuffer::NewFrame(std::uint32_t frameIndex)
{
    s_RenderThreadCounters.chunkCount.store(0, std::memory_order_relaxed);
    s_RenderThreadCounters.stamp.store(frameIndex + 1, std::memory_order_relaxed);
}
