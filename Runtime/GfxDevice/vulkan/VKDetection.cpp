#include "Runtime/GfxDevice/vulkan/VKDetection.h"

#include <cstdint>

#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
int DetectWithLoadedLibrary()
{
    VkInstance instance = CreateVulkanInstance();
    if (instance == nullptr)
        return 0;
    std::uint32_t count = 0;
    const VkResult result = g_VulkanAPI.vkEnumeratePhysicalDevices(instance, &count, nullptr);
    g_VulkanAPI.vkDestroyInstance(instance, nullptr);
    return result >= 0 && count >= 1 ? 2 : 0;
}
} // namespace

int DetectVulkan()
{
    const int answer = LoadVulkanLibrary() ? DetectWithLoadedLibrary() : 0;
    LogPrintf("Vulkan detection: %d\n", answer);
    return answer;
}
