#pragma once
// The records the threaded device client hands out in place of the real device's objects. Each
// holds the real object in one field, which the graphics worker fills when it runs the creating
// command (or the client itself when it calls the real device directly); commands carry the
// record and the worker reads the real object from it. The client fills every other field.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GeometryJobManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A state object: a copy of its descriptor first (so that a client record reads as the device
// state the interface hands out), then the real device's object.
template <class Device>
struct ClientStateRecord
{
    Device state;
    std::atomic<const Device*> real{nullptr};
};
using ClientBlendState = ClientStateRecord<DeviceBlendState>;
using ClientDepthState = ClientStateRecord<DeviceDepthState>;
using ClientStencilState = ClientStateRecord<DeviceStencilState>;
using ClientRasterState = ClientStateRecord<DeviceRasterState>;

// The real object of a state record handed to the client (null stays null).
template <class Device>
const Device* RealState(const Device* record)
{
    if (record == nullptr)
        return nullptr;
    using Record = ClientStateRecord<Device>;
    static_assert(offsetof(Record, state) == 0, "a client state record starts with the state");
    return reinterpret_cast<const Record*>(record)->real.load(std::memory_order_acquire);
}

// What the client tells of a render surface's use in the frame statistics.
enum ClientSurfaceState : std::int32_t
{
    kClientSurfaceUntouched = 0,
    kClientSurfaceCleared = 1,
    kClientSurfaceDrawn = 2,
    kClientSurfaceSwitchedAway = 3,
};

// A render surface of the client: the shared description, then the real device's record.
struct ClientRenderSurface
{
    RenderSurface common;
    std::atomic<RenderSurface*> real;
    std::int32_t extra;
    std::int32_t state;
};
static_assert(sizeof(ClientRenderSurface) == 48, "client surface records are 48 bytes");

inline ClientRenderSurface* AsClientSurface(RenderSurface* surface)
{
    static_assert(offsetof(ClientRenderSurface, common) == 0, "a client surface starts with the shared part");
    return reinterpret_cast<ClientRenderSurface*>(surface);
}
// The real record of a client surface; null for null.
inline RenderSurface* RealSurface(RenderSurface* surface)
{
    return surface != nullptr ? AsClientSurface(surface)->real.load(std::memory_order_acquire) : nullptr;
}

// A buffer of the client: its description (in the base), the staging block of an open
// BeginBufferWrite and the real buffer.
class ClientGfxBuffer : public GfxBuffer
{
public:
    explicit ClientGfxBuffer(const GfxBufferDesc& desc) : GfxBuffer(desc) {}
    ~ClientGfxBuffer() override;
    ClientGfxBuffer(const ClientGfxBuffer&) = delete;
    ClientGfxBuffer& operator=(const ClientGfxBuffer&) = delete;

    std::uint8_t* staging = nullptr;
    std::uint64_t stagingOffset = 0;
    std::uint64_t stagingSize = 0;
    std::atomic<GfxBuffer*> real{nullptr};
};

// The real buffer of a client buffer; null for null.
inline GfxBuffer* RealBuffer(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<ClientGfxBuffer*>(buffer)->real.load(std::memory_order_acquire) : nullptr;
}

// A vertex declaration of the client: the key it was made for (in the base), then the real
// declaration, resolved on first use on the thread that drives the real device.
struct ClientVertexDeclaration : VertexDeclaration
{
    std::atomic<VertexDeclaration*> real{nullptr};
};

// The most entries of one compute list (constant buffers, textures, buffers) a command carries.
constexpr int kMaxComputeListEntries = 16;

// A compute program of the client: the real device's handle, once made. The client's handle
// points at the holder.
struct ClientComputeProgram
{
    ComputeProgramHandle real;
};

// A compute constant buffer of the client: the real handle and the buffer's size.
struct ClientComputeConstantBuffer
{
    ComputeConstantBufferHandle real;
    std::uint32_t size = 0;
};

// The holder behind a client compute program handle; null for a null handle.
inline ClientComputeProgram* AsClientComputeProgram(ComputeProgramHandle handle)
{
    return static_cast<ClientComputeProgram*>(handle.object);
}
// The real handle of a client program handle (a null handle for null).
inline ComputeProgramHandle RealComputeProgram(ComputeProgramHandle handle)
{
    ClientComputeProgram* holder = AsClientComputeProgram(handle);
    return holder != nullptr ? holder->real : ComputeProgramHandle{};
}

// GPU skinning data of the client: the real device's record, once made. The interface hands out
// the client record under the device's skinning type, which devices define for themselves.
struct ClientGpuSkinningInfo
{
    std::atomic<GpuSkinningInfo*> real{nullptr};
};
inline ClientGpuSkinningInfo* AsClientSkinning(GpuSkinningInfo* info)
{
    return reinterpret_cast<ClientGpuSkinningInfo*>(info);
}
// The real record of a client skinning record; null for null.
inline GpuSkinningInfo* RealSkinning(GpuSkinningInfo* info)
{
    return info != nullptr ? AsClientSkinning(info)->real.load(std::memory_order_acquire) : nullptr;
}

// The most geometry-job requests one schedule carries through the stream.
constexpr int kMaxGeometryJobRequests = 16384;
// The record index in a geometry-job fence.
constexpr std::uint32_t kGeometryJobRecordMask = 0xFFFFFF;
static_assert(sizeof(GeometryJobRequest) == 48, "a geometry-job request is 48 bytes in the stream");

// Replaces the client buffer records of the requests by their real buffers.
void RealGeometryJobBuffers(GeometryJobRequest* requests, int count);

// The fixed part of an indirect draw: index buffer, stream count, declaration, channels, topology
// and the arguments' buffer and offset; the stream entries follow.
struct IndirectDrawRecord
{
    const void* indexBuffer;
    std::int32_t streamCount;
    std::int32_t padding;
    const void* declaration;
    std::uint32_t channelMask;
    std::int32_t topology;
    std::int32_t arguments;
    std::uint32_t argumentsOffset;
};
static_assert(sizeof(IndirectDrawRecord) == 40, "the indirect draw record is 40 bytes");

// A skinning call: the source stream, the skin stream, the skinning record, the destination and
// the counts, as client records.
struct SkinRecord
{
    const void* sourceBuffer;
    std::uint64_t sourceStride;
    const void* skinStream;
    const void* info;
    const void* destination;
    std::uint32_t vertexCount;
    std::uint32_t bonesPerVertex;
    std::uint32_t channelMask;
    std::uint8_t flushNow;
};
static_assert(sizeof(SkinRecord) == 56, "the skinning record is 56 bytes");

// Replaces the client surface named by the second 8-byte field of a 32-byte device event record
// by its real surface (null stays null).
void RealSurfaceInEventRecord(std::uint8_t* record);
