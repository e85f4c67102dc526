#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NativePlugins.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/Logging/LogAssert.h"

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
        SendGraphicsDeviceEventToPlugins(GetNativeGfxDevice(), m_Renderer, kPluginDeviceEventShutdown);
        m_Api.DeleteFramebuffer(m_DefaultFramebuffer);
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
    const bool wasBound = m_Api.GetBoundFramebuffer(kGLFramebufferDraw) == m_DefaultFramebuffer;
    m_Api.DeleteFramebuffer(m_DefaultFramebuffer);
    const RenderSurfaceGLES* color = static_cast<const RenderSurfaceGLES*>(m_BackBufferColor);
    const RenderSurfaceGLES* depth = static_cast<const RenderSurfaceGLES*>(m_BackBufferDepth);
    if (color != nullptr && color->renderbuffer != 0)
        m_DefaultFramebuffer =
            m_Api.CreateFramebuffer(color->renderbuffer, depth != nullptr ? depth->renderbuffer : 0,
                                    depth != nullptr && depth->stencil != 0);
    if (wasBound)
        m_Api.BindFramebuffer(kGLFramebufferDraw, m_DefaultFramebuffer);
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
    if (!m_Api.Init(services->getProcAddress, contextLevel, caps))
        return false;
    // The renderer follows the level the context really has: a level the context's family or
    // version cannot serve was lowered to one it can.
    const int renderer = GLRendererForContextLevel(m_Api.GetContextLevel());
    if (renderer >= 0)
        m_Renderer = static_cast<GfxDeviceRenderer>(renderer);
    m_Initialized = true;
    SetActiveContext(master);

    LogPrintf("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    const int level = m_Api.GetContextLevel();
    LogPrintf("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
              IsGLESContextLevel(level) ? " ES " : " ", m_Api.GetMajorVersion(), m_Api.GetMinorVersion(),
              GetContextLevelName(level),
              static_cast<int>(reinterpret_cast<std::intptr_t>(services->getCurrentContextHandle())));

    InvalidateState();
    m_MaxQueuedFrames = -1;
    // Native plugins hear of the new device and learn its renderer.
    SendGraphicsDeviceEventToPlugins(GetNativeGfxDevice(), m_Renderer, kPluginDeviceEventInitialize);
    return true;
}

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    if (!m_Api.IsInitialized())
        return;
    m_Api.InitContextState();
    m_Api.BindFramebuffer(kGLFramebufferDraw, m_DefaultFramebuffer);
}

int GfxDeviceGLES::GetContextLevel() const
{
    return GetGraphicsCaps()->gles.glContextLevel;
}

void GfxDeviceGLES::Clear(std::uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    m_Api.Clear(clearFlags, color, depth, stencil);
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
    m_Api.BindFramebuffer(kGLFramebufferDraw, m_DefaultFramebuffer);
}

void GfxDeviceGLES::EndFrame()
{
    m_State.insideFrame = false;
    m_State.stateChanged = true;
}

void GfxDeviceGLES::PresentFrame()
{
    const GLPlatformServices* services = Services();
    if (services != nullptr)
        services->presentMainWindow(services->getCurrentContext());
}

bool GfxDeviceGLES::IsValidState()
{
    const GLPlatformServices* services = Services();
    return services != nullptr && services->isContextValid();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    // Contexts are never lost on this platform: the state only has to be applied again.
    InvalidateState();
    return true;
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
    // Framebuffers are not shared between contexts: the cached bindings are the old context's.
    if (m_Api.IsInitialized())
    {
        m_Api.InitContextState();
        m_Api.BindFramebuffer(kGLFramebufferDraw, m_DefaultFramebuffer);
    }
}

void GfxDeviceGLES::SetRenderTargetsImpl(const RenderTargetSetup&)
{
    // Only the back buffer can be drawn into on this device.
    m_Api.BindFramebuffer(kGLFramebufferDraw, m_DefaultFramebuffer);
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
