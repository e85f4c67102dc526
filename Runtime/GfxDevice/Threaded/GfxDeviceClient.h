#pragma once
// GfxDeviceClient: the device the engine talks to when graphics run through a client (threading
// modes 1 and 2). It stands in front of a real device and, per operation, writes a command into
// its command stream for the graphics worker to replay (serialising), calls the real device on the
// calling thread, answers from state it mirrors, or drops a call that repeats the value in effect.
// Threaded (mode 1) it serialises unless the calling thread has taken the real device over; not
// threaded (mode 2) it calls the real device directly and serialises only while it records.
//
// Objects the interface hands out (state objects, render surfaces, buffers, vertex declarations)
// are the client's own records (ClientRecords.h); commands carry the records and the worker takes
// the real objects from them. Callers' arrays and data are copied into the stream, so their memory
// is free again when an operation returns. Used by one thread at a time.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/ParameterBlob.h"
#include "Runtime/GfxDevice/ShaderPropertySheetView.h"
#include "Runtime/GfxDevice/Threaded/ClientRecords.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedStream.h"
#include "Runtime/Threads/ThreadIdentity.h"

// Creation flags the client tests itself (beside kGfxCreateThreaded and kGfxCreateDirect).
enum GfxDeviceClientFlags : std::uint32_t
{
    kGfxClientFactoryFlag = 2,
    kGfxClientNoWorker = 8,
    kGfxClientWorkerWithoutThread = 16,
};

// Shader stages 0 to 5, whose bound programs the client keeps track of.
constexpr int kClientShaderStageCount = 6;

// The routing of one context of the client: the main stream, or the stream a display list is
// recorded into, with what the recording knows of the shaders and stencil bits.
struct ClientRecordingContext
{
    ThreadedByteStream* stream = nullptr;
    bool nonReplayable = false;
    bool shadersSet = false;
    bool shaderActive[kClientShaderStageCount] = {};
    int stencilRefBits = 0;
    // Where recorded parameter values came from the global sheet or the built-ins.
    ParameterPatchList patches;
    // Lists called inside the recording: the list made from it keeps a reference to each.
    dynamic_array<GfxDisplayList*> calledLists = dynamic_array<GfxDisplayList*>(kMemGfxThread);
};

class GfxDeviceClient : public GfxDevice
{
public:
    explicit GfxDeviceClient(std::uint32_t flags);
    ~GfxDeviceClient() override;

    void InvalidateState() override;
    void BeginPluginEvent() override {}
    void EndPluginEvent() override {}
    int GetContextLevel() const override;
    void SetMaxQueuedFrames(int frames) override;
    void Clear(std::uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void RenderTargetBarrier() override;
    int GetRenderJobCount(int itemCount, int flags) const override;
    int GetMinRenderJobItems() const override;

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilRefBits(int bits) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() override { return m_Wireframe; }

    void SetWorldMatrix(const Matrix4x4f& world) override;
    void SetViewMatrix(const Matrix4x4f& view) override;
    void SetProjectionMatrix(const Matrix4x4f& projection) override;
    void UpdateViewProjectionMatrix() override;
    void SetOddNegativeScale(bool oddNegativeScale) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    RectInt GetScissorRect() const override { return m_ScissorRect; }

    void SetTextures(int stage, int count, const TextureBinding* textures) override;
    void SetSamplers(int stage, int count, const SamplerBinding* samplers) override;
    void SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params) override;
    void SetShaderPropertiesCopied(const ShaderPropertyStore& properties) override;
    GpuProgram* CreateGpuProgram(int programType, const char* source, CreateGpuProgramOutput& output) override;
    void SetShadersMainThread(const GpuProgramState& state, const ShaderPropertyStore* localProperties,
                              const ShaderPropertyStore* globalProperties) override;
    bool IsShaderActive(int stage) const override;
    void DestroySubProgram(ShaderSubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexDeclarationKey& key) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     std::uint32_t channelMask) override;
    void AddSetPassCall() override;

    void ResolveColorSurface(RenderSurface* source, RenderSurface* destination) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void ResetActiveTargetsClearedFlag() override;
    void ResetSurfaceClearedFlag(RenderSurface* surface) override;
    RenderSurface* GetActiveRenderColorSurface(int index) override;
    RenderSurface* GetActiveRenderDepthSurface() override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() override { return m_ActiveColorCount; }
    int GetActiveRenderTargetWidth() override;
    int GetActiveRenderTargetHeight() override;
    void SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth) override;
    std::size_t GetRenderSurfaceSize(bool) const override { return sizeof(ClientRenderSurface); }
    RenderSurface* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurface* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurface* surface, int format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurface* surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    void CopyRenderSurfaceDesc(RenderSurface* dst, const RenderSurface* src) override;
    void RegisterRenderSurfaceTexture(RenderSurface* surface, TextureID textureID) override;
    bool IsRenderTargetSizeSupported(int width, int height) const override;

    void UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::size_t size, int width,
                         int height, int format, int mipCount, std::uint32_t uploadFlags, int usageMode) override;
    void UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, std::size_t size, int mipLevel, int x,
                                int y, int width, int height, int format) override;
    void UploadTextureCube(TextureID texture, const std::uint8_t* data, std::size_t size, std::size_t faceDataSize,
                           int width, int format, int mipCount, std::uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const std::uint8_t* data, std::size_t size, int width, int height,
                         int depth, int format, int mipCount, std::uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void CopyTexture(TextureID source, TextureID destination) override;

    int GetPresentOverride() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override { PresentFrameForDisplay(-1); }
    void PresentFrameForDisplay(int displayIndex) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void RenderThreadHook(int argument) override;
    void Flush() override;
    void FinishRendering() override;
    std::uint32_t InsertCPUFence() override;
    std::uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(std::uint32_t fence) override;
    bool AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateBegin(GfxPrimitiveType type, std::uint32_t channelMask) override;
    void ImmediateEnd() override;

    bool BeginRecording() override;
    bool EndRecording(GfxDisplayList** outList, const ShaderPropertyStore* globalProperties) override;

    bool CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall() override;

    void ResetFrameStats() override;
    void SaveFrameStats() override;
    void RestoreFrameStats() override;
    void SyncFrameStats() override;
    void SetUserDepthBias(float bias, float slopeBias) override;
    void FlushCommandStream() override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    void IssuePluginEvent(int eventID) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments,
                                  std::uint32_t argumentsOffset) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indices, int indexCount, int instanceCount,
                                 int startIndex) override;
    void SetStereoTarget(int eye) override;
    void SetActiveStereoEye(int eye) override;
    void SendVRDeviceEvent(int eventType, int data) override;
    void IssuePluginEventWithCallback(PluginEventCallback callback, int eventID) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX,
                           int destinationY) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTargets() const override { return m_RandomWriteTargetsActive; }
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, std::size_t size,
                              std::size_t offset) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, std::size_t size,
                              std::size_t offset) override;
    std::uint64_t GetDeviceCacheKey() const override { return m_DeviceCacheKey; }
    bool AlwaysTrueQuery() override;
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override;
    void AdvanceDynamicGeometryBufferFrame(unsigned frameIndex) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;

    GfxDeviceClient* AsDeviceClient() override { return this; }
    // Plays a display list with its patched values from the sheet: a call command carrying them
    // when serialising, else patched in place and played on this thread through the worker.
    void PlayDisplayList(GfxDisplayList& list, const ShaderPropertySheetView& sheet);
    // The shader stages a played list had bound become those of the current context.
    void SetRecordedShaderStages(const bool (&active)[kClientShaderStageCount]);

    // Binds the real device: its renderer, queued frames, cache key and back-buffer surfaces.
    void BindRealDevice(GfxDevice* real);
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    // The real device when the calling thread may call it (the client does not serialise, or
    // holds the device); null once the worker has failed.
    GfxDevice* GetDirectDevice() const { return DirectDevice(); }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serialize; }
    // The stream commands go into now (the main stream, or a display list's recording).
    ThreadedByteStream& GetCurrentStream() { return *m_CurrentContext->stream; }
    // A writer of the current stream by its block rule (inline while recording).
    ThreadedStreamWriter Writer();
    // Creates the worker and, through it, the real device; false when none could be made.
    bool CreateWorkerAndDevice(GfxRealDeviceFactory factory, int renderer);

private:
    // Whether the operation goes into the stream: by the serialise flag (recordable operations),
    // by the threaded flag (operations never recorded), or by either.
    bool ToStream() const { return m_Serialize && !WorkerFailed(); }
    bool ToStreamThreaded() const { return m_Threaded && m_Serialize && !WorkerFailed(); }
    bool WorkerFailed() const { return m_Worker != nullptr && m_Worker->HasFailed(); }
    // The real device for calls on the calling thread; none once the worker has failed, as the
    // device then stays with the stopped worker.
    GfxDevice* DirectDevice() const { return WorkerFailed() ? nullptr : m_RealDevice; }
    // Publishes the current stream, and then the program creations other threads asked for.
    void Submit();
    void WriteQueuedProgramCreations();
    // Publishes the command and blocks until the worker has executed it.
    void SubmitAndWait();
    void MarkNonReplayable() { m_CurrentContext->nonReplayable = true; }
    // For the calls the stream cannot carry: while serialising, the calling thread takes the real
    // device over (acquired: the worker first runs everything queued; the caller releases it
    // after the call); false when no call can be made now (no device, or a recording on the
    // worker thread, which then cannot be kept).
    bool TakeDeviceForCall(bool& acquired);
    // Writes a data block by the stream's rule.
    void WriteDataBlock(const void* data, std::uint64_t size);
    // A texture upload: its record of 32-bit fields, then the data, copied.
    void WriteUpload(GfxCommand command, const std::int32_t* record, int fields, const void* data, std::uint64_t size);
    VertexDeclaration* ResolveDeclaration(VertexDeclaration* declaration);
    void SetSurfaceStates(std::int32_t state, bool colors, bool depth);
    bool FrameStatsEnabled() const;
    template <class Device, class Desc>
    const Device* CreateState(std::map<std::basic_string<std::uint8_t>, ClientStateRecord<Device>*>& cache,
                              const Desc& desc, GfxCommand command,
                              const Device* (GfxDevice::*create)(const Desc&));
    void WriteStateCommand(GfxCommand command, const void* record);
    void LinkBackBuffers();

    std::uint32_t m_CreationFlags;
    // The thread that made the client and writes its main stream.
    ThreadId m_ClientThread;
    GfxDeviceWorker* m_Worker = nullptr;
    GfxDevice* m_RealDevice = nullptr;
    bool m_Threaded;
    bool m_Serialize;
    int m_RecordingDepth = 0;
    ThreadedByteStream m_MainStream;
    ThreadedByteStream m_RecordingStream;
    ClientRecordingContext m_Contexts[2];
    ClientRecordingContext* m_CurrentContext = &m_Contexts[0];

    using StateKey = std::basic_string<std::uint8_t>;
    std::map<StateKey, ClientBlendState*> m_BlendStates;
    std::map<StateKey, ClientDepthState*> m_DepthStates;
    std::map<StateKey, ClientStencilState*> m_StencilStates;
    std::map<StateKey, ClientRasterState*> m_RasterStates;
    std::map<StateKey, ClientVertexDeclaration*> m_VertexDeclarationHolders;

    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_ScissorRect{0, 0, 0, 0};
    int m_ScissorState = -1;
    RenderSurface* m_ActiveColor[kMaxColorRenderTargets] = {};
    RenderSurface* m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 0;
    ClientRenderSurface m_BackBufferColorRecord{};
    ClientRenderSurface m_BackBufferDepthRecord{};
    int m_ThreadOwnershipCount = 0;
    std::uint32_t m_LastCPUFence = 0;
    std::uint64_t m_DeviceCacheKey = 0;
    int m_PresentCount = 0;
    bool m_PresentPending = false;
    bool m_RandomWriteTargetsActive = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
};

// The CPU fence after fence: numbers wrap from 0xFFFFFFFF to 1, as 0 is never a fence.
constexpr std::uint32_t NextCPUFence(std::uint32_t fence)
{
    return fence == 0xFFFFFFFFu ? 1u : fence + 1u;
}

// The real declaration behind a client declaration, asked of the real device on first use.
VertexDeclaration* ResolveClientDeclaration(GfxDevice& real, VertexDeclaration* declaration);

// A render-target set-up with the client's records replaced by their real surfaces (the real
// back-buffer surfaces for null records and records not made yet).
RenderTargetSetup RealRenderTargets(GfxDevice& real, const RenderTargetSetup& setup);

// Creates the device of a renderer: with kGfxCreateDirect the factory's device itself, otherwise
// a client in front of it (threaded with kGfxCreateThreaded, which also sets the threading mode to
// 1, else 2). Null, with the threading mode back at 0, when the real device cannot be made.
GfxDevice* CreateGfxDeviceClient(int renderer, std::uint32_t flags, GfxRealDeviceFactory factory);
