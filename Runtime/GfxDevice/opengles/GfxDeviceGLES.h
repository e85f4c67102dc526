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
#include "Runtime/GfxDevice/opengles/DisplaySetGLES.h"
#include "Runtime/GfxDevice/opengles/GLBlendStencilStates.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureUnitsGLES.h"

class ConstantBufferStore;
class ContextRegistryGLES;
class GLBufferPool;
class RenderTargetManagerGLES;

// The device's record of a texture, found by its TextureID in the NativeTextureMap.
struct TextureInfoGLES
{
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    std::uint32_t format = 8;  // graphics format
    int width = 1;
    int height = 1;
    int depth = 1;             // 6 for a cube
    int mipCount = 1;
    GLenum imageFormat = 0;    // the GL internal format of render textures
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
    // A surface of a render texture is stored in its texture, others in renderbuffers. Colour
    // formats: 0 (8-bit RGBA, sRGB when the surface's flags ask), 2 (16-bit float RGBA), 7 and 9
    // (the defaults); depth formats 1 (16-bit) and 2 (24-bit with stencil), 0 without depth.
    // Other formats, and storage GL refuses, fail.
    bool CreateColorRenderSurfacePlatform(RenderSurface* surface, int format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurface* surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    void RegisterRenderSurfaceTexture(RenderSurface* surface, TextureID textureID) override;
    // With renderbuffer surfaces the default framebuffer becomes a framebuffer over them; with the
    // window's surfaces it is the window's framebuffer again.
    void SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth) override;
    void BeginFrame() override;
    void EndFrame() override;
    // Presents the open secondary displays first, then the main window.
    void PresentFrame() override;
    // Secondary displays (DisplaySetGLES.h): display 0 is the main window.
    bool GetDisplayHandle(int displayIndex) override { return m_Displays.Open(displayIndex); }
    bool ActivateDisplay(int displayIndex) override { return m_Displays.Activate(*this, displayIndex); }
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FinishRendering() override;
    bool AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32) override;
    void SetActiveContext(GLContext* context) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    void BindToCurrentThread(bool isWorkerThread) override;
    // Native plug-in events: GL errors pending before the event and those the plug-in caused are
    // reported apart, and GL state is applied again afterwards (the plug-in may have changed it).
    void BeginPluginEvent() override;
    void EndPluginEvent() override;
    void IssuePluginEventAndData(PluginEventAndDataCallback callback, int eventID, void* data,
                                 std::size_t dataSize) override;

    // Render states. One object per distinct description, with its GL form. Setting the object
    // already current sends nothing; otherwise only what differs from it reaches GL. A colour
    // target without storage gets the blend state with every write mask 0, a depth target
    // without storage (or none) the state that neither tests nor writes depth.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    // sRGB writes reach GL only where the context controls them; the request is kept either way.
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    // Front faces are clockwise when the inversion equals the odd negative scale.
    void SetInvertCulling(bool invert) override;
    void SetOddNegativeScale(bool oddNegativeScale) override;
    // A cull mode every raster state takes instead of its own; -1 none.
    void SetForceCullMode(int cullMode) override;
    const DeviceBlendState* GetCurrentBlendState() const { return m_CurrentBlend; }
    const DeviceDepthState* GetCurrentDepthState() const { return m_CurrentDepth; }
    const DeviceRasterState* GetCurrentRasterState() const { return m_CurrentRaster; }

    // The rest of the draw path (buffers, texture uploads, surfaces other than the back buffer)
    // is not built on this device yet: these calls keep what callers read back and draw nothing.
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() override { return m_Wireframe; }
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_ScissorRect; }
    // Binds each texture's GL texture (found through the NativeTextureMap; texture 0 for an
    // identifier without a record) to its unit. Units past the device's units are refused.
    void SetTextures(int stage, int count, const TextureBinding* textures) override;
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
    void DiscardContents(RenderSurfaceHandle& surface) override;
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
    void DeleteTexture(TextureID texture) override;
    int GetPresentOverride() override { return 0; }
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return false; }
    // The rectangle of colour target 0 into the render texture of the colour surface; back-buffer
    // surfaces are not grabbed into.
    void GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall() override {}
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return nullptr; }

    // Makes the storage of a constant buffer (zeroed without data) or replaces its contents.
    void UpdateConstantBuffer(int id, int size, const void* data) override;

    GLApi& GetApi() { return m_Api; }
    // The uniform buffers programs read; exists once Init succeeded.
    ConstantBufferStore& GetConstantBufferStore() { return *m_ConstantBuffers; }
    // Makes the program current with its patch size (when it is tessellated and the device has
    // tessellation) and switches the clip distances of the mask on, the others off.
    void BindProgram(GLuint program, bool usesTessellation, int patchVertices, std::uint32_t clipDistanceMask);
    // The framebuffer the back buffer is drawn into: name 0 for the window's.
    ContextBoundHandle GetDefaultFramebuffer() const;
    // The current context's render targets; null before Init.
    RenderTargetManagerGLES* GetRenderTargets() const;
    ContextRegistryGLES* GetContextRegistry() const { return m_Registry; }
    TextureUnitsGLES& GetTextureUnits() { return m_TextureUnits; }
    // Binds the requested render target when its binding is still pending.
    void ApplyPendingRenderTarget();
    // Clears the bound framebuffer's colour, depth and stencil, whatever the current states mask.
    void ClearFramebuffer(bool color, bool depth, bool stencil, const ColorRGBAf& colorValue, float depthValue,
                          int stencilValue);
    // Render textures whose mip chains are built when they stop being drawn into.
    void QueueMipGeneration(RenderSurface* surface);
    void ForgetQueuedMips(RenderSurface* surface);
    void GenerateQueuedMips();

private:
    // Resets GL and the call layer's cache for the current context, then applies the device's own
    // viewport and scissor again.
    void ApplyDefaultState();
    // The render-state objects GL is in after ApplyDefaultState, and the front face.
    void ResetRenderStates();
    void ApplyFrontFace();
    void ApplyBlendState(const DeviceBlendStateGLES* state);
    void ApplyDepthState(const DeviceDepthState* state);
    const DeviceBlendStateGLES* BlendWithWriteMasks(const DeviceBlendStateGLES* state, std::uint8_t mask);
    // False for none and for a surface without a buffer behind it.
    bool SurfaceHasStorage(const RenderSurface* surface) const;
    const RenderSurface* TargetColorSurface() const;
    const RenderSurface* TargetDepthSurface() const;
    void ApplySRGBWrite();

    CallLayerGLES m_Api;
    // Made by Init; their GL buffers go while the context is still current.
    GLBufferPool* m_BufferPool = nullptr;
    ConstantBufferStore* m_ConstantBuffers = nullptr;
    DisplaySetGLES m_Displays;
    ContextRegistryGLES* m_Registry = nullptr;
    TextureUnitsGLES m_TextureUnits{m_Api};
    dynamic_array<RenderSurface*> m_PendingMips{kMemDynamicArray};
    dynamic_array<DeviceBlendStateGLES*> m_BlendStates{kMemGfxDevice};
    dynamic_array<DeviceStencilStateGLES*> m_StencilStates{kMemGfxDevice};
    bool m_Initialized = false;
    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_ScissorRect{0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    bool m_SRGBWriteRequested = false;
    int m_SRGBWriteApplied = -1;
    // 1 while the target is off-screen without an sRGB colour surface.
    int m_LinearOffscreenTarget = -1;
    const DeviceBlendStateGLES* m_CurrentBlend = nullptr;
    const DeviceDepthState* m_CurrentDepth = nullptr;
    const DeviceRasterState* m_CurrentRaster = nullptr;
    const DeviceRasterState* m_RequestedRaster = nullptr;
    const DeviceStencilStateGLES* m_CurrentStencil = nullptr;
    int m_StencilReference = -1;
    const DeviceBlendStateGLES* m_NoColorBlendState = nullptr;
    const DeviceDepthState* m_NoDepthState = nullptr;
    bool m_OddNegativeScale = false;
    bool m_Wireframe = false;
};

// Makes the OpenGL device for renderer 8, 11 or 17 and initialises it with the forced context
// level, or the renderer's own default when none is forced. Null, with nothing left behind, when
// the renderer is not an OpenGL one or the initialisation fails.
GfxDevice* CreateGfxDeviceGLES(int renderer);
