#pragma once
// MappedDynamicGeometryBuffer: the OpenGL device's dynamic geometry buffer. Chunks take their
// vertices and their indices from two streams of GL buffers of the device's pool: a chunk gets the
// next bytes of its stream's current buffer, and a buffer too full for a chunk is retired for a
// fresh one. Bytes of a buffer are written once, so a write never waits for the GPU nor touches
// what an earlier chunk drew with. Retired buffers stay with this object until the frame ends (its
// chunks may still be drawn), then go back to the pool, which keeps them until the GPU is past the
// frames that read them.
//
// In the mapped mode a chunk's memory is a mapped range of the GL buffer (unsynchronized, flushed
// explicitly for the bytes written), and streams use buffers of at least the chunk sizes. In the
// uploading mode the caller writes into CPU memory and the release uploads the bytes written. A
// chunk is drawn with its vertices as stream 0; channels whose declaration names stream 1 read the
// device's default values. Used on the thread that owns the device's context.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"

class DataBufferGLES;
class GfxDeviceGLES;
class GLBufferPool;

enum DynamicGeometryModeGLES : int
{
    kDynamicGeometryUploaded = 1,
    kDynamicGeometryMapped = 2,
};

class MappedDynamicGeometryBuffer : public DynamicGeometryBuffer
{
public:
    // The chunk sizes are the smallest buffers the streams take (0: the pool's smallest).
    MappedDynamicGeometryBuffer(GfxDeviceGLES& device, int mode, std::uint32_t vertexChunkSize,
                                std::uint32_t indexChunkSize);
    // Ends open mappings and hands every buffer back to the pool.
    ~MappedDynamicGeometryBuffer() override;

    void NewFrame(std::uint32_t frameIndex) override;
    // The context the buffers belong to is gone: the buffers go back to the pool without a GL call
    // (the pool then forgets them too), and the buffer holds none.
    void ForgetContextBuffers();

    int GetMode() const { return m_Mode; }
    // GL buffers the streams use now, the current ones and those retired in this frame.
    std::size_t GetBufferCount() const;

protected:
    DynamicGeometryChunkInfo* GetChunkInfo(DynamicGeometryChunk& chunk, bool create) override;
    void* AllocateVertices(std::uint32_t bytes, DynamicGeometryChunk& chunk) override;
    std::uint16_t* AllocateIndices(std::uint32_t bytes, DynamicGeometryChunk& chunk) override;
    void DrawChunkRanges(DynamicGeometryChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannelMask,
                         VertexDeclaration* declaration, const DynamicGeometryDrawRecord* records, int count,
                         int stride) override;
    void FinishChunk(DynamicGeometryChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount) override;

private:
    // Bytes of one GL buffer a chunk owns; mapped while the chunk is open in the mapped mode.
    struct Region
    {
        DataBufferGLES* buffer = nullptr;
        std::size_t offset = 0;
        std::size_t size = 0;
        void* mapped = nullptr;
    };
    struct ChunkRecord
    {
        std::uint32_t stamp = 0;
        bool live = false;
        DynamicGeometryChunkInfo info;
        Region vertices;
        Region indices;
        // What the caller writes into in the uploading mode.
        dynamic_array<std::uint8_t> vertexStaging = dynamic_array<std::uint8_t>(kMemGfxDevice);
        dynamic_array<std::uint8_t> indexStaging = dynamic_array<std::uint8_t>(kMemGfxDevice);
    };
    struct Stream
    {
        DataBufferGLES* current = nullptr;
        std::size_t cursor = 0;
        int usageKind = 0;
        std::size_t minimumSize = 0;
    };

    ChunkRecord* FindRecord(const DynamicGeometryChunk& chunk);
    void* Allocate(Stream& stream, Region& region, dynamic_array<std::uint8_t>& staging, std::uint32_t bytes);
    // Commits the bytes written: flushed and unmapped, or uploaded; the stream takes back what the
    // last chunk did not use.
    void Commit(Stream& stream, Region& region, const dynamic_array<std::uint8_t>& staging, std::size_t written);
    void Unmap(Region& region);
    bool IsMapped(const DataBufferGLES* buffer) const;
    void RetireBuffers();

    GfxDeviceGLES& m_Device;
    GLBufferPool& m_Pool;
    int m_Mode;
    Stream m_Vertices;
    Stream m_Indices;
    dynamic_array<ChunkRecord> m_Records{kMemGfxDevice};
    dynamic_array<DataBufferGLES*> m_Retired{kMemGfxDevice};
    // Buffers with an open mapping, once per mapping: GL draws nothing from them.
    dynamic_array<DataBufferGLES*> m_Mapped{kMemGfxDevice};
};
