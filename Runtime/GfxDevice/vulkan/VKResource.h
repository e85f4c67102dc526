#pragma once
// The base of every Vulkan object whose destruction must wait for the GPU, and the queue that
// destroys such objects once the frame that last used them has completed. An object is stamped
// with the recording frame every time a command buffer is about to use it; it is in use while that
// frame is later than the completed-frame count of the frame fences. Recording threads stamp while
// the frame thread tests, so the last-use frame is atomic.
//
// The queue is first in, first out: processing stops at the first object still in use, so an
// object never outlives the objects released before it by less than their frames.

#include <atomic>
#include <cstdint>
#include <deque>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/GfxDevice/vulkan/VKFence.h"
#include "Runtime/Threads/Mutex.h"

class VKResource
{
public:
    VKResource() = default;
    virtual ~VKResource() = default;
    VKResource(const VKResource&) = delete;
    VKResource& operator=(const VKResource&) = delete;

    std::uint64_t GetLastUseFrame() const { return m_LastUseFrame.load(std::memory_order_acquire); }
    bool IsInUse() const { return FrameFences::GetCompletedFrame() < GetLastUseFrame(); }
    // Bookkeeping of the GPU's use, not of the object's value: objects read through const
    // references are stamped too.
    void Stamp(std::uint64_t frame) const { m_LastUseFrame.store(frame, std::memory_order_release); }
    void SetLastUse(std::uint64_t frame) const { Stamp(frame); }

private:
    mutable std::atomic<std::uint64_t> m_LastUseFrame{0};
};

// Any thread may release; the frame thread processes.
class DeferredReleaseQueue
{
public:
    // DestroyAll waits for the device to be idle when it is given one.
    explicit DeferredReleaseQueue(VkDevice device = VK_NULL_HANDLE) : m_Device(device) {}
    ~DeferredReleaseQueue() { DestroyAll(); }
    DeferredReleaseQueue(const DeferredReleaseQueue&) = delete;
    DeferredReleaseQueue& operator=(const DeferredReleaseQueue&) = delete;

    VkDevice GetDevice() const { return m_Device; }

    // Destroys the object at once when the GPU is done with it and the flag is clear, else
    // queues it; null is ignored.
    void Release(VKResource* resource, bool alwaysDefer = false);
    // Appends the object to the queue.
    void Push(VKResource* resource);
    // Destroys queued objects from the front while their frames have completed, stopping at the
    // first one still in use.
    void Process();
    // Waits for the device to be idle (when the queue has one), then destroys every queued object,
    // also those their destructors release into the queue.
    void DestroyAll();

    std::size_t GetQueuedCount();

private:
    using Queue = std::deque<VKResource*, stl_allocator<VKResource*, kMemGfxDevice>>;

    VkDevice m_Device;
    Mutex m_Mutex;
    Queue m_Queued;
};
using VKDeletionQueue = DeferredReleaseQueue;

// Releases the object through the queue (the name the image code uses).
inline void ReleaseResource(DeferredReleaseQueue& queue, VKResource* resource, bool alwaysDefer = false)
{
    queue.Release(resource, alwaysDefer);
}
