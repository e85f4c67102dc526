#pragma once
// The threaded client's dynamic geometry buffer: a chunk is staged in client memory from GetChunk
// to ReleaseChunk, which copies what was written into the command stream; the worker then takes a
// real chunk of the same size from the real device's buffer and draws it when the draw command
// comes. When the client does not serialise, every call goes to the real device's buffer.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"

class GfxDeviceClient;

class ClientDynamicGeometryBuffer : public DynamicGeometryBuffer
{
public:
    explicit ClientDynamicGeometryBuffer(GfxDeviceClient& client) : m_Client(client) {}

    bool GetChunk(std::uint32_t stride, std::uint32_t maxVertices, std::uint32_t maxIndices, int topology,
                  DynamicGeometryChunk& chunk) override;
    void ReleaseChunk(DynamicGeometryChunk& chunk, std::uint32_t verticesWritten, std::uint32_t indicesWritten) override;
    void DrawChunk(DynamicGeometryChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannelMask,
                   VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges, int rangeCount) override;

    // The command's fixed part: the chunk's sizes and the client's chunk handle.
    struct ReleaseRecord
    {
        std::uint32_t stride;
        std::uint32_t vertexCount;
        std::uint32_t indexCount;
        std::uint32_t topology;
        DynamicGeometryChunk chunk;
    };
    struct DrawRecord
    {
        std::uint32_t channelMask;
        std::uint32_t availableChannelMask;
        VertexDeclaration* declaration;
        DynamicGeometryChunk chunk;
        std::int32_t rangeCount;
        std::int32_t padding;
    };

protected:
    // The staging arrays stand in for the base's chunk memory: none of these is reached.
    DynamicGeometryChunkInfo* GetChunkInfo(DynamicGeometryChunk&, bool) override { return nullptr; }
    void* AllocateVertices(std::uint32_t, DynamicGeometryChunk&) override { return nullptr; }
    std::uint16_t* AllocateIndices(std::uint32_t, DynamicGeometryChunk&) override { return nullptr; }
    void DrawChunkRanges(DynamicGeometryChunk&, std::uint32_t, std::uint32_t, VertexDeclaration*,
                         const DynamicGeometryDrawRecord*, int, int) override
    {
    }
    void FinishChunk(DynamicGeometryChunk&, std::uint32_t, std::uint32_t) override {}

private:
    DynamicGeometryBuffer* RealBuffer() const;
    void FreeStaging();

    GfxDeviceClient& m_Client;
    dynamic_array<std::uint8_t> m_VertexStaging = dynamic_array<std::uint8_t>(kMemTempAlloc);
    dynamic_array<std::uint16_t> m_IndexStaging = dynamic_array<std::uint16_t>(kMemTempAlloc);
    std::uint32_t m_MaxVertices = 0;
    std::uint32_t m_MaxIndices = 0;
    std::uint32_t m_ReleasedVertices = 0;
    std::uint32_t m_ReleasedIndices = 0;
    std::uint32_t m_Stride = 0;
    std::uint32_t m_Topology = 0;
    bool m_Granted = false;
};
