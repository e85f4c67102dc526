#pragma once
// Transient per-frame data (dynamic vertices and indices, constants) for the Vulkan device: a chain
// of host-visible chunks from which callers take aligned pieces with one atomic add, so several
// recording threads allocate without a lock. A full chunk is retired, stamped with the frame that
// filled it, and taken again (oldest first) once the GPU has completed that frame; a chunk too small
// for a request is replaced by one at least four times the request. Optionally every chunk has a
// device-local twin that the written range is copied to before use. Rings whose memory is not
// host-coherent hand their written ranges to the device's flush list.

#include <atomic>
#include <cstdint>
#include <deque>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/GfxDevice/vulkan/VKBufferResource.h"
#include "Runtime/Threads/Mutex.h"

class MappedRangeFlushList;
class VKCommandBuffer;

enum VKRingKind : std::int32_t
{
    kVKRingGeometry = 0,
    kVKRingConstants = 1, // in host-cached memory where there is such a type
};

struct VKRingBufferChunk
{
    std::uint64_t size;
    // Runs past size once a request did not fit; every later request then fails on this chunk.
    std::atomic<std::uint64_t> writeOffset;
    std::uint64_t copiedOffset;  // bytes already copied to the twin
    std::uint64_t flushedOffset; // bytes already flushed
    VKBufferResource* hostBuffer;
    VKBufferResource* deviceBuffer; // the twin, or null
    std::uint8_t* mapped;
};

// A failed allocation has a null pointer, buffer and offset 0 and size 0.
struct VKRingAllocation
{
    void* pointer;
    VkBuffer buffer; // the twin's when the ring copies to device-local memory
    std::uint64_t offset;
    std::uint64_t size;
};

class VKRingBuffer
{
public:
    VKRingBuffer(VKBufferAllocator& allocator, VkBufferUsageFlags usage, std::uint64_t size, bool useDeviceLocalCopy,
                 std::uint32_t alignment, VKRingKind kind, MappedRangeFlushList* flushList);
    ~VKRingBuffer();
    VKRingBuffer(const VKRingBuffer&) = delete;
    VKRingBuffer& operator=(const VKRingBuffer&) = delete;

    // size bytes rounded up to the alignment. A refill copies what the full chunk holds through the
    // recorder and stamps the chunk with the frame.
    VKRingAllocation Allocate(std::uint64_t size, VKCommandBuffer* recorder, std::uint64_t frameNumber);
    // For rings without device-local twins.
    VKRingAllocation AllocateWithoutRecorder(std::uint64_t size, std::uint64_t frameNumber);

    // Hands the current chunk's unflushed range to the flush list, when the memory needs it.
    void FlushLocked();
    // Copies what the current chunk has written since the last copy to its twin (the device calls it
    // when it submits).
    void CopyPendingLocked(VKCommandBuffer& recorder);

    bool NeedsFlush() const { return m_NeedsFlush; }
    const VKRingBufferChunk* GetCurrentChunk() const { return m_Current.load(std::memory_order_acquire); }
    std::size_t GetRetiredCount() const { return m_Retired.size(); }

private:
    // A piece of the chunk without refill; null pointer when it does not fit.
    VKRingAllocation TryAllocate(VKRingBufferChunk& chunk, std::uint64_t size) const;
    VKRingBufferChunk* GetChunk(std::uint64_t size);
    void ReleaseChunk(VKRingBufferChunk* chunk);
    void DrainRetired();
    std::uint64_t Flush();
    void CopyPending(VKCommandBuffer* recorder);

    std::atomic<VKRingBufferChunk*> m_Current{nullptr};
    std::deque<VKRingBufferChunk*, stl_allocator<VKRingBufferChunk*, kMemGfxDevice>> m_Retired; // oldest first
    VKRingKind m_Kind;
    bool m_UseDeviceLocalCopy;
    VKBufferAllocator& m_Allocator;
    VkBufferUsageFlags m_Usage;
    Mutex m_Mutex;
    bool m_NeedsFlush = false;
    std::uint64_t m_Alignment;
    MappedRangeFlushList* m_FlushList;
    VkMemoryPropertyFlags m_HostMemory;
};
