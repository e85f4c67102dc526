#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramCreation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NativePlugins.h"
#include "Runtime/GfxDevice/opengles/ConstantBufferStore.h"
#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/opengles/GLBufferPool.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GLShaderFeatures.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceStorageGLES.h"
#include "Runtime/GfxDevice/opengles/RenderTargetManagerGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/Graphics/Textures/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const GLPlatformServices* Services()
{
    return GetGLPlatformServices();
}

// The graphics format of a render-texture format (sRGB when asked and the format has an sRGB
// form); 0 for formats this device does not render into (depth formats have no colour form).
int ColorGraphicsFormat(int format, bool srgb)
{
    if (format == kRTFormatDefault)
        format = GetGraphicsCaps()->gles.glDefaultRenderTextureFormat;
    else if (format == kRTFormatDefaultHDR)
        format = kRTFormatARGBHalf;
    if (format == kRTFormatDepth || format == 3) // depth and shadow map
        return 0;
    const GraphicsFormatPair pair = GetRenderTextureFormatGraphicsFormats(format);
    const GraphicsFormat chosen = srgb && pair.sRGB != 0 ? pair.sRGB : pair.linear;
    return IsFormatUsageSupported(chosen, 0, 0) ? chosen : 0;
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
        // Geometry jobs may still write into mapped chunks and buffers: they end first. Their GL
        // buffers go back to the pool, which deletes them.
        EndAllGeometryJobs();
        GetGeometryJobs().FinishDynamicGeometryChunk(*this);
        // Queued skinning runs before its buffers can go; the skinning programs go with the device.
        TransformFeedbackSkinning::FlushDeferred(*this);
        TransformFeedbackSkinning::ReleaseShaders(m_Api);
        DestroyDynamicGeometryBuffer();
        ReleaseDefaultVertexBuffers();
        m_BufferPool->ReleaseBuffer(m_SharedCounters);
        m_SharedCounters = nullptr;
        MOXEL_DELETE(m_ConstantBuffers, kMemGfxDevice);
        MOXEL_DELETE(m_BufferPool, kMemGfxDevice);
        if (m_TextureUnits.UsesSamplerObjects())
            m_TextureUnits.DeleteSamplers();
    }
    m_Displays.SetContextRegistry(nullptr);
    MOXEL_DELETE(m_Registry, kMemGfxDevice);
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
    const int graphicsFormat = ColorGraphicsFormat(format, (surface->flags & kRenderSurfaceSRGB) != 0);
    if (graphicsFormat == 0 || !m_Api.IsInitialized())
        return false;
    return CreateColorSurface(*this, static_cast<RenderSurfaceGLES*>(surface), graphicsFormat);
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurface* surface, int depthFormat)
{
    if (depthFormat == 0)
        return true; // a depth surface without depth
    if ((depthFormat != 1 && depthFormat != 2) || !m_Api.IsInitialized())
        return false;
    return CreateDepthSurface(*this, static_cast<RenderSurfaceGLES*>(surface), depthFormat == 2 ? 85 : 83);
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurface* surface)
{
    if (RenderTargetManagerGLES* targets = GetRenderTargets())
        targets->DestroySurface(static_cast<RenderSurfaceGLES*>(surface), m_Registry);
}

void GfxDeviceGLES::RegisterRenderSurfaceTexture(RenderSurface* surface, TextureID textureID)
{
    AliasSurfaceTexture(static_cast<RenderSurfaceGLES*>(surface), textureID);
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth)
{
    GfxThreadableDevice::SetBackBufferColorDepthSurface(color, depth);
    if (RenderTargetManagerGLES* targets = GetRenderTargets())
        targets->SetBackBufferSurfaces(static_cast<const RenderSurfaceGLES*>(m_BackBufferColor),
                                       static_cast<const RenderSurfaceGLES*>(m_BackBufferDepth));
}

void GfxDeviceGLES::UpdateBackBufferSize(RenderTargetManagerGLES& targets)
{
    targets.UpdateDefaultSurfaceSize();
    // The device's back-buffer records, which the active-target queries report, are copies of the
    // default surfaces made when the context was activated: they take the new size too.
    const RenderSurface* sources[2] = {targets.GetDefaultColorSurface(), targets.GetDefaultDepthSurface()};
    RenderSurface* records[2] = {m_BackBufferColor, m_BackBufferDepth};
    for (int i = 0; i < 2; ++i)
        if (records[i] != nullptr && sources[i] != nullptr)
        {
            records[i]->width = sources[i]->width;
            records[i]->height = sources[i]->height;
        }
}

RenderTargetManagerGLES* GfxDeviceGLES::GetRenderTargets() const
{
    return m_Registry != nullptr ? m_Registry->GetRenderTargets() : nullptr;
}

ContextBoundHandle GfxDeviceGLES::GetDefaultFramebuffer() const
{
    return m_Registry != nullptr ? m_Registry->GetDefaultFramebuffer() : ContextBoundHandle{};
}

void GfxDeviceGLES::ApplyPendingRenderTarget()
{
    if (RenderTargetManagerGLES* targets = GetRenderTargets())
        targets->ApplyPendingBinding();
}

void GfxDeviceGLES::QueueMipGeneration(RenderSurface* surface)
{
    if (std::find(m_PendingMips.begin(), m_PendingMips.end(), surface) == m_PendingMips.end())
        m_PendingMips.push_back(surface);
}

void GfxDeviceGLES::ForgetQueuedMips(RenderSurface* surface)
{
    m_PendingMips.erase(std::remove(m_PendingMips.begin(), m_PendingMips.end(), surface), m_PendingMips.end());
}

void GfxDeviceGLES::GenerateSurfaceMips(const RenderSurface& surface)
{
    const auto* texture = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(surface.textureID));
    if (texture == nullptr || texture->name == 0)
        return;
    m_TextureUnits.BindTexture(texture->name, texture->target, 0, -1);
    m_Api.gl.glGenerateMipmap(texture->target);
}

void GfxDeviceGLES::GenerateQueuedMips()
{
    for (RenderSurface* surface : m_PendingMips)
        GenerateSurfaceMips(*surface);
    m_PendingMips.clear();
}

void GfxDeviceGLES::GenerateRenderSurfaceMips(RenderSurfaceHandle surface)
{
    if (surface.IsValid())
        GenerateSurfaceMips(*surface.object);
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
    m_Registry = MOXEL_NEW(ContextRegistryGLES, kMemGfxDevice, *this);
    m_Displays.SetContextRegistry(m_Registry);
    SetGLSLGpuProgramFactory(CreateGlslGpuProgramGLES);
    SetActiveContext(master);

    LogPrintf("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    LogPrintf("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %p\n",
              IsGLESContextLevel(level) ? " ES " : " ", caps.gles.glMajorVersion, caps.gles.glMinorVersion,
              GetGLContextLevelName(level), services->getCurrentContextHandle());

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
    if (!m_Api.IsInitialized())
        return;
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
        // Textures sample with their own parameters: no sampler object.
        if (texture != nullptr)
        {
            m_Barriers.NoteRead(kGLBarrierTextureFetch, texture->writeEpoch);
            m_TextureUnits.BindTexture(texture->name, texture->target, binding.textureUnit, -1);
        }
        else
            m_TextureUnits.BindTexture(0, GL_TEXTURE_2D, binding.textureUnit, -1);
    }
}

void GfxDeviceGLES::BeginPluginEvent()
{
    // A plug-in's GL calls without a current context would be lost without a word.
    CheckCurrentGLContext(m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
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
    if (ContextRecordGLES* record = m_Registry != nullptr ? m_Registry->GetCurrentRecord() : nullptr)
        m_Api.ApplyDefaultState(*record);
    m_TextureUnits.InvalidateBindings();
    m_SRGBWriteRequested = false;
    m_SRGBWriteApplied = -1;
    m_LinearOffscreenTarget = -1;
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
        if (RenderTargetManagerGLES* targets = GetRenderTargets())
            targets->InvalidateBinding();
    }
}

int GfxDeviceGLES::GetContextLevel() const
{
    return GetGraphicsCaps()->gles.glContextLevel;
}

void GfxDeviceGLES::Clear(std::uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    if (RenderTargetManagerGLES* targets = GetRenderTargets())
        targets->Clear(clearFlags, color, depth, stencil);
}

void GfxDeviceGLES::ClearFramebuffer(bool color, bool depth, bool stencil, const ColorRGBAf& colorValue,
                                     float depthValue, int stencilValue)
{
    GLbitfield bits = 0;
    if (color)
        bits |= GL_COLOR_BUFFER_BIT;
    if (depth)
        bits |= GL_DEPTH_BUFFER_BIT;
    if (stencil)
        bits |= GL_STENCIL_BUFFER_BIT;
    if (bits == 0)
        return;
    m_Api.Clear(bits, colorValue, false, depthValue, stencilValue);
    // The clear leaves every colour channel writable.
    if (color && m_CurrentBlend != nullptr)
        m_CurrentBlend = BlendWithWriteMasks(m_CurrentBlend, 15);
}

RenderSurface* GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    const RenderTargetManagerGLES* targets = GetRenderTargets();
    if (targets == nullptr)
        return index == 0 ? m_BackBufferColor : nullptr;
    const RenderTargetSetup& setup = targets->GetRequestedSetup();
    if (index < 0 || index >= setup.colorCount || index >= kMaxColorRenderTargets)
        return nullptr;
    RenderSurface* surface = setup.color[index];
    return surface != nullptr && surface->backBuffer != 0 ? m_BackBufferColor : surface;
}

RenderSurface* GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    const RenderTargetManagerGLES* targets = GetRenderTargets();
    if (targets == nullptr)
        return m_BackBufferDepth;
    RenderSurface* surface = targets->GetRequestedSetup().depth;
    return surface != nullptr && surface->backBuffer != 0 ? m_BackBufferDepth : surface;
}

int GfxDeviceGLES::GetActiveRenderTargetCount()
{
    const RenderTargetManagerGLES* targets = GetRenderTargets();
    return targets != nullptr ? targets->GetRequestedSetup().colorCount : 1;
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurface* color, RenderSurface*, int x, int y, int width, int height)
{
    RenderTargetManagerGLES* targets = GetRenderTargets();
    if (targets == nullptr || color == nullptr || color->backBuffer != 0)
        return;
    targets->GrabIntoTexture(static_cast<RenderSurfaceGLES*>(color), x, y, width, height);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurface* source, RenderSurface* destination)
{
    if ((source != nullptr && source->colorSurface == 0) ||
        (destination != nullptr && destination->colorSurface == 0))
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    auto* from = static_cast<RenderSurfaceGLES*>(source);
    auto* to = static_cast<RenderSurfaceGLES*>(destination);
    TextureInfoGLES* record = to != nullptr ? FindTextureRecord(to->textureID) : nullptr;
    RenderTargetManagerGLES* targets = GetRenderTargets();
    if (from == nullptr || from->renderbuffer == 0 || record == nullptr || record->name == 0 ||
        targets == nullptr)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    m_Barriers.BarrierNow(m_Api, kGLBarrierFramebuffer, record->writeEpoch);
    targets->ApplyPendingBinding();
    targets->ResolveColor(to, *from);
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurface*, RenderSurface* depth)
{
    RenderTargetManagerGLES* targets = GetRenderTargets();
    if (targets == nullptr || depth == nullptr)
        return;
    if (const TextureInfoGLES* record = FindTextureRecord(depth->textureID))
        m_Barriers.BarrierNow(m_Api, kGLBarrierFramebuffer, record->writeEpoch);
    targets->ApplyPendingBinding();
    targets->ResolveDepth(static_cast<RenderSurfaceGLES*>(depth));
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height,
                                  int destX, int destY)
{
    RenderTargetManagerGLES* targets = GetRenderTargets();
    if (width <= 0 || height <= 0 || left < 0 || bottom < 0 || targets == nullptr)
    {
        ErrorString("ReadbackImage: the rectangle must have a positive size inside the target");
        return false;
    }
    targets->ApplyPendingBinding();
    return targets->ReadPixels(image, left, bottom, width, height, destX, destY);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& surface)
{
    if (RenderTargetManagerGLES* targets = GetRenderTargets())
        targets->RequestDiscard(surface);
}

void GfxDeviceGLES::BeginFrame()
{
    m_State.insideFrame = true;
    m_State.stateChanged = true;
    CheckCurrentGLContext(m_Api, "GfxDeviceGLES::BeginFrame", __FILE__, __LINE__);
    // The back buffer's previous contents are not needed; its size follows the window, which may
    // have been resized since the last frame.
    if (RenderTargetManagerGLES* targets = GetRenderTargets())
    {
        // An installed back buffer keeps its own size.
        if (targets->GetDefaultFramebuffer().name == 0)
            UpdateBackBufferSize(*targets);
        targets->BindSetupKind(kRenderSetupDefault, true);
    }
}

void GfxDeviceGLES::EndFrame()
{
    m_State.insideFrame = false;
    m_State.stateChanged = true;
    if (RenderTargetManagerGLES* targets = GetRenderTargets())
        targets->DiscardDefaultDepthAtFrameEnd();
}

void GfxDeviceGLES::PresentFrame()
{
    const GLPlatformServices* services = Services();
    m_Displays.PresentAll(*this);
    if (services != nullptr)
    {
        services->presentMainWindow(services->getCurrentContext());
        // Buffers are recycled by presented frames.
        if (m_BufferPool != nullptr)
            m_BufferPool->AdvanceFrame();
    }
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
    ApplyPendingRenderTarget();
    m_Api.BindFramebuffer(kGLFramebufferRead, m_Api.GetBoundFramebuffer(kGLFramebufferDraw));
    m_Api.ReadPixels(left, bottom, width, height, rgba32);
    return true;
}

void GfxDeviceGLES::SetActiveContext(GLContext* context)
{
    const GLPlatformServices* services = Services();
    if (services == nullptr || context == nullptr || m_Registry == nullptr || !m_Api.IsInitialized())
        return;
    if (!services->isContextCurrent(context))
        services->makeContextCurrent(context);
    // The registry resets GL and the call layer for the context; the device's state follows.
    ContextRecordGLES* record = m_Registry->MakeCurrent(m_Api, context);
    m_TextureUnits.InvalidateBindings();
    m_SRGBWriteRequested = false;
    m_SRGBWriteApplied = -1;
    m_LinearOffscreenTarget = -1;
    ResetRenderStates();
    if (m_ScissorEnabled)
        SetScissorRect(m_ScissorRect);
    GenerateQueuedMips();
    record->renderTargets->OnContextActivated(static_cast<RenderSurfaceGLES*>(m_BackBufferColor),
                                              static_cast<RenderSurfaceGLES*>(m_BackBufferDepth));
}

void GfxDeviceGLES::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    RenderTargetManagerGLES* targets = GetRenderTargets();
    if (targets == nullptr)
        return;
    targets->BindRenderTargets(setup);
    // sRGB writes to an off-screen target without sRGB colour may be refused by the device.
    const RenderSurface* color = targets->GetRequestedSetup().color[0];
    const bool offscreen = color != nullptr && color->backBuffer == 0;
    m_LinearOffscreenTarget = offscreen && (color->flags & kRenderSurfaceSRGB) == 0 ? 1 : 0;
    ApplySRGBWrite();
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
    if (RenderTargetManagerGLES* targets = GetRenderTargets())
        targets->SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    m_ScissorEnabled = true;
    if (!m_Api.IsInitialized())
        return;
    m_Api.Enable(kGLCapScissorTest);
    if (RenderTargetManagerGLES* targets = GetRenderTargets())
        targets->SetScissor(rect);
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
