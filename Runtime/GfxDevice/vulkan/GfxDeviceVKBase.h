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

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKRenderState.h"

struct VKContext;
class VKBufferAllocator;
class VKImageFactory;
class VKTextureRegistry;
class VKRingBuffer;
class VKRenderPassSwitcher;
class VKRenderPassCache;
class BufferVK;
class ConstantBufferSet;
struct VertexDeclarationVK;
struct VKGeometryDraw;

// Where the bound programs want a per-draw built-in matrix: up to five places, each a constant
// buffer of the program's list and a byte offset in it; the list ends at the first negative buffer.
struct VKBuiltinMatrixBinding
{
    static constexpr int kMaxPlaces = 5;
    std::int32_t buffer[kMaxPlaces] = {-1, -1, -1, -1, -1};
    std::int32_t offset[kMaxPlaces] = {};
};

// What one render job of native graphics jobs records with, taken by the worker device that runs
// it: the recorder made for the job, the frame, the render pass (and framebuffer) the main device
// had open, the bound targets, viewport and scissor, and the main device's saved state block.
struct VKRenderJobContext
{
    VKCommandBuffer* recorder = nullptr;
    VKCommandBuffer* uploadRecorder = nullptr;
    std::uint64_t frameNumber = 0;
    int imageIndex = -1;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    RenderTargetSetup targets;
    RectInt viewport = {};
    RectInt scissor = {};
    bool scissorEnabled = false;
    std::uint8_t stateBlock[GfxDevice::kStateBlockSize] = {};
};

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
    void SetWorldMatrix(const Matrix4x4f& world) override;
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
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override { return nullptr; }

    // Draws (GfxDeviceVKDraws.cpp): the main device and the worker devices record them alike, into
    // their own current recorder, inside the bound targets' render pass. A draw whose pipeline
    // cannot be made records nothing; ranges that would read past their buffers are skipped.
    void BeforeDrawCall() override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     std::uint32_t channelMask) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             VertexDeclaration* declaration, std::uint32_t channelMask, int topology,
                             ComputeBufferID arguments, std::uint32_t argumentsOffset) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments,
                                  std::uint32_t argumentsOffset) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indices, int indexCount, int instanceCount,
                                 int startIndex) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indices, ComputeBufferID arguments,
                                         std::uint32_t argumentsOffset) override;
    // Random-write targets of the draws (slots 0 to 7): compute buffers are bound as storage
    // buffers (with their counters) under the codes the bound program gives the slots. Textures as
    // random-write targets are not bound: an error says so.
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTargets() const override;
    // The dynamic geometry buffer's draws: ring slices given as Vulkan buffers with their offsets.
    void DrawRawBuffers(const VKGeometryDraw& draw);

    // Worker devices: made by the main device, they take its shared resources once (and a constant
    // buffer set of their own); a job's context before the job runs, and after it the recording
    // ends (the open buffer is ended, so that its recorder holds the finished secondary buffer)
    // and the worker lets go of the job's recorders and program.
    void ShareResourcesOf(const GfxDeviceVKBase& main);
    void BeginRenderJob(const VKRenderJobContext& job);
    void EndRenderJob();

    const VKRenderState& GetRenderState() const { return m_RenderState; }
    VKContext* GetContext() const { return m_Context; }
    VKCommandBuffer* GetCurrentRecorder() const { return m_CurrentRecorder; }
    std::uint64_t GetFrameNumber() const { return m_FrameNumber; }
    int GetCurrentImageIndex() const { return m_CurrentImageIndex; }
    bool IsWorkerDevice() const { return m_IsWorkerDevice; }
    VKRenderPassSwitcher* GetDeviceState() const { return m_DeviceState; }
    const VKBuiltinMatrixBinding& GetBuiltinMatrixBinding(int matrix) const { return m_BuiltinMatrices[matrix]; }

protected:
    // Whether the surface is stored top row first (the back buffer): rectangles and pictures are
    // flipped for it, and its read-backs turn its rows around.
    static bool IsStoredTopRowFirst(const RenderSurface& surface);
    static VKTargetOrientation OrientationOf(const RenderTargetSetup& setup);

    // Makes the current recorder record inside the bound targets' render pass (a new secondary
    // buffer after outside work); the main device's frame cycle decides how. A worker device opens
    // a secondary buffer that continues its job's render pass, when the job has one.
    virtual void PrepareDrawRecording();
    // The command buffer the applied draw state describes has changed: the next draw issues its
    // pipeline, dynamic state and descriptor sets again.
    void ForgetAppliedDrawState();
    // A program about to be destroyed is no longer bound for the next draw.
    void ForgetProgram(const GpuProgram* program);

    VKContext* m_Context;
    VKRenderState m_RenderState;
    // What the current command buffer last received (VKDrawState::Apply compares against it).
    VKDrawState m_AppliedState;
    VkCommandBuffer m_AppliedCommandBuffer = VK_NULL_HANDLE;
    // The bound program's constant buffers in the uniform ring, and where its built-in matrices go.
    ConstantBufferSet* m_ConstantBuffers = nullptr;
    VKBuiltinMatrixBinding m_BuiltinMatrices[kBuiltinPerDrawMatrixCount];
    bool m_WorldMatrixDirty = true;
    bool m_ProgramMatricesPending = false;
    VKRenderPassCache* m_RenderPasses = nullptr;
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
    // A worker device's job: the render pass its draws continue.
    VkRenderPass m_JobRenderPass = VK_NULL_HANDLE;
    VkFramebuffer m_JobFramebuffer = VK_NULL_HANDLE;

private:
    // Issues the draw state for the current recorder: the pipeline (false when none can be made)
    // and the descriptor sets of the bound program.
    bool ApplyDrawState();
    // Vertex streams from binding 0 (a null buffer reads the default vertex buffer), then the
    // default vertex buffer for the channels the program reads and the layout lacks, at the
    // binding after the streams.
    void BindVertexStreams(const VkBuffer* buffers, const VkDeviceSize* offsets, int streamCount,
                           const VertexDeclarationVK* declaration);
    // The Vulkan buffers of a draw's streams (stamped for the current recorder; null where a stream
    // has none) with their strides, and of its index buffer.
    struct VKDrawStreams
    {
        VkBuffer buffers[kMaxVertexStreamSources] = {};
        VkDeviceSize offsets[kMaxVertexStreamSources] = {};
        std::uint32_t strides[kMaxVertexStreamSources] = {};
        VkBuffer indices = VK_NULL_HANDLE;
    };
    void GatherStreams(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                       VKDrawStreams& out);
    void WriteBuiltinMatrix(int matrix, const Matrix4x4f& value);
    void CountDraw(int topology, std::uint32_t elementCount, std::uint32_t vertexCount, std::uint32_t instances);
};

// The device the calling thread records Vulkan work with: its worker device while it runs a render
// job of native graphics jobs, else the real graphics device when that is a Vulkan device; null
// otherwise.
GfxDeviceVKBase* GetCurrentVulkanDevice();
