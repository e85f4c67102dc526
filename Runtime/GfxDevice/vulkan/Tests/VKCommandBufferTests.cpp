// The command recorder on lavapipe under the validation layer: which operations go straight into
// the open command buffer and which into the deferred stream, the stream's layout read back by a
// decoder written from the layout alone, pooled buffers across resets, and real copies and
// queries submitted to the GPU.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"
#include "Runtime/GfxDevice/vulkan/Tests/DeferredStreamDecoder.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKDeviceMemory.h"

namespace
{
template <class Handle>
Handle FakeHandle(std::uintptr_t value)
{
    return reinterpret_cast<Handle>(value);
}

std::vector<std::uint32_t> Codes(const DecodedStream& stream)
{
    std::vector<std::uint32_t> codes;
    for (const DecodedCommand& command : stream.commands)
        codes.push_back(command.code);
    return codes;
}

DecodedStream Decode(const VKCommandBuffer& recorder)
{
    return DecodeDeferredStream(recorder.GetStreamData(), recorder.GetStreamSize());
}

VkImageMemoryBarrier ImageBarrier(std::uintptr_t image)
{
    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    barrier.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = FakeHandle<VkImage>(image);
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    return barrier;
}

class CommandBufferTest : public VulkanDeviceTest
{
protected:
    void TearDown() override
    {
        for (const Buffer& buffer : m_Buffers)
        {
            g_VulkanAPI.vkDestroyBuffer(m_Device, buffer.buffer, nullptr);
            GetDefaultMemoryAllocator().Free(m_Device, buffer.memory);
        }
        GetVulkanCaps().recreateCommandPoolOnReset = false;
        VulkanDeviceTest::TearDown();
    }

    struct Buffer
    {
        VkBuffer buffer;
        VKAllocation memory;
    };
    // A host-visible buffer that is freed after the test.
    Buffer& MakeBuffer(VkDeviceSize size, VkBufferUsageFlags usage)
    {
        VkBufferCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
        info.size = size;
        info.usage = usage;
        Buffer buffer = {};
        EXPECT_EQ(g_VulkanAPI.vkCreateBuffer(m_Device, &info, nullptr, &buffer.buffer), VK_SUCCESS);
        buffer.memory = AllocateBufferMemory(m_Device, &m_MemoryProperties, GetDefaultMemoryAllocator(), buffer.buffer,
                                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        m_Buffers.push_back(buffer);
        return m_Buffers.back();
    }

    void Submit(VkCommandBuffer buffer)
    {
        VkSubmitInfo submit = {};
        submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &buffer;
        ASSERT_EQ(g_VulkanAPI.vkQueueSubmit(m_Context->graphicsQueue, 1, &submit, VK_NULL_HANDLE), VK_SUCCESS);
        g_VulkanAPI.vkQueueWaitIdle(m_Context->graphicsQueue);
    }

    std::deque<Buffer> m_Buffers; // keeps the references MakeBuffer hands out
};
} // namespace

TEST_F(CommandBufferTest, OperationsAreRoutedByMode)
{
    VKCommandBuffer recorder(m_Device, m_Context->queueFamilyIndex);
    EXPECT_EQ(recorder.GetMode(), kCommandBufferIdle);
    Buffer& source = MakeBuffer(256, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
    Buffer& destination = MakeBuffer(256, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
    VkBufferMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_HOST_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.buffer = source.buffer;
    barrier.size = VK_WHOLE_SIZE;
    const VkBufferCopy region = {0, 0, 256};

    // Outside a render pass, transfers and barriers go into the open secondary buffer...
    recorder.Begin(kCommandBufferOutsideRenderPass, VK_NULL_HANDLE, VK_NULL_HANDLE);
    const VkCommandBuffer outside = recorder.GetCommandBuffer();
    ASSERT_NE(outside, VK_NULL_HANDLE);
    recorder.PipelineBarrier(VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 1, &barrier);
    recorder.CopyBuffer(source.buffer, destination.buffer, 1, &region);
    EXPECT_EQ(recorder.GetStreamSize(), 0u);
    // ...but a render-pass begin is deferred even with the buffer open.
    VkRenderPassBeginInfo begin = {};
    begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    begin.renderPass = FakeHandle<VkRenderPass>(0x100);
    begin.framebuffer = FakeHandle<VkFramebuffer>(0x200);
    recorder.BeginRenderPass(begin);
    EXPECT_EQ(recorder.GetRenderPass(), begin.renderPass);
    EXPECT_EQ(recorder.GetFramebuffer(), begin.framebuffer);
    recorder.EndRenderPass(FakeHandle<VkRenderPass>(0x300), FakeHandle<VkRenderPass>(0x400));
    EXPECT_EQ(recorder.GetRenderPass(), VK_NULL_HANDLE);
    EXPECT_EQ(recorder.End(), outside);
    // With no buffer open a copy is deferred too.
    recorder.CopyBuffer(source.buffer, destination.buffer, 1, &region);
    EXPECT_EQ(recorder.End(), VK_NULL_HANDLE) << "nothing to end";

    DecodedStream stream = Decode(recorder);
    ASSERT_TRUE(stream.complete);
    EXPECT_EQ(stream.end, recorder.GetStreamSize());
    EXPECT_EQ(Codes(stream), (std::vector<std::uint32_t>{kDeferredBeginRenderPass, kDeferredEndRenderPass,
                                                         kDeferredExecuteBuffer, kDeferredCopyBuffer}));
    EXPECT_EQ(stream.commands[1].Handle(0), 0x300u);
    EXPECT_EQ(stream.commands[1].Handle(1), 0x400u);
    EXPECT_EQ(stream.commands[2].Handle(0), reinterpret_cast<std::uint64_t>(outside));

    // Inside a render pass every operation is deferred, though the buffer is open.
    recorder.Reset(7);
    EXPECT_EQ(recorder.GetStreamSize(), 0u);
    EXPECT_EQ(recorder.GetFrameNumber(), 7u);
    recorder.Begin(kCommandBufferInsideRenderPass, VK_NULL_HANDLE, VK_NULL_HANDLE);
    EXPECT_EQ(recorder.GetCommandBuffer(), outside) << "the reset buffer is reused";
    recorder.PipelineBarrier(VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 1, &barrier);
    recorder.CopyBuffer(source.buffer, destination.buffer, 1, &region);
    recorder.End();
    stream = Decode(recorder);
    EXPECT_EQ(Codes(stream), (std::vector<std::uint32_t>{kDeferredBufferBarriers, kDeferredCopyBuffer,
                                                         kDeferredExecuteBuffer}));
    EXPECT_EQ(stream.commands[0].Value<VkBufferMemoryBarrier>(3).buffer, source.buffer);
    recorder.Reset(8);
}

TEST_F(CommandBufferTest, PrimaryRecordingReachesTheGPU)
{
    VKCommandBuffer recorder(m_Device, m_Context->queueFamilyIndex);
    Buffer& source = MakeBuffer(256, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
    Buffer& destination = MakeBuffer(256, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
    Buffer& results = MakeBuffer(64, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
    ASSERT_NE(source.memory.mapped, nullptr);
    ASSERT_NE(destination.memory.mapped, nullptr);
    for (int i = 0; i < 256; ++i)
        static_cast<std::uint8_t*>(source.memory.mapped)[i] = static_cast<std::uint8_t>(i);
    std::memset(destination.memory.mapped, 0, 256);
    std::memset(results.memory.mapped, 0xFF, 64);

    VkQueryPoolCreateInfo poolInfo = {};
    poolInfo.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
    poolInfo.queryType = VK_QUERY_TYPE_TIMESTAMP;
    poolInfo.queryCount = 2;
    VkQueryPool pool = VK_NULL_HANDLE;
    ASSERT_EQ(g_VulkanAPI.vkCreateQueryPool(m_Device, &poolInfo, nullptr, &pool), VK_SUCCESS);

    recorder.Begin(kCommandBufferPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    g_VulkanAPI.vkCmdResetQueryPool(recorder.GetCommandBuffer(), pool, 0, 2);
    const VkBufferCopy region = {16, 32, 100};
    recorder.CopyBuffer(source.buffer, destination.buffer, 1, &region);
    recorder.WriteTimestamp(VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, pool, 0);
    recorder.WriteTimestamp(VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, pool, 1);
    recorder.CopyQueryResults(pool, 2, results.buffer);
    recorder.NoOperation();
    const std::uint8_t record[kDeferredRecordSize] = {1, 2, 3};
    recorder.NoOperationWithRecord(record);
    const VkCommandBuffer primary = recorder.End();
    EXPECT_EQ(Codes(Decode(recorder)), (std::vector<std::uint32_t>{kDeferredExecuteBuffer}))
        << "all but the execution was recorded directly";
    Submit(primary);

    const auto* copied = static_cast<const std::uint8_t*>(destination.memory.mapped);
    EXPECT_EQ(copied[31], 0);
    EXPECT_EQ(copied[32], 16);
    EXPECT_EQ(copied[131], 115);
    EXPECT_EQ(copied[132], 0);
    // Each query: its 64-bit value, then its availability (the copy does not wait for the queries,
    // so a query may still read as unavailable).
    const auto* values = static_cast<const std::uint64_t*>(results.memory.mapped);
    EXPECT_LE(values[1], 1u) << "written, as 0 or 1";
    EXPECT_LE(values[3], 1u);
    EXPECT_EQ(values[4], ~std::uint64_t(0)) << "only two queries are copied, 16 bytes each";
    EXPECT_EQ(values[7], ~std::uint64_t(0));

    recorder.Reset(1);
    g_VulkanAPI.vkDestroyQueryPool(m_Device, pool, nullptr);
}

TEST_F(CommandBufferTest, PooledBuffersKeepTheirLevel)
{
    VKCommandBuffer recorder(m_Device, m_Context->queueFamilyIndex);
    recorder.Begin(kCommandBufferPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    const VkCommandBuffer primary = recorder.End();
    recorder.Reset(1);
    EXPECT_EQ(recorder.GetFreeBufferCount(), 1u);
    EXPECT_EQ(recorder.GetUsedBufferCount(), 0u);

    // A secondary mode does not get the free primary buffer.
    recorder.Begin(kCommandBufferOutsideRenderPass, VK_NULL_HANDLE, VK_NULL_HANDLE);
    const VkCommandBuffer secondary = recorder.End();
    EXPECT_NE(secondary, primary);
    EXPECT_EQ(recorder.GetFreeBufferCount(), 1u);
    recorder.Reset(2);
    EXPECT_EQ(recorder.GetFreeBufferCount(), 2u);
    recorder.Begin(kCommandBufferPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    EXPECT_EQ(recorder.End(), primary);
    recorder.Reset(3);

    // A recreated pool takes every buffer with it, free ones included.
    GetVulkanCaps().recreateCommandPoolOnReset = true;
    recorder.Begin(kCommandBufferOutsideRenderPass, VK_NULL_HANDLE, VK_NULL_HANDLE);
    recorder.End();
    recorder.Reset(4);
    EXPECT_EQ(recorder.GetFreeBufferCount(), 0u);
    EXPECT_EQ(recorder.GetUsedBufferCount(), 0u);
    EXPECT_EQ(recorder.GetMode(), kCommandBufferIdle);
    recorder.Begin(kCommandBufferOutsideRenderPass, VK_NULL_HANDLE, VK_NULL_HANDLE);
    EXPECT_NE(recorder.End(), VK_NULL_HANDLE);
    recorder.Reset(5);
}

TEST_F(CommandBufferTest, BarriersFollowTheirCountAtEightBytes)
{
    // Never begun, the recorder defers everything.
    VKCommandBuffer recorder(m_Device, m_Context->queueFamilyIndex);
    const VkImageMemoryBarrier barriers[3] = {ImageBarrier(1), ImageBarrier(2), ImageBarrier(3)};
    recorder.PipelineBarrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 3, barriers);
    EXPECT_EQ(recorder.GetStreamSize(), 16u + 216u);
    DecodedStream stream = Decode(recorder);
    ASSERT_EQ(stream.commands.size(), 1u);
    const DecodedCommand& aligned = stream.commands[0];
    EXPECT_EQ(aligned.U32(0), static_cast<std::uint32_t>(VK_PIPELINE_STAGE_TRANSFER_BIT));
    EXPECT_EQ(aligned.U32(1), static_cast<std::uint32_t>(VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT));
    EXPECT_EQ(aligned.U32(2), 3u);
    EXPECT_EQ(aligned.items[3].offset, 16u);
    EXPECT_EQ(std::memcmp(aligned.items[3].bytes.data(), barriers, sizeof(barriers)), 0);

    // Starting 4 bytes past an 8-byte boundary, the barriers take 4 bytes of padding.
    recorder.Reset(0);
    recorder.NoOperation();
    recorder.PipelineBarrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 3, barriers);
    EXPECT_EQ(recorder.GetStreamSize(), 4u + 16u + 4u + 216u);
    stream = Decode(recorder);
    ASSERT_EQ(stream.commands.size(), 2u);
    EXPECT_EQ(stream.commands[1].offset, 4u);
    EXPECT_EQ(stream.commands[1].items[3].offset, 24u);
}

TEST_F(CommandBufferTest, EveryDeferredCommandKeepsItsOperands)
{
    VKCommandBuffer recorder(m_Device, m_Context->queueFamilyIndex);
    const VkImage image = FakeHandle<VkImage>(0x11);
    const VkImage other = FakeHandle<VkImage>(0x12);
    const VkBuffer buffer = FakeHandle<VkBuffer>(0x21);
    const VkBuffer otherBuffer = FakeHandle<VkBuffer>(0x22);
    const VkQueryPool pool = FakeHandle<VkQueryPool>(0x31);
    const VkImageSubresourceRange ranges[2] = {{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1},
                                               {VK_IMAGE_ASPECT_COLOR_BIT, 1, 2, 0, 1}};
    const VkClearValue clears[2] = {{{{0.25f, 0.5f, 0.75f, 1.0f}}}, {{{0.0f, 0.0f, 0.0f, 0.0f}}}};
    VkRenderPassBeginInfo begin = {};
    begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    begin.renderPass = FakeHandle<VkRenderPass>(0x41);
    begin.framebuffer = FakeHandle<VkFramebuffer>(0x42);
    begin.renderArea = {{1, 2}, {30, 40}};
    begin.clearValueCount = 2;
    begin.pClearValues = clears;
    VkImageCopy imageCopy = {};
    imageCopy.extent = {8, 8, 1};
    VkBufferImageCopy bufferImageCopy = {};
    bufferImageCopy.bufferOffset = 512;
    VkImageBlit blit = {};
    blit.dstOffsets[1] = {4, 4, 1};
    VkImageResolve resolve = {};
    resolve.extent = {2, 2, 1};
    const VkBufferCopy bufferCopy = {1, 2, 3};
    std::uint8_t record[kDeferredRecordSize];
    for (size_t i = 0; i < kDeferredRecordSize; ++i)
        record[i] = static_cast<std::uint8_t>(i * 3);

    recorder.BeginRenderPass(begin);
    recorder.ClearDepthStencilImage(image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, {0.5f, 7}, 1, ranges);
    recorder.ClearColorImage(image, VK_IMAGE_LAYOUT_GENERAL, clears[0].color, 2, ranges);
    recorder.CopyBuffer(buffer, otherBuffer, 1, &bufferCopy);
    recorder.CopyImage(image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, other, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                       &imageCopy);
    recorder.CopyBufferToImage(buffer, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &bufferImageCopy);
    recorder.CopyImageToBuffer(image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, 1, &bufferImageCopy);
    recorder.BlitImage(image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, other, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                       &blit, VK_FILTER_LINEAR);
    recorder.ResolveImage(image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, other, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                          &resolve);
    recorder.NoOperationWithRecord(record);
    recorder.NoOperation();
    recorder.WriteTimestamp(VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, pool, 5);
    recorder.CopyQueryResults(pool, 6, buffer);
    recorder.PipelineBarrier(VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0,
                             static_cast<const VkBufferMemoryBarrier*>(nullptr));

    const DecodedStream stream = Decode(recorder);
    ASSERT_TRUE(stream.complete);
    EXPECT_EQ(stream.end, recorder.GetStreamSize());
    EXPECT_EQ(Codes(stream), (std::vector<std::uint32_t>{1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 4}));
    const std::vector<DecodedCommand>& c = stream.commands;

    const VkRenderPassBeginInfo copiedBegin = c[0].Value<VkRenderPassBeginInfo>(0);
    EXPECT_EQ(copiedBegin.renderPass, begin.renderPass);
    EXPECT_EQ(copiedBegin.renderArea.extent.height, 40u);
    EXPECT_EQ(std::memcmp(c[0].items[1].bytes.data(), clears, sizeof(clears)), 0) << "the clear values follow";

    EXPECT_EQ(c[1].Handle(0), 0x11u);
    EXPECT_EQ(c[1].U32(1), static_cast<std::uint32_t>(VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL));
    EXPECT_EQ(c[1].Value<VkClearDepthStencilValue>(2).stencil, 7u);
    EXPECT_EQ(c[1].U32(3), 1u);
    EXPECT_EQ(c[2].U32(3), 2u);
    EXPECT_EQ(std::memcmp(c[2].items[4].bytes.data(), ranges, sizeof(ranges)), 0);
    EXPECT_EQ(c[3].Handle(1), 0x22u);
    EXPECT_EQ(c[3].Value<VkBufferCopy>(3).size, 3u);
    EXPECT_EQ(c[4].Handle(2), 0x12u);
    EXPECT_EQ(c[4].Value<VkImageCopy>(5).extent.width, 8u);
    EXPECT_EQ(c[5].U32(2), static_cast<std::uint32_t>(VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL));
    EXPECT_EQ(c[5].Value<VkBufferImageCopy>(4).bufferOffset, 512u);
    EXPECT_EQ(c[6].Handle(2), 0x21u);
    EXPECT_EQ(c[7].Value<VkImageBlit>(5).dstOffsets[1].x, 4);
    EXPECT_EQ(c[7].U32(6), static_cast<std::uint32_t>(VK_FILTER_LINEAR));
    EXPECT_EQ(c[8].Value<VkImageResolve>(5).extent.width, 2u);
    EXPECT_EQ(std::memcmp(c[9].items[0].bytes.data(), record, sizeof(record)), 0);
    EXPECT_TRUE(c[10].items.empty());
    EXPECT_EQ(c[11].U32(0), static_cast<std::uint32_t>(VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT));
    EXPECT_EQ(c[11].Handle(1), 0x31u);
    EXPECT_EQ(c[11].U32(2), 5u);
    EXPECT_EQ(c[12].U32(1), 6u);
    EXPECT_EQ(c[12].Handle(2), 0x21u);
    EXPECT_EQ(c[13].U32(2), 0u) << "an empty array is its count alone";

    // The stream grows past its first kilobyte and keeps its capacity over a reset.
    for (int i = 0; i < 100; ++i)
        recorder.CopyBuffer(buffer, otherBuffer, 1, &bufferCopy);
    EXPECT_TRUE(Decode(recorder).complete);
    EXPECT_EQ(Decode(recorder).commands.size(), 114u);
    recorder.Reset(1);
    EXPECT_EQ(recorder.GetStreamSize(), 0u);
}
