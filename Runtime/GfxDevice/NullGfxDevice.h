#pragma once
// NullGfxDevice: the device of a player that runs without graphics output. It accepts every call,
// keeps just the state that callers read back (render targets, back-buffer surfaces, frame flags),
// draws and presents nothing, and fills GraphicsCaps with fixed values so that code asking about
// limits gets sane answers. It is never wrapped by the threaded client.

#include "Runtime/GfxDevice/GfxDevice.h"

class NullGfxDevice : public GfxThreadableDevice
{
public:
    NullGfxDevice();

    void Clear(std::uint32_t, const ColorRGBAf&, float, int) override {}
    // Whatever is asked for: the one default object of each kind (blend writing every channel with
    // one/zero factors and add, depth write with comparison 2, stencil off with full masks and
    // comparison 8, back-face culling without bias).
    const DeviceBlendState* CreateBlendState(const GfxBlendState&) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState&) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState&) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState&) override;
    RenderSurface* GetActiveRenderColorSurface(int index) override;
    RenderSurface* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override { return m_ActiveColorCount; }
    std::size_t GetRenderSurfaceSize(bool) const override { return sizeof(RenderSurface); }
    bool CreateColorRenderSurfacePlatform(RenderSurface*, int) override { return true; }
    bool CreateDepthRenderSurfacePlatform(RenderSurface*, int) override { return true; }
    void DestroyRenderSurfacePlatform(RenderSurface*) override {}
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override {}
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    // Reports success without writing a pixel: there is nothing to read.
    bool CaptureScreenshot(int, int, int, int, std::uint8_t*) override { return true; }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;

private:
    RenderSurface* m_ActiveColor[kMaxColorRenderTargets] = {};
    RenderSurface* m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 1;
};

// Fills the capabilities with the null device's values, logs them, then makes the device (label
// GfxDevice). Null only when memory ran out.
GfxDevice* CreateNullGfxDevice();
