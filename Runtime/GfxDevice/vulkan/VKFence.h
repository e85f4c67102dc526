#pragma once
// The frame fences: the CPU runs at most a fixed number of frames ahead of the GPU. Each submitted
// frame takes one fence of a small pool; the completed-frame count, advanced as the fences signal,
// is the clock every GPU object's last-use frame is compared with (an object stamped with frame F
// is in use while F is greater than the completed-frame count). Everything but GetCompletedFrame
// runs on the thread that ends frames; GetCompletedFrame may be read from any thread.

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

namespace FrameFences
{
// Creates count unsignalled fences; returns the number of the first frame (completed count + 1).
std::uint64_t Init(VkDevice device, std::uint64_t count);
// Takes a free fence for the frame being submitted, resets it, counts it in flight and increments
// the frame counter. Call RetireCompleted first: with every fence in flight the oldest is waited
// for here, so there is always one to take. Null only when the pool has no fence at all.
VkFence NextFrameFence(VkDevice device, std::uint64_t* frameCounter);
// Waits for the oldest fence when every fence is in flight, then retires, oldest first, the ones
// that have signalled, up to the first that has not. True unless the device was lost (a wait that
// fails); the frames of failed fences count as completed either way, so nothing waits for ever.
bool RetireCompleted(VkDevice device);
std::uint64_t GetCompletedFrame();
// Waits for every fence in flight, counts all frames in flight as completed and destroys the pool.
void Shutdown(VkDevice device);

// The fences now free and in flight (for the frame code's checks and the tests).
std::uint64_t GetFreeCount();
std::uint64_t GetInFlightCount();
} // namespace FrameFences

// One fence, signalled when the flag is set.
VkFence CreateFence(VkDevice device, bool signaled);

// Whether an object stamped with the frame may still be used by the GPU.
inline bool IsResourceInUse(const std::uint64_t* lastUseFrame)
{
    return FrameFences::GetCompletedFrame() < *lastUseFrame;
}
inline void StampResource(std::uint64_t* lastUseFrame, std::uint64_t frame)
{
    *lastUseFrame = frame;
}
