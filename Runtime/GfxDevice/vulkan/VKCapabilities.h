#pragma once
// The Vulkan device's own capability switches, beside the engine-wide graphics capabilities; all
// off until the Vulkan device sets them from the driver it runs on. Set on the device's thread at
// creation, read-only afterwards.

struct VulkanCaps
{
    // The command recorders destroy and remake their pools on each reset instead of resetting them.
    bool recreateCommandPoolOnReset = false;
    // The VkFormat of depth-stencil surfaces (0 until the format tables are completed) and
    // whether images of it can be sampled.
    int depthStencilFormat = 0;
    bool depthStencilSampled = false;
};

VulkanCaps& GetVulkanCaps();
