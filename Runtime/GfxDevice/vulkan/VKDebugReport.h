#pragma once
// The debug-report callback: registered on the instance (when "force-vulkan-layers" asks for
// diagnostics and the instance offers VK_EXT_debug_report), it prints the driver's and the layers'
// warnings and errors to the log, skipping a few known-noisy message codes. The callback never
// aborts the call that triggered the report.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

// Null when the instance has no vkCreateDebugReportCallbackEXT (logged) or creation failed.
VkDebugReportCallbackEXT CreateDebugReportCallback(VkInstance instance);
// Nothing for a null callback.
void DestroyDebugReportCallback(VkInstance instance, VkDebugReportCallbackEXT callback);

// The registered function: logs "VULKAN DEBUG: <severity> [<layer>, <code>]: <message>" unless
// the code is filtered out; always VK_FALSE.
VKAPI_ATTR VkBool32 VKAPI_CALL DebugReportCallback(VkDebugReportFlagsEXT flags,
                                                   VkDebugReportObjectTypeEXT objectType,
                                                   std::uint64_t object, std::size_t location,
                                                   std::int32_t messageCode, const char* layerPrefix,
                                                   const char* message, void* userData);
