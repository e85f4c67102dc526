#pragma once
// Test helper: while it lives, the driver appears to have GPU memory apart from host memory. Memory
// type 0 is device-local on heap 0; type 1 is host-visible and cached but not coherent, on a heap
// that is not device-local. Buffers may take either; both are served by the driver's real type 0
// (lavapipe has only the one, coherent, so flushes and invalidations are valid on it), so the
// staging and flushing paths run under the validation layer.

#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

class ScopedSeparateMemoryTypes
{
public:
    ScopedSeparateMemoryTypes()
    {
        s_RealProperties = g_VulkanAPI.vkGetPhysicalDeviceMemoryProperties;
        s_RealRequirements = g_VulkanAPI.vkGetBufferMemoryRequirements;
        s_RealAllocate = g_VulkanAPI.vkAllocateMemory;
        g_VulkanAPI.vkGetPhysicalDeviceMemoryProperties = &Properties;
        g_VulkanAPI.vkGetBufferMemoryRequirements = &Requirements;
        g_VulkanAPI.vkAllocateMemory = &Allocate;
    }
    ~ScopedSeparateMemoryTypes()
    {
        g_VulkanAPI.vkGetPhysicalDeviceMemoryProperties = s_RealProperties;
        g_VulkanAPI.vkGetBufferMemoryRequirements = s_RealRequirements;
        g_VulkanAPI.vkAllocateMemory = s_RealAllocate;
    }
    ScopedSeparateMemoryTypes(const ScopedSeparateMemoryTypes&) = delete;
    ScopedSeparateMemoryTypes& operator=(const ScopedSeparateMemoryTypes&) = delete;

private:
    static VKAPI_ATTR void VKAPI_CALL Properties(VkPhysicalDevice device, VkPhysicalDeviceMemoryProperties* properties)
    {
        s_RealProperties(device, properties);
        properties->memoryHeapCount = 2;
        properties->memoryHeaps[1] = properties->memoryHeaps[0];
        properties->memoryHeaps[1].flags = 0;
        properties->memoryTypeCount = 2;
        properties->memoryTypes[0] = {VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0};
        properties->memoryTypes[1] = {VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_CACHED_BIT, 1};
    }
    static VKAPI_ATTR void VKAPI_CALL Requirements(VkDevice device, VkBuffer buffer,
                                                   VkMemoryRequirements* requirements)
    {
        s_RealRequirements(device, buffer, requirements);
        if ((requirements->memoryTypeBits & 1u) != 0)
            requirements->memoryTypeBits |= 2u;
    }
    static VKAPI_ATTR VkResult VKAPI_CALL Allocate(VkDevice device, const VkMemoryAllocateInfo* info,
                                                   const VkAllocationCallbacks* callbacks, VkDeviceMemory* memory)
    {
        VkMemoryAllocateInfo real = *info;
        real.memoryTypeIndex = 0;
        return s_RealAllocate(device, &real, callbacks, memory);
    }

    static inline PFN_vkGetPhysicalDeviceMemoryProperties s_RealProperties = nullptr;
    static inline PFN_vkGetBufferMemoryRequirements s_RealRequirements = nullptr;
    static inline PFN_vkAllocateMemory s_RealAllocate = nullptr;
};
