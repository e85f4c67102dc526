#pragma once
// GfxDeviceGLES: the graphics device for OpenGL core profiles and OpenGL ES. Its contexts come
// from the platform (GLPlatformServices.h): Init takes the platform's master context, makes it
// current, loads the GL entry points through GLApi and fills GraphicsCaps. It clears, presents
// through the platform and reads pixels back from its default framebuffer: the window's own, or,
// once renderbuffer surfaces were installed as the back buffer (a downscaled screen), a framebuffer
// over them. Every operation runs on the thread that owns the context.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"

// The device's render-surface record: the shared part and the GL objects behind it.
struct RenderSurfaceGLES : RenderSurface
{
    GLuint renderbuffer;  // 0 for the window's own surfaces and for a depth surface without depth
    std::uint8_t stencil; // the depth renderbuffer has stencil too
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

    GLApi& GetApi() { return m_Api; }
    // The framebuffer the back buffer is drawn into: 0 for the window's.
    GLuint GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }

private:
    void RebuildDefaultFramebuffer();

    GLApi m_Api;
    bool m_Initialized = false;
    GLuint m_DefaultFramebuffer = 0;
};

// Makes the OpenGL device for renderer 8, 11 or 17 and initialises it with the forced context
// level, or the renderer's own default when none is forced. Null, with nothing left behind, when
// the renderer is not an OpenGL one or the initialisation fails.
GfxDevice* CreateGfxDeviceGLES(int renderer);
