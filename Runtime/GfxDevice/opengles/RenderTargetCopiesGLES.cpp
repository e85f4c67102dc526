// Copies out of the bound render target: multisample resolves, the depth copy into a depth texture,
// grabs into render textures and read-back to memory. The cheapest way that works is taken:
// nothing where the target resolves itself, then a framebuffer blit or glCopyTexSubImage2D, then
// the blitter's draw, and a copy through the CPU last. The draw and read bindings are restored.

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLBlitter.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLImageReadback.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceStorageGLES.h"
#include "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.h"
#include "Runtime/Graphics/Textures/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The graphics format a copy reads or writes the surface in; back-buffer surfaces and surfaces whose
// format was never set are four 8-bit normalized channels.
int CopyFormatOf(const RenderSurfaceGLES& surface)
{
    return surface.format != 0 ? static_cast<int>(surface.format) : static_cast<int>(kGraphicsFormatRGBA8);
}

bool IsFloatFormat(int format)
{
    return IsIEEE754Format(format);
}

// Colour and alpha channels of a format; none for depth and stencil formats.
int ColorChannels(int format)
{
    return IsDepthFormat(format) || IsStencilFormat(format) ? 0 : GetColorComponentCount(format);
}
int AlphaChannels(int format)
{
    return IsDepthFormat(format) || IsStencilFormat(format) ? 0 : GetAlphaComponentCount(format);
}

// Whether glCopyTexSubImage2D takes pixels of format s into a texture of format d.
bool CanCopyTexSubImage(int s, int d, int contextLevel)
{
    if (s == d)
        return true;
    if (IsNormalizedFormat(s) != IsNormalizedFormat(d))
        return false;
    if (contextLevel >= kGLContextLevelCore32 && contextLevel <= kGLContextLevelCore45)
        return true;
    // ES copies only into a format with no more colour and alpha channels than the source's.
    return !IsFloatFormat(s) && (ColorChannels(s) != 0 || AlphaChannels(s) != 0) &&
           (ColorChannels(d) != 0 || AlphaChannels(d) != 0) && ColorChannels(s) >= ColorChannels(d) &&
           AlphaChannels(s) >= AlphaChannels(d);
}
} // namespace

GLObjectHandle RenderTargetManagerGLES::GetDepthOnlyFramebuffer(RenderSurfaceGLES* depth)
{
    RenderTargetSetup setup;
    setup.colorCount = 0;
    setup.depth = depth;
    setup.cubemapFace = -1;
    return GetOrCreateFramebuffer(setup);
}

void RenderTargetManagerGLES::BlitFramebufferRect(const GLObjectHandle& read, const GLObjectHandle& draw,
                                                  int readBuffer, const RectInt& source,
                                                  const RectInt& destination, bool depth)
{
    if (!m_Api.GetCapabilities().glHasFramebufferBlit)
        return;
    const GLObjectHandle previousRead = m_Api.GetBoundFramebuffer(kGLFramebufferRead);
    const GLObjectHandle previousDraw = m_Api.GetBoundFramebuffer(kGLFramebufferDraw);
    m_Api.BindFramebuffer(kGLFramebufferRead, read);
    m_Api.BindFramebuffer(kGLFramebufferDraw, draw);
    if (!depth && m_Api.gl.glReadBuffer != nullptr)
        m_Api.gl.glReadBuffer(read.name == 0 ? GL_BACK
                                             : GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(readBuffer - 3));
    m_Api.gl.glBlitFramebuffer(source.x, source.y, source.x + source.width, source.y + source.height,
                               destination.x, destination.y, destination.x + destination.width,
                               destination.y + destination.height,
                               depth ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_Api.BindFramebuffer(kGLFramebufferRead, previousRead);
    m_Api.BindFramebuffer(kGLFramebufferDraw, previousDraw);
}

void RenderTargetManagerGLES::BlitFramebuffer(const GLObjectHandle& read, const GLObjectHandle& draw,
                                              int readBuffer, int width, int height, bool depth)
{
    const RectInt rect{0, 0, width, height};
    BlitFramebufferRect(read, draw, readBuffer, rect, rect, depth);
}

bool RenderTargetManagerGLES::NeedsIntermediateResolve(const RenderSurfaceGLES& source,
                                                       const RenderSurfaceGLES* destination) const
{
    const GraphicsCaps& caps = *GetGraphicsCaps();
    if (!caps.hasMultiSample || caps.hasMultiSampleAutoResolve)
        return false;
    if (destination != nullptr && caps.gles.glHasFramebufferBlit &&
        IsFloatFormat(CopyFormatOf(source)) != IsFloatFormat(CopyFormatOf(*destination)))
        return true;
    if (source.backBuffer != 0)
        return m_Api.GetInteger(GL_SAMPLES) > 0;
    return source.samples > 1;
}

bool RenderTargetManagerGLES::ResolvesExplicitly() const
{
    const GraphicsCaps& caps = *GetGraphicsCaps();
    return caps.hasMultiSample && !caps.hasMultiSampleAutoResolve;
}

void RenderTargetManagerGLES::ResolveIntoSurface(RenderSurfaceGLES* destination,
                                                 const RenderSurfaceGLES& source)
{
    RenderSurface* activeDepth = m_Active.depth;
    if (activeDepth != nullptr && activeDepth->storeAction == kSurfaceStoreActionDiscard)
    {
        if (m_Api.GetCapabilities().glHasInvalidateFramebuffer)
        {
            const bool noColors[kMaxColorRenderTargets] = {};
            DiscardAttachments(noColors, true);
        }
        activeDepth->storeAction = kSurfaceStoreActionStore;
    }
    int slot = 0;
    for (; slot < m_Active.colorCount; ++slot)
    {
        const auto* color = static_cast<const RenderSurfaceGLES*>(m_Active.color[slot]);
        if (color == nullptr)
            continue;
        const bool matches = source.renderbuffer != 0 ? color->renderbuffer == source.renderbuffer
                             : source.textureID != 0
                                 ? color->renderbuffer == 0 && color->textureID == source.textureID
                                 : color->renderbuffer == 0 && color->textureID == 0;
        if (matches)
            break;
    }
    const GLObjectHandle target = GetColorOnlyFramebuffer(destination);
    BlitFramebuffer(m_Api.GetBoundFramebuffer(kGLFramebufferDraw), target, 3 + slot, destination->width,
                    destination->height, false);
    ApplyStoreActions();
}

void RenderTargetManagerGLES::ResolveColor(RenderSurfaceGLES* destination, const RenderSurfaceGLES& source)
{
    // A target that resolves itself, or a device without multisampled targets, has nothing to do.
    if (ResolvesExplicitly())
        ResolveIntoSurface(destination, source);
}

RenderSurfaceGLES* RenderTargetManagerGLES::CreateResolvedCopy(const RenderSurfaceGLES& source,
                                                               const RenderSurfaceGLES& destination)
{
    if (!NeedsIntermediateResolve(source, &destination))
        return nullptr;
    auto* copy = static_cast<RenderSurfaceGLES*>(m_Device.AllocRenderSurface(true));
    if (copy == nullptr)
        return nullptr;
    copy->textureID = m_Device.CreateTextureID();
    copy->width = source.width;
    copy->height = source.height;
    copy->depth = 1;
    copy->samples = 1;
    copy->flags = 0;
    copy->dimension = 2;
    copy->backBuffer = 0;
    copy->colorSurface = 1;
    if (!CreateColorSurface(m_Device, copy, CopyFormatOf(destination)))
    {
        DestroyResolvedCopy(copy);
        return nullptr;
    }
    if (ResolvesExplicitly())
        ResolveIntoSurface(copy, source);
    m_Api.BindFramebuffer(kGLFramebufferRead, GetColorOnlyFramebuffer(copy));
    return copy;
}

void RenderTargetManagerGLES::DestroyResolvedCopy(RenderSurfaceGLES* copy)
{
    // Its framebuffers go with it, so none stays in the cache.
    DestroySurface(copy, nullptr);
    m_Device.DeallocRenderSurface(copy);
}

void RenderTargetManagerGLES::ResolveDepth(RenderSurfaceGLES* surface)
{
    if (surface == nullptr || !m_Api.GetCapabilities().glHasFramebufferBlit)
        return;
    ApplyPendingBinding();
    BlitFramebuffer(m_ActiveFramebuffer, GetDepthOnlyFramebuffer(surface), 3, surface->width, surface->height,
                    true);
    Rebind(kRenderSetupActive);
}

void RenderTargetManagerGLES::GrabIntoTexture(RenderSurfaceGLES* destination, int x, int y, int width,
                                              int height)
{
    if (destination == nullptr || width <= 0 || height <= 0)
        return;
    TextureInfoGLES* record = FindTextureRecord(destination->textureID);
    auto* source = static_cast<RenderSurfaceGLES*>(m_Active.color[0]);
    if (record == nullptr || record->name == 0 || source == nullptr)
        return;
    ApplyPendingBinding();
    GLMemoryBarriers& barriers = m_Device.GetMemoryBarriers();
    const GLObjectHandle draw = m_Api.GetBoundFramebuffer(kGLFramebufferDraw);
    const GLObjectHandle read = m_Api.GetBoundFramebuffer(kGLFramebufferRead);
    m_Api.BindFramebuffer(kGLFramebufferRead, draw);

    const int s = CopyFormatOf(*source);
    const int d = CopyFormatOf(*destination);
    RenderSurfaceGLES* resolved = nullptr;
    if (NeedsIntermediateResolve(*source, destination))
    {
        barriers.BarrierNow(m_Api, kGLBarrierFramebuffer, record->writeEpoch);
        if (x == 0 && y == 0 && width == source->width && height == source->height && s == d)
        {
            // The whole surface in its own format: one resolve straight into the destination.
            if (ResolvesExplicitly())
                ResolveIntoSurface(destination, *source);
            m_Api.BindFramebuffer(kGLFramebufferDraw, draw);
            return;
        }
        resolved = CreateResolvedCopy(*source, *destination);
    }
    const RenderSurfaceGLES& reading = resolved != nullptr ? *resolved : *source;

    m_Device.GetTextureUnits().BindTexture(record->name, record->target, 0, -1);
    barriers.BarrierNow(m_Api, kGLBarrierTextureUpdate, record->writeEpoch);

    if (reading.textureID != 0 && IsNormalizedFormat(s) && FindTextureRecord(reading.textureID) != nullptr)
    {
        const GLObjectHandle target = GetColorOnlyFramebuffer(destination);
        m_Api.BindFramebuffer(kGLFramebufferDraw, target);
        m_Api.BindFramebuffer(kGLFramebufferRead, target);
        GetBlitter().BlitRect(reading.textureID, RectInt{x, y, width, height}, reading.width, reading.height,
                              RectInt{0, 0, width, height});
        m_Api.BindFramebuffer(kGLFramebufferDraw, draw);
    }
    else if (CanCopyTexSubImage(s, d, m_Api.GetCapabilities().glContextLevel))
    {
        m_Api.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    }
    else if (m_Api.GetCapabilities().glHasFramebufferBlit && IsNormalizedFormat(s) == IsNormalizedFormat(d))
    {
        const GLObjectHandle from =
            resolved != nullptr ? GetColorOnlyFramebuffer(resolved) : m_ActiveFramebuffer;
        BlitFramebufferRect(from, GetColorOnlyFramebuffer(destination), 3, RectInt{x, y, width, height},
                            RectInt{0, 0, width, height}, false);
    }
    else
    {
        barriers.BarrierNow(m_Api, kGLBarrierPixelBuffer, record->writeEpoch);
        const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        auto* pixels = static_cast<std::uint8_t*>(MOXEL_MALLOC(kMemTempAlloc, bytes));
        if (pixels != nullptr)
        {
            m_Api.ReadPixels(x, y, width, height, pixels);
            m_Api.BindTextureOnUnit(0, record->name, GL_TEXTURE_2D);
            m_Api.gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                                     pixels);
            MOXEL_FREE(kMemTempAlloc, pixels);
        }
    }

    m_Api.BindFramebuffer(kGLFramebufferRead, read);
    if (resolved != nullptr)
    {
        m_Api.BindFramebuffer(kGLFramebufferDraw, draw);
        DestroyResolvedCopy(resolved);
    }
    m_Api.BindFramebuffer(kGLFramebufferDraw, draw);
}

bool RenderTargetManagerGLES::ReadPixels(ImageReference& image, int x, int y, int width, int height,
                                         int destX, int destY)
{
    const GLImageReadbackWriter writer = GetGLImageReadbackWriter();
    if (writer == nullptr)
    {
        ErrorString("ReadbackImage: no image writer is installed; nothing was read");
        return false;
    }
    const GLObjectHandle draw = m_Api.GetBoundFramebuffer(kGLFramebufferDraw);
    const GLObjectHandle read = m_Api.GetBoundFramebuffer(kGLFramebufferRead);
    m_Api.BindFramebuffer(kGLFramebufferRead, draw);
    auto* source = static_cast<RenderSurfaceGLES*>(m_Active.color[0]);
    RenderSurfaceGLES* resolved = nullptr;
    bool floatPixels = false;
    if (source != nullptr)
    {
        if (source->format == 0)
            source->format = kGraphicsFormatRGBA8;
        resolved = CreateResolvedCopy(*source, *source);
        floatPixels = IsFloatFormat(static_cast<int>(source->format));
    }
    const std::size_t pixelBytes = floatPixels ? 16 : 4;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * pixelBytes;
    void* pixels = MOXEL_MALLOC(kMemTempAlloc, bytes);
    bool written = false;
    if (pixels != nullptr)
    {
        m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, floatPixels ? GL_FLOAT : GL_UNSIGNED_BYTE,
                              pixels);
        written = writer(image, destX, destY, pixels, floatPixels, width, height);
        MOXEL_FREE(kMemTempAlloc, pixels);
    }
    if (resolved != nullptr)
    {
        m_Api.BindFramebuffer(kGLFramebufferDraw, draw);
        DestroyResolvedCopy(resolved);
    }
    m_Api.BindFramebuffer(kGLFramebufferDraw, draw);
    m_Api.BindFramebuffer(kGLFramebufferRead, read);
    return written;
}
