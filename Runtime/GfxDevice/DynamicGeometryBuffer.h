#pragma once
// DynamicGeometryBuffer: the per-device store of geometry that changes every frame (immediate-mode
// drawing, dynamically batched meshes, particles, text). A caller takes a chunk with the most it
// may write, fills it, releases it with what it actually wrote and draws it, all within one frame:
// a chunk handle carries the stamp of the frame counters it was handed out on and stops being valid
// when they advance. Buffers made on the main thread use the main-thread counters (advanced by
// AdvanceMainThreadGeometryFrame), buffers made on another thread (the real device behind a
// graphics worker) the render-thread counters (advanced by NewFrame).
//
// This base implements the chunk protocol; a concrete buffer hands out the memory, keeps the record
// of each chunk, commits it and issues the draws. Chunk indices are taken atomically, so jobs on
// several threads may take chunks at once.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

class GeometryJobManager;
class GfxDevice;
struct VertexDeclaration;

// The caller's handle of one chunk.
struct DynamicGeometryChunk
{
    void* vertices = nullptr;
    std::uint16_t* indices = nullptr;
    std::int32_t index = -1; // -1: no chunk
    // Low 31 bits: the frame stamp the chunk belongs to; bit 31: handed out on the render-thread
    // counters.
    std::uint32_t stamp = 0;
};

// What a concrete buffer keeps for each chunk it handed out.
struct DynamicGeometryChunkInfo
{
    bool hasIndices = false;
    std::int32_t stride = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t indexCount = 0;
    std::int32_t topology = 0; // GfxPrimitiveType
    // The most the chunk was taken for; what a release reports is clamped to these.
    std::uint32_t maxVertices = 0;
    std::uint32_t maxIndices = 0;
};

// One part of a chunk to draw.
struct DynamicGeometryDrawRange
{
    std::int32_t stride;
    std::int32_t firstVertex; // the base vertex of an indexed draw
    std::int32_t vertexCount;
    std::int32_t firstIndex;
    std::int32_t indexCount;
};

// One draw as the concrete buffer issues it: indexed chunks fill the first index, index count and
// base vertex, the others the first vertex; the vertex count is always filled.
struct DynamicGeometryDrawRecord
{
    std::int32_t topology;
    std::int32_t firstIndex;
    std::int32_t indexCount;
    std::int32_t baseVertex;
    std::int32_t firstVertex;
    std::int32_t vertexCount;
    std::int32_t reserved[2];
};

class DynamicGeometryBuffer
{
public:
    DynamicGeometryBuffer();
    virtual ~DynamicGeometryBuffer() = default;
    DynamicGeometryBuffer(const DynamicGeometryBuffer&) = delete;
    DynamicGeometryBuffer& operator=(const DynamicGeometryBuffer&) = delete;

    // Opens a chunk for at most maxVertices of stride bytes and maxIndices 16-bit indices. A chunk
    // record without a valid handle gets a fresh one. A request the buffer cannot serve (beyond its
    // memory, or beyond 32-bit byte counts) is reported with one error line, the chunk is given up
    // and both pointers are null.
    virtual bool GetChunk(std::uint32_t stride, std::uint32_t maxVertices, std::uint32_t maxIndices, int topology,
                          DynamicGeometryChunk& chunk);
    // Commits what was written, clamped to what the chunk was taken for; quads become triangles
    // here on a device without native quads.
    virtual void ReleaseChunk(DynamicGeometryChunk& chunk, std::uint32_t verticesWritten,
                              std::uint32_t indicesWritten);
    // Draws the ranges of a released chunk (its whole contents when rangeCount is 0); an empty
    // chunk draws nothing.
    virtual void DrawChunk(DynamicGeometryChunk& chunk, std::uint32_t channelMask, std::uint32_t availableChannelMask,
                           VertexDeclaration* declaration, const DynamicGeometryDrawRange* ranges, int rangeCount);
    // Starts a new frame of the render-thread counters.
    virtual void NewFrame(std::uint32_t frameIndex);

    // False for no handle; else whether the chunk belongs to the current frame of its counters.
    bool IsChunkValid(const DynamicGeometryChunk& chunk) const;
    bool IsCreatedOffMainThread() const { return m_CreatedOffMainThread; }
    bool IsChunkOpen() const { return m_ChunkOpen; }
    // The geometry-job manager whose pending chunk is released before this buffer hands out or
    // draws a chunk, and the device it releases on.
    void SetGeometryJobManager(GeometryJobManager* manager, GfxDevice* device)
    {
        m_JobManager = manager;
        m_JobDevice = device;
    }

protected:
    // The record of a chunk (made when create is set); null when the buffer has none for it.
    virtual DynamicGeometryChunkInfo* GetChunkInfo(DynamicGeometryChunk& chunk, bool create) = 0;
    virtual void* AllocateVertices(std::uint32_t bytes, DynamicGeometryChunk& chunk) = 0;
    virtual std::uint16_t* AllocateIndices(std::uint32_t bytes, DynamicGeometryChunk& chunk) = 0;
    virtual void DrawChunkRanges(DynamicGeometryChunk& chunk, std::uint32_t channelMask,
                                 std::uint32_t availableChannelMask, VertexDeclaration* declaration,
                                 const DynamicGeometryDrawRecord* records, int count, int stride) = 0;
    // Commits the counts written; with 0 and 0 gives the chunk up.
    virtual void FinishChunk(DynamicGeometryChunk& chunk, std::uint32_t vertexCount, std::uint32_t indexCount) = 0;

private:
    friend void AssignChunkHandle(DynamicGeometryChunk& chunk, const DynamicGeometryBuffer& buffer);
    void FinishPendingJobChunk();
    // Reports the request, gives the chunk up and clears its pointers; false.
    bool RefuseChunk(DynamicGeometryChunk& chunk, std::uint32_t stride, std::uint32_t maxVertices,
                     std::uint32_t maxIndices);

    // Quad indices written by the caller, turned into triangles at release.
    dynamic_array<std::uint16_t> m_QuadIndices;
    GeometryJobManager* m_JobManager = nullptr;
    GfxDevice* m_JobDevice = nullptr;
    bool m_ChunkOpen = false;
    bool m_CreatedOffMainThread;
};

// Gives the chunk a fresh handle on the buffer's counters, with no memory yet.
void AssignChunkHandle(DynamicGeometryChunk& chunk, const DynamicGeometryBuffer& buffer);
// Ends the main thread's geometry frame: returns its stamp, then starts the next one. Called once
// a frame; the stamp is then handed to GfxDevice::AdvanceDynamicGeometryBufferFrame.
std::uint32_t AdvanceMainThreadGeometryFrame();
// The primitives that count vertices or indices make in a topology (never below 0).
std::uint32_t GetPrimitiveCount(int topology, std::uint32_t count);
