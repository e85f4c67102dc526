// The render-surface bookkeeping every device shares: records of the device's own size, their
// description, the back-buffer copies, clones and aliases, and the checked way to bind targets.

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
void DescribeSurface(RenderSurface& surface, TextureID textureID, int width, int height, int samples, int depth,
                     int dimension, std::uint32_t createFlags)
{
    surface.textureID = textureID;
    surface.width = width;
    surface.height = height;
    surface.depth = depth;
    surface.samples = samples;
    surface.flags = createFlags;
    surface.dimension = dimension;
    surface.backBuffer = 0;
    if ((createFlags & kRenderSurfaceMemoryless) != 0 && GetGraphicsCaps()->memorylessTargetsAvailable)
    {
        surface.loadAction = kSurfaceLoadActionDontCare;
        surface.storeAction = kSurfaceStoreActionDiscard;
    }
}
} // namespace

RenderSurface* GfxDevice::AllocRenderSurface(bool color)
{
    const std::size_t size = GetRenderSurfaceSize(color);
    void* memory = AllocateWithLabel(size, 16, kMemGfxDevice, kAllocDefault, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, size);
    RenderSurface* surface = static_cast<RenderSurface*>(memory);
    surface->samples = 1;
    surface->colorSurface = color ? 1 : 0;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurface* surface)
{
    FreeWithLabel(surface, kMemGfxDevice);
}

RenderSurface* GfxDevice::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth,
                                                   int dimension, int format, std::uint32_t createFlags)
{
    RenderSurface* surface = AllocRenderSurface(true);
    if (surface == nullptr)
        return nullptr;
    DescribeSurface(*surface, textureID, width, height, samples, depth, dimension, createFlags);
    if (!CreateColorRenderSurfacePlatform(surface, format))
        surface->flags |= kRenderSurfaceFailed;
    return surface;
}

RenderSurface* GfxDevice::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples, int depth,
                                                   int dimension, int depthFormat, std::uint32_t createFlags)
{
    RenderSurface* surface = AllocRenderSurface(false);
    if (surface == nullptr)
        return nullptr;
    DescribeSurface(*surface, textureID, width, height, samples, depth, dimension, createFlags);
    if (!CreateDepthRenderSurfacePlatform(surface, depthFormat))
        surface->flags |= kRenderSurfaceFailed;
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    RenderSurface* surface = handle.object;
    if (surface == nullptr || surface->backBuffer != 0)
        return;
    // Render jobs still running may draw into it.
    GfxDevice* current = GetCurrentGfxDevice();
    (current != nullptr ? current : this)->SyncAsyncExecuteJobs();
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    handle.object = nullptr;
}

int GfxDevice::GetActiveRenderTargets(RenderSurface** colors, RenderSurface** depth)
{
    const int count = GetActiveRenderTargetCount();
    for (int i = 0; colors != nullptr && i < count; ++i)
        colors[i] = GetActiveRenderColorSurface(i);
    if (depth != nullptr)
        *depth = GetActiveRenderDepthSurface();
    return count;
}

int GfxDevice::GetActiveRenderTargetWidth()
{
    const RenderSurface* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int GfxDevice::GetActiveRenderTargetHeight()
{
    const RenderSurface* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

bool GfxDevice::IsRenderingToBackBuffer()
{
    const RenderSurface* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr && surface->backBuffer != 0;
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth)
{
    if (color != nullptr && m_BackBufferColor != nullptr)
    {
        CopyRenderSurfaceDesc(m_BackBufferColor, color);
        m_BackBufferColor->backBuffer = 1;
    }
    if (depth != nullptr && m_BackBufferDepth != nullptr)
    {
        CopyRenderSurfaceDesc(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = 1;
    }
}

void GfxDevice::CopyRenderSurfaceDesc(RenderSurface* dst, const RenderSurface* src)
{
    if (dst == nullptr || src == nullptr || dst == src)
        return;
    std::memcpy(static_cast<void*>(dst), src, GetRenderSurfaceSize(src->colorSurface != 0));
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height) const
{
    const int limit = GetGraphicsCaps()->renderTextureSizeLimit;
    return width <= limit && height <= limit;
}

RenderSurface* GfxDevice::CloneRenderSurface(const RenderSurface* surface)
{
    if (surface == nullptr)
        return nullptr;
    RenderSurface* clone = AllocRenderSurface(surface->colorSurface != 0);
    CopyRenderSurfaceDesc(clone, surface);
    return clone;
}

RenderSurface* GfxDevice::CreateRenderSurfaceAlias(TextureID textureID, const RenderSurface* surface)
{
    RenderSurface* alias = CloneRenderSurface(surface);
    if (alias == nullptr)
        return nullptr;
    alias->textureID = textureID;
    RegisterRenderSurfaceTexture(alias, surface->textureID);
    return alias;
}

void GfxDevice::SetRenderTargets(const RenderTargetSetup& setup)
{
    if (setup.colorCount < 0 || setup.colorCount > kMaxColorRenderTargets)
    {
        ErrorString("SetRenderTargets: the colour count must lie between 0 and 8");
        return;
    }
    for (int i = 0; i < setup.colorCount; ++i)
    {
        if (setup.color[i] != nullptr && setup.color[i]->colorSurface == 0)
        {
            ErrorString("SetRenderTargets: Cannot set a depth surface as a color render target");
            return;
        }
    }
    if (setup.depth != nullptr && setup.depth->colorSurface != 0)
    {
        ErrorString("SetRenderTargets: Cannot set a color surface as a depth render target");
        return;
    }
    m_State.stateChanged = true;
    m_State.activeCubemapFace = setup.cubemapFace;
    m_State.activeMipLevel = setup.mipLevel;
    m_State.activeDepthSlice = setup.depthSlice;
    SetRenderTargetsImpl(setup);
}
