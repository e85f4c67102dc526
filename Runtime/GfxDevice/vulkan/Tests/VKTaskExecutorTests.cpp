// The task executor and the replay of recorded streams on lavapipe under the validation layer: the
// Vulkan calls that reach the primary command buffer and the queue (watched through the function
// table), in immediate and in threaded mode.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/vulkan/Tests/SingleColorRenderPass.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanImageTest.h"
#include "Runtime/GfxDevice/vulkan/VKTaskExecutor.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Threads/Semaphore.h"

namespace
{
// The calls the code under test made, in order, as short texts.
std::mutex g_EventMutex;
std::vector<std::string> g_Events;
std::atomic<int> g_Submits{0};
VkResult g_SubmitResult = VK_SUCCESS;
VkSubmitInfo g_LastSubmit = {};

void Note(std::string event)
{
    std::lock_guard<std::mutex> lock(g_EventMutex);
    g_Events.push_back(std::move(event));
}

struct WatchedEntries
{
    PFN_vkCmdPipelineBarrier barrier;
    PFN_vkCmdBeginRenderPass begin;
    PFN_vkCmdEndRenderPass end;
    PFN_vkCmdExecuteCommands execute;
    PFN_vkQueueSubmit submit;
};
WatchedEntries g_Real = {};
// Render passes by name, for the events.
VkRenderPass g_NewPass = VK_NULL_HANDLE;
VkRenderPass g_SamePass = VK_NULL_HANDLE;

void WatchedBarrier(VkCommandBuffer buffer, VkPipelineStageFlags source, VkPipelineStageFlags destination,
                    VkDependencyFlags flags, std::uint32_t memoryCount, const VkMemoryBarrier* memory,
                    std::uint32_t bufferCount, const VkBufferMemoryBarrier* buffers, std::uint32_t imageCount,
                    const VkImageMemoryBarrier* images)
{
    Note("barrier " + std::to_string(imageCount) + "i" + std::to_string(bufferCount) + "b");
    g_Real.barrier(buffer, source, destination, flags, memoryCount, memory, bufferCount, buffers, imageCount, images);
}
void WatchedBegin(VkCommandBuffer buffer, const VkRenderPassBeginInfo* info, VkSubpassContents contents)
{
    Note(std::string("begin ") + (info->renderPass == g_NewPass ? "new" : info->renderPass == g_SamePass ? "same" : "?") +
         " clears " + std::to_string(info->clearValueCount));
    g_Real.begin(buffer, info, contents);
}
void WatchedEnd(VkCommandBuffer buffer)
{
    Note("end");
    g_Real.end(buffer);
}
void WatchedExecute(VkCommandBuffer buffer, std::uint32_t count, const VkCommandBuffer* buffers)
{
    Note("execute " + std::to_string(count));
    g_Real.execute(buffer, count, buffers);
}
VkResult WatchedSubmit(VkQueue queue, std::uint32_t count, const VkSubmitInfo* infos, VkFence fence)
{
    ++g_Submits;
    g_LastSubmit = infos[0];
    Note("submit " + std::to_string(infos[0].commandBufferCount) + " wait " +
         std::to_string(infos[0].waitSemaphoreCount) + " signal " + std::to_string(infos[0].signalSemaphoreCount));
    if (g_SubmitResult != VK_SUCCESS)
        return g_SubmitResult;
    return g_Real.submit(queue, count, infos, fence);
}

// An object whose destruction is counted.
std::atomic<int> g_Destroyed{0};
class CountedObject : public GfxRefCountedObject
{
public:
    CountedObject() : GfxRefCountedObject(kMemGfxDevice) {}
    ~CountedObject() override { ++g_Destroyed; }
};

class VKTaskExecutorTest : public VulkanImageTest, public testing::WithParamInterface<VKTaskExecutorMode>
{
protected:
    void SetUp() override
    {
        VulkanImageTest::SetUp();
        if (HasFatalFailure())
            return;
        StartImages();
        g_Events.clear();
        g_Submits = 0;
        g_SubmitResult = VK_SUCCESS;
        g_Destroyed = 0;
        WatchEntry(g_VulkanAPI.vkCmdPipelineBarrier, &WatchedBarrier, g_Real.barrier);
        WatchEntry(g_VulkanAPI.vkCmdBeginRenderPass, &WatchedBegin, g_Real.begin);
        WatchEntry(g_VulkanAPI.vkCmdEndRenderPass, &WatchedEnd, g_Real.end);
        WatchEntry(g_VulkanAPI.vkCmdExecuteCommands, &WatchedExecute, g_Real.execute);
        WatchEntry(g_VulkanAPI.vkQueueSubmit, &WatchedSubmit, g_Real.submit);
        m_Primary = std::make_unique<VKCommandBuffer>(m_Device, m_Context->queueFamilyIndex);
        m_Jobs = std::make_unique<VKCommandBuffer>(m_Device, m_Context->queueFamilyIndex);
        ASSERT_TRUE(m_Executor.Init(nullptr, m_Device, m_Context->graphicsQueue, GetParam(), nullptr));
        ASSERT_TRUE(m_Executor.Start());
        m_Executor.SetPrimaryCommandBuffer(m_Primary.get());
        VkFenceCreateInfo fenceInfo = {};
        fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        ASSERT_EQ(g_VulkanAPI.vkCreateFence(m_Device, &fenceInfo, nullptr, &m_Fence), VK_SUCCESS);
    }

    void TearDown() override
    {
        if (m_Primary != nullptr)
        {
            m_Executor.Sync();
            m_Executor.Shutdown();
            g_VulkanAPI.vkDeviceWaitIdle(m_Device);
            m_Executor.Destroy();
            m_Watched.clear();
            for (VkFramebuffer framebuffer : m_Framebuffers)
                g_VulkanAPI.vkDestroyFramebuffer(m_Device, framebuffer, nullptr);
            for (VkRenderPass pass : {g_NewPass, g_SamePass})
                g_VulkanAPI.vkDestroyRenderPass(m_Device, pass, nullptr);
            g_NewPass = g_SamePass = VK_NULL_HANDLE;
            g_VulkanAPI.vkDestroyFence(m_Device, m_Fence, nullptr);
            m_Primary.reset();
            m_Jobs.reset();
            StopImages();
        }
        VulkanImageTest::TearDown();
    }

    template <class Function>
    void WatchEntry(Function& entry, Function watcher, Function& original)
    {
        auto scoped = std::make_unique<ScopedEntryPoint<Function>>(entry, watcher);
        original = scoped->Original();
        m_Watched.push_back(std::unique_ptr<void, void (*)(void*)>(
            scoped.release(), [](void* p) { delete static_cast<ScopedEntryPoint<Function>*>(p); }));
    }

    VkRenderPass MakeRenderPass(VkAttachmentLoadOp load)
    {
        return MakeSingleColorRenderPass(m_Device, VK_FORMAT_R8G8B8A8_UNORM, load,
                                         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    }

    // A 16 x 16 colour image in the attachment layout (the move recorded into the jobs' stream) and
    // its framebuffer.
    VkFramebuffer MakeTarget(VKImage*& image)
    {
        VKImageDescription description;
        description.extent = {16, 16, 1};
        description.format = VK_FORMAT_R8G8B8A8_UNORM;
        description.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        image = m_Factory->CreateImage(description);
        EXPECT_NE(image, nullptr);
        image->CreateViews({}, VK_FORMAT_UNDEFINED);
        m_Images.push_back(image);
        VkFramebufferCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        info.renderPass = g_NewPass;
        info.attachmentCount = 1;
        info.pAttachments = &image->mainView;
        info.width = 16;
        info.height = 16;
        info.layers = 1;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
        EXPECT_EQ(g_VulkanAPI.vkCreateFramebuffer(m_Device, &info, nullptr, &framebuffer), VK_SUCCESS);
        m_Framebuffers.push_back(framebuffer);
        return framebuffer;
    }

    // One pass on the framebuffer as a graphics job records it: begun and ended in the stream, an
    // (empty) secondary buffer inside, and a barrier recorded while inside.
    void RecordPass(VkFramebuffer framebuffer, VKImage& barrierImage)
    {
        const VkClearValue clear = {};
        VkRenderPassBeginInfo begin = {};
        begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        begin.renderPass = g_NewPass;
        begin.framebuffer = framebuffer;
        begin.renderArea.extent = {16, 16};
        begin.clearValueCount = 1;
        begin.pClearValues = &clear;
        m_Jobs->BeginRenderPass(begin);
        m_Jobs->Begin(kCommandBufferInsideRenderPass, g_NewPass, framebuffer);
        VkImageMemoryBarrier barrier = {};
        barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
        barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        barrier.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
        barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = barrierImage.image;
        barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        m_Jobs->PipelineBarrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 1, &barrier);
        m_Jobs->End();
        m_Jobs->EndRenderPass(g_NewPass, g_SamePass);
    }

    void WaitForFence()
    {
        m_Executor.Sync();
        ASSERT_EQ(g_VulkanAPI.vkWaitForFences(m_Device, 1, &m_Fence, VK_TRUE, 5'000'000'000ull), VK_SUCCESS);
        g_VulkanAPI.vkResetFences(m_Device, 1, &m_Fence);
    }

    std::vector<std::unique_ptr<void, void (*)(void*)>> m_Watched;
    std::unique_ptr<VKCommandBuffer> m_Primary;
    std::unique_ptr<VKCommandBuffer> m_Jobs;
    VKTaskExecutor m_Executor;
    VkFence m_Fence = VK_NULL_HANDLE;
    std::vector<VkFramebuffer> m_Framebuffers;
};

TEST_P(VKTaskExecutorTest, ReplayHoistsBarriersAndContinuesARepeatedFramebuffer)
{
    g_NewPass = MakeRenderPass(VK_ATTACHMENT_LOAD_OP_CLEAR);
    g_SamePass = MakeRenderPass(VK_ATTACHMENT_LOAD_OP_LOAD);
    VKImage* first = nullptr;
    VKImage* second = nullptr;
    const VkFramebuffer one = MakeTarget(first);
    const VkFramebuffer other = MakeTarget(second);
    // A transfer image for the barriers the job records inside its passes.
    VKImageDescription description;
    description.extent = {4, 4, 1};
    description.format = VK_FORMAT_R8G8B8A8_UNORM;
    description.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    VKImage* transfer = m_Factory->CreateImage(description);
    ASSERT_NE(transfer, nullptr);
    m_Images.push_back(transfer);

    m_Jobs->Reset(1);
    for (VKImage* image : {first, second})
        SetImageLayout(*m_Jobs, *image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                       VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    SetImageLayout(*m_Jobs, *transfer, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                   VK_PIPELINE_STAGE_TRANSFER_BIT);
    RecordPass(one, *transfer);
    RecordPass(one, *transfer);
    RecordPass(other, *transfer);
    RecordPass(one, *transfer);
    // A barrier at the stream's end stays pending until the submission.
    SetImageLayout(*m_Jobs, *first, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                   VK_PIPELINE_STAGE_TRANSFER_BIT);
    VKCommandBuffer* recorders[] = {m_Jobs.get()};
    m_Executor.ExecuteCommandBuffers(recorders, 1);
    m_Executor.Submit(m_Fence);
    WaitForFence();

    // The next frame's first pass repeats the last framebuffer, but follows a submission.
    m_Jobs->Reset(2);
    SetImageLayout(*m_Jobs, *first, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                   VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    RecordPass(one, *transfer);
    m_Executor.ExecuteCommandBuffers(recorders, 1);
    m_Executor.Submit(m_Fence);
    WaitForFence();

    const std::vector<std::string> expected = {
        "barrier 1i0b", "barrier 1i0b", "barrier 1i0b",           // into the attachment layouts
        "barrier 1i0b", "begin new clears 1", "execute 1", "end",  // hoisted before its pass
        "barrier 1i0b", "begin same clears 1", "execute 1", "end", // the framebuffer repeats
        "barrier 1i0b", "begin new clears 1", "execute 1", "end",  // another framebuffer
        "barrier 1i0b", "begin new clears 1", "execute 1", "end",  // the first one again
        "barrier 1i0b", "submit 1 wait 0 signal 0",                // left pending, then submitted
        "barrier 1i0b", "barrier 1i0b", "begin new clears 1", "execute 1", "end", "submit 1 wait 0 signal 0",
    };
    std::lock_guard<std::mutex> lock(g_EventMutex);
    EXPECT_EQ(g_Events, expected);
    EXPECT_EQ(g_LastSubmit.pWaitDstStageMask, nullptr);
}

TEST_P(VKTaskExecutorTest, SubmittingNothingStillSignalsTheFence)
{
    m_Executor.Submit(m_Fence);
    WaitForFence();
    // A present's submission signals the render-finished semaphore, even without a fence; the next
    // submission waits on it here (there is no swap chain).
    m_Executor.Present(0, VK_NULL_HANDLE);
    m_Executor.SetWaitSemaphore(0, m_Executor.GetRenderFinishedSemaphore());
    m_Executor.Submit(m_Fence);
    WaitForFence();
    std::lock_guard<std::mutex> lock(g_EventMutex);
    const std::vector<std::string> expected = {"submit 0 wait 0 signal 0", "submit 0 wait 0 signal 1",
                                               "submit 0 wait 1 signal 0"};
    EXPECT_EQ(g_Events, expected);
}

TEST_P(VKTaskExecutorTest, SyncReturnsOnlyAfterTheRecordsBeforeIt)
{
    Semaphore jobsDone;
    constexpr int kObjects = 2000;
    // Immediate mode waits in the call: the jobs have finished before it.
    if (GetParam() == kVKTaskExecutorImmediate)
        jobsDone.Signal();
    m_Executor.WaitForSemaphore(&jobsDone);
    for (int i = 0; i < kObjects; ++i)
        m_Executor.ReleaseObject(MOXEL_NEW(CountedObject, kMemGfxDevice));
    if (GetParam() == kVKTaskExecutorThreaded)
    {
        // The submission thread waits for the jobs, so nothing after that record has run.
        EXPECT_EQ(g_Destroyed.load(), 0);
        jobsDone.Signal();
    }
    m_Executor.Sync();
    EXPECT_EQ(g_Destroyed.load(), kObjects);
    // A list of recorders longer than one ring record holds travels in several.
    m_Jobs->Reset(1);
    std::vector<VKCommandBuffer*> recorders(5000, m_Jobs.get());
    m_Executor.ExecuteCommandBuffers(recorders.data(), static_cast<std::uint32_t>(recorders.size()));
    m_Executor.Submit(m_Fence);
    WaitForFence();
}

TEST_P(VKTaskExecutorTest, AFailedSubmissionMarksTheDeviceLost)
{
    g_SubmitResult = VK_ERROR_DEVICE_LOST;
    LogCapture log;
    m_Executor.Submit(m_Fence);
    m_Executor.Present(0, VK_NULL_HANDLE);
    m_Executor.Sync();
    EXPECT_TRUE(m_Executor.IsDeviceLost());
    EXPECT_EQ(g_Submits.load(), 1);
    EXPECT_NE(log.Output().find("Vulkan error VK_ERROR_DEVICE_LOST (-4) file: Runtime/GfxDevice/vulkan/VKTaskExecutor.cpp"),
              std::string::npos)
        << log.Output();
    // The fence was never submitted: it must not be waited on.
    EXPECT_EQ(g_VulkanAPI.vkGetFenceStatus(m_Device, m_Fence), VK_NOT_READY);
}

INSTANTIATE_TEST_SUITE_P(Modes, VKTaskExecutorTest,
                         testing::Values(kVKTaskExecutorImmediate, kVKTaskExecutorThreaded),
                         [](const testing::TestParamInfo<VKTaskExecutorMode>& info) {
                             return info.param == kVKTaskExecutorImmediate ? std::string("Immediate")
                                                                            : std::string("Threaded");
                         });
} // namespace
