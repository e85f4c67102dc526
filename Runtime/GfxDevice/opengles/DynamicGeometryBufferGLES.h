#pragma once
// The OpenGL device's dynamic geometry buffer. Each chunk of a frame keeps its vertices and indices
// in CPU memory of its own record (records are found by chunk index and reused in later frames,
// never freed while the buffer lives), so a chunk's memory stays valid until the frame's counters
// advance whatever other chunks are taken meanwhile. A draw writes the chunk into one vertex and
// one index buffer of the device, grown as needed and rewritten by every draw (the device's buffer
// writes orphan the storage an earlier draw still reads), and draws its ranges through the
// device's buffer draws. Record lookups are locked: geometry jobs may take chunks beside the
// device's thread.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/Threads/Mutex.h"

class GfxBuffer;
class GfxDevice;

class DynamicGeometryBufferGLES : public DynamicGeometryBuffer
{
public:
    explicit DynamicGeometryBufferGLES(GfxDevice& device);
    // Deletes the device buffers: the device must still be whole.
    ~DynamicGeometryBufferGLES() override;

    std::size_t GetRecordCount() const { return m_Records.size(); }

protected:
    DynamicGeometryChunkInfo* GetChunkInfo(DynamicGeometryChunk& chunk, bool create) override;
    void* AllocateVertices(std::uint32_t bytes, DynamicGeometryChunk& chunk) override;
    std::uint16_t* AllocateIndices(std::uint32_t bytes, DynamicGeometryChunk& chunk) override;
    void DrawChunkRanges(DynamicGeometryChunk& chunk, std::uint32_t channelMask,
                         std::uint32_t availableChannelMask, VertexDeclaration* declaration,
                         const DynamicGeometryDrawRecord* records, int count, int stride) override;
    void FinishChunk(DynamicGeometryChunk&, std::uint32_t, std::uint32_t) override {}

private:
    struct ChunkRecord
    {
        DynamicGeometryChunkInfo info;
        std::uint32_t stamp = 0;
        dynamic_array<std::uint8_t> vertices = dynamic_array<std::uint8_t>(kMemGfxDevice);
        dynamic_array<std::uint16_t> indices = dynamic_array<std::uint16_t>(kMemGfxDevice);
    };

    // The record of a chunk of the current frame; null for a stale chunk, an index past the limit
    // or without memory.
    ChunkRecord* FindRecord(const DynamicGeometryChunk& chunk, bool create);
    // The device buffer of the target holding at least bytes, made anew when smaller; null when the
    // device makes none.
    GfxBuffer* EnsureBuffer(GfxBuffer*& buffer, int target, std::uint32_t bytes);
    bool WriteBuffer(GfxBuffer* buffer, const void* data, std::uint32_t bytes);

    GfxDevice& m_Device;
    Mutex m_Lock;
    dynamic_array<ChunkRecord*> m_Records = dynamic_array<ChunkRecord*>(kMemGfxDevice);
    GfxBuffer* m_VertexBuffer = nullptr;
    GfxBuffer* m_IndexBuffer = nullptr;
};
