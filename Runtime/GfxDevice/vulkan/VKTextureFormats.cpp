#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"

#include <algorithm>
#include <atomic>

#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKFormatDesc.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
#define F(name) VK_FORMAT_##name
constexpr VKTextureFormatEntry kNone = {0, 0, 4, -1};
constexpr VKTextureFormatEntry kNoFormat = {0, 0, 0, -1};

const VKTextureFormatEntry kTextureFormats[kVKTextureFormatCount] = {
    /* 0 */ kNone,
    /* 1 Alpha 8 */ {F(R8_UNORM), 0, 4, 5},
    /* 2 ARGB 16 bit */ {F(R4G4B4A4_UNORM_PACK16), 0, 4, 1},
    /* 3 RGB 24 bit */ {F(R8G8B8_UNORM), F(R8G8B8_SRGB), 4, 4},
    /* 4 RGBA 32 bit */ {F(R8G8B8A8_UNORM), F(R8G8B8A8_SRGB), 0, -1},
    /* 5 ARGB 32 bit */ {F(R8G8B8A8_UNORM), F(R8G8B8A8_SRGB), 4, 1},
    /* 6 ARGB float */ {F(R32G32B32A32_SFLOAT), 0, 20, 6},
    /* 7 RGB 16 bit */ {F(R5G6B5_UNORM_PACK16), 0, 4, -1},
    /* 8 BGR 24 bit */ {F(R8G8B8_UNORM), 0, 4, 2},
    /* 9 Alpha 16 bit */ {F(R16_UNORM), 0, 18, 0},
    /* 10 DXT1 */ {F(BC1_RGB_UNORM_BLOCK), F(BC1_RGB_SRGB_BLOCK), 4, -1},
    /* 11 DXT3 */ {F(BC2_UNORM_BLOCK), F(BC2_SRGB_BLOCK), 4, -1},
    /* 12 DXT5 */ {F(BC3_UNORM_BLOCK), F(BC3_SRGB_BLOCK), 4, -1},
    /* 13 RGBA 16 bit */ {F(R4G4B4A4_UNORM_PACK16), 0, 4, -1},
    /* 14 BGRA 32 bit */ {F(R8G8B8A8_UNORM), F(R8G8B8A8_SRGB), 4, 3},
    /* 15 R Half */ {F(R16_SFLOAT), 0, 16, -1},
    /* 16 RG Half */ {F(R16G16_SFLOAT), 0, 17, -1},
    /* 17 RGBA Half */ {F(R16G16B16A16_SFLOAT), 0, 0, -1},
    /* 18 R Float */ {F(R32_SFLOAT), 0, 15, -1},
    /* 19 RG Float */ {F(R32G32_SFLOAT), 0, 16, -1},
    /* 20 RGBA Float */ {F(R32G32B32A32_SFLOAT), 0, 17, -1},
    /* 21 */ kNoFormat,
    /* 22 */ {F(E5B9G9R9_UFLOAT_PACK32), 0, 0, -1},
    /* 23 */ {F(R32G32B32_SFLOAT), 0, 20, -1},
    /* 24 BC6H */ {F(BC6H_UFLOAT_BLOCK), 0, 16, -1},
    /* 25 BC7 */ {F(BC7_UNORM_BLOCK), F(BC7_SRGB_BLOCK), 4, -1},
    /* 26 BC4 */ {F(BC4_UNORM_BLOCK), 0, 4, -1},
    /* 27 BC5 */ {F(BC5_UNORM_BLOCK), 0, 4, -1},
    /* 28-33: crunched DXT1/DXT5, PVRTC */ kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    kNone,
    /* 34 ETC */ {F(ETC2_R8G8B8_UNORM_BLOCK), F(ETC2_R8G8B8_SRGB_BLOCK), 4, -1},
    /* 35, 36 ATC */ kNone,
    kNone,
    /* 37-40 */ kNoFormat,
    kNoFormat,
    kNoFormat,
    kNoFormat,
    /* 41 */ {F(EAC_R11_UNORM_BLOCK), 0, 15, -1},
    /* 42 */ {F(EAC_R11_SNORM_BLOCK), 0, 15, -1},
    /* 43 */ {F(EAC_R11G11_UNORM_BLOCK), 0, 16, -1},
    /* 44 */ {F(EAC_R11G11_SNORM_BLOCK), 0, 16, -1},
    /* 45 */ {F(ETC2_R8G8B8_UNORM_BLOCK), F(ETC2_R8G8B8_SRGB_BLOCK), 4, -1},
    /* 46 */ {F(ETC2_R8G8B8A1_UNORM_BLOCK), F(ETC2_R8G8B8A1_SRGB_BLOCK), 4, -1},
    /* 47 */ {F(ETC2_R8G8B8A8_UNORM_BLOCK), F(ETC2_R8G8B8A8_SRGB_BLOCK), 4, -1},
    /* 48-53 RGB ASTC */ {F(ASTC_4x4_UNORM_BLOCK), F(ASTC_4x4_SRGB_BLOCK), 4, -1},
    {F(ASTC_5x5_UNORM_BLOCK), F(ASTC_5x5_SRGB_BLOCK), 4, -1},
    {F(ASTC_6x6_UNORM_BLOCK), F(ASTC_6x6_SRGB_BLOCK), 4, -1},
    {F(ASTC_8x8_UNORM_BLOCK), F(ASTC_8x8_SRGB_BLOCK), 4, -1},
    {F(ASTC_10x10_UNORM_BLOCK), F(ASTC_10x10_SRGB_BLOCK), 4, -1},
    {F(ASTC_12x12_UNORM_BLOCK), F(ASTC_12x12_SRGB_BLOCK), 4, -1},
    /* 54-59 RGBA ASTC */ {F(ASTC_4x4_UNORM_BLOCK), F(ASTC_4x4_SRGB_BLOCK), 4, -1},
    {F(ASTC_5x5_UNORM_BLOCK), F(ASTC_5x5_SRGB_BLOCK), 4, -1},
    {F(ASTC_6x6_UNORM_BLOCK), F(ASTC_6x6_SRGB_BLOCK), 4, -1},
    {F(ASTC_8x8_UNORM_BLOCK), F(ASTC_8x8_SRGB_BLOCK), 4, -1},
    {F(ASTC_10x10_UNORM_BLOCK), F(ASTC_10x10_SRGB_BLOCK), 4, -1},
    {F(ASTC_12x12_UNORM_BLOCK), F(ASTC_12x12_SRGB_BLOCK), 4, -1},
    /* 60, 61 3DS ETC */ kNone,
    kNone,
    /* 62 */ {F(R8G8_UNORM), 0, 16, -1},
    /* 63 */ {F(R8_UNORM), 0, 15, -1},
};

constexpr VkComponentSwizzle R = VK_COMPONENT_SWIZZLE_R;
constexpr VkComponentSwizzle G = VK_COMPONENT_SWIZZLE_G;
constexpr VkComponentSwizzle B = VK_COMPONENT_SWIZZLE_B;
constexpr VkComponentSwizzle A = VK_COMPONENT_SWIZZLE_A;
constexpr VkComponentSwizzle ZERO = VK_COMPONENT_SWIZZLE_ZERO;
constexpr VkComponentSwizzle ONE = VK_COMPONENT_SWIZZLE_ONE;
const VkComponentMapping kSwizzles[8] = {
    {R, R, R, R},   {G, B, A, R},          {B, G, R, ONE}, {B, G, R, A},
    {R, G, B, ONE}, {ZERO, ZERO, ZERO, R}, {G, B, R, A},   {ONE, R, B, A},
};
constexpr VkComponentMapping kIdentity = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                                          VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};

constexpr int k10BitRenderTextureFormat = 8;
// Linear formats; entry 1 (depth) is answered from the device's depth-stencil format.
VkFormat s_RenderTextureFormats[kVKRenderTextureFormatCount] = {
    F(R8G8B8A8_UNORM),
    F(D24_UNORM_S8_UINT),
    F(R16G16B16A16_SFLOAT),
    F(D16_UNORM),
    F(R5G6B5_UNORM_PACK16),
    F(R4G4B4A4_UNORM_PACK16),
    F(A1R5G5B5_UNORM_PACK16),
    F(UNDEFINED),
    F(A2R10G10B10_UNORM_PACK32),
    F(UNDEFINED),
    F(R16G16B16A16_UNORM),
    F(R32G32B32A32_SFLOAT),
    F(R32G32_SFLOAT),
    F(R16G16_SFLOAT),
    F(R32_SFLOAT),
    F(R16_SFLOAT),
    F(R8_UNORM),
    F(R32G32B32A32_SINT),
    F(R32G32_SINT),
    F(R32_SINT),
    F(B8G8R8A8_UNORM),
    F(UNDEFINED),
    F(B10G11R11_UFLOAT_PACK32),
    F(R16G16_UNORM),
    F(R16G16B16A16_UINT),
    F(R8G8_UNORM),
};
#undef F

// The sRGB form of a linear render-texture format: the two four-channel 8-bit formats have one;
// every other format reads the same in both colour spaces.
VkFormat SRGBRenderFormat(VkFormat linear)
{
    switch (linear)
    {
    case VK_FORMAT_R8G8B8A8_UNORM:
        return VK_FORMAT_R8G8B8A8_SRGB;
    case VK_FORMAT_B8G8R8A8_UNORM:
        return VK_FORMAT_B8G8R8A8_SRGB;
    default:
        return linear;
    }
}

std::atomic<VKFormatFeatureHook> s_FeatureHook{nullptr};
bool s_FormatPropertiesCompleted = false;

bool HasAll(VkFormatFeatureFlags features, VkFormatFeatureFlags mask)
{
    return (features & mask) == mask;
}

// The first depth-stencil format the GPU renders to; a depth-only one when none has stencil.
void ChooseDepthStencilFormat()
{
    const VkFormat candidates[] = {VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT,
                                   VK_FORMAT_D32_SFLOAT, VK_FORMAT_D16_UNORM};
    VulkanCaps& caps = GetVulkanCaps();
    caps.depthStencilFormat = VK_FORMAT_UNDEFINED;
    caps.depthStencilSampled = false;
    for (VkFormat format : candidates)
    {
        if (VKFormatSupports(format, VK_IMAGE_TILING_OPTIMAL, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT))
        {
            caps.depthStencilFormat = format;
            caps.depthStencilSampled =
                VKFormatSupports(format, VK_IMAGE_TILING_OPTIMAL, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT);
            return;
        }
    }
    LogPrintf("Can't find any supported Vulkan depth-stencil format\n");
}
} // namespace

const VKTextureFormatEntry& GetVKTextureFormatEntry(int textureFormat)
{
    if (textureFormat < 0 || textureFormat >= kVKTextureFormatCount)
        return kTextureFormats[0];
    return kTextureFormats[textureFormat];
}

VKTextureFormat GetVKTextureFormat(int textureFormat, int colorSpace)
{
    const VKTextureFormatEntry& entry = GetVKTextureFormatEntry(textureFormat);
    const VkFormat format =
        static_cast<VkFormat>(colorSpace == kVKColorSpaceSRGB ? entry.srgbFormat : entry.linearFormat);
    const bool swizzled = format != VK_FORMAT_UNDEFINED && entry.swizzle >= 0;
    return VKTextureFormat{format, swizzled ? kSwizzles[entry.swizzle] : kIdentity};
}

VkFormat GetVKTextureFormatNoSwizzle(int textureFormat, int colorSpace)
{
    if (GetVKTextureFormatEntry(textureFormat).swizzle >= 0)
        return VK_FORMAT_UNDEFINED;
    return GetVKTextureFormat(textureFormat, colorSpace).format;
}

int SelectVKTextureFormat(int textureFormat, int colorSpace, VkImageTiling tiling,
                          VkFormatFeatureFlags required, bool swizzleAllowed)
{
    // Every chain ends at a row without fallback; the bound only guards against a table edited
    // into a loop.
    for (int step = 0;
         step < kVKTextureFormatCount && textureFormat > 0 && textureFormat < kVKTextureFormatCount; ++step)
    {
        const VKTextureFormatEntry& entry = kTextureFormats[textureFormat];
        const VkFormat format =
            static_cast<VkFormat>(colorSpace == kVKColorSpaceSRGB ? entry.srgbFormat : entry.linearFormat);
        if (format != VK_FORMAT_UNDEFINED && VKFormatSupports(format, tiling, required) &&
            (swizzleAllowed || entry.swizzle < 0))
            return textureFormat;
        textureFormat = entry.fallback;
    }
    return 0;
}

VkFormat GetVKRenderTextureFormat(int renderTextureFormat, int colorSpace)
{
    if (renderTextureFormat < 0 || renderTextureFormat >= kVKRenderTextureFormatCount)
        return VK_FORMAT_UNDEFINED;
    if (renderTextureFormat == 1)
        return static_cast<VkFormat>(GetVulkanCaps().depthStencilFormat);
    const VkFormat linear = s_RenderTextureFormats[renderTextureFormat];
    return colorSpace == kVKColorSpaceSRGB ? SRGBRenderFormat(linear) : linear;
}

VkFormat GetVKDepthFormat(int depthBits, bool sampled)
{
    if (depthBits == 0)
        return VK_FORMAT_UNDEFINED;
    if (depthBits == 1)
        return VK_FORMAT_D16_UNORM;
    const VulkanCaps& caps = GetVulkanCaps();
    if (sampled && !caps.depthStencilSampled)
        return VK_FORMAT_D16_UNORM;
    return static_cast<VkFormat>(caps.depthStencilFormat);
}

void InitVKFormatProperties()
{
    if (s_FormatPropertiesCompleted)
        return;
    s_FormatPropertiesCompleted = true;
    ChooseDepthStencilFormat();
    const VkFormatFeatureFlags renderAndSample =
        VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT;
    if (!VKFormatSupports(VK_FORMAT_A2R10G10B10_UNORM_PACK32, VK_IMAGE_TILING_OPTIMAL, renderAndSample) &&
        VKFormatSupports(VK_FORMAT_A2B10G10R10_UNORM_PACK32, VK_IMAGE_TILING_OPTIMAL, renderAndSample))
    {
        s_RenderTextureFormats[k10BitRenderTextureFormat] = VK_FORMAT_A2B10G10R10_UNORM_PACK32;
    }
}

VkFormatFeatureFlags GetVKFormatFeatures(VkFormat format, VkImageTiling tiling)
{
    const VkFormatProperties& properties = GetVulkanFormatProperties(format);
    const VkFormatFeatureFlags reported =
        tiling == VK_IMAGE_TILING_LINEAR ? properties.linearTilingFeatures : properties.optimalTilingFeatures;
    const VKFormatFeatureHook hook = s_FeatureHook.load(std::memory_order_acquire);
    return hook != nullptr ? hook(format, tiling, reported) : reported;
}

bool VKFormatSupports(VkFormat format, VkImageTiling tiling, VkFormatFeatureFlags mask)
{
    return HasAll(GetVKFormatFeatures(format, tiling), mask);
}

void SetVKFormatFeatureHook(VKFormatFeatureHook hook)
{
    s_FeatureHook.store(hook, std::memory_order_release);
}

VKBlockSize GetVKFormatBlockSize(VkFormat format)
{
    const VKFormatDesc& desc = GetVKFormatDesc(format);
    return VKBlockSize{desc.blockWidth, desc.blockHeight};
}

std::uint32_t GetVKFormatBytesPerBlock(VkFormat format)
{
    return GetVKFormatDesc(format).blockSize;
}

bool IsVKDepthFormat(VkFormat format)
{
    return (GetVKFormatDesc(format).kind & kVKFormatKindDepth) != 0;
}

bool HasVKStencil(VkFormat format)
{
    return (GetVKFormatDesc(format).kind & kVKFormatKindStencil) != 0;
}

bool IsVKDepthStencilFormat(VkFormat format)
{
    return (GetVKFormatDesc(format).kind & kVKFormatKindDepthStencil) == kVKFormatKindDepthStencil;
}

bool IsVKCompressedFormat(VkFormat format)
{
    return GetVKFormatDesc(format).kind == kVKFormatKindCompressed;
}

std::uint64_t GetVKImageSize(VkFormat format, VkExtent3D extent)
{
    const VKFormatDesc& desc = GetVKFormatDesc(format);
    if (desc.blockWidth == 0 || desc.blockHeight == 0)
        return 0;
    const std::uint64_t blocksX = (std::uint64_t(extent.width) + desc.blockWidth - 1) / desc.blockWidth;
    const std::uint64_t blocksY = (std::uint64_t(extent.height) + desc.blockHeight - 1) / desc.blockHeight;
    return std::uint64_t(desc.blockSize) * extent.depth * blocksX * blocksY;
}

VkExtent3D GetVKMipExtent(VkExtent3D extent, std::uint32_t mipLevel)
{
    auto level = [mipLevel](std::uint32_t size)
    { return mipLevel >= 32 ? 1u : std::max(size >> mipLevel, 1u); };
    return VkExtent3D{level(extent.width), level(extent.height), level(extent.depth)};
}

bool CanBlitVKFormats(VkFormat source, VkFormat destination)
{
    if (!VKFormatSupports(source, VK_IMAGE_TILING_OPTIMAL, VK_FORMAT_FEATURE_BLIT_SRC_BIT) ||
        !VKFormatSupports(destination, VK_IMAGE_TILING_OPTIMAL, VK_FORMAT_FEATURE_BLIT_DST_BIT))
        return false;
    const bool depthOrStencil = GetVKFormatDesc(source).kind & kVKFormatKindDepthStencil ||
                                GetVKFormatDesc(destination).kind & kVKFormatKindDepthStencil;
    return !depthOrStencil || source == destination;
}
