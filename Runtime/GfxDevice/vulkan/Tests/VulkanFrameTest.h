#pragma once
// Test fixture that runs frames on the system's driver: three frame fences, a deferred release
// queue and a recorder for each frame that may be in flight. BeginFrame opens the next frame's
// recorder (waiting, as the device does, until the GPU is done with its previous frame); EndFrame
// submits it with the frame's fence, retires the frames the GPU has finished and destroys what they
// released. FinishRendering (also installed as the buffer allocator's) submits and waits for all
// recorded work, then opens the next frame.

#include <memory>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKBufferResource.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKFence.h"
#include "Runtime/GfxDevice/vulkan/VKResource.h"

class VulkanFrameTest : public VulkanDeviceTest
{
protected:
    void SetUp() override
    {
        VulkanDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Frame = FrameFences::Init(m_Device, 3);
        for (std::unique_ptr<VKCommandBuffer>& recorder : m_Recorders)
            recorder = std::make_unique<VKCommandBuffer>(m_Device, m_Context->queueFamilyIndex);
        m_Recorder = m_Recorders[0].get();
    }

    void TearDown() override
    {
        if (m_Recorder != nullptr)
        {
            if (m_Recorder->GetCommandBuffer() != VK_NULL_HANDLE)
                EndFrame();
            g_VulkanAPI.vkDeviceWaitIdle(m_Device);
            FrameFences::Shutdown(m_Device);
            m_ReleaseQueue.DestroyAll();
            m_Allocator.reset();
            for (std::unique_ptr<VKCommandBuffer>& recorder : m_Recorders)
                recorder.reset();
            m_Recorder = nullptr;
        }
        VulkanDeviceTest::TearDown();
    }

    // The buffer allocator, made on first use (after a test has steered what it reads).
    VKBufferAllocator& Allocator()
    {
        if (m_Allocator == nullptr)
        {
            m_Allocator = std::make_unique<VKBufferAllocator>(m_Context->physicalDevice, m_Device, m_ReleaseQueue);
            m_Allocator->SetFinishRendering(&FinishRenderingOf, this);
        }
        return *m_Allocator;
    }

    void BeginFrame()
    {
        m_Recorder = m_Recorders[m_Frame % kRecorderCount].get();
        if (m_Recorder->GetFrameNumber() > FrameFences::GetCompletedFrame())
            WaitForGPU();
        m_Recorder->Reset(m_Frame);
        m_Recorder->Begin(kCommandBufferPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    }

    void EndFrame()
    {
        VkCommandBuffer buffer = m_Recorder->End();
        ASSERT_NE(buffer, VK_NULL_HANDLE);
        ASSERT_TRUE(FrameFences::RetireCompleted(m_Device));
        VkFence fence = FrameFences::NextFrameFence(m_Device, &m_Frame);
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &buffer;
        ASSERT_EQ(g_VulkanAPI.vkQueueSubmit(m_Context->graphicsQueue, 1, &submit, fence), VK_SUCCESS);
        ASSERT_TRUE(FrameFences::RetireCompleted(m_Device));
        m_ReleaseQueue.Process();
    }

    void WaitForGPU()
    {
        g_VulkanAPI.vkQueueWaitIdle(m_Context->graphicsQueue);
        ASSERT_TRUE(FrameFences::RetireCompleted(m_Device));
        m_ReleaseQueue.Process();
    }

    void FinishRendering()
    {
        EndFrame();
        WaitForGPU();
        BeginFrame();
    }

    static void FinishRenderingOf(void* test) { static_cast<VulkanFrameTest*>(test)->FinishRendering(); }

    std::uint64_t m_Frame = 0;
    DeferredReleaseQueue m_ReleaseQueue;
    static constexpr std::uint64_t kRecorderCount = 4;
    std::unique_ptr<VKCommandBuffer> m_Recorders[kRecorderCount];
    VKCommandBuffer* m_Recorder = nullptr;
    std::unique_ptr<VKBufferAllocator> m_Allocator;
};
