// GfxDeviceVK's creation and teardown, the factory, interned state objects and the deferred
// destruction of programs.

#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/GpuProgramCreation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NativePlugins.h"
#include "Runtime/GfxDevice/vulkan/BufferVK.h"
#include "Runtime/GfxDevice/vulkan/ComputeProgramVK.h"
#include "Runtime/GfxDevice/vulkan/ConstantBufferSet.h"
#include "Runtime/GfxDevice/vulkan/FramebufferCache.h"
#include "Runtime/GfxDevice/vulkan/GpuProgramsVK.h"
#include "Runtime/GfxDevice/vulkan/PipelineTable.h"
#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKDynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKFence.h"
#include "Runtime/GfxDevice/vulkan/VKImageFactory.h"
#include "Runtime/GfxDevice/vulkan/VKJobSignal.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPassCache.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPassSwitcher.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListeners.h"
#include "Runtime/GfxDevice/vulkan/VKRingBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKTextureRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
GfxDeviceVK* s_MainDevice = nullptr;

constexpr std::uint64_t kFramesInFlight = 3;
constexpr std::uint64_t kGeometryRingSize = 0x400000;
constexpr std::uint64_t kUniformRingSize = 0x800000;
constexpr std::size_t kPoolReserve = 8;

// A program whose destruction waits for the frame that may still use it.
class DeferredGpuProgram : public VKResource
{
public:
    explicit DeferredGpuProgram(GpuProgram* program) : m_Program(program) {}
    ~DeferredGpuProgram() override { MOXEL_DELETE(m_Program, kMemGfxDevice); }

private:
    GpuProgram* m_Program;
};

class DeferredComputeProgram : public VKResource
{
public:
    explicit DeferredComputeProgram(ComputeProgramVK* program) : m_Program(program) {}
    ~DeferredComputeProgram() override { MOXEL_DELETE(m_Program, kMemGfxDevice); }

private:
    ComputeProgramVK* m_Program;
};

// Its device program goes back to the device that deferred it: at teardown the queue is emptied
// after the registry has stopped naming the device.
class DeferredSubProgram : public VKResource
{
public:
    DeferredSubProgram(ShaderSubProgram* subProgram, GfxDevice& device) : m_SubProgram(subProgram), m_Device(device)
    {
    }
    ~DeferredSubProgram() override { DestroyShaderSubProgram(m_SubProgram, m_Device); }

private:
    ShaderSubProgram* m_SubProgram;
    GfxDevice& m_Device;
};

// Hands the object to the release queue, destroyed once the frame being recorded has completed.
template <class Entry, class Object, class... Context>
void DestroyAfterFrame(Object* object, std::uint64_t frame, DeferredReleaseQueue& queue, Context&... context)
{
    if (object == nullptr)
        return;
    Entry* entry = MOXEL_NEW(Entry, kMemGfxDevice, object, context...);
    entry->Stamp(frame);
    queue.Release(entry, true);
}

bool ReportCreationFailure(const char* what)
{
    ErrorString(FormatString("Vulkan: the device could not be created: no %s", what).c_str());
    return false;
}
} // namespace

GfxDeviceVK* GetMainVulkanDevice()
{
    return s_MainDevice;
}

GfxDeviceVK::GfxDeviceVK(MemLabelIdentifier label, VKContext* context, bool graphicsJobs)
    : GfxDeviceVKBase(label, context), m_GraphicsJobs(graphicsJobs), m_ReleaseQueue(context->device)
{
    m_IsWorkerDevice = false;
    m_Created = Construct();
}

GfxDeviceVK::~GfxDeviceVK()
{
    Teardown();
}

bool GfxDeviceVK::Construct()
{
    const VkDevice device = m_Context->device;
    m_FlushList.Setup(m_GraphicsJobs, device);
    m_FrameRecorderPool.reserve(kPoolReserve);
    m_FrameRecordersInFlight.reserve(kPoolReserve);
    m_DeviceRecorderPool.reserve(kPoolReserve);
    m_DeviceRecordersInFlight.reserve(kPoolReserve);
    m_AcquireSemaphorePool.reserve(kPoolReserve);
    m_AcquireSemaphoresInFlight.reserve(kPoolReserve);
    m_Queue = m_Context->graphicsQueue;
    InitSurfaceRecord(m_BackBufferColorSurface);
    InitSurfaceRecord(m_BackBufferDepthSurface);
    s_MainDevice = this;

    m_FrameNumber = FrameFences::Init(device, kFramesInFlight);
    m_FencesStarted = true;
    if (FrameFences::GetFreeCount() == 0)
        return ReportCreationFailure("frame fences");
    m_FramebufferCache = MOXEL_NEW(FramebufferCache, kMemGfxDevice, device);
    m_RenderPassCache = MOXEL_NEW(VKRenderPassCache, kMemGfxDevice, device);
    m_RenderPasses = m_RenderPassCache;
    // Every graphics pipeline is made on this device with the cache its file keeps between runs.
    VkPhysicalDeviceProperties properties = {};
    g_VulkanAPI.vkGetPhysicalDeviceProperties(m_Context->physicalDevice, &properties);
    m_PipelineCache.Load(device, properties);
    SetPipelineDevice(device);
    SetPipelineCache(m_PipelineCache.GetCache());
    m_MemoryAllocator =
        MOXEL_NEW(VKBufferAllocator, kMemGfxDevice, m_Context->physicalDevice, device, m_ReleaseQueue);
    m_MemoryAllocator->SetFinishRendering(&FinishRenderingOf, this);
    m_ResourceTable = MOXEL_NEW(VKImageFactory, kMemGfxDevice, m_Context->physicalDevice, device, m_ReleaseQueue);
    m_Textures = MOXEL_NEW(VKTextureRegistry, kMemGfxDevice, *m_ResourceTable);
    m_StateObjectCache.Init();
    m_SwapChain = MOXEL_NEW(VKSwapChain, kMemGfxDevice, *m_Context, *m_ResourceTable, m_ReleaseQueue);
    m_DeviceState = MOXEL_NEW(VKRenderPassSwitcher, kMemGfxDevice, m_RenderState.storedViewport, *m_FramebufferCache,
                              *m_RenderPassCache);

    const VkPhysicalDeviceLimits& limits = GetVulkanCaps().properties.limits;
    const std::uint32_t geometryAlignment =
        static_cast<std::uint32_t>(std::max<VkDeviceSize>(16, m_Context->nonCoherentAtomSize));
    m_GeometryRing = MOXEL_NEW(VKRingBuffer, kMemGfxDevice, *m_MemoryAllocator,
                               VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT, kGeometryRingSize,
                               false, geometryAlignment, kVKRingGeometry, &m_FlushList);
    if (m_GeometryRing->GetCurrentChunk() == nullptr)
        return ReportCreationFailure("geometry ring");
    m_UniformRing = MOXEL_NEW(VKRingBuffer, kMemGfxDevice, *m_MemoryAllocator, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                              kUniformRingSize, false,
                              static_cast<std::uint32_t>(std::max<VkDeviceSize>(1, limits.minUniformBufferOffsetAlignment)),
                              kVKRingConstants, &m_FlushList);
    if (m_UniformRing->GetCurrentChunk() == nullptr)
        return ReportCreationFailure("constant ring");
    m_ConstantBuffers = MOXEL_NEW(ConstantBufferSet, kMemGfxDevice, *m_UniformRing,
                                  std::max<VkDeviceSize>(1, limits.minUniformBufferOffsetAlignment));

    InitBackBufferColor(m_BackBufferColorSurface, m_SwapChain);
    InitBackBufferDepth(m_BackBufferDepthSurface);
    m_BackBufferColor = &m_BackBufferColorSurface;
    m_BackBufferDepth = &m_BackBufferDepthSurface;

    m_FramePrimaryRecorder = TakeFrameRecorder();
    const VKTaskExecutorMode mode = m_GraphicsJobs ? kVKTaskExecutorThreaded : kVKTaskExecutorImmediate;
    if (!m_TaskExecutor.Init(m_SwapChain, device, m_Queue, mode, &m_FlushList) ||
        (mode == kVKTaskExecutorThreaded && !m_TaskExecutor.Start()))
        return ReportCreationFailure("task executor");
    m_ExecutorReady = true;
    m_TaskExecutor.SetPrimaryCommandBuffer(m_FramePrimaryRecorder);
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);

    static const float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GfxBufferDesc desc = {sizeof(kOnes), kGfxBufferTargetVertex, kGfxBufferUsageStatic, sizeof(kOnes)};
    m_DefaultVertexBuffer = static_cast<BufferVK*>(CreateBuffer(desc, kOnes, 0));
    if (m_DefaultVertexBuffer == nullptr || m_DefaultVertexBuffer->GetCurrentVersion() == nullptr)
        return ReportCreationFailure("default vertex buffer");

    if (m_GraphicsJobs)
        CreateWorkerDevices();
    // Shaders make their Vulkan programs through this device from now on.
    SetVulkanGpuProgramFactory(&CreateGpuProgramFromDeviceRequest);
    m_ProgramFactoryInstalled = true;
    SendGraphicsDeviceEventToPlugins(nullptr, kGfxRendererVulkan, kPluginDeviceEventInitialize);
    return true;
}

void GfxDeviceVK::Teardown()
{
    const VkDevice device = m_Context->device;
    if (m_Created)
        SendGraphicsDeviceEventToPlugins(nullptr, kGfxRendererVulkan, kPluginDeviceEventShutdown);
    if (m_ProgramFactoryInstalled)
        SetVulkanGpuProgramFactory(nullptr);
    // Render jobs still running record with what goes below.
    GfxDevice::SyncAsyncExecuteJobs();
    if (m_ExecutorReady)
    {
        if (m_CurrentRecorder != nullptr)
            m_DeviceState->DiscardRenderTarget(*m_CurrentRecorder);
        SubmitRecorders();
        m_TaskExecutor.Submit(VK_NULL_HANDLE);
    }
    ReleaseDefaultVertexBuffers();
    if (m_DefaultVertexBuffer != nullptr)
    {
        DeleteBuffer(m_DefaultVertexBuffer);
        m_DefaultVertexBuffer = nullptr;
    }
    m_TaskExecutor.Sync();
    m_TaskExecutor.Shutdown();
    // The executor's semaphores go with it: the queue must be done with the work that uses them.
    if (m_Queue != VK_NULL_HANDLE)
        g_VulkanAPI.vkQueueWaitIdle(m_Queue);
    m_TaskExecutor.Destroy();
    if (m_FencesStarted)
        FrameFences::Shutdown(device);
    // Recorders of a device that never reached its executor were never submitted.
    for (VKCommandBuffer** recorder : {&m_FramePrimaryRecorder, &m_UploadRecorder, &m_CurrentRecorder})
    {
        if (*recorder != nullptr)
            m_FrameRecorderPool.push_back(*recorder);
        *recorder = nullptr;
    }
    ReleaseCompletedFrameObjects();
    // The executor has waited for every batch signal it was given.
    for (const InFlight<VKJobSignal*>& signal : m_JobSignalsInFlight)
        m_JobSignalPool.push_back(signal.item);
    m_JobSignalsInFlight.clear();
    for (VKJobSignal* signal : m_JobSignalPool)
        DestroyJobSignal(signal);
    m_JobSignalPool.clear();
    DestroyWorkerDevices();
    EndAllGeometryJobs();
    m_VertexDeclarationCache.Clear();

    // Everything that hands images and buffers to the release queue goes before the queue is
    // emptied; the makers of their memory and the caches that hear of their views go after.
    if (m_ResourceTable != nullptr && m_Textures != nullptr)
    {
        DestroySurface(m_BackBufferColorSurface, {*m_ResourceTable, *m_Textures});
        DestroySurface(m_BackBufferDepthSurface, {*m_ResourceTable, *m_Textures});
    }
    // Its chunks live in the geometry ring.
    m_GeometryBuffer.store(nullptr, std::memory_order_release);
    DestroyDynamicGeometryBuffer();
    MOXEL_DELETE(m_ConstantBuffers, kMemGfxDevice);
    m_ConstantBuffers = nullptr;
    MOXEL_DELETE(m_UniformRing, kMemGfxDevice);
    MOXEL_DELETE(m_GeometryRing, kMemGfxDevice);
    MOXEL_DELETE(m_SwapChain, kMemGfxDevice);
    MOXEL_DELETE(m_Textures, kMemGfxDevice);
    m_UniformRing = m_GeometryRing = nullptr;
    m_SwapChain = nullptr;
    m_Textures = nullptr;
    m_ReleaseQueue.DestroyAll();
    // The programs, and with them their pipelines, are gone: nothing makes pipelines any more.
    m_PipelineCache.Save();
    SetPipelineCache(VK_NULL_HANDLE);
    m_PipelineCache.Destroy();
    SetPipelineDevice(VK_NULL_HANDLE);

    for (VKCommandBuffer* recorder : m_FrameRecorderPool)
        MOXEL_DELETE(recorder, kMemGfxDevice);
    for (VKCommandBuffer* recorder : m_DeviceRecorderPool)
        MOXEL_DELETE(recorder, kMemGfxDevice);
    for (VkSemaphore semaphore : m_AcquireSemaphorePool)
        g_VulkanAPI.vkDestroySemaphore(device, semaphore, nullptr);
    m_FrameRecorderPool.clear();
    m_DeviceRecorderPool.clear();
    m_AcquireSemaphorePool.clear();

    m_StateObjectCache.Destroy();
    MOXEL_DELETE(m_DeviceState, kMemGfxDevice);
    m_DeviceState = nullptr;
    MOXEL_DELETE(m_ResourceTable, kMemGfxDevice);
    MOXEL_DELETE(m_MemoryAllocator, kMemGfxDevice);
    MOXEL_DELETE(m_RenderPassCache, kMemGfxDevice);
    MOXEL_DELETE(m_FramebufferCache, kMemGfxDevice);
    m_ResourceTable = nullptr;
    m_MemoryAllocator = nullptr;
    m_RenderPassCache = nullptr;
    m_RenderPasses = nullptr;
    m_FramebufferCache = nullptr;
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    if (s_MainDevice == this)
        s_MainDevice = nullptr;
}

const DeviceBlendState* GfxDeviceVK::CreateBlendState(const GfxBlendState& state)
{
    // A device state object is its description: the interned copy serves as both.
    return reinterpret_cast<const DeviceBlendState*>(m_StateObjectCache.blend.FindOrInsert(state));
}

const DeviceDepthState* GfxDeviceVK::CreateDepthState(const GfxDepthState& state)
{
    return reinterpret_cast<const DeviceDepthState*>(m_StateObjectCache.depth.FindOrInsert(state));
}

const DeviceStencilState* GfxDeviceVK::CreateStencilState(const GfxStencilState& state)
{
    return reinterpret_cast<const DeviceStencilState*>(m_StateObjectCache.stencil.FindOrInsert(state));
}

const DeviceRasterState* GfxDeviceVK::CreateRasterState(const GfxRasterState& state)
{
    return reinterpret_cast<const DeviceRasterState*>(m_StateObjectCache.raster.FindOrInsert(state));
}

void GfxDeviceVK::DestroyGpuProgram(GpuProgram* program)
{
    ForgetProgram(program);
    DestroyAfterFrame<DeferredGpuProgram>(program, m_FrameNumber, m_ReleaseQueue);
}

void GfxDeviceVK::DestroyComputeProgram(ComputeProgramHandle& program)
{
    DestroyAfterFrame<DeferredComputeProgram>(static_cast<ComputeProgramVK*>(program.object), m_FrameNumber,
                                              m_ReleaseQueue);
    program.object = nullptr;
}

void GfxDeviceVK::DestroySubProgram(ShaderSubProgram* subProgram)
{
    DestroyAfterFrame<DeferredSubProgram>(subProgram, m_FrameNumber, m_ReleaseQueue, *this);
}

void GfxDeviceVK::ReleaseRefCountedObject(GfxRefCountedObject* object)
{
    m_TaskExecutor.ReleaseObject(object);
}

void GfxDeviceVK::CopyContextDataFrom(GfxDevice*)
{
    ReportLogMessage("vulkan: CopyContextDataFrom call is invalid on core device.", 0, __FILE__, __LINE__,
                     kLogModeError, 0, 0, 0);
}

DynamicGeometryBuffer* GfxDeviceVK::CreateDynamicGeometryBuffer()
{
    if (m_GeometryRing == nullptr)
        return nullptr;
    const VKGeometryDeviceHooks hooks = {&GetDefaultVerticesOf, &DrawRawBuffersOf, this};
    auto* buffer = MOXEL_NEW(VKDynamicGeometryBuffer, m_MemoryLabel, *m_GeometryRing, hooks);
    buffer->SetFrameFence(m_FrameNumber, nullptr);
    m_GeometryBuffer.store(buffer, std::memory_order_release);
    return buffer;
}

void GfxDeviceVK::UpdateDynamicGeometryFrame()
{
    if (VKDynamicGeometryBuffer* buffer = m_GeometryBuffer.load(std::memory_order_acquire))
        buffer->SetFrameFence(m_FrameNumber, nullptr);
}

bool GfxDeviceVK::GetDefaultVerticesOf(void* device, int kind, std::uint32_t vertexCount, VkBuffer& buffer,
                                       VkDeviceSize& offset, std::uint32_t& stride)
{
    GfxDeviceVK& self = *static_cast<GfxDeviceVK*>(device);
    const DefaultVertexBuffer defaults = self.GfxDevice::GetDefaultVertexBuffer(kind, vertexCount);
    if (defaults.buffer == nullptr || self.m_CurrentRecorder == nullptr)
        return false;
    buffer = static_cast<BufferVK*>(defaults.buffer)->GetHandleForDraw(*self.m_CurrentRecorder);
    offset = 0;
    stride = defaults.stride;
    return buffer != VK_NULL_HANDLE;
}

void GfxDeviceVK::DrawRawBuffersOf(void* device, const VKGeometryDraw& draw)
{
    static_cast<GfxDeviceVK*>(device)->DrawRawBuffers(draw);
}

void GfxDeviceVK::FinishRenderingOf(void* device)
{
    static_cast<GfxDeviceVK*>(device)->FinishRendering();
}

GfxDevice* CreateVulkanGfxDevice()
{
    VKContext* context = InitializeVulkanContext();
    if (context == nullptr)
        return nullptr;
    InitVulkanCaps(*GetGraphicsCaps(), *context);
    GfxDeviceVK* device = MOXEL_NEW(GfxDeviceVK, kMemGfxDevice, kMemGfxDevice, context, AreGraphicsJobsEnabled());
    if (device != nullptr && !device->IsCreated())
    {
        MOXEL_DELETE(device, kMemGfxDevice);
        device = nullptr;
    }
    if (device == nullptr)
        DestroyVulkanContext();
    return device;
}
