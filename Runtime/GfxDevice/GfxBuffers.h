#pragma once
// What draws hand the graphics device: device vertex and index buffers (GfxBuffer, which each
// device derives), vertex input layouts (VertexDeclaration, made and cached by the device), the
// stream list of one draw (at most four streams) and the index or vertex range of one draw.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// What a device buffer holds and how it is used.
enum GfxBufferTarget : std::int32_t
{
    kGfxBufferTargetVertex = 0,
    kGfxBufferTargetIndex = 1,
    kGfxBufferTargetConstant = 2,
    kGfxBufferTargetCompute = 3,
};

enum GfxBufferUsage : std::int32_t
{
    kGfxBufferUsageStatic = 0,
    kGfxBufferUsageDynamic = 1,
    kGfxBufferUsageStream = 2,
};

// How compute programs may use a compute buffer (GfxBufferDesc::computeUsage); a buffer made with
// any of them is one compute programs can use.
enum GfxComputeBufferUsage : std::uint32_t
{
    kGfxComputeBufferDefault = 0x04,   // structured data
    kGfxComputeBufferRaw = 0x08,       // byte-addressed data
    kGfxComputeBufferAppend = 0x10,    // append and consume, with a hidden counter
    kGfxComputeBufferCounter = 0x20,   // structured data with a hidden counter
    kGfxComputeBufferIndirectArgs = 0x40, // the arguments of indirect draws and dispatches
};

struct GfxBufferDesc
{
    std::uint32_t size; // bytes
    std::int32_t target; // GfxBufferTarget
    std::int32_t usage;  // GfxBufferUsage
    std::uint32_t stride;
    // For the compute target: GfxComputeBufferUsage bits, and the ComputeBufferID the buffer is
    // known by; 0 lets the device take a new id itself. A caller that takes the id beforehand
    // (from the real device) knows it at once, even when the buffer is made later on the render
    // thread.
    std::uint32_t computeUsage = 0;
    std::uint32_t computeBufferID = 0;
};

// A device buffer of vertices, indices, constants or compute data, with the description it was made
// from. The device that made it deletes it (GfxDevice::DeleteBuffer); while it lives it is linked
// into that device's list of live buffers, and it unlinks itself when destroyed.
class GfxBuffer
{
public:
    GfxBuffer() : m_Desc{0, kGfxBufferTargetVertex, kGfxBufferUsageStatic, 0} {}
    explicit GfxBuffer(const GfxBufferDesc& desc) : m_Desc(desc) {}
    virtual ~GfxBuffer() { UnlinkFromList(); }
    GfxBuffer(const GfxBuffer&) = delete;
    GfxBuffer& operator=(const GfxBuffer&) = delete;

    const GfxBufferDesc& GetDesc() const { return m_Desc; }
    std::uint32_t GetSize() const { return m_Desc.size; }

    // The device's live-buffer list: circular and doubly linked through the buffers themselves.
    bool IsInList() const { return m_ListNext != nullptr; }
    void LinkBefore(GfxBuffer& position);
    void UnlinkFromList();
    GfxBuffer* GetNextInList() const { return m_ListNext; }

protected:
    GfxBufferDesc m_Desc;

private:
    GfxBuffer* m_ListPrev = nullptr;
    GfxBuffer* m_ListNext = nullptr;
};

// One vertex channel as a draw reads it: stream, byte offset in a vertex of that stream,
// VertexChannelFormat and component count (dimension 0: the channel is not fed).
struct VertexChannelLayout
{
    std::uint8_t stream;
    std::uint8_t offset;
    std::uint8_t format;
    std::uint8_t dimension;
};

// The input layout of a draw, indexed by ShaderChannel, with the channels the draw wants.
struct VertexDeclarationKey
{
    VertexChannelLayout channels[8];
    std::uint32_t wantedChannels;
    std::uint32_t flags;
};

// Made and owned by the device, one per distinct key.
struct VertexDeclaration
{
    VertexDeclarationKey key;
};

// A counted device buffer shared between its maker and the draws that still read it (the skinned
// vertices of a skinned mesh renderer): the last release deletes the buffer through the calling
// thread's current device, then frees the holder with its label.
class SharedGfxBuffer
{
public:
    // A holder of buffer (may be null) with one reference; null without memory.
    static SharedGfxBuffer* Create(GfxBuffer* buffer, MemLabelIdentifier label);

    SharedGfxBuffer(GfxBuffer* buffer, MemLabelIdentifier label)
        : m_Label(label), m_RefCount(1), m_Buffer(buffer)
    {
    }

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    std::int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    GfxBuffer* GetBuffer() const { return m_Buffer; }

private:
    MemLabelIdentifier m_Label;
    std::atomic<std::int32_t> m_RefCount;
    GfxBuffer* m_Buffer;
};

struct VertexStreamSource
{
    GfxBuffer* buffer;
    std::uint32_t stride;
};

constexpr int kMaxVertexStreamSources = 4;

// The buffers and layout of one draw.
struct MeshBuffers
{
    GfxBuffer* indexBuffer;
    std::int32_t vertexStreamCount;
    VertexStreamSource vertexStreams[kMaxVertexStreamSources];
    VertexDeclaration* vertexDecl;

    // Appends a stream; false, appending nothing, when all four slots are taken.
    bool AppendStream(const VertexStreamSource& source)
    {
        if (vertexStreamCount >= kMaxVertexStreamSources)
            return false;
        vertexStreams[vertexStreamCount++] = source;
        return true;
    }
};

enum GfxPrimitiveType : std::int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// One range of a draw: from the index buffer (first index byte, index count, vertices offset by the
// base vertex) or, without one, from the vertices (first vertex, vertex count). An instance count
// of 0 draws one instance.
struct DrawBuffersRange
{
    std::int32_t topology; // GfxPrimitiveType
    std::uint32_t firstIndexByte;
    std::uint32_t indexCount;
    std::uint32_t baseVertex;
    std::uint32_t firstVertex;
    std::uint32_t vertexCount;
    std::uint32_t instanceCount;
    std::uint32_t reserved;
};

// The kinds of the device's default-value vertex buffers: kind 0 (8 bytes a vertex: 0xFFFFFFFF then
// 0) serves position, colour and the texture coordinates, kind 1 (8 bytes: a packed normal and
// tangent) the normal and the tangent, kind 2 (28 bytes: the floats 0, 0, -1 and 1, 0, 0, -1) the
// same as floats.
enum DefaultVertexBufferKind : int
{
    kDefaultVertexBufferPosition = 0,
    kDefaultVertexBufferNormal = 1,
    kDefaultVertexBufferFloatNormal = 2,
    kDefaultVertexBufferKindCount = 3,
};

// A default-value buffer and the bytes each of its vertices takes.
struct DefaultVertexBuffer
{
    GfxBuffer* buffer;
    std::uint32_t stride;
};
