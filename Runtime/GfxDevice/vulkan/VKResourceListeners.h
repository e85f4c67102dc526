#pragma once
// The switchboard through which caches of Vulkan objects hear that an object they may refer to is
// about to be destroyed, and that the objects of completed frames were collected. Caches register
// for the kinds they care about; the code that destroys an object announces it just before the
// vkDestroy call. Programs register from whichever thread makes them while the device announces
// from its own, so the lists are guarded by a reader/writer lock: announcements read (several at
// once, nested ones too), registrations and removals write, and a removal waits until running
// announcements are done with the listener. A listener must not register or unregister from
// inside an announcement (that would wait for itself).

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

enum ResourceEventKind
{
    kResourceEventDescriptorSetLayoutDestroyed = 0,
    kResourceEventBufferDestroyed = 1,
    // A buffer whose usage has a uniform or storage (texel) buffer bit (usage bits 0x3C).
    kResourceEventDescriptorBufferDestroyed = 2,
    kResourceEventImageDestroyed = 3,
    kResourceEventImageViewDestroyed = 4,
    kResourceEventFrameBoundary = 5,
    kResourceEventBufferViewDestroyed = 6,
    kResourceEventKindCount = 7,
};

class ResourceListener
{
public:
    virtual ~ResourceListener() = default;
    virtual void OnDescriptorSetLayoutDestroyed(VkDescriptorSetLayout) {}
    virtual void OnBufferDestroyed(VkBuffer) {}
    virtual void OnDescriptorBufferDestroyed(VkBuffer) {}
    virtual void OnImageDestroyed(VkImage) {}
    virtual void OnImageViewDestroyed(VkImageView) {}
    virtual void OnFrameBoundary() {}
    virtual void OnBufferViewDestroyed(VkBufferView) {}

    // Bit k set for each event kind k the listener takes; set before registering.
    std::int32_t eventMask = 0;
};

class ResourceListenerRegistry
{
public:
    ResourceListenerRegistry();

    // Appends the listener to the list of every kind in the mask, which it keeps as its own.
    void Register(ResourceListener* listener, std::int32_t eventMask);
    // Takes the listener out of the lists of its own mask (the last entry of each list takes its
    // place); a list that does not hold it is left alone.
    void Unregister(ResourceListener* listener);

    void NotifyDescriptorSetLayoutDestroyed(VkDescriptorSetLayout layout);
    void NotifyBufferDestroyed(VkBuffer buffer);
    void NotifyDescriptorBufferDestroyed(VkBuffer buffer);
    void NotifyImageDestroyed(VkImage image);
    void NotifyImageViewDestroyed(VkImageView view);
    void NotifyFrameBoundary();
    void NotifyBufferViewDestroyed(VkBufferView view);

    // Frees the lists' storage (at the runtime's clean-up).
    void Release();

private:
    dynamic_array<ResourceListener*> m_Lists[kResourceEventKindCount];
    ReadWriteSpinLock m_Lock;
};

ResourceListenerRegistry& GetResourceListenerRegistry();
