#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

GfxDevice::GfxDevice(MemLabelIdentifier label) : m_MemoryLabel(label) {}

GfxDevice::~GfxDevice()
{
    for (VertexDeclaration* declaration : m_VertexDeclarations)
        MOXEL_DELETE(declaration, kMemGfxDevice);
}

void GfxDevice::InvalidateState()
{
    m_UserBackfaceInversion = false;
    m_ForcedCullMode = -1;
    m_StateChanged = true;
}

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

namespace
{
void DescribeSurface(RenderSurface& surface, TextureID textureID, int width, int height, int samples,
                     int depth, int dimension, std::uint32_t createFlags)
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

RenderSurface* GfxDevice::CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                   int depth, int dimension, int format,
                                                   std::uint32_t createFlags)
{
    RenderSurface* surface = AllocRenderSurface(true);
    if (surface == nullptr)
        return nullptr;
    DescribeSurface(*surface, textureID, width, height, samples, depth, dimension, createFlags);
    if (!CreateColorRenderSurfacePlatform(surface, format))
        surface->flags |= kRenderSurfaceFailed;
    return surface;
}

RenderSurface* GfxDevice::CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                   int depth, int dimension, int depthFormat,
                                                   std::uint32_t createFlags)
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
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    handle.object = nullptr;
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

RenderSurface* GfxDevice::CloneRenderSurface(const RenderSurface* surface)
{
    if (surface == nullptr)
        return nullptr;
    RenderSurface* clone = AllocRenderSurface(surface->colorSurface != 0);
    CopyRenderSurfaceDesc(clone, surface);
    return clone;
}

void GfxDevice::ResetFrameStats()
{
    m_FrameStats.ResetFrame();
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
    m_StateChanged = true;
    m_ActiveCubemapFace = setup.cubemapFace;
    m_ActiveMipLevel = setup.mipLevel;
    m_ActiveDepthSlice = setup.depthSlice;
    SetRenderTargetsImpl(setup);
}

void GfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    MOXEL_DELETE(buffer, kMemGfxDevice);
}

VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexDeclarationKey& key)
{
    for (VertexDeclaration* declaration : m_VertexDeclarations)
    {
        if (std::memcmp(&declaration->key, &key, sizeof(key)) == 0)
            return declaration;
    }
    VertexDeclaration* declaration = MOXEL_NEW(VertexDeclaration, kMemGfxDevice);
    if (declaration == nullptr)
        return nullptr;
    declaration->key = key;
    if (!m_VertexDeclarations.push_back(declaration))
    {
        MOXEL_DELETE(declaration, kMemGfxDevice);
        return nullptr;
    }
    return declaration;
}

void GfxDevice::AddDefaultVertexStreams(MeshBuffers& buffers, std::uint32_t vertexCount,
                                        std::uint32_t wantedChannels, std::uint32_t presentChannels)
{
    const std::uint32_t missing = wantedChannels & GetDefaultVertexChannels() & ~presentChannels;
    bool appended[2] = {false, false};
    for (int channel = 0; channel < 8; ++channel)
    {
        if ((missing & (1u << channel)) == 0)
            continue;
        // Normal (1) and tangent (7) read the normal-kind buffer, every other channel the other.
        const int kind =
            channel == 1 || channel == 7 ? kDefaultVertexBufferNormal : kDefaultVertexBufferPosition;
        if (appended[kind])
            continue;
        GfxBuffer* buffer = GetDefaultVertexBuffer(kind, vertexCount);
        if (buffer == nullptr || !buffers.AppendStream(VertexStreamSource{buffer, 8}))
            continue;
        appended[kind] = true;
    }
}
