// The frame fences on real fences of lavapipe: a fence is signalled by an empty submission on the
// queue, or left unsubmitted to stay unsignalled. vkWaitForFences is watched to see which waits
// block (an infinite timeout) and which only poll, and can be made to report a lost device.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKFence.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
struct Wait
{
    VkFence fence;
    std::uint64_t timeout;
};
std::vector<Wait> s_Waits;
PFN_vkWaitForFences s_RealWaitForFences = nullptr;
bool s_LoseDevice = false;

VKAPI_ATTR VkResult VKAPI_CALL RecordingWaitForFences(VkDevice device, std::uint32_t count, const VkFence* fences,
                                                      VkBool32 waitAll, std::uint64_t timeout)
{
    for (std::uint32_t i = 0; i < count; ++i)
        s_Waits.push_back({fences[i], timeout});
    if (s_LoseDevice)
        return VK_ERROR_DEVICE_LOST;
    return s_RealWaitForFences(device, count, fences, waitAll, timeout);
}

std::vector<Wait> BlockingWaits()
{
    std::vector<Wait> blocking;
    for (const Wait& wait : s_Waits)
        if (wait.timeout == UINT64_MAX)
            blocking.push_back(wait);
    return blocking;
}

class FrameFencesTest : public VulkanDeviceTest
{
protected:
    void SetUp() override
    {
        VulkanDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        s_Waits.clear();
        s_LoseDevice = false;
        s_RealWaitForFences = g_VulkanAPI.vkWaitForFences;
        g_VulkanAPI.vkWaitForFences = &RecordingWaitForFences;
        m_Frame = FrameFences::Init(m_Device, 3);
    }
    void TearDown() override
    {
        if (s_RealWaitForFences != nullptr)
        {
            s_LoseDevice = false;
            FrameFences::Shutdown(m_Device);
            g_VulkanAPI.vkWaitForFences = s_RealWaitForFences;
        }
        VulkanDeviceTest::TearDown();
    }

    // Ends a frame the way the device does; the fence is signalled unless told otherwise.
    VkFence EndFrame(bool submit = true)
    {
        FrameFences::RetireCompleted(m_Device);
        VkFence fence = FrameFences::NextFrameFence(m_Device, &m_Frame);
        if (submit)
            Signal(fence);
        return fence;
    }
    bool Signal(VkFence fence)
    {
        const bool submitted = g_VulkanAPI.vkQueueSubmit(m_Context->graphicsQueue, 0, nullptr, fence) == VK_SUCCESS;
        EXPECT_TRUE(submitted);
        g_VulkanAPI.vkQueueWaitIdle(m_Context->graphicsQueue);
        return submitted;
    }

    std::uint64_t m_Frame = 0;
};
} // namespace

TEST_F(FrameFencesTest, TheFourthFrameEndWaitsForTheFirstFrame)
{
    EXPECT_EQ(m_Frame, 1u);
    EXPECT_EQ(FrameFences::GetFreeCount(), 3u);
    // The GPU has not got to any of the three frames yet.
    const VkFence first = EndFrame(false);
    const VkFence second = EndFrame(false);
    const VkFence third = EndFrame(false);
    EXPECT_EQ(m_Frame, 4u);
    EXPECT_TRUE(BlockingWaits().empty()) << "three frames may be in flight";
    EXPECT_EQ(FrameFences::GetInFlightCount(), 3u);
    EXPECT_EQ(FrameFences::GetCompletedFrame(), 0u);

    // Once all three have signalled, the fourth frame end waits for the oldest and retires the three.
    Signal(first);
    Signal(second);
    Signal(third);
    EXPECT_TRUE(FrameFences::RetireCompleted(m_Device));
    ASSERT_EQ(BlockingWaits().size(), 1u);
    EXPECT_EQ(BlockingWaits()[0].fence, first);
    EXPECT_EQ(FrameFences::GetCompletedFrame(), 3u);
    EXPECT_EQ(FrameFences::GetFreeCount(), 3u);
    EXPECT_EQ(Signal(FrameFences::NextFrameFence(m_Device, &m_Frame)), true);
    // The counters agree: completed + in flight + 1 is the frame being recorded.
    EXPECT_EQ(FrameFences::GetCompletedFrame() + FrameFences::GetInFlightCount() + 1, m_Frame);
}

TEST_F(FrameFencesTest, PollingStopsAtTheFirstFenceNotSignalled)
{
    const VkFence oldest = EndFrame(false);
    EndFrame();
    EXPECT_TRUE(FrameFences::RetireCompleted(m_Device));
    EXPECT_EQ(FrameFences::GetCompletedFrame(), 0u) << "the newer signalled fence waits behind the oldest";
    EXPECT_TRUE(BlockingWaits().empty());
    Signal(oldest);
    EXPECT_TRUE(FrameFences::RetireCompleted(m_Device));
    EXPECT_EQ(FrameFences::GetCompletedFrame(), 2u);
    EXPECT_EQ(FrameFences::GetInFlightCount(), 0u);
}

TEST_F(FrameFencesTest, ATakenFenceWithNoneFreeWaitsForTheOldestFrame)
{
    const VkFence first = FrameFences::NextFrameFence(m_Device, &m_Frame);
    Signal(first);
    Signal(FrameFences::NextFrameFence(m_Device, &m_Frame));
    Signal(FrameFences::NextFrameFence(m_Device, &m_Frame));
    // Nothing was retired, so the fourth fence must come from the first frame.
    const VkFence fourth = FrameFences::NextFrameFence(m_Device, &m_Frame);
    EXPECT_EQ(fourth, first);
    ASSERT_EQ(BlockingWaits().size(), 1u);
    EXPECT_EQ(BlockingWaits()[0].fence, first);
    EXPECT_EQ(FrameFences::GetCompletedFrame(), 1u);
    Signal(fourth);
}

TEST_F(FrameFencesTest, ALostDeviceIsReportedAndItsFramesEnd)
{
    EndFrame();
    EndFrame();
    EndFrame();
    s_LoseDevice = true;
    LogCapture log;
    EXPECT_FALSE(FrameFences::RetireCompleted(m_Device));
    EXPECT_EQ(FrameFences::GetCompletedFrame(), 3u) << "no frame is waited for again";
    EXPECT_NE(log.Output().find("Vulkan error VK_ERROR_DEVICE_LOST (-4) file: Runtime/GfxDevice/vulkan/VKFence, line: "),
              std::string::npos)
        << log.Output();
}

TEST_F(FrameFencesTest, ShutdownCountsEveryFrameInFlightAsCompleted)
{
    EndFrame();
    FrameFences::Shutdown(m_Device);
    EXPECT_EQ(FrameFences::GetCompletedFrame(), 3u);
    EXPECT_EQ(FrameFences::GetFreeCount() + FrameFences::GetInFlightCount(), 0u);

    // A pool without fences returns the first frame and hands out none.
    EXPECT_EQ(FrameFences::Init(m_Device, 0), 1u);
    EXPECT_EQ(FrameFences::GetFreeCount(), 0u);
    EXPECT_EQ(FrameFences::NextFrameFence(m_Device, &m_Frame), VK_NULL_HANDLE);
}

TEST(ResourceInUseTest, InUseWhileTheStampIsAfterTheCompletedFrame)
{
    std::uint64_t lastUse = 0;
    StampResource(&lastUse, FrameFences::GetCompletedFrame() + 1);
    EXPECT_TRUE(IsResourceInUse(&lastUse));
    StampResource(&lastUse, FrameFences::GetCompletedFrame());
    EXPECT_FALSE(IsResourceInUse(&lastUse));
}
