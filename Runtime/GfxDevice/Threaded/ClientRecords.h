#pragma once
// The records the threaded device client hands out in place of the real device's objects. Each
// holds the real object in one field, which the graphics worker fills when it runs the creating
// command (or the client itself when it calls the real device directly); commands carry the
// record and the worker reads the real object from it. The client fills every other field.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxBuffers.h"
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
