#pragma once
// Replay of recorders' deferred command streams onto one primary command buffer, in stream order:
// barriers are hoisted out of render passes (recorded just before the next command that needs
// them), a render pass is begun only when its end is seen, with the variant for a framebuffer that
// repeats the previous pass's, and the secondary buffers recorded inside it are executed in it. The
// pending state carries over from one stream to the next and from one replay to the next, so a
// pass may begin in one recorder's stream and end in a later one's. Used by the task executor on
// the thread that submits; the streams must stay unchanged until their frame is done.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

class VKCommandBuffer;

// Barriers of one recorded barrier command; the arrays point into the stream.
struct VKBarrierBatch
{
    VkPipelineStageFlags sourceStages;
    VkPipelineStageFlags destinationStages;
    std::uint32_t bufferBarrierCount;
    const VkBufferMemoryBarrier* bufferBarriers;
    std::uint32_t imageBarrierCount;
    const VkImageMemoryBarrier* imageBarriers;
};

struct VKReplayState
{
    VKCommandBuffer* primary = nullptr;
    // Command buffers for the next queue submission, in order.
    dynamic_array<VkCommandBuffer> submitList{kMemGfxDevice};
    dynamic_array<VkCommandBuffer> pendingSecondaries{kMemGfxDevice};
    dynamic_array<VKBarrierBatch> pendingBarriers{kMemGfxDevice};
    // The begin of the pass whose end has not been seen yet (its clear values point into the stream).
    bool renderPassPending = false;
    VkRenderPassBeginInfo pendingRenderPass = {};
    VkFramebuffer lastFramebuffer = VK_NULL_HANDLE;
};

// Replays the recorders' streams. When the first recorder records straight into primary buffers,
// each recorder's buffers are ended and joined to the submit list instead. A stream with a command
// this replay does not know is reported and replayed no further. False when a stream was cut short
// or there was no primary buffer to replay into.
bool ReplayCommandBuffers(VKReplayState& state, VKCommandBuffer* const* recorders, std::uint32_t count);

// Records the pending barriers into the primary buffer (begun when it is not open) and forgets them.
void FlushBarriers(VKReplayState& state);
// Records what a submission must not leave behind: pending barriers, then pending secondary buffers.
void FlushPendingWork(VKReplayState& state);
