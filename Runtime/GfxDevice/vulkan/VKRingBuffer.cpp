#include "Runtime/GfxDevice/vulkan/VKRingBuffer.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/vulkan/MappedRangeFlushList.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"

namespace
{
constexpr VkMemoryPropertyFlags kHostCached = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
constexpr VkBufferUsageFlags kTwinUsage = VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
} // namespace

VKRingBuffer::VKRingBuffer(VKBufferAllocator& allocator, VkBufferUsageFlags usage, std::uint64_t size,
                           bool useDeviceLocalCopy, std::uint32_t alignment, VKRingKind kind,
                           MappedRangeFlushList* flushList)
    : m_Kind(kind), m_UseDeviceLocalCopy(useDeviceLocalCopy), m_Allocator(allocator), m_Usage(usage),
      m_Alignment(alignment != 0 ? alignment : 1), m_FlushList(flushList)
{
    const bool hasCachedType = FindMemoryType(allocator.GetMemoryProperties(), ~0u, kHostCached) >= 0;
    m_HostMemory = m_Kind == kVKRingConstants && hasCachedType
                       ? kHostCached
                       : static_cast<VkMemoryPropertyFlags>(VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    VKRingBufferChunk* chunk = GetChunk(size);
    m_Current.store(chunk, std::memory_order_release);
    if (chunk != nullptr && chunk->hostBuffer != nullptr && !chunk->hostBuffer->IsHostCoherent())
    {
        m_NeedsFlush = true;
        if (m_FlushList != nullptr)
            m_FlushList->RegisterRing(this);
    }
}

VKRingBuffer::~VKRingBuffer()
{
    ReleaseChunk(m_Current.exchange(nullptr));
    DrainRetired();
}

void VKRingBuffer::ReleaseChunk(VKRingBufferChunk* chunk)
{
    if (chunk == nullptr)
        return;
    m_Allocator.GetReleaseQueue().Release(chunk->hostBuffer);
    m_Allocator.GetReleaseQueue().Release(chunk->deviceBuffer);
    MOXEL_DELETE(chunk, kMemGfxDevice);
}

void VKRingBuffer::DrainRetired()
{
    for (VKRingBufferChunk* chunk : m_Retired)
        ReleaseChunk(chunk);
    m_Retired.clear();
}

VKRingBufferChunk* VKRingBuffer::GetChunk(std::uint64_t size)
{
    if (!m_Retired.empty())
    {
        VKRingBufferChunk* oldest = m_Retired.front();
        if (oldest->size < size)
        {
            DrainRetired();
        }
        else if (!oldest->hostBuffer->IsInUse())
        {
            m_Retired.pop_front();
            oldest->writeOffset.store(0, std::memory_order_relaxed);
            oldest->copiedOffset = 0;
            oldest->flushedOffset = 0;
            return oldest;
        }
    }
    VKBufferResource* host = m_Allocator.CreateBuffer(size, m_Usage, m_HostMemory);
    if (host == nullptr || host->GetMapped() == nullptr)
    {
        m_Allocator.GetReleaseQueue().Release(host);
        return nullptr;
    }
    VKBufferResource* twin = nullptr;
    if (m_UseDeviceLocalCopy)
    {
        twin = m_Allocator.CreateBuffer(size, kTwinUsage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        if (twin == nullptr)
        {
            m_Allocator.GetReleaseQueue().Release(host);
            return nullptr;
        }
    }
    VKRingBufferChunk* chunk = MOXEL_NEW(VKRingBufferChunk, kMemGfxDevice);
    chunk->size = size;
    chunk->writeOffset.store(0, std::memory_order_relaxed);
    chunk->copiedOffset = 0;
    chunk->flushedOffset = 0;
    chunk->hostBuffer = host;
    chunk->deviceBuffer = twin;
    chunk->mapped = static_cast<std::uint8_t*>(host->GetMapped());
    return chunk;
}

VKRingAllocation VKRingBuffer::TryAllocate(VKRingBufferChunk& chunk, std::uint64_t size) const
{
    const std::uint64_t old = chunk.writeOffset.fetch_add(size, std::memory_order_relaxed);
    if (old > chunk.size || size > chunk.size - old)
        return VKRingAllocation{};
    const VKBufferResource* bound = chunk.deviceBuffer != nullptr ? chunk.deviceBuffer : chunk.hostBuffer;
    return VKRingAllocation{chunk.mapped + old, bound->GetBuffer(), old, size};
}

VKRingAllocation VKRingBuffer::Allocate(std::uint64_t size, VKCommandBuffer* recorder, std::uint64_t frameNumber)
{
    const std::uint64_t requested = size;
    size = RoundUp(size, m_Alignment);
    VKRingAllocation result = {};
    if (VKRingBufferChunk* chunk = m_Current.load(std::memory_order_acquire))
        result = TryAllocate(*chunk, size);
    if (result.pointer == nullptr)
    {
        Mutex::AutoLock lock(m_Mutex);
        VKRingBufferChunk* full = m_Current.load(std::memory_order_acquire);
        if (full != nullptr)
            result = TryAllocate(*full, size);
        if (result.pointer == nullptr)
        {
            std::uint64_t newSize = size;
            if (full != nullptr)
            {
                full->hostBuffer->Stamp(frameNumber);
                CopyPending(recorder);
                m_Retired.push_back(full);
                newSize = full->size < 2 * size ? 4 * size : full->size;
            }
            VKRingBufferChunk* next = GetChunk(newSize);
            m_Current.store(next, std::memory_order_release);
            if (next != nullptr)
                result = TryAllocate(*next, size);
        }
    }
    if (result.pointer != nullptr)
        result.size = requested;
    return result;
}

VKRingAllocation VKRingBuffer::AllocateWithoutRecorder(std::uint64_t size, std::uint64_t frameNumber)
{
    return Allocate(size, nullptr, frameNumber);
}

std::uint64_t VKRingBuffer::Flush()
{
    VKRingBufferChunk* chunk = m_Current.load(std::memory_order_acquire);
    if (chunk == nullptr)
        return 0;
    const std::uint64_t written = chunk->writeOffset.load(std::memory_order_acquire);
    const std::uint64_t used = written < chunk->size ? written : chunk->size;
    if (m_NeedsFlush && chunk->flushedOffset < used && m_FlushList != nullptr)
    {
        // MakeMappedRange widens the range to whole atoms and keeps it inside the allocation.
        m_FlushList->AddRange(MakeMappedRange(*chunk->hostBuffer->GetAllocation(), chunk->flushedOffset,
                                              used - chunk->flushedOffset, GetVulkanContext().nonCoherentAtomSize));
        chunk->flushedOffset = used;
    }
    return used;
}

void VKRingBuffer::CopyPending(VKCommandBuffer* recorder)
{
    const std::uint64_t used = Flush();
    VKRingBufferChunk* chunk = m_Current.load(std::memory_order_acquire);
    if (!m_UseDeviceLocalCopy || chunk == nullptr || recorder == nullptr || chunk->copiedOffset >= used)
        return;
    const VkBufferCopy region = {chunk->copiedOffset, chunk->copiedOffset, used - chunk->copiedOffset};
    recorder->CopyBuffer(chunk->hostBuffer->GetBuffer(), chunk->deviceBuffer->GetBuffer(), 1, &region);
    chunk->copiedOffset = used;
    chunk->hostBuffer->Stamp(recorder->GetFrameNumber());
    chunk->deviceBuffer->Stamp(recorder->GetFrameNumber());
}

void VKRingBuffer::FlushLocked()
{
    if (!m_NeedsFlush)
        return;
    Mutex::AutoLock lock(m_Mutex);
    Flush();
}

void VKRingBuffer::CopyPendingLocked(VKCommandBuffer& recorder)
{
    Mutex::AutoLock lock(m_Mutex);
    CopyPending(&recorder);
}
