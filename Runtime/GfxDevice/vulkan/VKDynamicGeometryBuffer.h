#pragma once
// The Vulkan device's dynamic geometry buffer: the chunk records of the device-independent buffer
// live in three pools of 64-record blocks (one per parity of the frame stamp for chunks on the
// main-thread counters, one for the render-thread counters), their vertices and indices come from
// the device's geometry ring, and a draw binds the chunk's slices plus default vertex data for the
// channels a shader wants and the chunk lacks. Lookups of existing records share a spin
// reader-writer lock with growth, so the main thread, the render thread and geometry jobs may ask
// at once; starting a frame empties the pools of its parity (records are reused, never freed,
// while the buffer lives). The draw itself goes through the device's buffer-draw path, handed in.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKRingBuffer.h"

class VKCommandBuffer;

constexpr int kVKGeometryMaxStreams = 5;

// One draw of a chunk as the device's buffer-draw path takes it.
struct VKGeometryDraw
{
    VkBuffer indexBuffer; // null without indices (16-bit)
    VkDeviceSize indexOffset;
    int streamCount;
    VkBuffer streams[kVKGeometryMaxStreams];
    VkDeviceSize offsets[kVKGeometryMaxStreams];
    std::uint32_t strides[kVKGeometryMaxStreams];
    const DynamicGeometryDrawRecord* records;
    int recordCount;
    VertexDeclaration* declaration;
};

struct VKGeometryDeviceHooks
{
    // The device's default vertex data of the kind (1: normals and tangents, 0: the others) for at
    // least vertexCount vertices; false when it has none.
    bool (*getDefaultVertices)(void* device, int kind, std::uint32_t vertexCount, VkBuffer& buffer,
                               VkDeviceSize& offset, std::uint32_t& stride);
    void (*drawBuffers)(void* device, const VKGeometryDraw& draw);
    void* device;
};

// The channels (bit i = ShaderChannel i) that default data may stand in for: normal, colour, the
// first texture coordinate and the tangent.
constexpr std::uint32_t kVKDefaultableChannels = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 7);

class VKDynamicGeometryBuffer : public DynamicGeometryBuffer
{
public:
    VKDynamicGeometryBuffer(VKRingBuffer& ring, const VKGeometryDeviceHooks& hooks);
    ~VKDynamicGeometryBuffer() override;

    // The frame that ring allocations are stamped with, and the recorder that copies ring chunks
    // to their device-local twins (null for rings without twins).
    void SetFrameFence(std::uint64_t frame, VKCommandBuffer* recorder);
    void NewFrame(std::uint32_t frameIndex) override;

    std::size_t GetBlockCount(int pool) const { return m_Pools[pool].blocks.size(); }
    std::uint32_t GetUsedCount(int pool) const { return m_Pools[pool].used; }
    // The pool of a chunk's stamp: 0 and 1 by its parity, 2 for the render-thread counters.
    static int PoolOf(const DynamicGeometryChunk& chunk);

protected:
    DynamicGeometryChunkInfo* GetChunkInfo(DynamicGeometryChunk& chunk, bool create) override;
    void* AllocateVertices(std::uint32_t bytes, DynamicGeometryChunk& chunk) override;
    std::uint16_t* AllocateIndices(std::uint32_t bytes, DynamicGeometryChunk& chunk) override;
    void DrawChunkRanges(DynamicGeometryChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannelMask,
                         VertexDeclaration* declaration, const DynamicGeometryDrawRecord* records, int count,
                         int stride) override;
    void FinishChunk(DynamicGeometryChunk&, std::uint32_t, std::uint32_t) override {}

private:
    struct ChunkRecord
    {
        DynamicGeometryChunkInfo info;
        VKRingAllocation vertices;
        VKRingAllocation indices;
    };
    static constexpr std::uint32_t kBlockRecords = 64;
    struct Pool
    {
        dynamic_array<ChunkRecord*> blocks = dynamic_array<ChunkRecord*>(kMemRenderer);
        std::uint32_t used = 0;
    };

    ChunkRecord* FindRecord(const DynamicGeometryChunk& chunk, bool create);
    void ReadLock() const;
    void ReadUnlock() const;
    void WriteLock() const;
    void WriteUnlock() const;
    VKRingAllocation Allocate(std::uint32_t bytes);

    VKRingBuffer& m_Ring;
    VKGeometryDeviceHooks m_Hooks;
    std::uint64_t m_Frame = 0;
    VKCommandBuffer* m_Recorder = nullptr;
    Pool m_Pools[3];
    // Readers add 1; a writer replaces 0 by -15.
    mutable std::atomic<std::int32_t> m_Lock{0};
};
