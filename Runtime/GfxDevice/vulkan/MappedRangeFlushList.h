#pragma once
// The written ranges of the device's rings whose memory is not host-coherent, collected and flushed
// with one vkFlushMappedMemoryRanges call just before command buffers are submitted. With all rings
// coherent nothing registers and every call returns at once.
//
// Unthreaded, everything runs on the device's thread and no lock is taken. Threaded (graphics jobs
// on), ranges may be added from job threads while the submission thread flushes: the pending list
// is then touched only under a lock that costs one atomic operation when uncontended, and Vulkan is
// called outside it on a snapshot. Rings register during device construction only.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"
#include "Runtime/Threads/Semaphore.h"

class VKRingBuffer;

class MappedRangeFlushList
{
public:
    MappedRangeFlushList() = default;
    MappedRangeFlushList(const MappedRangeFlushList&) = delete;
    MappedRangeFlushList& operator=(const MappedRangeFlushList&) = delete;

    void Setup(bool threaded, VkDevice device);
    // A null ring is ignored.
    void RegisterRing(VKRingBuffer* ring);
    void AddRange(const VkMappedMemoryRange& range);
    // Unthreaded, flushes and empties the pending ranges. Threaded, first has every ring publish
    // what it wrote, then flushes every range added since the last ClearPending.
    void Flush();
    // A new recording begins.
    void ClearPending();

    std::size_t GetPendingCount() const { return m_Pending.size(); }
    std::size_t GetRingCount() const { return m_Rings.size(); }

private:
    // A lock whose uncontended use makes no system call: the count says how many want it, and
    // those after the first wait on the semaphore.
    void Lock();
    void Unlock();

    bool m_Threaded = false;
    VkDevice m_Device = VK_NULL_HANDLE;
    std::atomic<std::int32_t> m_LockCount{0};
    Semaphore m_LockSemaphore;
    dynamic_array<VkMappedMemoryRange> m_Pending{kMemGfxDevice};
    dynamic_array<VkMappedMemoryRange> m_FlushCopy{kMemGfxDevice};
    dynamic_array<VKRingBuffer*> m_Rings{kMemGfxDevice};
};

// The name the rest of the device uses.
using MappedMemoryFlushList = MappedRangeFlushList;
