#pragma once
// The Vulkan device's own capability switches, beside the engine-wide graphics capabilities; all
// off until InitVulkanCaps sets them from the physical device the device runs on. Set on the
// device's thread at creation, read-only afterwards.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

struct GraphicsCaps;
struct VKContext;

constexpr int kVKCapsRenderTextureFormatCount = 26;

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
    // Some memory heap is not device-local (with more than one heap).
    bool nonDeviceLocalHeap = false;
    bool hostCachedMemory = false;
    // The sample counts (VkSampleCountFlags) framebuffers may have for colour and for depth.
    std::uint32_t colorSampleCounts = 1;
    std::uint32_t depthSampleCounts = 1;
    // Sample-count masks with bit n set when n samples are supported: 16-bit depth, the
    // depth-stencil format, and each render-texture format in linear and in sRGB colour space.
    std::uint32_t depth16SampleMask = 0;
    std::uint32_t depthStencilSampleMask = 0;
    std::uint32_t renderTextureSampleMask[kVKCapsRenderTextureFormatCount] = {};
    std::uint32_t renderTextureSRGBSampleMask[kVKCapsRenderTextureFormatCount] = {};
    int defaultHDRRenderTextureFormat = 0;
    int maxStorageBuffersPerStage = 0;
    bool logicOp = false;
    bool clipDistance = false;
    bool wireframe = false;
    float timestampPeriod = 0.0f;
    // Vendor behaviours.
    bool isImagination = false;
    bool isARM = false;
    bool isQualcomm = false;
    // Tile-based GPUs whose camera clears take another path, and Imagination's own.
    bool tiledClearVendor = false;
    bool imaginationVendor = false;
    bool oldQualcommDriver = false;
    bool readbackWorkaround = false;
    // 0: plain uniform blocks; non-zero: one fragment-stage block becomes push constants.
    int pushConstantMode = 0;
    bool keepFragmentStage = false;
    // The physical device's properties (its limits among them), for the life of the device.
    VkPhysicalDeviceProperties properties = {};
};

VulkanCaps& GetVulkanCaps();

// The vendor's name for a PCI vendor id, or "Unknown (ID=%x)" with the id.
core::string GetVulkanVendorName(std::uint32_t vendorId);

// Fills the graphics capabilities and the Vulkan ones from the context's physical device and prints
// the device's identity to the log. The format tables must be completed first.
void InitVulkanCaps(GraphicsCaps& caps, const VKContext& context);
