#include "Runtime/GfxDevice/vulkan/VKTaskExecutor.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/vulkan/MappedRangeFlushList.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKResult.h"
#include "Runtime/GfxDevice/vulkan/VKSwapChain.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Semaphore.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/GfxDevice/vulkan/VKTaskExecutor.cpp";
constexpr std::uint32_t kRingSize = 65536;
} // namespace

bool VKTaskExecutor::Init(VKSwapChain* swapChain, VkDevice device, VkQueue queue, VKTaskExecutorMode mode,
                          MappedRangeFlushList* flushList)
{
    Destroy();
    m_SwapChain = swapChain;
    m_Device = device;
    m_Queue = queue;
    m_Mode = mode;
    m_FlushList = flushList;
    m_DeviceLost.store(false, std::memory_order_release);
    if (mode == kVKTaskExecutorThreaded)
    {
        m_Ring = MOXEL_NEW(StreamRingBuffer, kMemUtility);
        if (!m_Ring->Create(StreamRingBuffer::kModeThreadedRing, kRingSize, kMemUtility))
        {
            MOXEL_DELETE(m_Ring, kMemUtility);
            m_Ring = nullptr;
            return false;
        }
        m_Thread.SetName("Vulkan Submission Thread");
        m_SyncSemaphore = MOXEL_NEW(Semaphore, kMemThread);
    }
    VkSemaphoreCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    return CheckVulkanResult(g_VulkanAPI.vkCreateSemaphore(m_Device, &info, nullptr, &m_RenderFinished), kSourceFile,
                             __LINE__);
}

bool VKTaskExecutor::Start()
{
    if (!Threaded() || m_ThreadStarted)
        return true;
    m_ThreadStarted = m_Thread.Run(&VKTaskExecutor::SubmissionThreadEntry, this, 0, -1);
    return m_ThreadStarted;
}

void VKTaskExecutor::Shutdown()
{
    if (!Threaded() || !m_ThreadStarted)
        return;
    WriteCommand(kQuit);
    m_Thread.WaitForExit(true);
    m_ThreadStarted = false;
}

void VKTaskExecutor::Destroy()
{
    Shutdown();
    if (m_Ring != nullptr)
    {
        MOXEL_DELETE(m_SyncSemaphore, kMemThread);
        m_SyncSemaphore = nullptr;
        m_Ring->Destroy();
        MOXEL_DELETE(m_Ring, kMemUtility);
        m_Ring = nullptr;
    }
    if (m_RenderFinished != VK_NULL_HANDLE)
        g_VulkanAPI.vkDestroySemaphore(m_Device, m_RenderFinished, nullptr);
    m_RenderFinished = VK_NULL_HANDLE;
    m_Replay = VKReplayState();
}

template <class T>
void VKTaskExecutor::WriteRecord(Command command, const T& argument)
{
    m_Ring->WriteValue(static_cast<std::uint32_t>(command));
    m_Ring->WriteValue(argument);
    m_Ring->SubmitWriteData();
}

void VKTaskExecutor::WriteCommand(Command command)
{
    m_Ring->WriteValue(static_cast<std::uint32_t>(command));
    m_Ring->SubmitWriteData();
}

void VKTaskExecutor::WaitForSemaphore(Semaphore* jobsDone)
{
    if (Threaded())
        WriteRecord(kWaitForSemaphore, jobsDone);
    else if (jobsDone != nullptr)
        jobsDone->WaitForSignal();
}

void VKTaskExecutor::SetWaitSemaphore(std::uint32_t, VkSemaphore semaphore)
{
    if (Threaded())
        WriteRecord(kSetWaitSemaphore, semaphore);
    else
        m_WaitSemaphore = semaphore;
}

void VKTaskExecutor::SetPrimaryCommandBuffer(VKCommandBuffer* commandBuffer)
{
    if (Threaded())
        WriteRecord(kSetPrimaryCommandBuffer, commandBuffer);
    else
        m_Replay.primary = commandBuffer;
}

void VKTaskExecutor::ClearPrimaryCommandBuffer()
{
    if (Threaded())
        WriteCommand(kClearPrimaryCommandBuffer);
    else
        m_Replay.primary = nullptr;
}

void VKTaskExecutor::Submit(VkFence fence)
{
    if (Threaded())
        WriteRecord(kSubmit, fence);
    else
        DoSubmit(fence);
}

void VKTaskExecutor::ExecuteCommandBuffers(VKCommandBuffer* const* recorders, std::uint32_t count)
{
    if (!Threaded())
    {
        ReplayCommandBuffers(m_Replay, recorders, count);
        return;
    }
    // A record must fit the ring, so a long list travels in several.
    for (std::uint32_t first = 0; first < count; first += kMaxRecordRecorders)
    {
        const std::uint32_t part = std::min(kMaxRecordRecorders, count - first);
        m_Ring->WriteValue(static_cast<std::uint32_t>(kExecuteCommandBuffers));
        m_Ring->WriteValue(part);
        void* list = m_Ring->GetWriteDataPointer(part * sizeof(VKCommandBuffer*), alignof(VKCommandBuffer*));
        if (list != nullptr)
            std::copy(recorders + first, recorders + first + part, static_cast<VKCommandBuffer**>(list));
        m_Ring->SubmitWriteData();
    }
}

void VKTaskExecutor::ReleaseObject(GfxRefCountedObject* object)
{
    if (Threaded())
        WriteRecord(kReleaseObject, object);
    else
        DropReference(object);
}

void VKTaskExecutor::Present(std::uint32_t imageIndex, VkFence fence)
{
    if (!Threaded())
    {
        DoPresent(imageIndex, fence);
        return;
    }
    m_Ring->WriteValue(static_cast<std::uint32_t>(kPresent));
    m_Ring->WriteValue(imageIndex);
    m_Ring->WriteValue(fence);
    m_Ring->SubmitWriteData();
}

void VKTaskExecutor::Sync()
{
    if (!Threaded() || !m_ThreadStarted)
        return;
    WriteCommand(kSync);
    m_SyncSemaphore->WaitForSignal();
}

void VKTaskExecutor::DropReference(GfxRefCountedObject* object)
{
    ReleaseGfxRefCountedObject(object);
}

void VKTaskExecutor::DoSubmit(VkFence fence)
{
    // Submitting ends the primary command buffer and appends it to the list.
    SubmitToQueue(fence, VK_NULL_HANDLE);
}

void VKTaskExecutor::DoPresent(std::uint32_t imageIndex, VkFence fence)
{
    SubmitToQueue(fence, m_RenderFinished);
    // After a lost submission the semaphore never signals: presenting would wait on it for ever.
    if (m_SwapChain != nullptr && !IsDeviceLost())
        m_SwapChain->Present(m_RenderFinished, imageIndex);
}

void VKTaskExecutor::SubmitToQueue(VkFence fence, VkSemaphore signalSemaphore)
{
    FlushPendingWork(m_Replay);
    if (m_Replay.primary != nullptr && m_Replay.primary->GetCommandBuffer() != VK_NULL_HANDLE)
        m_Replay.submitList.push_back(m_Replay.primary->End());
    if (m_FlushList != nullptr)
        m_FlushList->Flush();
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    if (m_WaitSemaphore != VK_NULL_HANDLE)
    {
        info.waitSemaphoreCount = 1;
        info.pWaitSemaphores = &m_WaitSemaphore;
        info.pWaitDstStageMask = &waitStage;
    }
    info.commandBufferCount = static_cast<std::uint32_t>(m_Replay.submitList.size());
    info.pCommandBuffers = m_Replay.submitList.data();
    if (signalSemaphore != VK_NULL_HANDLE)
    {
        info.signalSemaphoreCount = 1;
        info.pSignalSemaphores = &signalSemaphore;
    }
    if (!IsDeviceLost())
    {
        const VkResult result = g_VulkanAPI.vkQueueSubmit(m_Queue, 1, &info, fence);
        if (result != VK_SUCCESS)
        {
            ReportVulkanResult(result, kSourceFile, __LINE__);
            m_DeviceLost.store(true, std::memory_order_release);
        }
    }
    m_WaitSemaphore = VK_NULL_HANDLE;
    m_Replay.submitList.clear();
    m_Replay.lastFramebuffer = VK_NULL_HANDLE;
}

void* VKTaskExecutor::SubmissionThreadEntry(void* executor)
{
    static_cast<VKTaskExecutor*>(executor)->RunSubmissionLoop();
    return nullptr;
}

void VKTaskExecutor::RunSubmissionLoop()
{
    StreamRingBuffer& ring = *m_Ring;
    for (;;)
    {
        std::uint32_t code = kQuit;
        ring.ReadValue(code);
        switch (code)
        {
            case kWaitForSemaphore:
            {
                Semaphore* semaphore = nullptr;
                ring.ReadValue(semaphore);
                ring.ReleaseReadData();
                if (semaphore != nullptr)
                    semaphore->WaitForSignal();
                break;
            }
            case kSetWaitSemaphore:
                ring.ReadValue(m_WaitSemaphore);
                ring.ReleaseReadData();
                break;
            case kSetPrimaryCommandBuffer:
                ring.ReadValue(m_Replay.primary);
                ring.ReleaseReadData();
                break;
            case kClearPrimaryCommandBuffer:
                ring.ReleaseReadData();
                m_Replay.primary = nullptr;
                break;
            case kSubmit:
            {
                VkFence fence = VK_NULL_HANDLE;
                ring.ReadValue(fence);
                ring.ReleaseReadData();
                DoSubmit(fence);
                break;
            }
            case kExecuteCommandBuffers:
            {
                std::uint32_t count = 0;
                ring.ReadValue(count);
                const void* list = ring.GetReadDataPointer(count * sizeof(VKCommandBuffer*), alignof(VKCommandBuffer*));
                if (list != nullptr)
                    ReplayCommandBuffers(m_Replay, static_cast<VKCommandBuffer* const*>(list), count);
                ring.ReleaseReadData();
                break;
            }
            case kReleaseObject:
            {
                GfxRefCountedObject* object = nullptr;
                ring.ReadValue(object);
                ring.ReleaseReadData();
                DropReference(object);
                break;
            }
            case kPresent:
            {
                std::uint32_t index = 0;
                VkFence fence = VK_NULL_HANDLE;
                ring.ReadValue(index);
                ring.ReadValue(fence);
                ring.ReleaseReadData();
                DoPresent(index, fence);
                break;
            }
            case kSync:
                ring.ReleaseReadData();
                m_SyncSemaphore->Signal();
                break;
            case kQuit:
                ring.ReleaseReadData();
                return;
            default:
                // Only this executor writes the ring: an unknown code means the two sides disagree
                // about its layout, and nothing after it can be trusted.
                LogPrintf("Vulkan: unknown submission record %u; the submission thread stops\n", code);
                ring.ReleaseReadData();
                return;
        }
    }
}
