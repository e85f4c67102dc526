#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramCreation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NativePlugins.h"
#include "Runtime/GfxDevice/opengles/ConstantBufferStore.h"
#include "Runtime/GfxDevice/opengles/GLBufferPool.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GLShaderFeatures.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const GLPlatformServices* Services()
{
    return GetGLPlatformServices();
}

RenderSurface* MakeBackBufferSurface(GfxDevice& device, bool color)
{
    RenderSurface* surface = device.AllocRenderSurface(color);
    if (surface != nullptr)
    {
        surface->dimension = 2;
        surface->backBuffer = 1;
    }
    return surface;
}
} // namespace

GfxDeviceGLES::GfxDeviceGLES() : GfxThreadableDevice(kMemGfxDevice)
{
    m_Renderer = kGfxRendererOpenGLCore;
    m_BackBufferColor = MakeBackBufferSurface(*this, true);
    m_BackBufferDepth = MakeBackBufferSurface(*this, false);
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    const GLPlatformServices* services = Services();
    if (m_Initialized)
    {
        m_Displays.Shutdown();
        SendGraphicsDeviceEventToPlugins(GetNativeGfxDevice(), m_Renderer, kPluginDeviceEventShutdown);
        // Their GL buffers go back to the pool, which deletes them.
        ReleaseDefaultVertexBuffers();
        MOXEL_DELETE(m_ConstantBuffers, kMemGfxDevice);
        MOXEL_DELETE(m_BufferPool, kMemGfxDevice);
        m_Api.DeleteFramebuffer(m_Context.defaultFramebuffer, m_Context.defaultFramebuffer);
    }
    if (m_Initialized && services != nullptr)
    {
        // The platform's contexts go with the device; the master must be current while they do.
        if (GLContext* master = services->getMasterContext())
            services->setCurrentContext(master);
        services->acquireContext();
        services->destroyContexts();
    }
    DeallocRenderSurface(m_BackBufferColor);
    DeallocRenderSurface(m_BackBufferDepth);
    FreeDeviceStates(m_BlendStates);
    FreeDeviceStates(m_StencilStates);
}

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurface* surface, int format)
{
    if (format != 0 || !m_Api.IsInitialized())
        return false;
    RenderSurfaceGLES& gl = *static_cast<RenderSurfaceGLES*>(surface);
    const bool srgb = (surface->flags & kRenderSurfaceSRGB) != 0;
    gl.renderbuffer =
        m_Api.CreateRenderbuffer(srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, surface->width, surface->height);
    return gl.renderbuffer != 0;
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurface* surface, int depthFormat)
{
    RenderSurfaceGLES& gl = *static_cast<RenderSurfaceGLES*>(surface);
    if (depthFormat == 0)
        return true; // a depth surface without depth
    if ((depthFormat != 1 && depthFormat != 2) || !m_Api.IsInitialized())
        return false;
    gl.stencil = depthFormat == 2 ? 1 : 0;
    gl.renderbuffer = m_Api.CreateRenderbuffer(depthFormat == 2 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16,
                                               surface->width, surface->height);
    return gl.renderbuffer != 0;
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurface* surface)
{
    RenderSurfaceGLES& gl = *static_cast<RenderSurfaceGLES*>(surface);
    if (gl.renderbuffer == 0)
        return;
    // A back buffer still drawn into it goes back to the window's framebuffer first.
    for (RenderSurface* backBuffer : {m_BackBufferColor, m_BackBufferDepth})
    {
        RenderSurfaceGLES* installed = static_cast<RenderSurfaceGLES*>(backBuffer);
        if (installed != nullptr && installed->renderbuffer == gl.renderbuffer)
            installed->renderbuffer = 0;
    }
    RebuildDefaultFramebuffer();
    m_Api.DeleteRenderbuffer(gl.renderbuffer);
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth)
{
    GfxThreadableDevice::SetBackBufferColorDepthSurface(color, depth);
    RebuildDefaultFramebuffer();
}

void GfxDeviceGLES::RebuildDefaultFramebuffer()
{
    if (!m_Api.IsInitialized())
        return;
    ContextBoundHandle& framebuffer = m_Context.defaultFramebuffer;
    const bool wasBound = m_Api.GetBoundFramebuffer(kGLFramebufferDraw) == framebuffer;
    m_Api.DeleteFramebuffer(framebuffer, framebuffer);
    const RenderSurfaceGLES* color = static_cast<const RenderSurfaceGLES*>(m_BackBufferColor);
    const RenderSurfaceGLES* depth = static_cast<const RenderSurfaceGLES*>(m_BackBufferDepth);
    if (color != nullptr && color->renderbuffer != 0)
        framebuffer = m_Api.CreateFramebuffer(color->renderbuffer, depth != nullptr ? depth->renderbuffer : 0,
                                              depth != nullptr && depth->stencil != 0);
    else
        framebuffer = m_Api.MakeHandle(0);
    if (wasBound)
        m_Api.BindFramebuffer(kGLFramebufferDraw, framebuffer);
}

bool GfxDeviceGLES::Init(int contextLevel)
{
    SetGLDeviceContextLevel(contextLevel);
    const GLPlatformServices* services = Services();
    if (services == nullptr)
    {
        ErrorString("GfxDeviceGLES: no OpenGL context services are installed");
        return false;
    }
    GLContext* master = services->getMasterContext();
    if (master == nullptr)
        return false;
    services->setCurrentContext(master);
    services->activateContext(master, true);

    GraphicsCaps& caps = *GetGraphicsCaps();
    int level = contextLevel;
    if (!m_Api.Init(level, caps))
        return false;
    // The renderer follows the level the driver really offers.
    const int renderer = GLRendererForContextLevel(level);
    if (renderer >= 0)
        m_Renderer = static_cast<GfxDeviceRenderer>(renderer);
    SetGLDeviceContextLevel(level);
    m_Initialized = true;
    m_Barriers.Reset();
    m_BufferPool = MOXEL_NEW(GLBufferPool, kMemGfxDevice, m_Api);
    m_ConstantBuffers = MOXEL_NEW(ConstantBufferStore, kMemGfxDevice, m_Api, *m_BufferPool);
    SetGLSLGpuProgramFactory(CreateGlslGpuProgramGLES);
    m_Context.defaultFramebuffer = m_Api.MakeHandle(0);
    SetActiveContext(master);

    LogPrintf("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    LogPrintf("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
              IsGLESContextLevel(level) ? " ES " : " ", caps.gles.glMajorVersion, caps.gles.glMinorVersion,
              GetGLContextLevelName(level),
              static_cast<int>(reinterpret_cast<std::intptr_t>(services->getCurrentContextHandle())));

    InvalidateState();
    m_Displays.Resize();
    m_MaxQueuedFrames = -1;
    // Native plugins hear of the new device and learn its renderer.
    SendGraphicsDeviceEventToPlugins(GetNativeGfxDevice(), m_Renderer, kPluginDeviceEventInitialize);
    return true;
}

void GfxDeviceGLES::UpdateConstantBuffer(int id, int size, const void* data)
{
    if (m_ConstantBuffers != nullptr)
        m_ConstantBuffers->AddOrUpdate(id, size, data);
}

void GfxDeviceGLES::BindProgram(GLuint program, bool usesTessellation, int patchVertices,
                                std::uint32_t clipDistanceMask)
{
    m_Api.UseProgram(program, usesTessellation);
    if (usesTessellation && (GetGraphicsCaps()->shaderFeatureBits & kGLFeatureTessellation) != 0)
        m_Api.SetPatchVertices(patchVertices);
    m_Api.SetClipDistances(clipDistanceMask);
    // A program bound again holds none of the built-in values uploaded before.
    m_WorldMatrixDirty = true;
}

void GfxDeviceGLES::SetTextures(int /*stage*/, int count, const TextureBinding* textures)
{
    const int limit = std::min(m_Api.GetGraphicsCapabilities().textureUnitLimit, kGLMaxCachedTextureUnits);
    for (int i = 0; i < count; ++i)
    {
        const TextureBinding& binding = textures[i];
        if (binding.textureUnit < 0 || binding.textureUnit >= limit)
        {
            ErrorString(FormatString("OpenGL: texture unit %d is past the device's %d units", binding.textureUnit,
                                     limit)
                            .c_str());
            continue;
        }
        const auto* texture = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(binding.textureID));
        const GLuint unit = static_cast<GLuint>(binding.textureUnit);
        if (texture != nullptr)
        {
            m_Barriers.NoteRead(kGLBarrierTextureFetch, texture->writeEpoch);
            m_Api.BindTextureOnUnit(unit, texture->name, texture->target);
        }
        else
            m_Api.BindTextureOnUnit(unit, 0, GL_TEXTURE_2D);
    }
}

void GfxDeviceGLES::BeginPluginEvent()
{
    CheckGLErrors(m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
    GfxThreadableDevice::BeginPluginEvent();
}

void GfxDeviceGLES::EndPluginEvent()
{
    CheckGLErrors(m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
    GfxThreadableDevice::EndPluginEvent();
}

void GfxDeviceGLES::IssuePluginEventAndData(PluginEventAndDataCallback callback, int eventID, void* data,
                                            std::size_t dataSize)
{
    if (callback == nullptr)
        return;
    BeginPluginEvent();
    GfxThreadableDevice::IssuePluginEventAndData(callback, eventID, data, dataSize);
    EndPluginEvent();
}

void GfxDeviceGLES::ApplyDefaultState()
{
    m_Api.ApplyDefaultState(m_Context);
    if (m_ScissorEnabled)
        SetScissorRect(m_ScissorRect);
}

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_CurrentProgram = nullptr;
    m_CurrentProgramParams = nullptr;
    BindBuiltinMatrices(nullptr);
    m_WorldMatrixDirty = true;
    if (m_Api.IsInitialized())
    {
        ApplyDefaultState();
        ResetRenderStates();
    }
}

int GfxDeviceGLES::GetContextLevel() const
{
    return GetGraphicsCaps()->gles.glContextLevel;
}

void GfxDeviceGLES::Clear(std::uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    GLbitfield bits = 0;
    if ((clearFlags & kGfxClearColor) != 0)
        bits |= GL_COLOR_BUFFER_BIT;
    if ((clearFlags & kGfxClearDepth) != 0)
        bits |= GL_DEPTH_BUFFER_BIT;
    if ((clearFlags & kGfxClearStencil) != 0)
        bits |= GL_STENCIL_BUFFER_BIT;
    m_Api.Clear(bits, color, false, depth, stencil);
    // The clear leaves every colour channel writable.
    if ((bits & GL_COLOR_BUFFER_BIT) != 0 && m_CurrentBlend != nullptr)
        m_CurrentBlend = BlendWithWriteMasks(m_CurrentBlend, 15);
}

RenderSurface* GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    return index == 0 ? m_BackBufferColor : nullptr;
}

RenderSurface* GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    return m_BackBufferDepth;
}

int GfxDeviceGLES::GetActiveRenderTargetCount()
{
    return 1;
}

void GfxDeviceGLES::BeginFrame()
{
    m_State.insideFrame = true;
    m_State.stateChanged = true;
    m_Api.BindFramebuffer(kGLFramebufferDraw, m_Context.defaultFramebuffer);
}

void GfxDeviceGLES::EndFrame()
{
    m_State.insideFrame = false;
    m_State.stateChanged = true;
}

void GfxDeviceGLES::PresentFrame()
{
    const GLPlatformServices* services = Services();
    m_Displays.PresentAll(*this);
    if (services != nullptr)
        services->presentMainWindow(services->getCurrentContext());
}

bool GfxDeviceGLES::IsValidState()
{
    const GLPlatformServices* services = Services();
    return services != nullptr && services->isContextValid();
}

void GfxDeviceGLES::FinishRendering()
{
    m_Api.Submit(kGLSubmitFinish);
}

bool GfxDeviceGLES::AcquireThreadOwnership()
{
    const GLPlatformServices* services = Services();
    return services != nullptr && services->acquireContext();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    const GLPlatformServices* services = Services();
    if (services == nullptr)
        return;
    if (IsValidState())
        m_Api.Submit(kGLSubmitFlush);
    services->releaseContext();
}

bool GfxDeviceGLES::CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32)
{
    if (rgba32 == nullptr || width <= 0 || height <= 0 || left < 0 || bottom < 0)
    {
        ErrorString(
            "CaptureScreenshot: the rectangle must have a positive size inside the target and an output");
        return false;
    }
    m_Api.BindFramebuffer(kGLFramebufferRead, m_Api.GetBoundFramebuffer(kGLFramebufferDraw));
    m_Api.ReadPixels(left, bottom, width, height, rgba32);
    return true;
}

void GfxDeviceGLES::SetActiveContext(GLContext* context)
{
    const GLPlatformServices* services = Services();
    if (services == nullptr || context == nullptr)
        return;
    if (!services->isContextCurrent(context))
        services->makeContextCurrent(context);
    // The cached state is the previous context's.
    if (m_Api.IsInitialized() && m_Api.GetCurrentContext() != GetCurrentGLContext())
    {
        ApplyDefaultState();
        ResetRenderStates();
    }
    else if (m_Api.IsInitialized())
        m_Api.BindFramebuffer(kGLFramebufferDraw, m_Context.defaultFramebuffer);
}

void GfxDeviceGLES::SetRenderTargetsImpl(const RenderTargetSetup&)
{
    // Only the back buffer can be drawn into on this device.
    m_Api.BindFramebuffer(kGLFramebufferDraw, m_Context.defaultFramebuffer);
}

void GfxDeviceGLES::SetWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
    if (m_Api.IsInitialized())
        m_Api.SetWireframe(wireframe);
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (m_Api.IsInitialized())
        m_Api.SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    m_ScissorEnabled = true;
    if (!m_Api.IsInitialized())
        return;
    m_Api.Enable(kGLCapScissorTest);
    if (m_Api.gl.glScissor != nullptr)
        m_Api.gl.glScissor(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::DisableScissor()
{
    m_ScissorEnabled = false;
    if (m_Api.IsInitialized())
        m_Api.Disable(kGLCapScissorTest);
}

void GfxDeviceGLES::BindToCurrentThread(bool)
{
    const GLPlatformServices* services = Services();
    if (services == nullptr)
        return;
    if (GLContext* current = services->getCurrentContext())
        services->activateContext(current, true);
}

GfxDevice* CreateGfxDeviceGLES(int renderer)
{
    if (!IsOpenGLRenderer(renderer))
        return nullptr;
    int level = GetForcedGLContextLevel();
    if (level == kGLContextLevelNone)
        level = GLDefaultContextLevelForRenderer(renderer);
    GfxDeviceGLES* device = MOXEL_NEW(GfxDeviceGLES, kMemGfxDevice);
    if (device == nullptr)
        return nullptr;
    if (!device->Init(level))
    {
        MOXEL_DELETE(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}
