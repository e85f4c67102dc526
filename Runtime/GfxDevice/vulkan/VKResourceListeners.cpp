#include "Runtime/GfxDevice/vulkan/VKResourceListeners.h"

#include "Runtime/Core/RuntimeInitializeAndCleanup.h"

namespace
{
ResourceListenerRegistry s_Registry;

void ReleaseRegistry(void*)
{
    s_Registry.Release();
}

RegisterRuntimeInitializeAndCleanup s_ReleaseRegistry(nullptr, &ReleaseRegistry, 0, nullptr);
} // namespace

ResourceListenerRegistry::ResourceListenerRegistry()
    : m_Lists{dynamic_array<ResourceListener*>(kMemGfxDevice), dynamic_array<ResourceListener*>(kMemGfxDevice),
              dynamic_array<ResourceListener*>(kMemGfxDevice), dynamic_array<ResourceListener*>(kMemGfxDevice),
              dynamic_array<ResourceListener*>(kMemGfxDevice), dynamic_array<ResourceListener*>(kMemGfxDevice),
              dynamic_array<ResourceListener*>(kMemDynamicArray)}
{
}

ResourceListenerRegistry& GetResourceListenerRegistry()
{
    return s_Registry;
}

void ResourceListenerRegistry::Register(ResourceListener* listener, std::int32_t eventMask)
{
    ReadWriteSpinLockWriteScope guard(m_Lock);
    listener->eventMask = eventMask;
    for (int kind = 0; kind < kResourceEventKindCount; ++kind)
    {
        if ((eventMask & (1 << kind)) != 0)
            m_Lists[kind].push_back(listener);
    }
}

void ResourceListenerRegistry::Unregister(ResourceListener* listener)
{
    ReadWriteSpinLockWriteScope guard(m_Lock);
    for (int kind = 0; kind < kResourceEventKindCount; ++kind)
    {
        if ((listener->eventMask & (1 << kind)) == 0)
            continue;
        dynamic_array<ResourceListener*>& list = m_Lists[kind];
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (list[i] == listener)
            {
                list[i] = list.back();
                list.pop_back();
                break;
            }
        }
    }
}

#define MOXEL_VK_NOTIFY(function, kind, method, type)                                                        \
    void ResourceListenerRegistry::function(type handle)                                                     \
    {                                                                                                        \
        ReadWriteSpinLockReadScope guard(m_Lock);                                                           \
        for (ResourceListener* listener : m_Lists[kind])                                                     \
            listener->method(handle);                                                                        \
    }
MOXEL_VK_NOTIFY(NotifyDescriptorSetLayoutDestroyed, kResourceEventDescriptorSetLayoutDestroyed,
                OnDescriptorSetLayoutDestroyed, VkDescriptorSetLayout)
MOXEL_VK_NOTIFY(NotifyBufferDestroyed, kResourceEventBufferDestroyed, OnBufferDestroyed, VkBuffer)
MOXEL_VK_NOTIFY(NotifyDescriptorBufferDestroyed, kResourceEventDescriptorBufferDestroyed, OnDescriptorBufferDestroyed,
                VkBuffer)
MOXEL_VK_NOTIFY(NotifyImageDestroyed, kResourceEventImageDestroyed, OnImageDestroyed, VkImage)
MOXEL_VK_NOTIFY(NotifyImageViewDestroyed, kResourceEventImageViewDestroyed, OnImageViewDestroyed, VkImageView)
MOXEL_VK_NOTIFY(NotifyBufferViewDestroyed, kResourceEventBufferViewDestroyed, OnBufferViewDestroyed, VkBufferView)
#undef MOXEL_VK_NOTIFY

void ResourceListenerRegistry::NotifyFrameBoundary()
{
    ReadWriteSpinLockReadScope guard(m_Lock);
    for (ResourceListener* listener : m_Lists[kResourceEventFrameBoundary])
        listener->OnFrameBoundary();
}

void ResourceListenerRegistry::Release()
{
    ReadWriteSpinLockWriteScope guard(m_Lock);
    for (dynamic_array<ResourceListener*>& list : m_Lists)
        list.clear();
}
