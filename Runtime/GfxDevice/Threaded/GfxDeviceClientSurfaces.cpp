// The client's render surfaces and render targets: its own 48-byte records, the targets it
// mirrors, the per-surface state the frame statistics read, and the dimension check of a set-up.

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
void CopyClientFields(ClientRenderSurface& dst, const ClientRenderSurface& src)
{
    dst.common = src.common;
    dst.extra = src.extra;
    dst.state = src.state;
}
} // namespace

bool GfxDeviceClient::FrameStatsEnabled() const
{
    // The statistics are gathered while their timer runs (BeginFrameStats to EndFrameStats).
    return m_FrameStats.IsTimerRunning();
}

void GfxDeviceClient::SetSurfaceStates(std::int32_t state, bool colors, bool depth)
{
    if (!FrameStatsEnabled())
        return;
    for (int i = 0; colors && i < m_ActiveColorCount; ++i)
        if (m_ActiveColor[i] != nullptr)
            AsClientSurface(m_ActiveColor[i])->state = state;
    if (depth && m_ActiveDepth != nullptr)
        AsClientSurface(m_ActiveDepth)->state = state;
}

void GfxDeviceClient::BeforeDrawCall()
{
    SetSurfaceStates(kClientSurfaceDrawn, true, true);
}

RenderSurface* GfxDeviceClient::AllocRenderSurface(bool color)
{
    void* memory = AllocateWithLabel(sizeof(ClientRenderSurface), 16, kMemGfxThread, kAllocDefault, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, sizeof(ClientRenderSurface));
    auto* record = new (memory) ClientRenderSurface{};
    record->common.samples = 1;
    record->common.dimension = 2;
    record->common.colorSurface = color ? 1 : 0;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdAllocRenderSurface), static_cast<const void*>(record), color);
    }
    else if (DirectDevice() != nullptr)
        record->real.store(DirectDevice()->AllocRenderSurface(color), std::memory_order_release);
    return &record->common;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurface* surface)
{
    if (surface == nullptr)
        return;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDeallocRenderSurface), static_cast<const void*>(surface));
        return;
    }
    if (DirectDevice() != nullptr && RealSurface(surface) != nullptr)
        DirectDevice()->DeallocRenderSurface(RealSurface(surface));
    FreeWithLabel(surface, kMemGfxThread);
}

bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurface* surface, int format)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdCreateColorRenderSurfacePlatform), static_cast<const void*>(surface),
                   std::uint32_t(format));
        return true;
    }
    RenderSurface* real = RealSurface(surface);
    if (DirectDevice() == nullptr || real == nullptr)
        return false;
    *real = *surface;
    return DirectDevice()->CreateColorRenderSurfacePlatform(real, format);
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurface* surface, int depthFormat)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdCreateDepthRenderSurfacePlatform), static_cast<const void*>(surface),
                   std::uint32_t(depthFormat));
        return true;
    }
    RenderSurface* real = RealSurface(surface);
    if (DirectDevice() == nullptr || real == nullptr)
        return false;
    *real = *surface;
    return DirectDevice()->CreateDepthRenderSurfacePlatform(real, depthFormat);
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurface* surface)
{
    if (surface == nullptr)
        return;
    // A target that goes away must not be read back as active.
    for (RenderSurface*& active : m_ActiveColor)
        if (active == surface)
            active = nullptr;
    if (m_ActiveDepth == surface)
        m_ActiveDepth = nullptr;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDestroyRenderSurfacePlatform), static_cast<const void*>(surface));
    }
    else if (DirectDevice() != nullptr && RealSurface(surface) != nullptr)
        DirectDevice()->DestroyRenderSurfacePlatform(RealSurface(surface));
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurface* dst, const RenderSurface* src)
{
    if (dst == nullptr || src == nullptr)
        return;
    CopyClientFields(*AsClientSurface(dst), *AsClientSurface(const_cast<RenderSurface*>(src)));
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdCopyRenderSurfaceDesc), static_cast<const void*>(dst),
                   static_cast<const void*>(src));
    }
    else if (DirectDevice() != nullptr && RealSurface(dst) != nullptr &&
             RealSurface(const_cast<RenderSurface*>(src)) != nullptr)
        DirectDevice()->CopyRenderSurfaceDesc(RealSurface(dst), RealSurface(const_cast<RenderSurface*>(src)));
}

void GfxDeviceClient::RegisterRenderSurfaceTexture(RenderSurface* surface, TextureID textureID)
{
    if (surface == nullptr)
        return;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdRegisterRenderSurfaceTexture), static_cast<const void*>(surface),
                   std::int32_t(textureID));
        return;
    }
    RenderSurface* real = RealSurface(surface);
    if (DirectDevice() == nullptr || real == nullptr)
        return;
    *real = *surface;
    DirectDevice()->RegisterRenderSurfaceTexture(real, textureID);
}

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height) const
{
    return DirectDevice() != nullptr ? DirectDevice()->IsRenderTargetSizeSupported(width, height)
                                   : GfxDevice::IsRenderTargetSizeSupported(width, height);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurface* source, RenderSurface* destination)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdResolveColorSurface), static_cast<const void*>(source),
                   static_cast<const void*>(destination));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->ResolveColorSurface(RealSurface(source), RealSurface(destination));
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    if (!surface.IsValid())
        return;
    ClientRenderSurface* record = AsClientSurface(surface.object);
    record->state = kClientSurfaceUntouched;
    record->common.loadAction = 2;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDiscardContents), static_cast<const void*>(record));
    }
    else if (DirectDevice() != nullptr)
    {
        RenderSurfaceHandle real(RealSurface(surface.object));
        DirectDevice()->DiscardContents(real);
    }
}

void GfxDeviceClient::ResetActiveTargetsClearedFlag()
{
    for (RenderSurface* surface : m_ActiveColor)
        if (surface != nullptr)
            AsClientSurface(surface)->state = kClientSurfaceUntouched;
    if (m_ActiveDepth != nullptr)
        AsClientSurface(m_ActiveDepth)->state = kClientSurfaceUntouched;
}

void GfxDeviceClient::ResetSurfaceClearedFlag(RenderSurface* surface)
{
    if (surface != nullptr)
        AsClientSurface(surface)->state = kClientSurfaceUntouched;
}

RenderSurface* GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    if (index < 0 || index >= kMaxColorRenderTargets)
        return nullptr;
    return m_ActiveColor[index];
}

int GfxDeviceClient::GetActiveRenderTargetWidth()
{
    RenderSurface* surface = m_ActiveColor[0];
    if (surface == nullptr)
        return 0;
    if (surface->width == 0 && RealSurface(surface) != nullptr)
        return RealSurface(surface)->width;
    return surface->width;
}

int GfxDeviceClient::GetActiveRenderTargetHeight()
{
    RenderSurface* surface = m_ActiveColor[0];
    if (surface == nullptr)
        return 0;
    if (surface->height == 0 && RealSurface(surface) != nullptr)
        return RealSurface(surface)->height;
    return surface->height;
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSetBackBufferColorDepthSurface), static_cast<const void*>(color),
                   static_cast<const void*>(depth));
        Submit();
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetBackBufferColorDepthSurface(RealSurface(color), RealSurface(depth));
    if (color != nullptr)
        CopyClientFields(m_BackBufferColorRecord, *AsClientSurface(color));
    if (depth != nullptr)
        CopyClientFields(m_BackBufferDepthRecord, *AsClientSurface(depth));
    m_BackBufferColorRecord.common.backBuffer = 1;
    m_BackBufferDepthRecord.common.backBuffer = 1;
}

void GfxDeviceClient::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    const int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    if (FrameStatsEnabled())
    {
        for (int i = 0; i < kMaxColorRenderTargets; ++i)
        {
            RenderSurface* next = i < count ? setup.color[i] : nullptr;
            if (m_ActiveColor[i] != nullptr && m_ActiveColor[i] != next && AsClientSurface(m_ActiveColor[i])->state != 0)
                AsClientSurface(m_ActiveColor[i])->state = kClientSurfaceSwitchedAway;
        }
        if (m_ActiveDepth != nullptr && m_ActiveDepth != setup.depth && AsClientSurface(m_ActiveDepth)->state != 0)
            AsClientSurface(m_ActiveDepth)->state = kClientSurfaceSwitchedAway;
    }
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
        m_ActiveColor[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = count;
    const RenderSurface* color0 = m_ActiveColor[0];
    if (color0 != nullptr && color0->backBuffer == 0 && m_ActiveDepth != nullptr &&
        (color0->width != m_ActiveDepth->width || color0->height != m_ActiveDepth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");

    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdSetRenderTargetsImpl);
        writer.WriteRecord(&setup, sizeof(setup), 8);
        Submit();
        return;
    }
    if (DirectDevice() != nullptr)
        DirectDevice()->SetRenderTargets(RealRenderTargets(*DirectDevice(), setup));
}

RenderTargetSetup RealRenderTargets(GfxDevice& real, const RenderTargetSetup& setup)
{
    RenderTargetSetup copy = setup;
    const int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    for (int i = 0; i < count; ++i)
    {
        RenderSurface* surface = RealSurface(setup.color[i]);
        copy.color[i] = surface != nullptr ? surface : real.GetBackBufferColorSurface();
    }
    RenderSurface* depth = RealSurface(setup.depth);
    copy.depth = depth != nullptr ? depth : real.GetBackBufferDepthSurface();
    return copy;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int x, int y, int width,
                                            int height)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdGrabIntoRenderTexture), static_cast<const void*>(color),
                   static_cast<const void*>(depth), std::int32_t(x), std::int32_t(y), std::int32_t(width),
                   std::int32_t(height));
        Submit();
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->GrabIntoRenderTexture(RealSurface(color), RealSurface(depth), x, y, width, height);
}
