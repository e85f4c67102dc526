/* A stand-in for the Vulkan loader library for the loading tests: it exports the bootstrap entry
   points (all but vkGetPhysicalDeviceProperties when FAKE_LOADER_WITHOUT_PROPERTIES is set), each
   of which fails, so nothing can go on to make an instance with it. */

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan_core.h>

#define FAKE_EXPORT __attribute__((visibility("default")))

FAKE_EXPORT PFN_vkVoidFunction vkGetInstanceProcAddr(VkInstance instance, const char* name)
{
    (void)instance;
    (void)name;
    return 0;
}

FAKE_EXPORT VkResult vkCreateInstance(const VkInstanceCreateInfo* info, const VkAllocationCallbacks* allocator,
                                      VkInstance* instance)
{
    (void)info;
    (void)allocator;
    *instance = 0;
    return VK_ERROR_INITIALIZATION_FAILED;
}

FAKE_EXPORT void vkDestroyInstance(VkInstance instance, const VkAllocationCallbacks* allocator)
{
    (void)instance;
    (void)allocator;
}

FAKE_EXPORT VkResult vkEnumerateInstanceExtensionProperties(const char* layer, uint32_t* count,
                                                            VkExtensionProperties* properties)
{
    (void)layer;
    (void)properties;
    *count = 0;
    return VK_SUCCESS;
}

FAKE_EXPORT VkResult vkEnumerateInstanceLayerProperties(uint32_t* count, VkLayerProperties* properties)
{
    (void)properties;
    *count = 0;
    return VK_SUCCESS;
}

FAKE_EXPORT VkResult vkEnumeratePhysicalDevices(VkInstance instance, uint32_t* count, VkPhysicalDevice* devices)
{
    (void)instance;
    (void)devices;
    *count = 0;
    return VK_SUCCESS;
}

#ifndef FAKE_LOADER_WITHOUT_PROPERTIES
FAKE_EXPORT void vkGetPhysicalDeviceProperties(VkPhysicalDevice device, VkPhysicalDeviceProperties* properties)
{
    (void)device;
    (void)properties;
}
#endif
