#include "Runtime/GfxDevice/vulkan/VKResource.h"

#include "Runtime/Allocator/MemoryMacros.h"

void DeferredReleaseQueue::Release(VKResource* resource)
{
    if (resource == nullptr)
        return;
    if (!resource->IsInUse())
    {
        MOXEL_DELETE(resource, kMemGfxDevice);
        return;
    }
    Mutex::AutoLock lock(m_Mutex);
    m_Queued.push_back(resource);
}

void DeferredReleaseQueue::CollectCompleted()
{
    dynamic_array<VKResource*> completed(kMemGfxDevice);
    {
        Mutex::AutoLock lock(m_Mutex);
        std::size_t kept = 0;
        for (VKResource* resource : m_Queued)
        {
            if (resource->IsInUse())
                m_Queued[kept++] = resource;
            else
                completed.push_back(resource);
        }
        m_Queued.resize(kept);
    }
    // Destroyed outside the lock: a destructor may release further objects.
    for (VKResource* resource : completed)
        MOXEL_DELETE(resource, kMemGfxDevice);
}

void DeferredReleaseQueue::DestroyAll()
{
    dynamic_array<VKResource*> all(kMemGfxDevice);
    {
        Mutex::AutoLock lock(m_Mutex);
        all.swap(m_Queued);
    }
    for (VKResource* resource : all)
        MOXEL_DELETE(resource, kMemGfxDevice);
}

std::size_t DeferredReleaseQueue::GetQueuedCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Queued.size();
}
