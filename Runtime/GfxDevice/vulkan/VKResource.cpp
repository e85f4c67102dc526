#include "Runtime/GfxDevice/vulkan/VKResource.h"

#include "Runtime/Allocator/MemoryMacros.h"

void DeferredReleaseQueue::Release(VKResource* resource, bool alwaysDefer)
{
    if (resource == nullptr)
        return;
    if (!alwaysDefer && !resource->IsInUse())
    {
        MOXEL_DELETE(resource, kMemGfxDevice);
        return;
    }
    Push(resource);
}

void DeferredReleaseQueue::Push(VKResource* resource)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Queued.push_back(resource);
}

void DeferredReleaseQueue::Process()
{
    Queue completed;
    {
        Mutex::AutoLock lock(m_Mutex);
        while (!m_Queued.empty() && !m_Queued.front()->IsInUse())
        {
            completed.push_back(m_Queued.front());
            m_Queued.pop_front();
        }
    }
    // Destroyed outside the lock: a destructor may release further objects.
    for (VKResource* resource : completed)
        MOXEL_DELETE(resource, kMemGfxDevice);
}

void DeferredReleaseQueue::DestroyAll()
{
    if (m_Device != VK_NULL_HANDLE && g_VulkanAPI.vkDeviceWaitIdle != nullptr)
        g_VulkanAPI.vkDeviceWaitIdle(m_Device);
    // A destructor may release further objects into the queue (a shader's sub-program releases
    // its GPU program): the queue is emptied until nothing comes back.
    for (;;)
    {
        Queue all;
        {
            Mutex::AutoLock lock(m_Mutex);
            all.swap(m_Queued);
        }
        if (all.empty())
            return;
        for (VKResource* resource : all)
            MOXEL_DELETE(resource, kMemGfxDevice);
    }
}

std::size_t DeferredReleaseQueue::GetQueuedCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Queued.size();
}
