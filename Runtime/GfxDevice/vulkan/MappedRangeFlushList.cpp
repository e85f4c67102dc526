#include "Runtime/GfxDevice/vulkan/MappedRangeFlushList.h"

#include "Runtime/GfxDevice/vulkan/VKRingBuffer.h"

void MappedRangeFlushList::Setup(bool threaded, VkDevice device)
{
    m_Threaded = threaded;
    m_Device = device;
    m_LockCount.store(0, std::memory_order_relaxed);
    m_Pending.clear();
    m_FlushCopy.clear();
    m_Rings.clear();
}

void MappedRangeFlushList::Lock()
{
    if (m_LockCount.fetch_add(1, std::memory_order_acquire) > 0)
    {
        // A failed wait is reported by the semaphore; going on without the lock would race on
        // the pending list, so wait again.
        while (!m_LockSemaphore.WaitForSignal())
        {
        }
    }
}

void MappedRangeFlushList::Unlock()
{
    if (m_LockCount.fetch_sub(1, std::memory_order_release) > 1)
        m_LockSemaphore.Signal();
}

void MappedRangeFlushList::RegisterRing(VKRingBuffer* ring)
{
    if (ring != nullptr)
        m_Rings.push_back(ring);
}

void MappedRangeFlushList::AddRange(const VkMappedMemoryRange& range)
{
    if (m_Rings.empty())
        return;
    if (!m_Threaded)
    {
        m_Pending.push_back(range);
        return;
    }
    Lock();
    m_Pending.push_back(range);
    Unlock();
}

void MappedRangeFlushList::Flush()
{
    if (m_Rings.empty())
        return;
    if (!m_Threaded)
    {
        if (!m_Pending.empty())
            g_VulkanAPI.vkFlushMappedMemoryRanges(m_Device, static_cast<std::uint32_t>(m_Pending.size()),
                                                  m_Pending.data());
        m_Pending.clear();
        return;
    }
    for (VKRingBuffer* ring : m_Rings)
        ring->FlushLocked();
    Lock();
    if (m_Pending.empty())
    {
        Unlock();
        return;
    }
    m_FlushCopy.assign(m_Pending.begin(), m_Pending.end());
    Unlock();
    g_VulkanAPI.vkFlushMappedMemoryRanges(m_Device, static_cast<std::uint32_t>(m_FlushCopy.size()),
                                          m_FlushCopy.data());
}

void MappedRangeFlushList::ClearPending()
{
    if (m_Rings.empty())
        return;
    if (!m_Threaded)
    {
        m_Pending.clear();
        return;
    }
    Lock();
    m_Pending.clear();
    Unlock();
}
