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
    ~NullGfxDevice() override;

    void Clear(std::uint32_t, const ColorRGBAf&, float, int) override {}
    // The device projection stays as it is: nothing is rendered upside down.
    void SetInvertProjectionMatrix(bool) override {}
    // Whatever is asked for: the one default object of each kind (blend writing every channel with
    // one/zero factors and add, depth write with comparison 2, stencil off with full masks and
    // comparison 8, back-face culling without bias).
    const DeviceBlendState* CreateBlendState(const GfxBlendState&) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState&) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState&) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState&) override;
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    // Kept, as callers read the backface inversion back.
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() override { return false; }
    void SetOddNegativeScale(bool) override {}
    void SetViewport(const RectInt&) override {}
    // Viewport and scissor read back as the unit rectangle, whatever was set.
    RectInt GetViewport() const override { return RectInt{0, 0, 1, 1}; }
    void SetScissorRect(const RectInt&) override {}
    void DisableScissor() override {}
    bool IsScissorEnabled() const override { return false; }
    RectInt GetScissorRect() const override { return RectInt{0, 0, 1, 1}; }
    void SetTextures(int, int, const TextureBinding*) override {}
    void SetTextureParams(TextureID, const GfxTextureSamplingParams&) override {}
    void SetShaderPropertiesCopied(const ShaderPropertyStore&) override {}
    // Nothing is bound, and no error is reported: the null device stands in for any device.
    void SetShadersMainThread(const GpuProgramState&, const ShaderPropertyStore*, const ShaderPropertyStore*) override
    {
    }
    bool IsShaderActive(int) const override { return false; }
    // A program object that runs nothing, so that its owner can destroy it as usual.
    GpuProgram* CreateGpuProgram(int programType, const char* source, CreateGpuProgramOutput& output) override;
    void DestroySubProgram(ShaderSubProgram* subProgram) override;
    // A buffer object holding just its description; it has no memory to write into.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags) override;
    void UpdateBuffer(GfxBuffer*, const void*, std::uint32_t) override {}
    void* BeginBufferWrite(GfxBuffer*, std::size_t, std::size_t) override { return nullptr; }
    void EndBufferWrite(GfxBuffer*, std::size_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override;
    void ResolveColorSurface(RenderSurface*, RenderSurface*) override {}
    void DiscardContents(RenderSurfaceHandle&) override {}
    RenderSurface* GetActiveRenderColorSurface(int index) override;
    RenderSurface* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override { return m_ActiveColorCount; }
    std::size_t GetRenderSurfaceSize(bool) const override { return sizeof(RenderSurface); }
    bool CreateColorRenderSurfacePlatform(RenderSurface*, int) override { return true; }
    bool CreateDepthRenderSurfacePlatform(RenderSurface*, int) override { return true; }
    void DestroyRenderSurfacePlatform(RenderSurface*) override {}
    void UploadTexture2D(TextureID, int, const std::uint8_t*, std::size_t, int, int, int, int, std::uint32_t,
                         int) override
    {
    }
    void UploadTextureSubData2D(TextureID, const std::uint8_t*, std::size_t, int, int, int, int, int, int) override {}
    void UploadTextureCube(TextureID, const std::uint8_t*, std::size_t, std::size_t, int, int, int,
                           std::uint32_t) override
    {
    }
    void UploadTexture3D(TextureID, const std::uint8_t*, std::size_t, int, int, int, int, int, std::uint32_t) override
    {
    }
    void DeleteTexture(TextureID) override {}
    int GetPresentOverride() override { return 0; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override {}
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    // There is nothing to read: the rectangle reads back as zeros (the caller's buffer is never
    // left holding whatever it held before).
    bool CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return true; }
    void GrabIntoRenderTexture(RenderSurface*, RenderSurface*, int, int, int, int) override {}
    void BeforeDrawCall() override {}
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return nullptr; }
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;

private:
    RenderSurface* m_ActiveColor[kMaxColorRenderTargets] = {};
    RenderSurface* m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 1;
};

// Fills the capabilities with the null device's values, logs them, then makes the device (label
// GfxDevice). Null only when memory ran out.
GfxDevice* CreateNullGfxDevice();
