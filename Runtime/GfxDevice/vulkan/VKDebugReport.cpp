#include "Runtime/GfxDevice/vulkan/VKDebugReport.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
const char* SeverityPrefix(VkDebugReportFlagsEXT flags)
{
    if (flags & VK_DEBUG_REPORT_ERROR_BIT_EXT)
        return "ERROR: ";
    if (flags & VK_DEBUG_REPORT_WARNING_BIT_EXT)
        return "WARNING: ";
    if (flags & VK_DEBUG_REPORT_PERFORMANCE_WARNING_BIT_EXT)
        return "PERFORMANCE WARNING: ";
    if (flags & VK_DEBUG_REPORT_INFORMATION_BIT_EXT)
        return "INFO: ";
    if (flags & VK_DEBUG_REPORT_DEBUG_BIT_EXT)
        return "DEBUG: ";
    return "";
}

bool IsSuppressed(VkDebugReportFlagsEXT flags, std::int32_t messageCode)
{
    switch (messageCode)
    {
    case 2:
    case 6:
    case 11:
    case 15:
    case 16:
    case 2341:
        return true;
    case 51:
    case 53:
        return (flags & VK_DEBUG_REPORT_WARNING_BIT_EXT) != 0;
    default:
        return false;
    }
}
} // namespace

VKAPI_ATTR VkBool32 VKAPI_CALL DebugReportCallback(VkDebugReportFlagsEXT flags, VkDebugReportObjectTypeEXT,
                                                   std::uint64_t, std::size_t, std::int32_t messageCode,
                                                   const char* layerPrefix, const char* message, void*)
{
    if (!IsSuppressed(flags, messageCode))
        LogPrintf("VULKAN DEBUG: %s [%s, %d]: %s\n", SeverityPrefix(flags),
                  layerPrefix != nullptr ? layerPrefix : "", static_cast<int>(messageCode),
                  message != nullptr ? message : "");
    return VK_FALSE;
}

VkDebugReportCallbackEXT CreateDebugReportCallback(VkInstance instance)
{
    auto create = reinterpret_cast<PFN_vkCreateDebugReportCallbackEXT>(
        g_VulkanAPI.vkGetInstanceProcAddr(instance, "vkCreateDebugReportCallbackEXT"));
    if (create == nullptr)
    {
        LogPrintf("vkCreateDebugReportCallbackEXT not available!\n");
        return VK_NULL_HANDLE;
    }
    VkDebugReportCallbackCreateInfoEXT info = {};
    info.sType = VK_STRUCTURE_TYPE_DEBUG_REPORT_CALLBACK_CREATE_INFO_EXT;
    info.flags = VK_DEBUG_REPORT_WARNING_BIT_EXT | VK_DEBUG_REPORT_ERROR_BIT_EXT;
    info.pfnCallback = &DebugReportCallback;
    VkDebugReportCallbackEXT callback = VK_NULL_HANDLE;
    if (create(instance, &info, nullptr, &callback) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return callback;
}

void DestroyDebugReportCallback(VkInstance instance, VkDebugReportCallbackEXT callback)
{
    if (callback == VK_NULL_HANDLE)
        return;
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugReportCallbackEXT>(
        g_VulkanAPI.vkGetInstanceProcAddr(instance, "vkDestroyDebugReportCallbackEXT"));
    if (destroy != nullptr)
        destroy(instance, callback, nullptr);
}
