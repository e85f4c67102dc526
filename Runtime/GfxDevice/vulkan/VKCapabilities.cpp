#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"

VulkanCaps& GetVulkanCaps()
{
    static VulkanCaps s_Caps;
    return s_Caps;
}
