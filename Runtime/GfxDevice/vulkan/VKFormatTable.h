#pragma once
// The Vulkan format of each engine format (0 to 141). VK_FORMAT_UNDEFINED where Vulkan has no
// equivalent (PVRTC, ATC, YUV and the extended-range formats) and for numbers outside the table.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

VkFormat VulkanFormatForGraphicsFormat(int format);
