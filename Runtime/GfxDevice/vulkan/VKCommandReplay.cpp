#include "Runtime/GfxDevice/vulkan/VKCommandReplay.h"

#include <cstring>

#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Reads a stream's items by the recorder's placement: each item at the next multiple of its
// alignment. Null once an item would run past the end.
class StreamReader
{
public:
    StreamReader(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}

    bool AtEnd() const { return m_Position >= m_Size; }
    std::size_t Position() const { return m_Position; }

    const std::uint8_t* Take(std::size_t size, std::size_t alignment)
    {
        const std::size_t start = (m_Position + alignment - 1) & ~(alignment - 1);
        if (start > m_Size || size > m_Size - start)
            return nullptr;
        m_Position = start + size;
        return m_Data + start;
    }
    template <class T>
    bool Read(T& value)
    {
        const std::uint8_t* place = Take(sizeof(T), alignof(T));
        if (place != nullptr)
            std::memcpy(&value, place, sizeof(T));
        return place != nullptr;
    }
    // A u32 count, then the elements (pointing into the stream); false when they do not fit.
    template <class T>
    bool ReadArray(std::uint32_t& count, const T*& items)
    {
        if (!Read(count))
            return false;
        items = nullptr;
        if (count == 0)
            return true;
        const std::uint8_t* place = Take(sizeof(T) * static_cast<std::size_t>(count), alignof(T));
        items = reinterpret_cast<const T*>(place);
        return place != nullptr;
    }

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
    std::size_t m_Position = 0;
};

VkCommandBuffer OpenPrimary(VKReplayState& state)
{
    if (state.primary == nullptr)
        return VK_NULL_HANDLE;
    if (state.primary->GetCommandBuffer() == VK_NULL_HANDLE)
        state.primary->Begin(kCommandBufferPrimary, VK_NULL_HANDLE, VK_NULL_HANDLE);
    return state.primary->GetCommandBuffer();
}

void ExecuteSecondaries(VKReplayState& state, VkCommandBuffer primary)
{
    if (state.pendingSecondaries.empty())
        return;
    g_VulkanAPI.vkCmdExecuteCommands(primary, static_cast<std::uint32_t>(state.pendingSecondaries.size()),
                                     state.pendingSecondaries.data());
    state.pendingSecondaries.clear();
}

void EndRenderPass(VKReplayState& state, VkCommandBuffer primary, VkRenderPass forNewFramebuffer,
                   VkRenderPass forSameFramebuffer)
{
    FlushBarriers(state);
    if (state.renderPassPending)
    {
        VkRenderPassBeginInfo& begin = state.pendingRenderPass;
        begin.renderPass = begin.framebuffer == state.lastFramebuffer ? forSameFramebuffer : forNewFramebuffer;
        state.lastFramebuffer = begin.framebuffer;
        g_VulkanAPI.vkCmdBeginRenderPass(primary, &begin, VK_SUBPASS_CONTENTS_SECONDARY_COMMAND_BUFFERS);
        state.renderPassPending = false;
    }
    else
        state.lastFramebuffer = VK_NULL_HANDLE;
    ExecuteSecondaries(state, primary);
    g_VulkanAPI.vkCmdEndRenderPass(primary);
}

// One command of a stream; false when its operands do not fit or the code is unknown.
bool ReplayCommand(VKReplayState& state, VkCommandBuffer primary, std::uint32_t code, StreamReader& reader)
{
    VkCommandBuffer secondary;
    VkImage image, source, destination;
    VkBuffer buffer, sourceBuffer;
    std::uint32_t layout = 0, sourceLayout = 0, stages[2] = {}, count = 0, value = 0;
    switch (code)
    {
        case kDeferredExecuteBuffer:
            if (!reader.Read(secondary))
                return false;
            FlushBarriers(state);
            if (state.renderPassPending)
                state.pendingSecondaries.push_back(secondary);
            else
                g_VulkanAPI.vkCmdExecuteCommands(primary, 1, &secondary);
            return true;
        case kDeferredBeginRenderPass:
        {
            VkRenderPassBeginInfo begin;
            if (!reader.Read(begin))
                return false;
            const std::uint8_t* clears = nullptr;
            if (begin.clearValueCount != 0 &&
                (clears = reader.Take(sizeof(VkClearValue) * begin.clearValueCount, alignof(VkClearValue))) == nullptr)
                return false;
            FlushBarriers(state);
            begin.pClearValues = reinterpret_cast<const VkClearValue*>(clears);
            state.pendingRenderPass = begin;
            state.renderPassPending = true;
            return true;
        }
        case kDeferredEndRenderPass:
        {
            VkRenderPass passes[2];
            if (!reader.Read(passes[0]) || !reader.Read(passes[1]))
                return false;
            EndRenderPass(state, primary, passes[0], passes[1]);
            return true;
        }
        case kDeferredImageBarriers:
        case kDeferredBufferBarriers:
        {
            VKBarrierBatch batch = {};
            if (!reader.Read(stages[0]) || !reader.Read(stages[1]))
                return false;
            batch.sourceStages = stages[0];
            batch.destinationStages = stages[1];
            const bool images = code == kDeferredImageBarriers;
            if (images ? !reader.ReadArray(batch.imageBarrierCount, batch.imageBarriers)
                       : !reader.ReadArray(batch.bufferBarrierCount, batch.bufferBarriers))
                return false;
            state.pendingBarriers.push_back(batch);
            return true;
        }
        case kDeferredClearDepthStencilImage:
        {
            VkClearDepthStencilValue clear;
            const VkImageSubresourceRange* ranges;
            if (!reader.Read(image) || !reader.Read(layout) || !reader.Read(clear) || !reader.ReadArray(count, ranges))
                return false;
            FlushBarriers(state);
            g_VulkanAPI.vkCmdClearDepthStencilImage(primary, image, static_cast<VkImageLayout>(layout), &clear, count,
                                                    ranges);
            return true;
        }
        case kDeferredClearColorImage:
        {
            VkClearColorValue clear;
            const VkImageSubresourceRange* ranges;
            if (!reader.Read(image) || !reader.Read(layout) || !reader.Read(clear) || !reader.ReadArray(count, ranges))
                return false;
            FlushBarriers(state);
            g_VulkanAPI.vkCmdClearColorImage(primary, image, static_cast<VkImageLayout>(layout), &clear, count, ranges);
            return true;
        }
        case kDeferredCopyBuffer:
        {
            const VkBufferCopy* regions;
            if (!reader.Read(sourceBuffer) || !reader.Read(buffer) || !reader.ReadArray(count, regions))
                return false;
            FlushBarriers(state);
            g_VulkanAPI.vkCmdCopyBuffer(primary, sourceBuffer, buffer, count, regions);
            return true;
        }
        case kDeferredCopyImage:
        case kDeferredResolveImage:
        case kDeferredBlitImage:
        {
            if (!reader.Read(source) || !reader.Read(sourceLayout) || !reader.Read(destination) || !reader.Read(layout))
                return false;
            const VkImageLayout from = static_cast<VkImageLayout>(sourceLayout);
            const VkImageLayout to = static_cast<VkImageLayout>(layout);
            if (code == kDeferredCopyImage)
            {
                const VkImageCopy* regions;
                if (!reader.ReadArray(count, regions))
                    return false;
                FlushBarriers(state);
                g_VulkanAPI.vkCmdCopyImage(primary, source, from, destination, to, count, regions);
            }
            else if (code == kDeferredResolveImage)
            {
                const VkImageResolve* regions;
                if (!reader.ReadArray(count, regions))
                    return false;
                FlushBarriers(state);
                g_VulkanAPI.vkCmdResolveImage(primary, source, from, destination, to, count, regions);
            }
            else
            {
                const VkImageBlit* regions;
                if (!reader.ReadArray(count, regions) || !reader.Read(value))
                    return false;
                FlushBarriers(state);
                g_VulkanAPI.vkCmdBlitImage(primary, source, from, destination, to, count, regions,
                                           static_cast<VkFilter>(value));
            }
            return true;
        }
        case kDeferredCopyBufferToImage:
        {
            const VkBufferImageCopy* regions;
            if (!reader.Read(buffer) || !reader.Read(image) || !reader.Read(layout) || !reader.ReadArray(count, regions))
                return false;
            FlushBarriers(state);
            g_VulkanAPI.vkCmdCopyBufferToImage(primary, buffer, image, static_cast<VkImageLayout>(layout), count,
                                               regions);
            return true;
        }
        case kDeferredCopyImageToBuffer:
        {
            const VkBufferImageCopy* regions;
            if (!reader.Read(image) || !reader.Read(layout) || !reader.Read(buffer) || !reader.ReadArray(count, regions))
                return false;
            FlushBarriers(state);
            g_VulkanAPI.vkCmdCopyImageToBuffer(primary, image, static_cast<VkImageLayout>(layout), buffer, count,
                                               regions);
            return true;
        }
        case kDeferredNoOperationWithRecord:
            return reader.Take(kDeferredRecordSize, 8) != nullptr;
        case kDeferredNoOperation:
            return true;
        case kDeferredWriteTimestamp:
        {
            VkQueryPool pool;
            if (!reader.Read(value) || !reader.Read(pool) || !reader.Read(count))
                return false;
            FlushBarriers(state);
            g_VulkanAPI.vkCmdWriteTimestamp(primary, static_cast<VkPipelineStageFlagBits>(value), pool, count);
            return true;
        }
        case kDeferredCopyQueryResults:
        {
            VkQueryPool pool;
            if (!reader.Read(pool) || !reader.Read(count) || !reader.Read(buffer))
                return false;
            FlushBarriers(state);
            g_VulkanAPI.vkCmdCopyQueryPoolResults(primary, pool, 0, count, buffer, 0, 16,
                                                  VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
            g_VulkanAPI.vkCmdResetQueryPool(primary, pool, 0, count);
            return true;
        }
        default:
            return false;
    }
}

// The recorder's buffers, each ended by an execute command, join the submit list.
bool JoinDirectBuffers(VKReplayState& state, VKCommandBuffer& recorder)
{
    if (recorder.GetCommandBuffer() != VK_NULL_HANDLE)
        recorder.End();
    StreamReader reader(recorder.GetStreamData(), recorder.GetStreamSize());
    std::uint32_t code = 0;
    VkCommandBuffer buffer;
    while (reader.Read(code) && code == kDeferredExecuteBuffer && reader.Read(buffer))
        state.submitList.push_back(buffer);
    return true;
}
} // namespace

void FlushBarriers(VKReplayState& state)
{
    if (state.pendingBarriers.empty())
        return;
    const VkCommandBuffer primary = OpenPrimary(state);
    for (const VKBarrierBatch& batch : state.pendingBarriers)
        g_VulkanAPI.vkCmdPipelineBarrier(primary, batch.sourceStages, batch.destinationStages, 0, 0, nullptr,
                                         batch.bufferBarrierCount, batch.bufferBarriers, batch.imageBarrierCount,
                                         batch.imageBarriers);
    state.pendingBarriers.clear();
}

void FlushPendingWork(VKReplayState& state)
{
    if (state.pendingBarriers.empty() && state.pendingSecondaries.empty())
        return;
    FlushBarriers(state);
    const VkCommandBuffer primary = OpenPrimary(state);
    if (primary != VK_NULL_HANDLE)
        ExecuteSecondaries(state, primary);
}

bool ReplayCommandBuffers(VKReplayState& state, VKCommandBuffer* const* recorders, std::uint32_t count)
{
    if (count == 0)
        return true;
    if (recorders[0]->GetMode() == kCommandBufferPrimary)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            JoinDirectBuffers(state, *recorders[i]);
        return true;
    }
    const VkCommandBuffer primary = OpenPrimary(state);
    if (primary == VK_NULL_HANDLE)
    {
        LogPrintf("Vulkan: recorded commands replayed without a primary command buffer\n");
        return false;
    }
    bool complete = true;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        StreamReader reader(recorders[i]->GetStreamData(), recorders[i]->GetStreamSize());
        std::uint32_t code = 0;
        while (!reader.AtEnd())
        {
            const std::size_t at = reader.Position();
            if (!reader.Read(code) || !ReplayCommand(state, primary, code, reader))
            {
                LogPrintf("Vulkan: recorded command stream cut short at byte %zu (command %u)\n", at, code);
                complete = false;
                break;
            }
        }
    }
    return complete;
}
