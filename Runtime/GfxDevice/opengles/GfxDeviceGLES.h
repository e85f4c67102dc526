#pragma once
// GfxDeviceGLES: the graphics device for OpenGL core profiles and OpenGL ES. Its contexts come
// from the platform (GLPlatformServices.h): Init takes the platform's master context, makes it
// current, loads the GL entry points through GLApi and fills GraphicsCaps. It clears, presents
// through the platform and reads pixels back from the window's framebuffer (the default
// framebuffer, whose colour and depth are the device's back-buffer surfaces). Every operation runs
// on the thread that owns the context.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"

// The device's render-surface record: the shared part and the GL objects behind it.
struct RenderSurfaceGLES : RenderSurface
{
    GLuint renderbuffer; // 0 for the default framebuffer's surfaces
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
    // Off-screen surfaces need GL storage of their own, which this device does not make yet:
    // they are created with their failed flag set.
    bool CreateColorRenderSurfacePlatform(RenderSurface*, int) override { return false; }
    bool CreateDepthRenderSurfacePlatform(RenderSurface*, int) override { return false; }
    void DestroyRenderSurfacePlatform(RenderSurface*) override {}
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

private:
    GLApi m_Api;
    bool m_Initialized = false;
};

// Makes the OpenGL device for renderer 8, 11 or 17 and initialises it with the forced context
// level, or the renderer's own default when none is forced. Null, with nothing left behind, when
// the renderer is not an OpenGL one or the initialisation fails.
GfxDevice* CreateGfxDeviceGLES(int renderer);
