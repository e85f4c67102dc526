#pragma once
// Names of Vulkan results for the device's error reports, and the report itself.

#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

// The standard name of the result ("VK_SUCCESS", "VK_ERROR_DEVICE_LOST", ...) for the results of
// the core API and of the surface, swap-chain, display, validation and NV shader extensions;
// "Unknown error" for any other value.
const char* VkResultToString(VkResult result);
inline const char* VkResultName(VkResult result)
{
    return VkResultToString(result);
}

// Logs "Vulkan error %s (%d) file: %s, line: %d\n" for a failed result; true when the result
// succeeded (VK_SUCCESS or any other non-negative result).
bool CheckVulkanResult(VkResult result, const char* file, int line);
// The same report for any result, for calls whose positive results matter too (presentation).
void ReportVulkanResult(VkResult result, const char* file, int line);
