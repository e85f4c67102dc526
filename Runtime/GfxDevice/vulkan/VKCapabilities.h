#pragma once
// The Vulkan device's own capability switches, beside the engine-wide graphics capabilities; all
// off until the Vulkan device sets them from the driver it runs on. Set on the device's thread at
// creation, read-only afterwards.

#include <cstdint>

struct VulkanCaps
{
    // The command recorders destroy and remake their pools on each reset instead of resetting them.
    bool recreateCommandPoolOnReset = false;
    // The VkFormat of depth-stencil surfaces (0 until the format tables are completed) and
    // whether images of it can be sampled.
    int depthStencilFormat = 0;
    bool depthStencilSampled = false;
    // Memory that is only committed when used exists (transient, memoryless attachments).
    bool lazilyAllocatedMemory = false;
    // The sample counts (VkSampleCountFlags) framebuffers may have for colour and for depth.
    std::uint32_t colorSampleCounts = 1;
    std::uint32_t depthSampleCounts = 1;
};

VulkanCaps& GetVulkanCaps();
