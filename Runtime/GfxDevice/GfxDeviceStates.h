#pragma once
// Render-state descriptors (blend, depth, stencil, raster) and the immutable device objects made
// from them. A device hands out one object per distinct descriptor (byte for byte, spare bytes
// included) and owns it; DeviceStateCache is the common form of that rule, which devices without
// API state objects of their own use. Numbers are values of the device's state enumerations.

#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GfxBlendTargetState
{
    std::uint8_t writeMask; // bit 3 red, 2 green, 1 blue, 0 alpha
    std::uint8_t srcBlend;
    std::uint8_t dstBlend;
    std::uint8_t srcBlendAlpha;
    std::uint8_t dstBlendAlpha;
    std::uint8_t blendOp;
    std::uint8_t blendOpAlpha;
    std::uint8_t spare;
};

struct GfxBlendState
{
    GfxBlendTargetState renderTargets[kMaxColorRenderTargets];
    std::uint32_t flags; // bit 0 separate blending per render target, bit 1 alpha to coverage
};

struct GfxDepthState
{
    std::uint8_t depthWrite;
    std::uint8_t depthFunc;
};

struct GfxStencilFaceState
{
    std::uint8_t func;
    std::uint8_t passOp;
    std::uint8_t failOp;
    std::uint8_t depthFailOp;
};

struct GfxStencilState
{
    std::uint8_t enabled;
    std::uint8_t readMask;
    std::uint8_t writeMask;
    GfxStencilFaceState front;
    GfxStencilFaceState back;
};

struct GfxRasterState
{
    std::int32_t cullMode; // 0 off, 1 front, 2 back
    std::int32_t depthBias;
    float slopeScaledDepthBias;
};

// The device objects: the descriptor each was made from.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// The object made from a descriptor equal to state (byte for byte) in objects, else a new one
// (label GfxDevice) whose descriptor is state, completed by complete(object) and appended. Null
// only when memory ran out. Devices whose state objects carry more than the descriptor use it with
// their own object types.
template <class Object, class State, class Complete>
const Object* InternDeviceState(dynamic_array<Object*>& objects, const State& state, Complete complete)
{
    for (const Object* object : objects)
    {
        if (std::memcmp(&object->sourceState, &state, sizeof(State)) == 0)
            return object;
    }
    Object* object = MOXEL_NEW(Object, kMemGfxDevice);
    if (object == nullptr)
        return nullptr;
    std::memcpy(&object->sourceState, &state, sizeof(State));
    complete(*object);
    if (!objects.push_back(object))
    {
        MOXEL_DELETE(object, kMemGfxDevice);
        return nullptr;
    }
    return object;
}

template <class Object>
void FreeDeviceStates(dynamic_array<Object*>& objects)
{
    for (Object* object : objects)
        MOXEL_DELETE(object, kMemGfxDevice);
    objects.clear();
}

// One object per distinct descriptor of each kind, owned here (label GfxDevice). A device makes
// few distinct states, so each kind is one list searched in order. One thread at a time.
class DeviceStateCache
{
public:
    DeviceStateCache() = default;
    ~DeviceStateCache();
    DeviceStateCache(const DeviceStateCache&) = delete;
    DeviceStateCache& operator=(const DeviceStateCache&) = delete;

    // Null only when memory ran out.
    const DeviceBlendState* Get(const GfxBlendState& state) { return Find(m_Blend, state); }
    const DeviceDepthState* Get(const GfxDepthState& state) { return Find(m_Depth, state); }
    const DeviceStencilState* Get(const GfxStencilState& state) { return Find(m_Stencil, state); }
    const DeviceRasterState* Get(const GfxRasterState& state) { return Find(m_Raster, state); }

private:
    template <class Object, class State>
    static const Object* Find(dynamic_array<Object*>& objects, const State& state)
    {
        return InternDeviceState(objects, state, [](Object&) {});
    }
    template <class Object>
    static void FreeAll(dynamic_array<Object*>& objects)
    {
        FreeDeviceStates(objects);
    }

    dynamic_array<DeviceBlendState*> m_Blend{kMemGfxDevice};
    dynamic_array<DeviceDepthState*> m_Depth{kMemGfxDevice};
    dynamic_array<DeviceStencilState*> m_Stencil{kMemGfxDevice};
    dynamic_array<DeviceRasterState*> m_Raster{kMemGfxDevice};
};

inline DeviceStateCache::~DeviceStateCache()
{
    FreeAll(m_Blend);
    FreeAll(m_Depth);
    FreeAll(m_Stencil);
    FreeAll(m_Raster);
}
