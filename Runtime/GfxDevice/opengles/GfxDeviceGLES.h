#pragma once
// GfxDeviceGLES: the graphics device for OpenGL core profiles and OpenGL ES. Its contexts come
// from the platform (GLPlatformServices.h): Init takes the platform's master context, makes it
// current, initialises its call layer (CallLayerGLES: entry points, capabilities, the context level
// the driver offers) and resets the context's state through it. It clears, presents
// through the platform and reads pixels back from its default framebuffer: the window's own, or,
// once renderbuffer surfaces were installed as the back buffer (a downscaled screen), a framebuffer
// over them. Every operation runs on the thread that owns the context.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLBlendStencilStates.h"

// The device's render-surface record: the shared part and the GL objects behind it.
struct RenderSurfaceGLES : RenderSurface
{
    GLuint renderbuffer;  // 0 for the window's own surfaces and for a depth surface without depth
    std::uint8_t stencil; // the depth renderbuffer has stencil too
};

// State objects that carry their GL form, translated when they are made.
struct DeviceBlendStateGLES : DeviceBlendState
{
    GfxBlendStateGL gl;
};
struct DeviceStencilStateGLES : DeviceStencilState
{
    GfxStencilStateGL gl;
};

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Initialises the device for a context level (GLContextLevel.h). False when the platform has
    // no master context or the driver lacks a required entry point; the device is then unusable.
    virtual bool Init(int contextLevel);

    void InvalidateState() override;
    int GetContextLevel() const override;
    void Clear(std::uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    RenderSurface* GetActiveRenderColorSurface(int index) override;
    RenderSurface* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    std::size_t GetRenderSurfaceSize(bool) const override { return sizeof(RenderSurfaceGLES); }
    // Surfaces are renderbuffers: colour format 0 (8-bit RGBA, sRGB when the surface's flags ask),
    // depth formats 1 (16-bit) and 2 (24-bit with stencil), depth format 0 without a buffer. Other
    // colour formats need textures, which this device does not make yet: false.
    bool CreateColorRenderSurfacePlatform(RenderSurface* surface, int format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurface* surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    // With renderbuffer surfaces the default framebuffer becomes a framebuffer over them; with the
    // window's surfaces it is the window's framebuffer again.
    void SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth) override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FinishRendering() override;
    bool AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32) override;
    void SetActiveContext(GLContext* context) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    void BindToCurrentThread(bool isWorkerThread) override;

    // The draw path (state objects, programs, buffers, textures, surfaces other than the back
    // buffer) is not built on this device yet: these calls keep what callers read back and draw
    // nothing.
    // One object per distinct description, with its GL form.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override { m_State.userBackfaceInversion = invert; }
    void SetForceCullMode(int cullMode) override { m_State.forcedCullMode = cullMode; }
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() override { return m_Wireframe; }
    void SetOddNegativeScale(bool) override {}
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_ScissorRect; }
    void SetTextures(int, int, const TextureBinding*) override {}
    void SetTextureParams(TextureID, const GfxTextureSamplingParams&) override {}
    void SetShaderPropertiesCopied(const ShaderPropertyStore&) override {}
    bool IsShaderActive(int) const override { return false; }
    void DestroySubProgram(ShaderSubProgram* subProgram) override { DestroyShaderSubProgram(subProgram); }
    GfxBuffer* CreateBuffer(const GfxBufferDesc&, const void*, std::uint32_t) override { return nullptr; }
    void UpdateBuffer(GfxBuffer*, const void*, std::uint32_t) override {}
    void* BeginBufferWrite(GfxBuffer*, std::size_t, std::size_t) override { return nullptr; }
    void EndBufferWrite(GfxBuffer*, std::size_t) override {}
    void DeleteBuffer(GfxBuffer*) override {}
    void ResolveColorSurface(RenderSurface*, RenderSurface*) override {}
    void DiscardContents(RenderSurfaceHandle&) override {}
    void UploadTexture2D(TextureID, int, const std::uint8_t*, std::size_t, int, int, int, int, std::uint32_t,
                         int) override
    {
    }
    void UploadTextureSubData2D(TextureID, const std::uint8_t*, std::size_t, int, int, int, int, int,
                                int) override
    {
    }
    void UploadTextureCube(TextureID, const std::uint8_t*, std::size_t, std::size_t, int, int, int,
                           std::uint32_t) override
    {
    }
    void UploadTexture3D(TextureID, const std::uint8_t*, std::size_t, int, int, int, int, int,
                         std::uint32_t) override
    {
    }
    void DeleteTexture(TextureID) override {}
    int GetPresentOverride() override { return 0; }
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurface*, RenderSurface*, int, int, int, int) override {}
    void BeforeDrawCall() override {}
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return nullptr; }

    GLApi& GetApi() { return m_Api; }
    // The framebuffer the back buffer is drawn into: name 0 for the window's.
    ContextBoundHandle GetDefaultFramebuffer() const { return m_Context.defaultFramebuffer; }

private:
    void RebuildDefaultFramebuffer();
    // Resets GL and the call layer's cache for the current context, then applies the device's own
    // viewport and scissor again.
    void ApplyDefaultState();

    CallLayerGLES m_Api;
    dynamic_array<DeviceBlendStateGLES*> m_BlendStates{kMemGfxDevice};
    dynamic_array<DeviceStencilStateGLES*> m_StencilStates{kMemGfxDevice};
    bool m_Initialized = false;
    ContextRecordGLES m_Context;
    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_ScissorRect{0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
};

// Makes the OpenGL device for renderer 8, 11 or 17 and initialises it with the forced context
// level, or the renderer's own default when none is forced. Null, with nothing left behind, when
// the renderer is not an OpenGL one or the initialisation fails.
GfxDevice* CreateGfxDeviceGLES(int renderer);
