#pragma once
// The Vulkan format of each vertex component format (VertexChannelFormat 0-12) at each dimension.

#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

constexpr int kVKVertexFormatCount = 13;

// VK_FORMAT_UNDEFINED for a format outside 0-12 or a dimension outside 1-4.
VkFormat VertexFormatToVkFormat(int vertexFormat, int dimension);
