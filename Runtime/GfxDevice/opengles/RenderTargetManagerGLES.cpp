// The framebuffer cache of a context: keys from setups, framebuffer objects made per key with
// their attachments, and the default (back-buffer) setup.

#include "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLBlitter.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kDimension3D = 3;
constexpr int kDimensionCube = 4;
constexpr int kDimension2DArray = 5;
constexpr int kDimensionCubeArray = 6;
constexpr int kMaxLabelBytes = 128;

const RenderSurfaceGLES* SurfaceGL(const RenderSurface* surface)
{
    return static_cast<const RenderSurfaceGLES*>(surface);
}

// The GL texture of the surface's TextureID, 0 without one; read under the map's lock.
GLuint SurfaceTexture(const RenderSurface& surface)
{
    if (surface.textureID == 0)
        return 0;
    // Texture records are made and freed on the render thread, which this runs on.
    const auto* record = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(surface.textureID));
    return record != nullptr ? record->name : 0;
}

RenderTargetSetup ColorOnlySetup(RenderSurface* color)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.cubemapFace = -1;
    return setup;
}
} // namespace

FramebufferKeyGLES FramebufferKeyGLES::Of(const RenderTargetSetup& setup)
{
    FramebufferKeyGLES key;
    std::memset(&key, 0, sizeof(key));
    int count = std::clamp(setup.colorCount, 0, kMaxColorRenderTargets);
    if (count == 1 && IsSurfaceWithoutStorage(setup.color[0]))
        count = 0;
    key.colorCount = static_cast<std::uint32_t>(count);
    for (int i = 0; i < count; ++i)
    {
        const RenderSurfaceGLES* color = SurfaceGL(setup.color[i]);
        if (color == nullptr)
            continue;
        key.colorTexture[i] = color->textureID;
        key.colorRenderbuffer[i] = color->renderbuffer;
    }
    const RenderSurfaceGLES* depth = SurfaceGL(setup.depth);
    if (!IsSurfaceWithoutStorage(depth))
    {
        key.hasDepth = 1;
        key.depthTexture = depth->textureID;
        key.depthRenderbuffer = depth->renderbuffer;
        key.depthStencilRenderbuffer = depth->stencilRenderbuffer;
    }
    key.mipLevel = static_cast<std::uint32_t>(setup.mipLevel);
    key.depthSlice = setup.depthSlice;
    key.cubeFace = setup.cubemapFace;
    return key;
}

bool FramebufferKeyGLES::RefersTo(const RenderSurfaceGLES& surface) const
{
    const auto same = [](std::uint32_t name, std::uint32_t surfaceName)
    { return name != 0 && name == surfaceName; };
    for (std::uint32_t i = 0; i < colorCount && i < kMaxColorRenderTargets; ++i)
    {
        if (same(colorTexture[i], surface.textureID) || same(colorRenderbuffer[i], surface.renderbuffer))
            return true;
    }
    if (hasDepth == 0)
        return false;
    return same(depthTexture, surface.textureID) || same(depthRenderbuffer, surface.renderbuffer) ||
           same(depthStencilRenderbuffer, surface.stencilRenderbuffer);
}

bool FramebufferKeyGLES::operator<(const FramebufferKeyGLES& other) const
{
    if (colorCount != other.colorCount)
        return colorCount < other.colorCount;
    for (int i = 0; i < kMaxColorRenderTargets; ++i)
    {
        if (colorTexture[i] != other.colorTexture[i])
            return colorTexture[i] < other.colorTexture[i];
        if (colorRenderbuffer[i] != other.colorRenderbuffer[i])
            return colorRenderbuffer[i] < other.colorRenderbuffer[i];
    }
    if (hasDepth != other.hasDepth)
        return hasDepth < other.hasDepth;
    if (hasDepth != 0)
    {
        const auto depthNames = [](const FramebufferKeyGLES& key)
        { return std::tie(key.depthRenderbuffer, key.depthTexture, key.depthStencilRenderbuffer); };
        if (depthNames(*this) != depthNames(other))
            return depthNames(*this) < depthNames(other);
    }
    return std::tie(mipLevel, depthSlice, cubeFace) <
           std::tie(other.mipLevel, other.depthSlice, other.cubeFace);
}

RenderTargetManagerGLES::RenderTargetManagerGLES(CallLayerGLES& api, GfxDeviceGLES& device,
                                                 ContextRecordGLES& record)
    : m_Api(api), m_Device(device), m_Record(record)
{
    m_Record.defaultFramebuffer = ContextBoundHandle{};
    m_ActiveFramebuffer = ContextBoundHandle{};
    m_RequestedFramebuffer = ContextBoundHandle{};
    m_DefaultColor.samples = 1;
    m_DefaultColor.dimension = 2;
    m_DefaultColor.colorSurface = 1;
    m_DefaultColor.backBuffer = 1;
    m_DefaultDepth.samples = 1;
    m_DefaultDepth.dimension = 2;
    m_DefaultDepth.backBuffer = 1;
    RebuildDefaultSetup();
    m_Active = m_Default;
    m_Requested = m_Default;
}

RenderTargetManagerGLES::~RenderTargetManagerGLES()
{
    MOXEL_DELETE(m_Blitter, kMemGfxDevice);
}

void RenderTargetManagerGLES::RebuildDefaultSetup()
{
    m_Default = RenderTargetSetup{};
    m_Default.color[0] = &m_DefaultColor;
    m_Default.depth = &m_DefaultDepth;
    m_Default.colorCount = 1;
    m_Default.cubemapFace = -1;
}

GLObjectHandle RenderTargetManagerGLES::GetOrCreateFramebuffer(const RenderTargetSetup& setup)
{
    const FramebufferKeyGLES key = FramebufferKeyGLES::Of(setup);
    const auto found = m_Framebuffers.find(key);
    if (found != m_Framebuffers.end())
        return found->second;
    GLObjectHandle framebuffer = CreateFramebuffer(setup);
    // An incomplete framebuffer would swallow every draw with an error: it is reported once and the
    // window's framebuffer stands for it.
    if (!m_Api.CheckFramebufferStatus(framebuffer, true))
    {
        ErrorString(
            FormatString("OpenGL: the render target of %d colour surfaces is incomplete and is not used",
                         setup.colorCount)
                .c_str());
        m_Api.DeleteFramebuffer(framebuffer, m_Record.defaultFramebuffer);
        framebuffer = ContextBoundHandle{};
    }
    m_Framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

GLObjectHandle RenderTargetManagerGLES::GetColorOnlyFramebuffer(RenderSurfaceGLES* color)
{
    RenderTargetSetup setup = ColorOnlySetup(color);
    return GetOrCreateFramebuffer(setup);
}

GLObjectHandle RenderTargetManagerGLES::CreateFramebuffer(const RenderTargetSetup& setup)
{
    const FramebufferKeyGLES key = FramebufferKeyGLES::Of(setup);
    const GLObjectHandle framebuffer = m_Api.GenFramebuffer();
    const GLObjectHandle previous = m_Api.GetBoundFramebuffer(kGLFramebufferDraw);
    m_Api.BindFramebuffer(kGLFramebufferDraw, framebuffer);
    const GLenum target = m_Api.GetTranslationTables().GetFramebufferTarget(0);

    bool multiview = false;
    for (std::uint32_t i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceGLES* color = SurfaceGL(setup.color[i]);
        if (IsSurfaceWithoutStorage(color))
            continue;
        AttachColor(*color, GL_COLOR_ATTACHMENT0 + i, setup, target);
        multiview |= (color->flags & kRenderSurfaceStereo) != 0;
    }
    if (key.hasDepth != 0)
        AttachDepth(*SurfaceGL(setup.depth), setup, multiview, target);

    const GraphicsCapsGLES& caps = m_Api.GetCapabilities();
    if (key.colorCount > 0 && caps.glHasDrawBuffers)
    {
        GLenum buffers[kMaxColorRenderTargets];
        for (std::uint32_t i = 0; i < key.colorCount; ++i)
            buffers[i] = IsSurfaceWithoutStorage(setup.color[i]) ? GL_NONE : GL_COLOR_ATTACHMENT0 + i;
        m_Api.SetDrawBuffers(static_cast<int>(key.colorCount), buffers);
    }
    else if (key.colorCount == 0 && caps.glHasDrawBuffers)
    {
        // Without colour a draw buffer naming attachment 0 leaves the framebuffer incomplete on
        // older desktop levels.
        const GLenum none = GL_NONE;
        m_Api.SetDrawBuffers(1, &none);
    }
    if (caps.glHasDebugLabel)
        LabelFramebuffer(setup, framebuffer);
    m_Api.BindFramebuffer(kGLFramebufferDraw, previous);
    return framebuffer;
}

void RenderTargetManagerGLES::AttachColor(const RenderSurfaceGLES& surface, GLenum attachment,
                                          const RenderTargetSetup& setup, GLenum target)
{
    const GLuint texture = SurfaceTexture(surface);
    if (texture != 0 && surface.format != 0)
        AttachTexture(setup, surface, attachment, texture, target,
                      (surface.flags & kRenderSurfaceStereo) != 0);
    else
        m_Api.gl.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface.renderbuffer);
}

void RenderTargetManagerGLES::AttachDepth(const RenderSurfaceGLES& surface, const RenderTargetSetup& setup,
                                          bool multiview, GLenum target)
{
    const bool stencil = GraphicsFormatHasStencil(surface.format);
    const GLuint texture = SurfaceTexture(surface);
    const auto& gl = m_Api.gl;
    if (texture != 0)
    {
        AttachTexture(setup, surface, GL_DEPTH_ATTACHMENT, texture, target, multiview);
        if (stencil && surface.stencilRenderbuffer != 0)
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                         surface.stencilRenderbuffer);
        else if (stencil)
            AttachTexture(setup, surface, GL_STENCIL_ATTACHMENT, texture, target, multiview);
        else
            gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        return;
    }
    gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.renderbuffer);
    GLuint stencilName = 0;
    if (stencil)
        stencilName = surface.stencilRenderbuffer != 0 ? surface.stencilRenderbuffer : surface.renderbuffer;
    gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencilName);
}

void RenderTargetManagerGLES::AttachTexture(const RenderTargetSetup& setup, const RenderSurfaceGLES& surface,
                                            GLenum attachment, GLuint texture, GLenum target, bool multiview)
{
    const auto& gl = m_Api.gl;
    GLint level = setup.mipLevel;
    if (level != 0 && !m_Api.GetCapabilities().glHasRenderToMipLevels)
    {
        WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
        level = 0;
    }
    const bool layeredAvailable = gl.glFramebufferTexture != nullptr;
    switch (surface.dimension)
    {
    case kDimensionCube:
        if (setup.depthSlice == -1 && layeredAvailable)
            gl.glFramebufferTexture(target, attachment, texture, level);
        else
            gl.glFramebufferTexture2D(target, attachment,
                                      GL_TEXTURE_CUBE_MAP_POSITIVE_X +
                                          static_cast<GLenum>(std::clamp(setup.cubemapFace, 0, 5)),
                                      texture, level);
        return;
    case kDimension2DArray:
        if (setup.depthSlice == -1 && multiview && m_Api.GetCapabilities().glHasMultiview &&
            gl.glFramebufferTextureMultiviewOVR != nullptr)
        {
            for (GLenum point : {attachment, static_cast<GLenum>(GL_DEPTH_STENCIL_ATTACHMENT)})
            {
                gl.glFramebufferTextureMultiviewOVR(GL_DRAW_FRAMEBUFFER, point, texture, level, 0,
                                                    surface.depth);
                if (attachment != GL_STENCIL_ATTACHMENT)
                    break;
            }
            return;
        }
        [[fallthrough]];
    case kDimension3D:
    case kDimensionCubeArray:
        if (setup.depthSlice == -1 && layeredAvailable)
            gl.glFramebufferTexture(target, attachment, texture, level);
        else
            gl.glFramebufferTextureLayer(target, attachment, texture, level, std::max(setup.depthSlice, 0));
        return;
    default:
        if (surface.samples > 1 && gl.glFramebufferTexture2DMultisampleEXT != nullptr)
            gl.glFramebufferTexture2DMultisampleEXT(target, attachment, GL_TEXTURE_2D, texture, level,
                                                    surface.samples);
        else
            gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture, level);
        return;
    }
}

void RenderTargetManagerGLES::LabelFramebuffer(const RenderTargetSetup& setup,
                                               const GLObjectHandle& framebuffer)
{
    const auto readLabel = [this](const RenderSurfaceGLES& surface, char* label)
    {
        label[0] = '\0';
        GLsizei length = 0;
        if (surface.textureID != 0)
        {
            if (const GLuint texture = SurfaceTexture(surface); texture != 0)
                m_Api.GetObjectLabel(kGLLabelTexture, texture, kMaxLabelBytes, &length, label);
        }
        else if (surface.renderbuffer != 0)
            m_Api.GetObjectLabel(kGLLabelRenderbuffer, surface.renderbuffer, kMaxLabelBytes, &length, label);
        label[std::clamp<GLsizei>(length, 0, kMaxLabelBytes - 1)] = '\0';
    };
    char common[kMaxLabelBytes] = {};
    bool read = false;
    const FramebufferKeyGLES key = FramebufferKeyGLES::Of(setup);
    for (std::uint32_t i = 0; i < key.colorCount; ++i)
    {
        const RenderSurfaceGLES* color = SurfaceGL(setup.color[i]);
        if (IsSurfaceWithoutStorage(color))
            continue;
        char label[kMaxLabelBytes];
        readLabel(*color, label);
        if (read && std::strcmp(label, common) != 0)
            return; // the colour surfaces disagree
        std::memcpy(common, label, sizeof(label));
        read = true;
    }
    if (key.hasDepth != 0)
    {
        char label[kMaxLabelBytes];
        readLabel(*SurfaceGL(setup.depth), label);
        if (read && std::strcmp(label, common) != 0)
            return;
        if (!read)
            std::memcpy(common, label, sizeof(label));
        read = true;
    }
    if (read && common[0] != '\0')
        m_Api.SetObjectLabel(kGLLabelFramebuffer, m_Api.NameInCurrentContext(framebuffer), -1, common);
}

void RenderTargetManagerGLES::RegisterFramebuffer(const RenderTargetSetup& setup,
                                                  const GLObjectHandle& framebuffer)
{
    m_Framebuffers[FramebufferKeyGLES::Of(setup)] = framebuffer;
}

void RenderTargetManagerGLES::RegisterDefaultFramebuffer()
{
    RegisterFramebuffer(m_Default, m_Record.defaultFramebuffer);
    if (m_Record.defaultFramebuffer.name != 0)
    {
        // The window's own framebuffer stays reachable under the key of surfaces without names.
        FramebufferKeyGLES window;
        std::memset(&window, 0, sizeof(window));
        window.colorCount = 1;
        window.hasDepth = 1;
        window.cubeFace = -1;
        m_Framebuffers[window] = ContextBoundHandle{};
    }
    m_DefaultRegistered = true;
}

void RenderTargetManagerGLES::EnsureDefaultRegistered()
{
    if (!m_DefaultRegistered)
        RegisterDefaultFramebuffer();
}

void RenderTargetManagerGLES::UpdateDefaultSurfaceSize()
{
    // The window's size comes from the screen manager; without one (an offscreen context) the
    // size last given to the frame statistics.
    const GfxDeviceStats& screen = m_Device.GetFrameStats();
    int width = screen.GetScreenWidth();
    int height = screen.GetScreenHeight();
    QueryGfxScreenSize(width, height);
    for (RenderSurfaceGLES* surface : {&m_DefaultColor, &m_DefaultDepth})
    {
        surface->width = width;
        surface->height = height;
    }
}

void RenderTargetManagerGLES::ResetDefaultSurfaces(RenderSurfaceGLES** color, RenderSurfaceGLES** depth,
                                                   const GLObjectHandle& defaultFramebuffer)
{
    // An installed back buffer keeps its surfaces: they are what its framebuffer is made of.
    if (defaultFramebuffer.name == 0)
    {
        m_DefaultColor = RenderSurfaceGLES{};
        m_DefaultColor.samples = 1;
        m_DefaultColor.dimension = 2;
        m_DefaultColor.colorSurface = 1;
        m_DefaultColor.backBuffer = 1;
        m_DefaultDepth = RenderSurfaceGLES{};
        m_DefaultDepth.samples = 1;
        m_DefaultDepth.dimension = 2;
        m_DefaultDepth.backBuffer = 1;
        UpdateDefaultSurfaceSize();
    }
    RebuildDefaultSetup();
    m_Record.defaultFramebuffer = defaultFramebuffer;
    RegisterFramebuffer(m_Default, defaultFramebuffer);
    if (color != nullptr)
        *color = &m_DefaultColor;
    if (depth != nullptr)
        *depth = &m_DefaultDepth;
}

void RenderTargetManagerGLES::SetBackBufferSurfaces(const RenderSurfaceGLES* color,
                                                    const RenderSurfaceGLES* depth)
{
    if (color != nullptr && color != &m_DefaultColor)
        m_DefaultColor = *color;
    if (depth != nullptr && depth != &m_DefaultDepth)
        m_DefaultDepth = *depth;
    m_DefaultColor.backBuffer = 1;
    m_DefaultDepth.backBuffer = 1;
    RebuildDefaultSetup();
    const bool window = m_DefaultColor.renderbuffer == 0 && m_DefaultColor.textureID == 0;
    const GLObjectHandle framebuffer = window ? ContextBoundHandle{} : GetOrCreateFramebuffer(m_Default);
    RegisterFramebuffer(m_Default, framebuffer);
    m_Record.defaultFramebuffer = framebuffer;
    if (m_DefaultRegistered)
        RegisterDefaultFramebuffer();
}

void RenderTargetManagerGLES::Reset()
{
    m_Framebuffers.clear();
    m_DefaultRegistered = false;
    RegisterDefaultFramebuffer();
    if (m_Blitter != nullptr)
        m_Blitter->Reset();
}

GLBlitter& RenderTargetManagerGLES::GetBlitter()
{
    if (m_Blitter == nullptr)
        m_Blitter = MOXEL_NEW(GLBlitter, kMemGfxDevice, m_Device);
    return *m_Blitter;
}
