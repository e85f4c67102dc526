#include "Runtime/GfxDevice/vulkan/VKResult.h"

#include "Runtime/Logging/LogAssert.h"

const char* VkResultToString(VkResult result)
{
    switch (result)
    {
#define MOXEL_VK_RESULT_NAME(name)                                                                           \
    case name:                                                                                               \
        return #name;
        MOXEL_VK_RESULT_NAME(VK_SUCCESS)
        MOXEL_VK_RESULT_NAME(VK_NOT_READY)
        MOXEL_VK_RESULT_NAME(VK_TIMEOUT)
        MOXEL_VK_RESULT_NAME(VK_EVENT_SET)
        MOXEL_VK_RESULT_NAME(VK_EVENT_RESET)
        MOXEL_VK_RESULT_NAME(VK_INCOMPLETE)
        MOXEL_VK_RESULT_NAME(VK_SUBOPTIMAL_KHR)
        MOXEL_VK_RESULT_NAME(VK_ERROR_OUT_OF_HOST_MEMORY)
        MOXEL_VK_RESULT_NAME(VK_ERROR_OUT_OF_DEVICE_MEMORY)
        MOXEL_VK_RESULT_NAME(VK_ERROR_INITIALIZATION_FAILED)
        MOXEL_VK_RESULT_NAME(VK_ERROR_DEVICE_LOST)
        MOXEL_VK_RESULT_NAME(VK_ERROR_MEMORY_MAP_FAILED)
        MOXEL_VK_RESULT_NAME(VK_ERROR_LAYER_NOT_PRESENT)
        MOXEL_VK_RESULT_NAME(VK_ERROR_EXTENSION_NOT_PRESENT)
        MOXEL_VK_RESULT_NAME(VK_ERROR_FEATURE_NOT_PRESENT)
        MOXEL_VK_RESULT_NAME(VK_ERROR_INCOMPATIBLE_DRIVER)
        MOXEL_VK_RESULT_NAME(VK_ERROR_TOO_MANY_OBJECTS)
        MOXEL_VK_RESULT_NAME(VK_ERROR_FORMAT_NOT_SUPPORTED)
        MOXEL_VK_RESULT_NAME(VK_ERROR_FRAGMENTED_POOL)
        MOXEL_VK_RESULT_NAME(VK_ERROR_SURFACE_LOST_KHR)
        MOXEL_VK_RESULT_NAME(VK_ERROR_NATIVE_WINDOW_IN_USE_KHR)
        MOXEL_VK_RESULT_NAME(VK_ERROR_OUT_OF_DATE_KHR)
        MOXEL_VK_RESULT_NAME(VK_ERROR_INCOMPATIBLE_DISPLAY_KHR)
        MOXEL_VK_RESULT_NAME(VK_ERROR_VALIDATION_FAILED_EXT)
        MOXEL_VK_RESULT_NAME(VK_ERROR_INVALID_SHADER_NV)
#undef MOXEL_VK_RESULT_NAME
    default:
        return "Unknown error";
    }
}

bool CheckVulkanResult(VkResult result, const char* file, int line)
{
    if (result >= 0)
        return true;
    ReportVulkanResult(result, file, line);
    return false;
}

void ReportVulkanResult(VkResult result, const char* file, int line)
{
    LogPrintf("Vulkan error %s (%d) file: %s, line: %d\n", VkResultToString(result), static_cast<int>(result), file,
              line);
}
