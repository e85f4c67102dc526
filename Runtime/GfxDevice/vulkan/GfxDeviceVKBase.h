#pragma once
// GfxDeviceVKBase: the part of the Vulkan device that the main device (GfxDeviceVK) and the
// per-thread worker devices of native graphics jobs share. It holds the pipeline-state block
// (VKRenderState), to which its render-state setters hand what they are given, the recording fields (current and upload recorder, frame number, the
// acquired swap-chain image) and pointers to the resources the main device owns. The slots that only
// the main device can serve (resources, frames, read-back) do nothing here, so a worker device that
// records a render job answers them harmlessly; GfxDeviceVK overrides them.
//
// A device instance is used by one thread at a time and takes no lock of its own.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKRenderState.h"

struct VKContext;
class VKBufferAllocator;
class VKImageFactory;
class VKTextureRegistry;
class VKRingBuffer;
class VKRenderPassSwitcher;
class BufferVK;

class GfxDeviceVKBase : public GfxThreadableDevice
{
public:
    GfxDeviceVKBase(MemLabelIdentifier label, VKContext* context);
    ~GfxDeviceVKBase() override;

    // Command buffers. A worker device has no pool: it answers no recorder, prepares nothing and
    // keeps the upload recorder its job gave it.
    virtual VKCommandBuffer* AcquireCommandBuffer() { return nullptr; }
    virtual void PrepareCommandBuffer() {}
    virtual VKCommandBuffer* GetUploadCommandBuffer() { return m_UploadRecorder; }

    // Render state: handed to the pipeline-state block.
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override { ::SetSRGBWrite(m_RenderState, enable); }
    bool GetSRGBWrite() override { return (m_RenderState.requested.flags & kVKDrawSRGBWrite) != 0; }
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() override { return (m_RenderState.requested.key.flags & kPipelineKeyWireframe) != 0; }
    void SetOddNegativeScale(bool oddNegativeScale) override { ::SetOddNegativeScale(m_RenderState, oddNegativeScale); }
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_RenderState.viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override { ::DisableScissor(m_RenderState); }
    bool IsScissorEnabled() const override { return (m_RenderState.requested.flags & kVKDrawScissorEnabled) != 0; }
    RectInt GetScissorRect() const override { return m_RenderState.scissor; }
    void SetUserDepthBias(float bias, float slopeBias) override;

    // Textures are bound for the next draw, which records inside the render pass.
    void SetTextures(int stage, int count, const TextureBinding* textures) override;
    void SetTextureParams(TextureID, const GfxTextureSamplingParams&) override {}
    void SetShaderPropertiesCopied(const ShaderPropertyStore&) override {}
    void SetShadersThreadable(const GpuProgramState& state, const ShaderPropertyStore* localProperties,
                              const ShaderPropertyStore* globalProperties) override;
    bool IsShaderActive(int stage) const override { return ::IsShaderActive(m_RenderState, stage); }
    // A worker device hands programs to the main device, which destroys them once the GPU is done.
    void DestroySubProgram(ShaderSubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;

    // Render targets.
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    RenderSurface* GetActiveRenderColorSurface(int index) override;
    RenderSurface* GetActiveRenderDepthSurface() override { return m_RenderState.depthSurface; }
    int GetActiveRenderTargetCount() override { return m_RenderState.colorCount; }
    std::size_t GetRenderSurfaceSize(bool color) const override;

    // Frames.
    int GetPresentOverride() override { return 1; }
    void BeginFrame() override;
    void EndFrame() override;
    bool IsValidState() override { return true; }
    int GetDefaultHDRRTFormat() const override;

    // What only the main device does: nothing on a worker device.
    void Clear(std::uint32_t, const ColorRGBAf&, float, int) override {}
    GfxBuffer* CreateBuffer(const GfxBufferDesc&, const void*, std::uint32_t) override { return nullptr; }
    void UpdateBuffer(GfxBuffer*, const void*, std::uint32_t) override {}
    void* BeginBufferWrite(GfxBuffer*, std::size_t, std::size_t) override { return nullptr; }
    void EndBufferWrite(GfxBuffer*, std::size_t) override {}
    void DeleteBuffer(GfxBuffer*) override {}
    void ResolveColorSurface(RenderSurface*, RenderSurface*) override {}
    void DiscardContents(RenderSurfaceHandle&) override {}
    bool CreateColorRenderSurfacePlatform(RenderSurface*, int) override { return false; }
    bool CreateDepthRenderSurfacePlatform(RenderSurface*, int) override { return false; }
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
    void PresentFrame() override {}
    void FinishRendering() override {}
    bool CaptureScreenshot(int, int, int, int, std::uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurface*, RenderSurface*, int, int, int, int) override {}
    void BeforeDrawCall() override {}
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return nullptr; }

    const VKRenderState& GetRenderState() const { return m_RenderState; }
    VKContext* GetContext() const { return m_Context; }
    VKCommandBuffer* GetCurrentRecorder() const { return m_CurrentRecorder; }
    std::uint64_t GetFrameNumber() const { return m_FrameNumber; }
    int GetCurrentImageIndex() const { return m_CurrentImageIndex; }
    bool IsWorkerDevice() const { return m_IsWorkerDevice; }
    VKRenderPassSwitcher* GetDeviceState() const { return m_DeviceState; }

protected:
    VKContext* m_Context;
    VKRenderState m_RenderState;
    // Owned by the main device, shared with its workers.
    VKBufferAllocator* m_MemoryAllocator = nullptr;
    VKImageFactory* m_ResourceTable = nullptr;
    VKTextureRegistry* m_Textures = nullptr;
    VKRingBuffer* m_GeometryRing = nullptr;
    VKRingBuffer* m_UniformRing = nullptr;
    BufferVK* m_DefaultVertexBuffer = nullptr;
    // Each device's own: what is bound as target and which render pass is open.
    VKRenderPassSwitcher* m_DeviceState = nullptr;
    // The swap-chain image of the frame being recorded: -1 before the first acquisition, -2 between
    // frames, any other negative value when an acquisition failed and the frame has no image.
    int m_CurrentImageIndex = -1;
    bool m_IsWorkerDevice = true;
    std::uint64_t m_FrameNumber = 0;
    VKCommandBuffer* m_UploadRecorder = nullptr;
    VKCommandBuffer* m_CurrentRecorder = nullptr;
};

// The device the calling thread records Vulkan work with: its worker device while it runs a render
// job of native graphics jobs, else the real graphics device when that is a Vulkan device; null
// otherwise.
GfxDeviceVKBase* GetCurrentVulkanDevice();
