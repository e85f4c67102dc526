#pragma once
// Test helpers: a dynamic geometry buffer over plain memory that records every allocation, commit
// and draw with the bytes drawn, and a null device that hands it out, maps buffers into plain memory
// and records the textures and samplers bound.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

class RecordingGeometryBuffer : public DynamicGeometryBuffer
{
public:
    struct Draw
    {
        std::vector<DynamicGeometryDrawRecord> records;
        std::uint32_t channelMask;
        std::uint32_t availableChannelMask;
        VertexDeclaration* declaration;
        int stride;
        std::vector<std::uint8_t> vertices; // the chunk's committed vertex bytes
        std::vector<std::uint16_t> indices; // its committed indices
    };
    struct Commit
    {
        std::int32_t chunkIndex;
        std::uint32_t vertexCount;
        std::uint32_t indexCount;
    };

    // Allocations beyond these byte counts are refused.
    std::uint32_t vertexByteLimit = 1u << 20;
    std::uint32_t indexByteLimit = 1u << 20;
    int vertexAllocations = 0;
    int indexAllocations = 0;
    std::vector<Commit> commits;
    std::vector<Draw> draws;
    // "vertices <chunk>" and "commit <chunk>" in the order they happened.
    std::vector<std::string> events;

    DynamicGeometryChunkInfo* GetChunkInfo(DynamicGeometryChunk& chunk, bool create) override
    {
        auto found = m_Chunks.find(chunk.index);
        if (found == m_Chunks.end())
        {
            if (!create)
                return nullptr;
            found = m_Chunks.emplace(chunk.index, Storage{}).first;
        }
        return &found->second.info;
    }
    void* AllocateVertices(std::uint32_t bytes, DynamicGeometryChunk& chunk) override
    {
        ++vertexAllocations;
        events.push_back("vertices " + std::to_string(chunk.index));
        if (bytes > vertexByteLimit)
            return nullptr;
        Storage& storage = m_Chunks[chunk.index];
        storage.vertices.assign(bytes, 0xCD);
        return storage.vertices.data();
    }
    std::uint16_t* AllocateIndices(std::uint32_t bytes, DynamicGeometryChunk& chunk) override
    {
        ++indexAllocations;
        if (bytes > indexByteLimit)
            return nullptr;
        Storage& storage = m_Chunks[chunk.index];
        storage.indices.assign(bytes / 2, 0xCDCD);
        return storage.indices.data();
    }
    void DrawChunkRanges(DynamicGeometryChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannelMask,
                         VertexDeclaration* declaration, const DynamicGeometryDrawRecord* records, int count,
                         int stride) override
    {
        Storage& storage = m_Chunks[chunk.index];
        Draw draw{std::vector<DynamicGeometryDrawRecord>(records, records + count), channelMask, availableChannelMask,
                  declaration, stride, {}, {}};
        const std::size_t vertexBytes =
            std::min<std::size_t>(storage.vertices.size(), std::size_t(storage.committedVertices) * stride);
        draw.vertices.assign(storage.vertices.begin(), storage.vertices.begin() + vertexBytes);
        const std::size_t indexCount = std::min<std::size_t>(storage.indices.size(), storage.committedIndices);
        draw.indices.assign(storage.indices.begin(), storage.indices.begin() + indexCount);
        draws.push_back(draw);
    }
    void FinishChunk(DynamicGeometryChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount) override
    {
        commits.push_back(Commit{chunk.index, vertexCount, indexCount});
        events.push_back("commit " + std::to_string(chunk.index));
        Storage& storage = m_Chunks[chunk.index];
        storage.committedVertices = vertexCount;
        storage.committedIndices = indexCount;
    }

private:
    struct Storage
    {
        DynamicGeometryChunkInfo info;
        std::vector<std::uint8_t> vertices;
        std::vector<std::uint16_t> indices;
        std::uint32_t committedVertices = 0;
        std::uint32_t committedIndices = 0;
    };
    std::map<std::int32_t, Storage> m_Chunks;
};

// A null device whose dynamic geometry buffer is a RecordingGeometryBuffer.
class RecordingGfxDevice : public NullGfxDevice
{
public:
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override
    {
        ++buffersCreated;
        return MOXEL_NEW(RecordingGeometryBuffer, GetMemoryLabel());
    }
    RecordingGeometryBuffer& Geometry() { return *static_cast<RecordingGeometryBuffer*>(GetDynamicGeometryBuffer()); }
    void SetTextures(int stage, int count, const TextureBinding* textures) override
    {
        boundTextures.push_back({stage, std::vector<TextureBinding>(textures, textures + count)});
    }
    void SetSamplers(int stage, int count, const SamplerBinding* samplers) override
    {
        boundSamplers.push_back({stage, std::vector<SamplerBinding>(samplers, samplers + count)});
    }
    // Mapping hands out memory of a byte vector per buffer; the ends are recorded.
    void* BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size) override
    {
        ++mappings;
        if (refuseMapping || offset + size > buffer->GetSize())
            return nullptr;
        std::vector<std::uint8_t>& bytes = bufferBytes[buffer];
        bytes.resize(buffer->GetSize());
        return bytes.data() + offset;
    }
    void EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten) override
    {
        unmapped.emplace_back(buffer, bytesWritten);
    }
    bool IsNativeGraphicsJobs() const override { return nativeGraphicsJobs; }
    bool IsShaderActive(int stage) const override { return stage == kShaderStageVertex && programActive; }
    // Answers as a device of that renderer would.
    void SetRenderer(GfxDeviceRenderer renderer) { m_Renderer = renderer; }

    int buffersCreated = 0;
    int mappings = 0;
    bool refuseMapping = false;
    bool nativeGraphicsJobs = false;
    bool programActive = true;
    std::map<GfxBuffer*, std::vector<std::uint8_t>> bufferBytes;
    std::vector<std::pair<GfxBuffer*, std::size_t>> unmapped;
    std::vector<std::pair<int, std::vector<TextureBinding>>> boundTextures;
    std::vector<std::pair<int, std::vector<SamplerBinding>>> boundSamplers;
};
