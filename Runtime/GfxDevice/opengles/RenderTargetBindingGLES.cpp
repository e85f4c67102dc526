// Lazy binding of render targets: requests, the pending binding with its viewport and scissor,
// load and store actions, clears, and the purge of framebuffers whose surfaces were destroyed.

#include <algorithm>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceStorageGLES.h"
#include "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
RectInt FullRect(const RenderSurface* surface)
{
    return surface != nullptr ? RectInt{0, 0, surface->width, surface->height} : RectInt{0, 0, 0, 0};
}

int ColorCount(const RenderTargetSetup& setup)
{
    return std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
}
} // namespace

void RenderTargetManagerGLES::BindRenderTargets(const RenderTargetSetup& setup)
{
    EnsureDefaultRegistered();
    ApplyStoreActions();
    m_Requested = setup;
    m_RequestedValid = true;
    if (m_Requested.color[0] != nullptr && m_Requested.color[0]->backBuffer != 0)
        m_Requested.color[0] = &m_DefaultColor;
    if (m_Requested.depth != nullptr && m_Requested.depth->backBuffer != 0)
        m_Requested.depth = &m_DefaultDepth;
    m_BindingPending = true;
    m_RequestedViewport = FullRect(m_Requested.color[0]);
    m_RequestedScissor = m_RequestedViewport;
    m_RequestedFramebuffer = GetOrCreateFramebuffer(m_Requested);
}

void RenderTargetManagerGLES::BindSetupKind(int kind, bool dontCareLoads)
{
    RenderTargetSetup setup = kind == kRenderSetupDefault     ? m_Default
                              : kind == kRenderSetupRequested ? m_Requested
                                                              : m_Active;
    if (dontCareLoads)
    {
        setup.colorLoadAction[0] = kSurfaceLoadActionDontCare;
        setup.depthLoadAction = kSurfaceLoadActionDontCare;
        if (setup.color[0] != nullptr)
            setup.color[0]->loadAction = kSurfaceLoadActionDontCare;
        if (setup.depth != nullptr)
            setup.depth->loadAction = kSurfaceLoadActionDontCare;
    }
    BindRenderTargets(setup);
}

void RenderTargetManagerGLES::Rebind(int kind)
{
    if (kind == kRenderSetupDefault)
    {
        m_Active = m_Default;
        m_ActiveFramebuffer = m_Record.defaultFramebuffer;
    }
    else if (kind == kRenderSetupRequested)
    {
        m_Active = m_Requested;
        m_ActiveFramebuffer = m_RequestedFramebuffer;
    }
    m_ActiveValid = true;
    m_Api.BindFramebuffer(kGLFramebufferDraw, m_ActiveFramebuffer);
    ApplyRectangles();
}

void RenderTargetManagerGLES::ApplyRectangles()
{
    if (!(m_RequestedViewport == m_AppliedViewport))
    {
        m_Api.SetViewport(m_RequestedViewport);
        m_AppliedViewport = m_RequestedViewport;
    }
    if (!(m_RequestedScissor == m_AppliedScissor))
    {
        m_Api.gl.glScissor(m_RequestedScissor.x, m_RequestedScissor.y, m_RequestedScissor.width,
                           m_RequestedScissor.height);
        m_AppliedScissor = m_RequestedScissor;
    }
}

void RenderTargetManagerGLES::ApplyPendingBinding()
{
    if (!m_BindingPending)
        return;
    Rebind(kRenderSetupRequested);
    m_Device.GenerateQueuedMips();
    bool depthDontCare = false;
    if (m_Active.depth != nullptr)
    {
        depthDontCare = m_Active.depth->loadAction == kSurfaceLoadActionDontCare;
        m_Active.depth->loadAction = kSurfaceLoadActionLoad;
    }
    bool colorDontCare[kMaxColorRenderTargets] = {};
    for (int i = 0; i < ColorCount(m_Active); ++i)
    {
        RenderSurface* color = m_Active.color[i];
        if (color == nullptr)
            continue;
        colorDontCare[i] = color->loadAction == kSurfaceLoadActionDontCare;
        color->loadAction = kSurfaceLoadActionLoad;
        if ((color->flags & (kRenderSurfaceMipMaps | kRenderSurfaceAutoGenerateMips)) ==
            (kRenderSurfaceMipMaps | kRenderSurfaceAutoGenerateMips))
            m_Device.QueueMipGeneration(color);
    }
    const GraphicsCapsGLES& caps = m_Api.GetCapabilities();
    if (caps.glAdrenoWorkaroundFlag && caps.glHasInvalidateFramebuffer)
        DiscardAttachments(colorDontCare, depthDontCare);
    if (caps.glPowerVROrMaliFlag && (colorDontCare[0] || depthDontCare))
        m_Device.ClearFramebuffer(colorDontCare[0], depthDontCare, depthDontCare, ColorRGBAf(0, 0, 0, 1),
                                  1.0f, 0);
    m_BindingPending = false;
}

void RenderTargetManagerGLES::Clear(std::uint32_t flags, const ColorRGBAf& color, float depth, int stencil)
{
    RenderSurface* requestedColor = m_Requested.color[0];
    if (m_Api.GetCapabilities().glPowerVROrMaliFlag && m_BindingPending && requestedColor != nullptr &&
        m_RequestedViewport == FullRect(requestedColor))
    {
        // The full clear that follows makes the don't-care clear redundant.
        requestedColor->loadAction = kSurfaceLoadActionLoad;
        if (m_Requested.depth != nullptr)
            m_Requested.depth->loadAction = kSurfaceLoadActionLoad;
    }
    ApplyPendingBinding();
    const RenderSurface* activeDepth = m_Active.depth;
    const bool clearColor = (flags & kGfxClearColor) != 0 && !IsSurfaceWithoutStorage(m_Active.color[0]);
    const bool clearDepth = (flags & kGfxClearDepth) != 0 && !IsSurfaceWithoutStorage(activeDepth);
    const bool clearStencil =
        (flags & kGfxClearStencil) != 0 && !IsSurfaceWithoutStorage(activeDepth) &&
        (activeDepth->backBuffer != 0 ||
         GraphicsFormatHasStencil(static_cast<const RenderSurfaceGLES*>(activeDepth)->format));
    m_Device.ClearFramebuffer(clearColor, clearDepth, clearStencil, color, depth, stencil);
}

void RenderTargetManagerGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    if (m_BindingPending || rect == m_AppliedViewport)
        return;
    m_Api.SetViewport(rect);
    m_AppliedViewport = rect;
}

void RenderTargetManagerGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (m_BindingPending || rect == m_AppliedScissor)
        return;
    m_Api.gl.glScissor(rect.x, rect.y, rect.width, rect.height);
    m_AppliedScissor = rect;
}

void RenderTargetManagerGLES::InvalidateBinding()
{
    m_BindingPending = true;
    m_ActiveFramebuffer = m_Api.GetBoundFramebuffer(kGLFramebufferDraw);
    m_AppliedViewport = RectInt{0, 0, 0, 0};
    m_AppliedScissor = RectInt{0, 0, 0, 0};
}

void RenderTargetManagerGLES::DiscardAttachments(const bool* colors, bool depthAndStencil)
{
    const bool window = m_ActiveFramebuffer.name == 0;
    GLenum attachments[kMaxColorRenderTargets + 2];
    int count = 0;
    for (int i = 0; i < ColorCount(m_Active); ++i)
    {
        if (colors != nullptr && colors[i])
            attachments[count++] = window ? GL_COLOR : GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
    }
    const RenderSurfaceGLES* depth = static_cast<const RenderSurfaceGLES*>(m_Active.depth);
    if (depthAndStencil && (!window || (depth != nullptr && GraphicsFormatHasDepth(depth->format))))
    {
        attachments[count++] = window ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        attachments[count++] = window ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
    }
    if (count > 0 && m_Api.gl.glInvalidateFramebuffer != nullptr)
        m_Api.gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

void RenderTargetManagerGLES::ApplyStoreActions()
{
    bool colors[kMaxColorRenderTargets] = {};
    bool any = false;
    for (int i = 0; i < ColorCount(m_Active); ++i)
    {
        if (RenderSurface* color = m_Active.color[i])
        {
            colors[i] = color->storeAction == kSurfaceStoreActionDiscard;
            color->storeAction = kSurfaceStoreActionStore;
            any |= colors[i];
        }
    }
    bool depth = false;
    if (m_Active.depth != nullptr)
    {
        depth = m_Active.depth->storeAction == kSurfaceStoreActionDiscard;
        m_Active.depth->storeAction = kSurfaceStoreActionStore;
    }
    if ((any || depth) && m_Api.GetCapabilities().glHasInvalidateFramebuffer)
        DiscardAttachments(colors, depth);
}

void RenderTargetManagerGLES::DiscardDefaultDepthAtFrameEnd()
{
    if (!m_Api.GetCapabilities().glHasInvalidateFramebuffer)
        return;
    const GLObjectHandle& defaultFramebuffer = m_Record.defaultFramebuffer;
    if ((defaultFramebuffer.name == 0 && m_ActiveFramebuffer.name == 0) ||
        defaultFramebuffer == m_ActiveFramebuffer)
        DiscardAttachments(nullptr, true);
}

void RenderTargetManagerGLES::RequestDiscard(RenderSurfaceHandle& handle)
{
    RenderSurface* surface = handle.object;
    if (surface == nullptr)
        return;
    bool targeted = false;
    if (surface->colorSurface != 0)
        targeted = std::find(m_Requested.color, m_Requested.color + ColorCount(m_Requested), surface) !=
                   m_Requested.color + ColorCount(m_Requested);
    else
        targeted = m_Requested.depth == surface;
    surface->storeAction = targeted && m_Api.GetCapabilities().glHasInvalidateFramebuffer
                               ? kSurfaceStoreActionDiscard
                               : kSurfaceStoreActionStore;
    // Devices that skip loading discarded contents say so in their capabilities; none here does.
    surface->loadAction = kSurfaceLoadActionLoad;
}

RenderTargetManagerGLES::FramebufferCache::iterator
RenderTargetManagerGLES::DeleteEntry(FramebufferCache::iterator entry)
{
    GLObjectHandle framebuffer = entry->second;
    // The window's framebuffer (also the stand-in for incomplete ones) is not this cache's to delete.
    if (framebuffer.name != 0 && framebuffer.name != kInvalidGLName)
    {
        const GLenum target = m_Api.GetTranslationTables().GetFramebufferTarget(0);
        m_Api.BindFramebuffer(kGLFramebufferDraw, framebuffer);
        for (std::uint32_t i = 0; i < entry->first.colorCount; ++i)
            m_Api.gl.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        if (entry->first.hasDepth != 0)
        {
            m_Api.gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            m_Api.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        if (framebuffer == m_Record.defaultFramebuffer)
            m_Record.defaultFramebuffer = ContextBoundHandle{};
        m_Api.DeleteFramebuffer(framebuffer, m_Record.defaultFramebuffer);
    }
    return m_Framebuffers.erase(entry);
}

void RenderTargetManagerGLES::DestroySurface(RenderSurfaceGLES* surface, ContextRegistryGLES* registry)
{
    if (surface == nullptr)
        return;
    if (registry != nullptr)
        registry->ForgetSurfaceInOtherContexts(surface);
    m_Device.ForgetQueuedMips(surface);
    const GLObjectHandle remembered = m_Api.GetBoundFramebuffer(kGLFramebufferDraw);
    bool restore = true;
    for (auto entry = m_Framebuffers.begin(); entry != m_Framebuffers.end();)
    {
        if (!entry->first.RefersTo(*surface))
        {
            ++entry;
            continue;
        }
        if ((entry->second.name == 0 && remembered.name == 0) || entry->second == remembered)
            restore = false;
        entry = DeleteEntry(entry);
    }
    if (restore)
        m_Api.BindFramebuffer(kGLFramebufferDraw, remembered);
    // A back buffer made of the surface is the window's again.
    RenderTargetSetup backBuffer = m_Default;
    if (FramebufferKeyGLES::Of(backBuffer).RefersTo(*surface))
    {
        ResetDefaultSurfaces(nullptr, nullptr, ContextBoundHandle{});
        RegisterDefaultFramebuffer();
    }
    m_ActiveFramebuffer = m_Api.GetBoundFramebuffer(kGLFramebufferDraw);
    m_RequestedValid = !FramebufferKeyGLES::Of(m_Requested).RefersTo(*surface);
    m_ActiveValid = !FramebufferKeyGLES::Of(m_Active).RefersTo(*surface);
    if (!m_RequestedValid)
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
    EnsureValidBinding();
    ReleaseSurface(m_Device, surface);
}

void RenderTargetManagerGLES::EnsureValidBinding()
{
    if (!m_ActiveValid)
    {
        if (m_RequestedValid)
            Rebind(kRenderSetupRequested);
        else
        {
            Rebind(kRenderSetupDefault);
            BindRenderTargets(m_Default);
        }
    }
    else if (!m_RequestedValid)
        BindRenderTargets(m_Default);
}

bool RenderTargetManagerGLES::RemoveFromSetup(RenderTargetSetup& setup, const RenderSurface* surface)
{
    bool removed = false;
    int kept = 0;
    for (int i = 0; i < ColorCount(setup); ++i)
    {
        if (setup.color[i] == surface)
        {
            removed = true;
            continue;
        }
        setup.color[kept++] = setup.color[i];
    }
    for (int i = kept; i < ColorCount(setup); ++i)
        setup.color[i] = nullptr;
    setup.colorCount = kept;
    if (setup.depth == surface)
    {
        setup.depth = nullptr;
        removed = true;
    }
    return removed;
}

void RenderTargetManagerGLES::ForgetSurface(RenderSurfaceGLES* surface)
{
    if (surface == nullptr)
        return;
    m_RequestedValid = !RemoveFromSetup(m_Requested, surface);
    m_ActiveValid = !RemoveFromSetup(m_Active, surface);
    if (surface->textureID != 0)
        m_PurgedTextures.push_back(surface->textureID);
    for (GLuint name : {surface->renderbuffer, surface->stencilRenderbuffer})
    {
        if (name != 0)
            m_PurgedRenderbuffers.push_back(name);
    }
}

void RenderTargetManagerGLES::ProcessPendingPurges()
{
    for (std::uint32_t texture : m_PurgedTextures)
    {
        for (auto entry = m_Framebuffers.begin(); entry != m_Framebuffers.end();)
        {
            const FramebufferKeyGLES& key = entry->first;
            const bool uses = std::find(key.colorTexture, key.colorTexture + key.colorCount, texture) !=
                                  key.colorTexture + key.colorCount ||
                              (key.hasDepth != 0 && key.depthTexture == texture);
            entry = uses ? DeleteEntry(entry) : std::next(entry);
        }
    }
    m_PurgedTextures.clear();
    for (std::uint32_t renderbuffer : m_PurgedRenderbuffers)
    {
        for (auto entry = m_Framebuffers.begin(); entry != m_Framebuffers.end();)
        {
            const FramebufferKeyGLES& key = entry->first;
            const bool uses = entry->second.name != 0 &&
                              (std::find(key.colorRenderbuffer, key.colorRenderbuffer + key.colorCount,
                                         renderbuffer) != key.colorRenderbuffer + key.colorCount ||
                               (key.hasDepth != 0 && (key.depthRenderbuffer == renderbuffer ||
                                                      key.depthStencilRenderbuffer == renderbuffer)));
            entry = uses ? DeleteEntry(entry) : std::next(entry);
        }
    }
    m_PurgedRenderbuffers.clear();
}

void RenderTargetManagerGLES::OnContextActivated(RenderSurfaceGLES* color, RenderSurfaceGLES* depth)
{
    RenderSurfaceGLES* defaultColor = nullptr;
    RenderSurfaceGLES* defaultDepth = nullptr;
    ResetDefaultSurfaces(&defaultColor, &defaultDepth, m_Record.defaultFramebuffer);
    if (color != nullptr)
        *color = *defaultColor;
    if (depth != nullptr)
        *depth = *defaultDepth;
    m_BindingPending = true;
    m_ActiveFramebuffer = m_Api.GetBoundFramebuffer(kGLFramebufferDraw);
    m_AppliedViewport = RectInt{0, 0, 0, 0};
    m_AppliedScissor = RectInt{0, 0, 0, 0};
    EnsureValidBinding();
    ProcessPendingPurges();
}
