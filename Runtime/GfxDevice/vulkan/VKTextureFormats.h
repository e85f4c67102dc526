#pragma once
// The Vulkan forms of the engine's texture formats (TextureFormat 0-63) and render-texture formats
// (RenderTextureFormat 0-31): the VkFormat of each colour space with the component swizzle that
// makes the stored channel order read right, the chain of replacements tried when the GPU cannot
// use a format, and size and capability questions about any core VkFormat, answered from the
// format descriptions and the features the context read from the physical device.
//
// The tables are written once on the thread that creates the device (InitVKFormatProperties),
// before any other thread reads them; reads take no lock.

#include <cstdint>

#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

constexpr int kVKTextureFormatCount = 64;
constexpr int kVKRenderTextureFormatCount = 32;
// Colour space codes: 0 linear (or gamma), 1 sRGB.
constexpr int kVKColorSpaceSRGB = 1;

struct VKTextureFormatEntry
{
    std::int32_t linearFormat; // VkFormat for linear colour space; 0 none
    std::int32_t srgbFormat;   // VkFormat for sRGB colour space; 0 none
    std::int32_t fallback;     // the TextureFormat tried next; 0 ends the chain
    std::int32_t swizzle;      // index into the swizzle table, -1 for the identity mapping
};

// The row of a texture format; the empty row 0 for numbers outside 0-63.
const VKTextureFormatEntry& GetVKTextureFormatEntry(int textureFormat);

struct VKTextureFormat
{
    VkFormat format;
    VkComponentMapping mapping;
};
VKTextureFormat GetVKTextureFormat(int textureFormat, int colorSpace);
// The format, or VK_FORMAT_UNDEFINED when the row needs a swizzle.
VkFormat GetVKTextureFormatNoSwizzle(int textureFormat, int colorSpace);
// Follows the fallback chain from the texture format to the first row whose format has every
// required feature in the tiling (and no swizzle unless allowed); 0 when the chain ends first.
int SelectVKTextureFormat(int textureFormat, int colorSpace, VkImageTiling tiling,
                          VkFormatFeatureFlags required, bool swizzleAllowed);

// Value 1 answers the device's depth-stencil format; 0 for numbers outside the table.
VkFormat GetVKRenderTextureFormat(int renderTextureFormat, int colorSpace);
// Depth bits code 0: none; 1: 16-bit depth; otherwise the device's depth-stencil format, or 16-bit
// depth for a sampled surface when that format cannot be sampled.
VkFormat GetVKDepthFormat(int depthBits, bool sampled);

// Completes the tables from the context's format properties, once per process: chooses the
// device's depth-stencil format and, when the GPU renders to and samples A2B10G10R10 but not
// A2R10G10B10, makes the 10-bit render-texture format use the former.
void InitVKFormatProperties();

// The features a format has in a tiling, as the physical device reported them (or as the test hook
// rewrote them).
VkFormatFeatureFlags GetVKFormatFeatures(VkFormat format, VkImageTiling tiling);
bool VKFormatSupports(VkFormat format, VkImageTiling tiling, VkFormatFeatureFlags mask);
// Tests steer the features the device reports (to reach fallbacks the driver never needs): the
// hook gets the format, the tiling and the reported features and answers the ones to use. Null
// restores the reported ones.
using VKFormatFeatureHook = VkFormatFeatureFlags (*)(VkFormat, VkImageTiling, VkFormatFeatureFlags);
void SetVKFormatFeatureHook(VKFormatFeatureHook hook);

struct VKBlockSize
{
    std::uint32_t width;
    std::uint32_t height;
};
VKBlockSize GetVKFormatBlockSize(VkFormat format);
std::uint32_t GetVKFormatBytesPerBlock(VkFormat format);
bool IsVKDepthFormat(VkFormat format);
bool HasVKStencil(VkFormat format);
bool IsVKDepthStencilFormat(VkFormat format);
bool IsVKCompressedFormat(VkFormat format);
// Bytes of an image of the extent, whole blocks counted (64-bit: no overflow for large images).
std::uint64_t GetVKImageSize(VkFormat format, VkExtent3D extent);
// The extent of a mip level: each size halved per level, never below 1. Levels of a block format
// keep their real size (Vulkan copies take it); only buffer sizes round up to blocks.
VkExtent3D GetVKMipExtent(VkExtent3D extent, std::uint32_t mipLevel);
// Whether a blit may read the source format and write the destination format in optimal tiling;
// depth and stencil formats blit only onto themselves.
bool CanBlitVKFormats(VkFormat source, VkFormat destination);
