#pragma once
// The process's one Vulkan context: the instance (with the layers and instance extensions chosen
// for it), the physical device, the graphics queue family, the enabled device features and
// extensions, the logical device and its queue. InitializeVulkanContext fills it once when the
// Vulkan device is created; the Vulkan detection of the device choice makes only a throw-away
// instance with CreateVulkanInstance. Everything here runs on the main thread during device choice
// and creation; afterwards the record and its name lists are only read, from any thread.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

class LazyStringList;

struct VKContext
{
    VkInstance instance;
    VkPhysicalDevice physicalDevice; // the first one the instance lists
    VkDevice device;
    VkQueue graphicsQueue; // queue 0 of queueFamilyIndex
    VkQueue presentQueue;  // the same queue, for the swap chain
    std::uint32_t queueFamilyIndex;
    // Names of what is enabled; the extension names point into the requested lists below.
    dynamic_array<const char*> enabledLayers;
    dynamic_array<const char*> enabledInstanceExtensions;
    dynamic_array<const char*> enabledDeviceExtensions;
    VkPhysicalDeviceFeatures enabledFeatures;
    // The physical device's granule of flushes and invalidations of mapped memory.
    VkDeviceSize nonCoherentAtomSize;
    // Installed when "force-vulkan-layers" asks for diagnostics and the instance offers
    // VK_EXT_debug_report; null otherwise.
    VkDebugReportCallbackEXT debugReportCallback;
};

// The record (its handles are null until InitializeVulkanContext succeeded).
VKContext& GetVulkanContext();

// Loads the library, creates the instance, loads the instance entry points, creates the logical
// device and reads the format properties. Null when the library cannot be loaded, the instance or
// device cannot be made, there is no physical device or no graphics queue family, or an entry point
// the device calls is missing; the handles are then null again.
VKContext* InitializeVulkanContext();

// Creates an instance for application and engine "Moxel" on Vulkan 1.0 with the layers that
// "force-vulkan-layers" asks for and the requested instance extensions the system offers (the
// surface, display and Xlib-surface ones always requested). Null when vkCreateInstance fails.
VkInstance CreateVulkanInstance();

// Destroys the logical device, then the instance, and clears both handles.
void DestroyVulkanContext();

// Whether the name is in the enabled list (exact comparison).
bool IsDeviceExtensionEnabled(const char* name);
bool IsInstanceExtensionEnabled(const char* name);
bool IsLayerEnabled(const char* name);

// Asks for an extension to be enabled when offered; effective only before the instance or device
// is created. A name asked for twice is kept once.
void RequestInstanceExtension(const char* name);
void RequestDeviceExtension(const char* name);

// Fills enabled, in the order of available, with the requested names that available offers
// (pointers to the requested strings), an available name listed twice counting once, and logs the
// count and each distinct available name with whether it was enabled.
void SelectExtensions(const dynamic_array<VkExtensionProperties>& available, LazyStringList& requested,
                      dynamic_array<const char*>& enabled);

// The properties of a core format (1 to 184) as the context's physical device reported them when
// the context was made; all zero for other formats or before that.
const VkFormatProperties& GetVulkanFormatProperties(int format);
