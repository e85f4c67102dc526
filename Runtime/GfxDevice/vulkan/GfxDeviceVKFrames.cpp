// GfxDeviceVK between frames: which recorder records, switching between work inside and outside
// render passes, starting a frame on an acquired swap-chain image, handing recorders to the task
// executor, presenting, recycling what completed frames used, and rebuilding the swap chain.

#include "Runtime/GfxDevice/vulkan/GfxDeviceVK.h"

#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKFence.h"
#include "Runtime/GfxDevice/vulkan/VKImageCommands.h"
#include "Runtime/GfxDevice/vulkan/VKImageFactory.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPassSwitcher.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListeners.h"
#include "Runtime/GfxDevice/vulkan/VKRingBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKTextureRegistry.h"

namespace
{
// No image could be acquired for the frame: it is recorded and submitted but not presented.
constexpr int kNoImageAcquired = -3;
constexpr int kBetweenFrames = -2;
constexpr int kNeverAcquired = -1;
constexpr int kBackBufferDepthFormat = 2;

// Moves the leading entries whose frame has completed into the pool, in order.
template <class T, class Entry>
void ReturnCompleted(dynamic_array<Entry>& inFlight, dynamic_array<T>& pool, std::uint64_t completed)
{
    std::size_t done = 0;
    while (done < inFlight.size() && inFlight[done].frame <= completed)
        pool.push_back(inFlight[done++].item);
    if (done != 0)
        inFlight.erase(inFlight.begin(), inFlight.begin() + done);
}
} // namespace

int ChooseBackBufferSampleCount(int requested, std::uint32_t supported)
{
    // A count is supported when it is a power of two whose bit the device sets.
    const auto isSupported = [supported](int count) {
        return (count & (count - 1)) == 0 && (supported & static_cast<std::uint32_t>(count)) != 0;
    };
    if (requested < 2)
        return 1;
    int count = requested > 64 ? 64 : requested;
    if (isSupported(count))
        return count;
    if (count == 2 && isSupported(4))
        return 4;
    while (count >= 2 && !isSupported(count))
        count /= 2;
    return count < 2 ? 1 : count;
}

VKCommandBuffer* GfxDeviceVK::AcquireCommandBuffer()
{
    VKCommandBuffer* recorder = nullptr;
    {
        Mutex::AutoLock lock(m_RecorderPoolMutex);
        if (!m_DeviceRecorderPool.empty())
        {
            recorder = m_DeviceRecorderPool.back();
            m_DeviceRecorderPool.pop_back();
        }
    }
    if (recorder == nullptr)
        recorder = MOXEL_NEW(VKCommandBuffer, kMemGfxDevice, m_Context->device, m_Context->queueFamilyIndex);
    recorder->Reset(m_FrameNumber);
    return recorder;
}

VKCommandBuffer* GfxDeviceVK::TakeFrameRecorder()
{
    VKCommandBuffer* recorder = nullptr;
    if (!m_FrameRecorderPool.empty())
    {
        recorder = m_FrameRecorderPool.back();
        m_FrameRecorderPool.pop_back();
    }
    else
    {
        recorder = MOXEL_NEW(VKCommandBuffer, kMemGfxDevice, m_Context->device, m_Context->queueFamilyIndex);
    }
    recorder->Reset(m_FrameNumber);
    return recorder;
}

VKCommandBuffer* GfxDeviceVK::GetUploadCommandBuffer()
{
    if (m_UploadRecorder == nullptr)
        m_UploadRecorder = TakeFrameRecorder();
    if (m_UploadRecorder->GetCommandBuffer() == VK_NULL_HANDLE)
        m_UploadRecorder->Begin(kCommandBufferPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    return m_UploadRecorder;
}

void GfxDeviceVK::PrepareCommandBuffer()
{
    StartFrameIfNeeded();
    EnsureRecordingMode(kCommandBufferInsideRenderPass);
}

void GfxDeviceVK::EnsureRecordingMode(CommandBufferMode mode)
{
    if (m_CurrentRecorder != nullptr)
    {
        const bool open = m_CurrentRecorder->GetCommandBuffer() != VK_NULL_HANDLE;
        if (m_CurrentRecorder->GetMode() == mode && open)
            return;
        if (m_CurrentRecorder->GetMode() == kCommandBufferInsideRenderPass)
            EndPass(kVKPassEndForOutsideWork);
        if (m_CurrentRecorder->GetCommandBuffer() != VK_NULL_HANDLE)
            m_CurrentRecorder->End();
    }
    else
    {
        m_CurrentRecorder = AcquireCommandBuffer();
    }
    if (mode == kCommandBufferInsideRenderPass)
    {
        const RenderTargetSetup& setup = m_DeviceState->GetSetup();
        if (setup.colorCount == 0 && setup.depth == nullptr)
            BindBackBuffer(kSurfaceLoadActionLoad);
        if (CanBeginTargetPass())
            m_DeviceState->RestartRenderPass(*m_CurrentRecorder);
        // Targets that cannot be rendered into leave the recorder outside any pass, where nothing
        // drawn is recorded into a pass that does not exist.
        if (m_CurrentRecorder->GetCommandBuffer() == VK_NULL_HANDLE)
            mode = kCommandBufferOutsideRenderPass;
    }
    if (m_CurrentRecorder->GetCommandBuffer() == VK_NULL_HANDLE)
        m_CurrentRecorder->Begin(mode, VK_NULL_HANDLE, VK_NULL_HANDLE);
    ForgetAppliedDrawState();
}

void GfxDeviceVK::EndPass(VKPassEnd end)
{
    if (m_CurrentRecorder == nullptr)
        return;
    switch (end)
    {
    case kVKPassEndForOutsideWork:
        m_DeviceState->EndRenderTarget(*m_CurrentRecorder, false, 0, kVKColorFinishStoreBoth);
        // Rendering that follows the outside work goes on from what the targets hold.
        m_DeviceState->SetAllLoadActions(m_CurrentImageIndex < 0 ? 0 : m_CurrentImageIndex, kSurfaceLoadActionLoad);
        break;
    case kVKPassEndForPresent:
        m_DeviceState->FinishRenderTarget(*m_CurrentRecorder, 1, kVKColorFinishStoreBoth);
        break;
    case kVKPassEndForPresentSamplesOnly:
        m_DeviceState->FinishRenderTarget(*m_CurrentRecorder, 1, kVKColorFinishSamplesOnly);
        break;
    }
}

bool GfxDeviceVK::IsBackBufferBound() const
{
    return (m_RenderState.colorCount == 1 && m_RenderState.colors[0] == &m_BackBufferColorSurface) ||
           m_RenderState.depthSurface == &m_BackBufferDepthSurface;
}

bool GfxDeviceVK::CanBeginTargetPass() const
{
    const RenderTargetSetup& setup = m_DeviceState->GetSetup();
    if (setup.colorCount == 0 && setup.depth == nullptr)
        return false;
    // Without an acquired image the back buffer has nothing to render into.
    const bool backBuffer = (setup.colorCount != 0 && setup.color[0] == &m_BackBufferColorSurface) ||
                            setup.depth == &m_BackBufferDepthSurface;
    return !backBuffer || m_CurrentImageIndex >= 0;
}

void GfxDeviceVK::BindBackBuffer(std::uint8_t loadAction)
{
    if (m_CurrentImageIndex < 0 || m_CurrentRecorder == nullptr)
        return;
    RenderTargetSetup setup;
    setup.color[0] = &m_BackBufferColorSurface;
    setup.colorCount = 1;
    setup.depth = &m_BackBufferDepthSurface;
    GfxDeviceVKBase::SetRenderTargetsImpl(setup);
    m_DeviceState->SetAllLoadActions(m_CurrentImageIndex, loadAction);
}

void GfxDeviceVK::StartFrameIfNeeded()
{
    if (m_CurrentImageIndex == kBetweenFrames)
        StartFrame();
}

VkSemaphore GfxDeviceVK::TakeAcquireSemaphore()
{
    if (!m_AcquireSemaphorePool.empty())
    {
        const VkSemaphore semaphore = m_AcquireSemaphorePool.back();
        m_AcquireSemaphorePool.pop_back();
        return semaphore;
    }
    VkSemaphoreCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    VkSemaphore semaphore = VK_NULL_HANDLE;
    g_VulkanAPI.vkCreateSemaphore(m_Context->device, &info, nullptr, &semaphore);
    return semaphore;
}

void GfxDeviceVK::AcquireImage()
{
    m_CurrentImageIndex = kNoImageAcquired;
    if (!m_SwapChain->IsCreated())
        return;
    const VkSemaphore semaphore = TakeAcquireSemaphore();
    if (semaphore == VK_NULL_HANDLE)
        return;
    std::uint32_t index = 0;
    if (!m_SwapChain->AcquireNextImage(semaphore, &index, GetUploadCommandBuffer()))
    {
        // Nothing will signal it: it can serve the next acquisition as it is.
        m_AcquireSemaphorePool.push_back(semaphore);
        return;
    }
    m_CurrentImageIndex = static_cast<int>(index);
    m_TaskExecutor.SetWaitSemaphore(index, semaphore);
    m_AcquireSemaphoresInFlight.push_back({m_FrameNumber, semaphore});
}

void GfxDeviceVK::StartFrame()
{
    m_TaskExecutor.Sync();
    if (m_GraphicsJobs)
        m_FlushList.ClearPending();
    m_TaskExecutor.ClearPrimaryCommandBuffer();
    if (m_FramePrimaryRecorder != nullptr)
        m_FrameRecordersInFlight.push_back({m_FramePrimaryRecorder->GetFrameNumber(), m_FramePrimaryRecorder});
    FrameFences::RetireCompleted(m_Context->device);
    ReleaseCompletedFrameObjects();
    m_FramePrimaryRecorder = TakeFrameRecorder();
    m_TaskExecutor.SetPrimaryCommandBuffer(m_FramePrimaryRecorder);

    UpdateDynamicGeometryFrame();
    AcquireImage();
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    if (m_CurrentImageIndex < 0)
        return;
    VKImage* image = m_SwapChain->GetRenderImage(static_cast<std::uint32_t>(m_CurrentImageIndex));
    if (image != nullptr && image->layout != VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL)
    {
        // The previous contents are not kept.
        image->access = TransitionImageLayout(*m_CurrentRecorder, *image, 0, VK_IMAGE_LAYOUT_UNDEFINED,
                                              VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                              VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                                              VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
        image->layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    }
    m_BackBufferColorSurface.loadAction = kSurfaceLoadActionDontCare;
    m_BackBufferDepthSurface.loadAction = kSurfaceLoadActionDontCare;
    BindBackBuffer(kSurfaceLoadActionDontCare);
}

void GfxDeviceVK::SubmitRecorders()
{
    if (m_UploadRecorder != nullptr)
    {
        for (VKRingBuffer* ring : {m_UniformRing, m_GeometryRing})
            if (ring != nullptr)
                ring->CopyPendingLocked(*m_UploadRecorder);
        m_TaskExecutor.ExecuteCommandBuffers(&m_UploadRecorder, 1);
        m_FrameRecordersInFlight.push_back({m_UploadRecorder->GetFrameNumber(), m_UploadRecorder});
        m_UploadRecorder = nullptr;
    }
    if (m_CurrentRecorder != nullptr)
    {
        m_CurrentRecorder->End();
        m_TaskExecutor.ExecuteCommandBuffers(&m_CurrentRecorder, 1);
        Mutex::AutoLock lock(m_RecorderPoolMutex);
        m_DeviceRecordersInFlight.push_back({m_CurrentRecorder->GetFrameNumber(), m_CurrentRecorder});
        m_CurrentRecorder = nullptr;
    }
}

void GfxDeviceVK::ReleaseCompletedFrameObjects()
{
    GetResourceListenerRegistry().NotifyFrameBoundary();
    m_ReleaseQueue.Process();
    m_VertexDeclarationCache.MergePending();
    const std::uint64_t completed = FrameFences::GetCompletedFrame();
    ReturnCompleted(m_AcquireSemaphoresInFlight, m_AcquireSemaphorePool, completed);
    ReturnCompleted(m_FrameRecordersInFlight, m_FrameRecorderPool, completed);
    ReturnCompleted(m_JobSignalsInFlight, m_JobSignalPool, completed);
    // Render jobs take device recorders from their threads.
    Mutex::AutoLock lock(m_RecorderPoolMutex);
    ReturnCompleted(m_DeviceRecordersInFlight, m_DeviceRecorderPool, completed);
}

std::size_t GfxDeviceVK::GetDeviceRecorderPoolSize()
{
    Mutex::AutoLock lock(m_RecorderPoolMutex);
    return m_DeviceRecorderPool.size();
}

void GfxDeviceVK::Flush()
{
    if (m_CurrentRecorder != nullptr)
        EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    SubmitRecorders();
    m_TaskExecutor.Submit(VK_NULL_HANDLE);
}

void GfxDeviceVK::SubmitAndWait()
{
    SubmitRecorders();
    m_TaskExecutor.Submit(VK_NULL_HANDLE);
    m_TaskExecutor.Sync();
    g_VulkanAPI.vkQueueWaitIdle(m_Queue);
    FrameFences::RetireCompleted(m_Context->device);
}

void GfxDeviceVK::FinishRendering()
{
    StartFrameIfNeeded();
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    SubmitAndWait();
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
}

void GfxDeviceVK::SyncAsyncExecuteJobs()
{
    StartFrameIfNeeded();
    GfxDeviceVKBase::SyncAsyncExecuteJobs();
}

bool GfxDeviceVK::IsValidState()
{
    return m_CurrentImageIndex != kNeverAcquired && m_CurrentImageIndex != kNoImageAcquired;
}

bool GfxDeviceVK::HandleInvalidState()
{
    if (m_CurrentImageIndex != kNoImageAcquired)
        return IsValidState();
    // The frame had no image: try again for one, as the next frame would.
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    AcquireImage();
    if (m_CurrentImageIndex < 0)
        return false;
    VKImage* image = m_SwapChain->GetRenderImage(static_cast<std::uint32_t>(m_CurrentImageIndex));
    if (image != nullptr && image->layout != VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL)
        SetImageLayout(*m_CurrentRecorder, *image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                       VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    BindBackBuffer(kSurfaceLoadActionDontCare);
    return true;
}

void GfxDeviceVK::PresentFrame()
{
    StartFrameIfNeeded();
    const bool hasImage = m_CurrentImageIndex >= 0;
    const std::uint32_t index = hasImage ? static_cast<std::uint32_t>(m_CurrentImageIndex) : 0;
    VKImage* resolveTarget = hasImage ? GetResolveTarget(m_BackBufferColorSurface, index) : nullptr;
    if (!IsBackBufferBound())
        EndPass(kVKPassEndForOutsideWork);
    else if (resolveTarget == nullptr)
        EndPass(kVKPassEndForPresent);
    else
        EndPass(kVKPassEndForPresentSamplesOnly);
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    if (resolveTarget != nullptr && m_BackBufferColorSurface.privateImage != nullptr)
        ResolveImage(*m_CurrentRecorder, *m_BackBufferColorSurface.privateImage, *resolveTarget, 0, 0);
    if (hasImage)
    {
        VKImage* image = m_SwapChain->GetPresentImage(*m_CurrentRecorder, index);
        if (image != nullptr && image->layout != VK_IMAGE_LAYOUT_PRESENT_SRC_KHR)
        {
            TransitionImageLayout(*m_CurrentRecorder, *image, image->access, image->layout,
                                  VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                                  VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                                  VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
            image->layout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
            image->access = VK_ACCESS_MEMORY_READ_BIT;
        }
    }
    SubmitRecorders();
    const VkFence fence = FrameFences::NextFrameFence(m_Context->device, &m_FrameNumber);
    if (hasImage)
        m_TaskExecutor.Present(index, fence);
    else
        m_TaskExecutor.Submit(fence);
    m_CurrentImageIndex = kBetweenFrames;
}

bool GfxDeviceVK::ResetSwapChain(const SwapChainConfig& config)
{
    const bool backBufferBound = IsBackBufferBound();
    if (m_CurrentImageIndex >= 0)
        EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    if (m_CurrentRecorder != nullptr)
        m_DeviceState->DiscardRenderTarget(*m_CurrentRecorder);
    SubmitAndWait();

    const bool created = m_SwapChain->Reinitialize(config, GetUploadCommandBuffer());
    m_CurrentImageIndex = kNoImageAcquired;
    if (created)
        AcquireImage();

    int samples = 1;
    if (created && config.sampleCount >= 2)
    {
        VkImageFormatProperties properties = {};
        g_VulkanAPI.vkGetPhysicalDeviceImageFormatProperties(
            m_Context->physicalDevice, m_SwapChain->GetFormat(), VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_OPTIMAL,
            VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, 0, &properties);
        samples = ChooseBackBufferSampleCount(config.sampleCount, properties.sampleCounts);
    }
    m_BackBufferSamples = samples;
    const VkExtent2D extent = m_SwapChain->GetExtent();
    m_BackBufferColorSurface.width = static_cast<std::int32_t>(extent.width);
    m_BackBufferColorSurface.height = static_cast<std::int32_t>(extent.height);
    EnsureRecordingMode(kCommandBufferOutsideRenderPass);
    if (created)
    {
        SetupBackBufferDepth(m_BackBufferDepthSurface, *m_CurrentRecorder, {*m_ResourceTable, *m_Textures},
                             *m_SwapChain, kBackBufferDepthFormat, samples);
        if (m_CurrentImageIndex >= 0)
            SetupBackBufferColor(m_BackBufferColorSurface, *m_CurrentRecorder, *m_ResourceTable,
                                 static_cast<std::uint32_t>(m_CurrentImageIndex), samples);
    }
    if (backBufferBound || m_RenderState.colorCount == 0)
        BindBackBuffer(kSurfaceLoadActionDontCare);
    return created && m_CurrentImageIndex >= 0;
}
