#pragma once
// GfxDeviceVK: the Vulkan graphics device. CreateVulkanGfxDevice brings up the process's Vulkan
// context, fills the capabilities and builds the device with everything it records and submits
// with: the frame fences, recorder and semaphore pools, the buffer allocator and image factory,
// the texture registry, state-object, framebuffer and render-pass caches, the swap chain, the
// render-pass switcher, the geometry and constant rings, the task executor and the default vertex
// buffer. There is one per process (GetMainVulkanDevice).
//
// Frames: StartFrame (lazily, when an operation needs a frame) acquires a swap-chain image and
// resets the frame's primary recorder; operations record into the current recorder, switched
// between inside and outside render passes by EnsureRecordingMode; PresentFrame hands the
// recorders to the task executor, takes the frame's fence and presents. Recorders, acquire
// semaphores and deferred objects return to their pools once the fences report their frame done.
// The device runs on the thread that owns it; the recorder pool is shared with render jobs under
// its mutex, and buffer, surface and texture creation hold the device mutex.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVKBase.h"
#include "Runtime/GfxDevice/vulkan/MappedRangeFlushList.h"
#include "Runtime/GfxDevice/vulkan/VKRenderSurface.h"
#include "Runtime/GfxDevice/vulkan/VKResource.h"
#include "Runtime/GfxDevice/vulkan/VKStateObjectCache.h"
#include "Runtime/GfxDevice/vulkan/VKSwapChain.h"
#include "Runtime/GfxDevice/vulkan/VKTaskExecutor.h"
#include "Runtime/GfxDevice/vulkan/VertexDeclarationVK.h"
#include "Runtime/GfxDevice/vulkan/VulkanPipelineCacheFile.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Mutex.h"

class ComputeProgramVK;
struct VKJobSignal;
class VKDynamicGeometryBuffer;
struct VKGeometryDraw;
class FramebufferCache;
class VKRenderPassCache;

// The sample count of the back buffer for a request, among the counts the swap chain's format
// supports (VkSampleCountFlags): 1 below 2; the request when supported; 2 becomes 4 when only 4 is;
// otherwise halved until supported, 1 at the end.
int ChooseBackBufferSampleCount(int requested, std::uint32_t supported);

// A read-back rectangle clipped to its target: where it lies in the image (in the image's own row
// order) and where its first texel goes in the caller's output (bottom row first).
struct VKReadbackRegion
{
    int imageX = 0;
    int imageY = 0;
    int width = 0;
    int height = 0;
    int outputX = 0;
    int outputY = 0;
    bool topRowFirst = false; // the image's rows run top to bottom (the back buffer)
};
// The rectangle measured from the bottom-left corner of a target of that size, clipped to it; false
// when nothing of it lies inside. A target stored top row first has the rectangle flipped.
bool ClipReadbackRegion(int left, int bottom, int width, int height, int targetWidth, int targetHeight,
                        bool topRowFirst, VKReadbackRegion& region);
// The texture format read-back pixels of a Vulkan format arrive in: 4 (RGBA32), 14 (BGRA32), 17
// (RGBAHalf), 20 (RGBAFloat); 0 for formats read-back does not take.
int ReadbackTextureFormatOf(VkFormat format);

// How a render pass is left.
enum VKPassEnd
{
    kVKPassEndForOutsideWork, // everything stored, resumed with load operations
    kVKPassEndForPresent,     // colour stored, depth not needed
    kVKPassEndForPresentSamplesOnly, // multisampled colour stored, resolved afterwards
};

class GfxDeviceVK : public GfxDeviceVKBase
{
public:
    GfxDeviceVK(MemLabelIdentifier label, VKContext* context, bool graphicsJobs);
    ~GfxDeviceVK() override;

    // False (reported) when something the device needs could not be made; the factory then
    // destroys the device.
    bool IsCreated() const { return m_Created; }

    // Command buffers.
    VKCommandBuffer* AcquireCommandBuffer() override;
    void PrepareCommandBuffer() override;
    VKCommandBuffer* GetUploadCommandBuffer() override;
    // Makes the current recorder record in the mode, ending a render pass or an open buffer first.
    void EnsureRecordingMode(CommandBufferMode mode);

    // The frame cycle.
    void PresentFrame() override;
    void Flush() override;
    void FinishRendering() override;
    void SyncAsyncExecuteJobs() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    bool IsNativeGraphicsJobs() const override { return m_GraphicsJobs; }
    // With graphics jobs (GfxDeviceVKJobs.cpp): the jobs run on job threads, each on a worker
    // device recording a secondary buffer of its own that continues the open render pass; the
    // executor waits for the batch's signal and replays the recording before the call, the jobs'
    // recordings in job order, then what follows. Without graphics jobs, or with no job, the
    // base's serial run.
    void ExecuteAsync(int count, GfxAsyncCommandFunc jobFunc, GfxAsyncCommand** jobData, void* userData,
                      const JobFence& dependsOn) override;
    // The pool of worker devices (processor count + 1 with graphics jobs, else none); any thread.
    GfxDeviceVKBase* TakeWorkerDevice();
    void ReturnWorkerDevice(GfxDeviceVKBase* worker);
    std::size_t GetWorkerDeviceCount() const { return m_Workers.size(); }
    std::size_t GetJobSignalPoolSize() const { return m_JobSignalPool.size(); }
    std::size_t GetJobSignalsInFlight() const { return m_JobSignalsInFlight.size(); }
    bool ShouldFinishFrameOnMainThread() const override { return !m_GraphicsJobs; }
    // Rebuilds the swap chain for the configuration and acquires its first image; false when the
    // swap chain could not be made.
    bool ResetSwapChain(const SwapChainConfig& config);

    // Render state objects: interned, equal descriptions give one object.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;

    // Clears and targets.
    void Clear(std::uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;

    // Buffers.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexDeclarationKey& key) override;
    // Immediate geometry in per-frame chunks of the geometry ring, drawn through DrawRawBuffers.
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    void RegisterComputeBuffer(ComputeBufferID id, BufferVK* buffer);
    void UnregisterComputeBuffer(ComputeBufferID id);

    // Textures.
    void UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::size_t size, int width,
                         int height, int format, int mipCount, std::uint32_t uploadFlags, int usageMode) override;
    void UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, std::size_t size, int mipLevel, int x,
                                int y, int width, int height, int format) override;
    void UploadTextureCube(TextureID texture, const std::uint8_t* data, std::size_t size, std::size_t faceDataSize,
                           int width, int format, int mipCount, std::uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const std::uint8_t* data, std::size_t size, int width, int height,
                         int depth, int format, int mipCount, std::uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize, int width,
                              int height, int elementCount, int format, int mipCount,
                              std::uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize, int width,
                                int cubeCount, int format, int mipCount, std::uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceMipCount,
                            TextureID destination, int destinationElement, int destinationMip,
                            int destinationMipCount) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX,
                           int destinationY) override;
    void* GetNativeTexturePointer(TextureID texture) override;

    // Render surfaces.
    bool CreateColorRenderSurfacePlatform(RenderSurface* surface, int format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurface* surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void ResolveColorSurface(RenderSurface* source, RenderSurface* destination) override;
    void ResolveDepthIntoTexture(RenderSurface* color, RenderSurface* depth) override;
    void GenerateRenderSurfaceMips(RenderSurfaceHandle surface) override;
    void GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int x, int y, int width,
                               int height) override;

    // Read-back of the bound colour target 0.
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32) override;

    // Programs and shared objects: destroyed once the frames that may use them are done.
    void DestroyGpuProgram(GpuProgram* program) override;
    void DestroySubProgram(ShaderSubProgram* subProgram) override;
    void ReleaseRefCountedObject(GfxRefCountedObject* object) override;
    // The main device takes no state from another device: an error, nothing copied.
    void CopyContextDataFrom(GfxDevice* other) override;

    // Compute (GfxDeviceVKCompute.cpp). Buffers made with the compute target get a ComputeBufferID
    // (BufferVK::GetComputeBufferID). Unknown ids and kernels without a pipeline do nothing.
    ComputeProgramHandle CreateComputeProgram(const std::uint8_t* code, std::size_t size) override;
    // Destroyed once the frames that may dispatch it are done.
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void CreateComputeConstantBuffers(int count, const std::uint32_t* sizes, ComputeConstantBufferHandle* out) override;
    void UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers, std::uint32_t dirtyMask,
                                      std::uint64_t dataSize, const std::uint8_t* data, const std::uint32_t* sizes,
                                      const std::uint32_t* offsets, const int* bindPoints) override;
    void UpdateComputeResources(int textureCount, const TextureBinding* textures, const SamplerBinding* samplers,
                                int bufferCount, const ComputeBufferID* buffers, const int* bufferBindPoints) override;
    // Size 0 is the whole buffer; ranges outside it are refused with an error.
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, std::size_t size, std::size_t offset) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, std::size_t size,
                              std::size_t offset) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, std::uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                std::uint32_t destinationOffset) override;
    void DispatchComputeProgram(ComputeProgramHandle program, std::uint32_t x, std::uint32_t y,
                                std::uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        std::uint32_t argumentsOffset) override;

    VKSwapChain* GetSwapChain() { return m_SwapChain; }
    VKTaskExecutor& GetTaskExecutor() { return m_TaskExecutor; }
    DeferredReleaseQueue& GetReleaseQueue() { return m_ReleaseQueue; }
    const VulkanPipelineCacheFile& GetPipelineCacheFile() const { return m_PipelineCache; }
    VKImageFactory* GetImageFactory() { return m_ResourceTable; }
    VKTextureRegistry* GetTextureRegistry() { return m_Textures; }
    VKBufferAllocator* GetBufferAllocator() { return m_MemoryAllocator; }
    VKRingBuffer* GetGeometryRing() { return m_GeometryRing; }
    VKRingBuffer* GetUniformRing() { return m_UniformRing; }
    BufferVK* GetDefaultVertexBuffer() { return m_DefaultVertexBuffer; }
    VKCommandBuffer* GetFramePrimaryRecorder() const { return m_FramePrimaryRecorder; }
    VKCommandBuffer* GetUploadRecorder() const { return m_UploadRecorder; }
    const RenderSurfaceVK& GetBackBufferColor() const { return m_BackBufferColorSurface; }
    const RenderSurfaceVK& GetBackBufferDepth() const { return m_BackBufferDepthSurface; }
    int GetBackBufferSampleCount() const { return m_BackBufferSamples; }
    // The pools and in-flight lists (for the tests of the frame cycle).
    std::size_t GetDeviceRecorderPoolSize();
    std::size_t GetDeviceRecordersInFlight() const { return m_DeviceRecordersInFlight.size(); }
    std::size_t GetFrameRecorderPoolSize() const { return m_FrameRecorderPool.size(); }
    std::size_t GetFrameRecordersInFlight() const { return m_FrameRecordersInFlight.size(); }
    std::size_t GetAcquireSemaphorePoolSize() const { return m_AcquireSemaphorePool.size(); }
    std::size_t GetAcquireSemaphoresInFlight() const { return m_AcquireSemaphoresInFlight.size(); }

private:
    template <class T>
    struct InFlight
    {
        std::uint64_t frame;
        T item;
    };

    bool Construct();
    void Teardown();

    void StartFrame();
    void StartFrameIfNeeded();
    void SubmitRecorders();
    // Submits everything recorded and waits until the GPU is idle.
    void SubmitAndWait();
    void ReleaseCompletedFrameObjects();
    VKCommandBuffer* TakeFrameRecorder();
    VkSemaphore TakeAcquireSemaphore();
    // Acquires the next image into m_CurrentImageIndex (a negative value when none could be had) and
    // tells the executor.
    void AcquireImage();
    void EndPass(VKPassEnd end);
    // Begins the bound targets' pass on the current recorder when its begin is pending or the
    // recorder does not record inside it.
    void PrepareDrawRecording() override;
    // Points the render-pass switcher at the back buffer with the load action for every attachment.
    void BindBackBuffer(std::uint8_t loadAction);
    bool IsBackBufferBound() const;
    // Whether the switcher's targets can be rendered into now: bound, and not a back buffer without
    // an acquired image.
    bool CanBeginTargetPass() const;

    // Texture uploads: the recorder to record into (the current one when the texture already has an
    // image, else the upload recorder), under the device mutex held by the caller.
    VKCommandBuffer& UploadRecorderFor(const TextureImageHolder& holder);
    void UploadTextureImage(TextureID texture, int dimension, const std::uint8_t* data, std::size_t size,
                            std::uint64_t layerCount, VkExtent3D extent, int format, int mipCount, bool useSRGB);
    VKImage* FindTextureImage(TextureID texture);
    // The bound colour target 0 and its image for reading, resolved into a temporary image when it is
    // multisampled; null when there is none or it is only a back buffer.
    VKImage* ReadableTargetImage(VKImage*& temporary);

    static void FinishRenderingOf(void* device);
    static bool GetDefaultVerticesOf(void* device, int kind, std::uint32_t vertexCount, VkBuffer& buffer,
                                     VkDeviceSize& offset, std::uint32_t& stride);
    static void DrawRawBuffersOf(void* device, const VKGeometryDraw& draw);
    // The dynamic geometry buffer stamps its ring slices with the frame being recorded.
    void UpdateDynamicGeometryFrame();
    BufferVK* FindComputeBuffer(ComputeBufferID id);
    // Binds the kernel's pipeline and descriptor sets outside any render pass; false when it has no
    // pipeline for what is bound.
    bool PrepareDispatch(ComputeProgramVK& program);

    void CreateWorkerDevices();
    void DestroyWorkerDevices();
    VKJobSignal* TakeJobSignal(int count);

    bool m_Created = false;
    bool m_ExecutorReady = false;
    bool m_ProgramFactoryInstalled = false;
    bool m_GraphicsJobs;
    MappedRangeFlushList m_FlushList;
    dynamic_array<VKCommandBuffer*> m_FrameRecorderPool{kMemDynamicArray};
    dynamic_array<InFlight<VKCommandBuffer*>> m_FrameRecordersInFlight{kMemDynamicArray};
    dynamic_array<VKCommandBuffer*> m_DeviceRecorderPool{kMemDynamicArray};
    dynamic_array<InFlight<VKCommandBuffer*>> m_DeviceRecordersInFlight{kMemDynamicArray};
    dynamic_array<VkSemaphore> m_AcquireSemaphorePool{kMemDynamicArray};
    dynamic_array<InFlight<VkSemaphore>> m_AcquireSemaphoresInFlight{kMemDynamicArray};
    Mutex m_RecorderPoolMutex;
    Mutex m_DeviceMutex;
    VertexDeclarationCacheVK m_VertexDeclarationCache;
    VkQueue m_Queue = VK_NULL_HANDLE;
    DeferredReleaseQueue m_ReleaseQueue;
    RenderSurfaceVK m_BackBufferColorSurface = {};
    RenderSurfaceVK m_BackBufferDepthSurface = {};
    bool m_FencesStarted = false;
    FramebufferCache* m_FramebufferCache = nullptr;
    VKRenderPassCache* m_RenderPassCache = nullptr;
    VulkanPipelineCacheFile m_PipelineCache;
    VKStateObjectCache m_StateObjectCache;
    VKSwapChain* m_SwapChain = nullptr;
    VKCommandBuffer* m_FramePrimaryRecorder = nullptr;
    VKTaskExecutor m_TaskExecutor;
    int m_BackBufferSamples = 1;
    DescriptorBindingState m_ComputeBindings{VK_PIPELINE_BIND_POINT_COMPUTE};
    // The dynamic geometry buffer made by CreateDynamicGeometryBuffer (owned by the device base).
    std::atomic<VKDynamicGeometryBuffer*> m_GeometryBuffer{nullptr};
    // Worker devices: every one made (destroyed with the device), the pool of idle ones and the
    // nodes not holding one.
    dynamic_array<GfxDeviceVKBase*> m_Workers{kMemGfxDevice};
    AtomicStack m_WorkerPool;
    AtomicStack m_FreeWorkerNodes;
    dynamic_array<VKJobSignal*> m_JobSignalPool{kMemGfxDevice};
    dynamic_array<InFlight<VKJobSignal*>> m_JobSignalsInFlight{kMemGfxDevice};
};

// The one Vulkan device of the process; null while there is none.
GfxDeviceVK* GetMainVulkanDevice();

// The device factory's entry for renderer 21: the context, the capabilities, then the device. Null
// (reported) when the context or anything the device needs cannot be made.
GfxDevice* CreateVulkanGfxDevice();
