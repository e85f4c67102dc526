#pragma once
// The base of every Vulkan object whose destruction must wait for the GPU, and the queue that
// destroys such objects once the frame that last used them has completed. An object is stamped
// with the recording frame every time a command buffer is about to use it; it is in use while that
// frame is later than the completed-frame count of the frame fences.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/VKFence.h"
#include "Runtime/Threads/Mutex.h"

class VKResource
{
public:
    VKResource() = default;
    virtual ~VKResource() = default;
    VKResource(const VKResource&) = delete;
    VKResource& operator=(const VKResource&) = delete;

    std::uint64_t* GetLastUseFrame() { return &m_LastUseFrame; }
    bool IsInUse() const { return IsResourceInUse(&m_LastUseFrame); }
    void Stamp(std::uint64_t frame) { StampResource(&m_LastUseFrame, frame); }

private:
    std::uint64_t m_LastUseFrame = 0;
};

// Any thread may release; the frame thread collects.
class DeferredReleaseQueue
{
public:
    DeferredReleaseQueue() = default;
    ~DeferredReleaseQueue() { DestroyAll(); }
    DeferredReleaseQueue(const DeferredReleaseQueue&) = delete;
    DeferredReleaseQueue& operator=(const DeferredReleaseQueue&) = delete;

    // Destroys the object at once when the GPU is done with it, else queues it; null is ignored.
    void Release(VKResource* resource);
    // Destroys the queued objects whose frames have completed.
    void CollectCompleted();
    // Destroys every queued object (the device has waited for idle).
    void DestroyAll();

    std::size_t GetQueuedCount();

private:
    Mutex m_Mutex;
    dynamic_array<VKResource*> m_Queued{kMemGfxDevice};
};
