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
#include "Runtime/GfxDevice/Threaded/ChainedCommandStream.h"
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

    // Compute programs, constant buffers and resources (GfxDeviceClientCompute.cpp): the client's
    // handles point at holders whose real handles the worker fills.
    void SetComputeBufferCounterValue(ComputeBufferID buffer, std::uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                std::uint32_t destinationOffset) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    ComputeProgramHandle CreateComputeProgram(const std::uint8_t* code, std::size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle& program, ComputeShaderKernel& kernel,
                                        ComputeShaderConstantBuffers& constantBuffers,
                                        ComputeShaderParameters& parameters, int flags) override;
    void CreateComputeConstantBuffers(int count, const std::uint32_t* sizes, ComputeConstantBufferHandle* out) override;
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeUniform& parameter, int elements,
                           std::size_t size, const void* data) override;
    void UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers, std::uint32_t dirtyMask,
                                      std::uint64_t dataSize, const std::uint8_t* data, const std::uint32_t* sizes,
                                      const std::uint32_t* offsets, const int* bindPoints) override;
    void UpdateComputeResources(int textureCount, const TextureBinding* textures, const SamplerBinding* samplers,
                                int bufferCount, const ComputeBufferID* buffers, const int* bufferBindPoints) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, std::uint32_t x, std::uint32_t y,
                                std::uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        std::uint32_t argumentsOffset) override;

    // Geometry jobs, indirect draws, shared data and skinning (GfxDeviceClientGeometry.cpp).
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             VertexDeclaration* declaration, std::uint32_t channelMask, int topology,
                             ComputeBufferID arguments, std::uint32_t argumentsOffset) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indices, ComputeBufferID arguments,
                                         std::uint32_t argumentsOffset) override;
    void ScheduleGeometryJobs(GeometryJobFunc jobFunc, GeometryJobRequest* requests, int count) override;
    JobFence ScheduleDynamicGeometryJobs(DynamicGeometryJobFunc jobFunc, DynamicGeometryCombineFunc combine,
                                         DynamicGeometryFinishFunc finish, void* jobData, std::uint32_t count,
                                         int topology, DynamicGeometryChunk* chunk) override;
    void EndGeometryJob(std::uint32_t fence) override;
    void EndAllGeometryJobs() override;
    void ReleaseSharedMeshData(SharedMeshData* data) override;
    void ReleaseSharedTextureData(SharedTextureData* data) override;
    void ReleaseRefCountedObject(GfxRefCountedObject* object) override;
    GpuSkinningInfo* CreateGpuSkinningInfo() override;
    void DeleteGpuSkinningInfo(GpuSkinningInfo* info) override;
    void UpdateSkinBonePoses(GpuSkinningInfo* info, SkinMeshJobInfo* job) override;
    void SkinOnGPU(const VertexStreamSource& source, GfxBuffer* skinStream, GpuSkinningInfo* info,
                   GfxBuffer* destination, int vertexCount, int bonesPerVertex, std::uint32_t channelMask,
                   bool flushNow) override;
    void* CreateSharedDataBlock() override;
    void SetSharedDataBlock(void*& destination, const void* source, int size) override;
    void ReleaseSharedDataBlock(void*& block) override;

    // Textures, surfaces, names, native pointers, plugins, displays and uploads
    // (GfxDeviceClientTextures.cpp).
    void RegisterNativeTexture(TextureID texture, std::intptr_t nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize, int width,
                              int height, int elementCount, int format, int mipCount,
                              std::uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize, int width,
                                int cubeCount, int format, int mipCount, std::uint32_t uploadFlags) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceMipCount,
                            TextureID destination, int destinationElement, int destinationMip,
                            int destinationMipCount) override;
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, int format,
                                          int mipCount) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const std::uint8_t* data,
                                 std::size_t size, int rowPitch) override;
    void GenerateRenderSurfaceMips(RenderSurfaceHandle surface) override;
    void ResolveDepthIntoTexture(RenderSurface* color, RenderSurface* depth) override;
    bool IsRenderingToBackBuffer() override;
    void HintColorSurfaceReleased(RenderSurface* surface, bool discard) override;
    void HintDepthSurfaceReleased(RenderSurface* surface, bool discard) override;
    void HintColorSurfaceReused(RenderSurface* surface, int first, int second, std::uint8_t flags,
                                float value) override;
    void HintDepthSurfaceReused(RenderSurface* surface, int which, int first, int second, std::uint8_t flags,
                                float value) override;
    void SetSurfaceMSAAFlags(RenderSurface* surface, int flags) override;
    void SetActiveContext(GLContext* context) override;
    void SetRenderSurfaceName(RenderSurface* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    void* GetNativeRenderBufferPointer(RenderSurface* surface) override { return RealSurface(surface); }
    void IssuePluginEventAndData(PluginEventAndDataCallback callback, int eventID, void* data,
                                 std::size_t dataSize) override;
    void InvokeDeviceEventCallback(PluginEventAndDataCallback callback, void* data) override;
    bool ActivateDisplay(int displayIndex) override;
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID stopTextureID) override;
    void SyncAsyncResourceUpload(TextureID texture, AsyncUploadRequest* request, std::int32_t counter,
                                 int bufferSizeMB) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void UpdateConstantBuffer(int id, int size, const void* data) override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    bool ShouldFinishFrameOnMainThread() const override { return !AreGraphicsJobsEnabled(); }
    void CopyContextDataFrom(GfxDevice* other) override;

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
    // A writer of the given stream by that stream's block rule.
    ThreadedStreamWriter WriterFor(ThreadedByteStream& stream, bool recording);
    // Creates the worker and, through it, the real device; false when none could be made.
    bool CreateWorkerAndDevice(GfxRealDeviceFactory factory, int renderer);

    // Graphics jobs (GfxDeviceClientJobs.cpp). On a threaded client while graphics jobs are on, each
    // job records through a job client of its own into a chained stream; the worker replays each
    // job's commands where this client's stream names them, in the order of the jobs.
    void ExecuteAsync(int count, GfxAsyncCommandFunc jobFunc, GfxAsyncCommand** jobData, void* userData,
                      const JobFence& dependsOn) override;
    // A job client (made with kGfxCreateJobClient) writes into a chained stream and shares the
    // worker and real device of the client it works for.
    bool IsJobClient() const { return m_JobStream != nullptr; }
    ChainedCommandStream* GetJobStream() const { return m_JobStream; }
    GfxDeviceClient* GetMainClient() const { return m_MainClient; }
    // The job client takes over the main client's worker, real device and mirrored state.
    void BindJobClient(GfxDeviceClient& main);
    // The last command of a job: the worker gives the job client back when it reads it.
    void EndJobStream();
    // Sends the mirrored matrices, viewport and scissor again, for a real device whose state
    // other streams have changed.
    void ApplyMirroredState();
    // Job clients' default buffers are released through the main client's stream before it closes.
    void ReleaseDefaultBuffersThrough(GfxDeviceClient& main);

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
    // The largest item of patched display-list values the current stream carries: half a ring
    // (so that it always finds room once the worker has released what it read), else a block.
    std::uint64_t PatchItemLimit();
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
    ChainedCommandStream* m_JobStream = nullptr;
    GfxDeviceClient* m_MainClient = nullptr;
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

// The pool of job clients, one for all threads: a free job client of the main client, else a new
// one; null when none could be made.
GfxDeviceClient* AcquireGraphicsJobClient(GfxDeviceClient& main);
// Run by the worker when it has replayed a job: the client's chunks go back and the client rests
// in the pool until the next ExecuteAsync.
void ReleaseGraphicsJobClient(GfxDeviceClient* client);
// Destroys every job client of the main client (its default buffers released through the main
// stream first); part of the main client's destruction.
void DestroyGraphicsJobClients(GfxDeviceClient& main);
// How many job clients of the main client exist, and how many are in use.
int CountGraphicsJobClients(const GfxDeviceClient& main, bool inUseOnly);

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
