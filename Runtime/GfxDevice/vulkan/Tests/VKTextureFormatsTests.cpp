// The texture and render-texture format tables, their fallback chains with lavapipe's real format
// features and with features steered by the test hook, and the size and blit queries.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"
#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"

namespace
{
constexpr VkComponentSwizzle R = VK_COMPONENT_SWIZZLE_R;
constexpr VkComponentSwizzle G = VK_COMPONENT_SWIZZLE_G;
constexpr VkComponentSwizzle B = VK_COMPONENT_SWIZZLE_B;
constexpr VkComponentSwizzle A = VK_COMPONENT_SWIZZLE_A;
constexpr VkComponentSwizzle I = VK_COMPONENT_SWIZZLE_IDENTITY;
constexpr VkComponentSwizzle ZERO = VK_COMPONENT_SWIZZLE_ZERO;
constexpr VkComponentSwizzle ONE = VK_COMPONENT_SWIZZLE_ONE;
constexpr int kLinear = 0;
constexpr int kSRGB = kVKColorSpaceSRGB;
constexpr VkFormatFeatureFlags kSampled = VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;

bool SameMapping(const VkComponentMapping& a, const VkComponentMapping& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Formats the steering hook takes every feature from.
VkFormat s_Unsupported[4] = {};
VkFormatFeatureFlags VKAPI_CALL WithoutUnsupported(VkFormat format, VkImageTiling,
                                                   VkFormatFeatureFlags reported)
{
    for (VkFormat unsupported : s_Unsupported)
        if (format == unsupported)
            return 0;
    return reported;
}

class FeatureSteering
{
public:
    explicit FeatureSteering(std::initializer_list<VkFormat> unsupported)
    {
        int i = 0;
        for (VkFormat format : unsupported)
            s_Unsupported[i++] = format;
        SetVKFormatFeatureHook(&WithoutUnsupported);
    }
    ~FeatureSteering()
    {
        SetVKFormatFeatureHook(nullptr);
        for (VkFormat& format : s_Unsupported)
            format = VK_FORMAT_UNDEFINED;
    }
};

class VKTextureFormatsTest : public VulkanDeviceTest
{
};
} // namespace

TEST(VKTextureFormats, FormatsAndSwizzlesAsTheTableGives)
{
    struct Case
    {
        int textureFormat;
        int colorSpace;
        VkFormat format;
        VkComponentMapping mapping;
    };
    const Case cases[] = {
        {5, kSRGB, VK_FORMAT_R8G8B8A8_SRGB, {G, B, A, R}},
        {5, kLinear, VK_FORMAT_R8G8B8A8_UNORM, {G, B, A, R}},
        {1, kLinear, VK_FORMAT_R8_UNORM, {ZERO, ZERO, ZERO, R}},
        {1, kSRGB, VK_FORMAT_UNDEFINED, {I, I, I, I}},
        {4, kLinear, VK_FORMAT_R8G8B8A8_UNORM, {I, I, I, I}},
        {4, kSRGB, VK_FORMAT_R8G8B8A8_SRGB, {I, I, I, I}},
        {21, kLinear, VK_FORMAT_UNDEFINED, {I, I, I, I}},
        {3, kLinear, VK_FORMAT_R8G8B8_UNORM, {R, G, B, ONE}},
        {8, kLinear, VK_FORMAT_R8G8B8_UNORM, {B, G, R, ONE}},
        {14, kLinear, VK_FORMAT_R8G8B8A8_UNORM, {B, G, R, A}},
        {9, kLinear, VK_FORMAT_R16_UNORM, {R, R, R, R}},
        {6, kLinear, VK_FORMAT_R32G32B32A32_SFLOAT, {G, B, R, A}},
        {12, kSRGB, VK_FORMAT_BC3_SRGB_BLOCK, {I, I, I, I}},
        {53, kLinear, VK_FORMAT_ASTC_12x12_UNORM_BLOCK, {I, I, I, I}},
        {54, kSRGB, VK_FORMAT_ASTC_4x4_SRGB_BLOCK, {I, I, I, I}},
        {63, kLinear, VK_FORMAT_R8_UNORM, {I, I, I, I}},
        {64, kLinear, VK_FORMAT_UNDEFINED, {I, I, I, I}},
        {-1, kLinear, VK_FORMAT_UNDEFINED, {I, I, I, I}},
    };
    for (const Case& c : cases)
    {
        const VKTextureFormat result = GetVKTextureFormat(c.textureFormat, c.colorSpace);
        EXPECT_EQ(result.format, c.format) << c.textureFormat;
        EXPECT_TRUE(SameMapping(result.mapping, c.mapping)) << c.textureFormat;
    }
    EXPECT_EQ(GetVKTextureFormatNoSwizzle(5, kLinear), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(GetVKTextureFormatNoSwizzle(4, kLinear), VK_FORMAT_R8G8B8A8_UNORM);
}

TEST(VKTextureFormats, RenderTextureFormatsAsTheTableGives)
{
    struct Case
    {
        int renderTextureFormat;
        VkFormat linear;
        VkFormat srgb;
    };
    const Case cases[] = {
        {0, VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_SRGB},
        {2, VK_FORMAT_R16G16B16A16_SFLOAT, VK_FORMAT_R16G16B16A16_SFLOAT},
        {3, VK_FORMAT_D16_UNORM, VK_FORMAT_D16_UNORM},
        {6, VK_FORMAT_A1R5G5B5_UNORM_PACK16, VK_FORMAT_A1R5G5B5_UNORM_PACK16},
        {7, VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED},
        {9, VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED},
        {20, VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_B8G8R8A8_SRGB},
        {22, VK_FORMAT_B10G11R11_UFLOAT_PACK32, VK_FORMAT_B10G11R11_UFLOAT_PACK32},
        {25, VK_FORMAT_R8G8_UNORM, VK_FORMAT_R8G8_UNORM},
        {26, VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED},
        {31, VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED},
        {32, VK_FORMAT_UNDEFINED, VK_FORMAT_UNDEFINED},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetVKRenderTextureFormat(c.renderTextureFormat, kLinear), c.linear)
            << c.renderTextureFormat;
        EXPECT_EQ(GetVKRenderTextureFormat(c.renderTextureFormat, kSRGB), c.srgb) << c.renderTextureFormat;
    }
}

TEST(VKTextureFormats, DepthFormatsFollowTheDevicesDepthStencilFormat)
{
    VulkanCaps& caps = GetVulkanCaps();
    const VulkanCaps saved = caps;
    caps.depthStencilFormat = VK_FORMAT_D32_SFLOAT_S8_UINT;
    caps.depthStencilSampled = false;
    EXPECT_EQ(GetVKRenderTextureFormat(1, kLinear), VK_FORMAT_D32_SFLOAT_S8_UINT);
    EXPECT_EQ(GetVKDepthFormat(0, false), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(GetVKDepthFormat(1, false), VK_FORMAT_D16_UNORM);
    EXPECT_EQ(GetVKDepthFormat(2, false), VK_FORMAT_D32_SFLOAT_S8_UINT);
    EXPECT_EQ(GetVKDepthFormat(2, true), VK_FORMAT_D16_UNORM) << "the depth-stencil format cannot be sampled";
    caps.depthStencilSampled = true;
    EXPECT_EQ(GetVKDepthFormat(3, true), VK_FORMAT_D32_SFLOAT_S8_UINT);
    caps = saved;
}

TEST(VKTextureFormats, SizesCountWholeBlocksAndMipLevelsKeepTheirRealSize)
{
    EXPECT_EQ(GetVKImageSize(VK_FORMAT_BC1_RGB_UNORM_BLOCK, {13, 7, 1}), 4u * 2u * 8u);
    EXPECT_EQ(GetVKImageSize(VK_FORMAT_BC3_UNORM_BLOCK, {1, 1, 1}), 16u);
    EXPECT_EQ(GetVKImageSize(VK_FORMAT_R8G8B8A8_UNORM, {13, 7, 2}), 13u * 7u * 2u * 4u);
    EXPECT_EQ(GetVKImageSize(VK_FORMAT_ASTC_12x12_UNORM_BLOCK, {25, 12, 1}), 3u * 16u);
    EXPECT_EQ(GetVKImageSize(VK_FORMAT_R32G32B32A32_SFLOAT, {65536, 65536, 1}), 65536ull * 65536ull * 16ull)
        << "no 32-bit overflow";
    EXPECT_EQ(GetVKImageSize(VK_FORMAT_UNDEFINED, {4, 4, 1}), 0u);

    struct Case
    {
        VkExtent3D extent;
        std::uint32_t level;
        VkExtent3D expected;
    };
    const Case cases[] = {
        {{13, 7, 1}, 2, {3, 1, 1}},  {{13, 7, 1}, 0, {13, 7, 1}},  {{13, 7, 1}, 3, {1, 1, 1}},
        {{64, 32, 8}, 4, {4, 2, 1}}, {{64, 32, 8}, 40, {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        const VkExtent3D mip = GetVKMipExtent(c.extent, c.level);
        EXPECT_EQ(mip.width, c.expected.width);
        EXPECT_EQ(mip.height, c.expected.height);
        EXPECT_EQ(mip.depth, c.expected.depth);
    }
    EXPECT_EQ(GetVKFormatBlockSize(VK_FORMAT_ASTC_10x10_SRGB_BLOCK).width, 10u);
    EXPECT_EQ(GetVKFormatBytesPerBlock(VK_FORMAT_BC1_RGB_UNORM_BLOCK), 8u);
    EXPECT_TRUE(IsVKDepthStencilFormat(VK_FORMAT_D24_UNORM_S8_UINT));
    EXPECT_TRUE(IsVKDepthFormat(VK_FORMAT_D16_UNORM));
    EXPECT_FALSE(HasVKStencil(VK_FORMAT_D16_UNORM));
    EXPECT_TRUE(HasVKStencil(VK_FORMAT_S8_UINT));
    EXPECT_FALSE(IsVKDepthFormat(VK_FORMAT_S8_UINT));
    EXPECT_TRUE(IsVKCompressedFormat(VK_FORMAT_EAC_R11_UNORM_BLOCK));
    EXPECT_FALSE(IsVKCompressedFormat(VK_FORMAT_R8_UNORM));
}

TEST_F(VKTextureFormatsTest, SelectionOnLavapipeFollowsItsRealFeatures)
{
    VkPhysicalDevice gpu = m_Context->physicalDevice;
    auto sampledOptimal = [gpu](VkFormat format)
    {
        VkFormatProperties properties = {};
        g_VulkanAPI.vkGetPhysicalDeviceFormatProperties(gpu, format, &properties);
        return (properties.optimalTilingFeatures & kSampled) != 0;
    };
    // lavapipe samples no three-byte format in optimal tiling: "RGB 24 bit" ends at "RGBA 32 bit".
    ASSERT_FALSE(sampledOptimal(VK_FORMAT_R8G8B8_UNORM));
    ASSERT_TRUE(sampledOptimal(VK_FORMAT_R8G8B8A8_UNORM));
    EXPECT_EQ(SelectVKTextureFormat(3, kLinear, VK_IMAGE_TILING_OPTIMAL, kSampled, true), 4);
    EXPECT_EQ(SelectVKTextureFormat(4, kLinear, VK_IMAGE_TILING_OPTIMAL, kSampled, true), 4);
    EXPECT_EQ(SelectVKTextureFormat(5, kLinear, VK_IMAGE_TILING_OPTIMAL, kSampled, true), 5);
    EXPECT_EQ(SelectVKTextureFormat(5, kLinear, VK_IMAGE_TILING_OPTIMAL, kSampled, false), 4)
        << "row 5 needs a swizzle";
    EXPECT_EQ(SelectVKTextureFormat(2, kSRGB, VK_IMAGE_TILING_OPTIMAL, kSampled, true), 4)
        << "row 2 has no sRGB format";
    EXPECT_EQ(SelectVKTextureFormat(0, kLinear, VK_IMAGE_TILING_OPTIMAL, kSampled, true), 0);
    // Block formats lavapipe samples natively stay themselves; ETC2 and ASTC it cannot.
    EXPECT_EQ(SelectVKTextureFormat(12, kLinear, VK_IMAGE_TILING_OPTIMAL, kSampled, true),
              sampledOptimal(VK_FORMAT_BC3_UNORM_BLOCK) ? 12 : 4);
    EXPECT_EQ(SelectVKTextureFormat(47, kLinear, VK_IMAGE_TILING_OPTIMAL, kSampled, true),
              sampledOptimal(VK_FORMAT_ETC2_R8G8B8A8_UNORM_BLOCK) ? 47 : 4);
    // A feature no format has ends every chain.
    EXPECT_EQ(SelectVKTextureFormat(18, kLinear, VK_IMAGE_TILING_OPTIMAL, 0x80000000u, true), 0);

    // The device's depth-stencil format renders as depth.
    const VkFormat depth = static_cast<VkFormat>(GetVulkanCaps().depthStencilFormat);
    ASSERT_NE(depth, VK_FORMAT_UNDEFINED);
    EXPECT_TRUE(
        VKFormatSupports(depth, VK_IMAGE_TILING_OPTIMAL, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT));
}

TEST_F(VKTextureFormatsTest, FallbacksTheHookForcesFollowTheChains)
{
    {
        FeatureSteering steering({VK_FORMAT_R32_SFLOAT});
        EXPECT_EQ(SelectVKTextureFormat(18, kLinear, VK_IMAGE_TILING_OPTIMAL, kSampled, true), 15);
    }
    {
        FeatureSteering steering({VK_FORMAT_R32_SFLOAT, VK_FORMAT_R16_SFLOAT, VK_FORMAT_R16G16_SFLOAT});
        EXPECT_EQ(SelectVKTextureFormat(18, kLinear, VK_IMAGE_TILING_OPTIMAL, kSampled, true), 17);
    }
    {
        FeatureSteering steering({VK_FORMAT_BC1_RGB_UNORM_BLOCK, VK_FORMAT_BC7_UNORM_BLOCK});
        EXPECT_EQ(SelectVKTextureFormat(10, kLinear, VK_IMAGE_TILING_OPTIMAL, kSampled, true), 4);
        EXPECT_EQ(SelectVKTextureFormat(25, kLinear, VK_IMAGE_TILING_OPTIMAL, kSampled, true), 4);
        EXPECT_EQ(SelectVKTextureFormat(26, kLinear, VK_IMAGE_TILING_OPTIMAL, kSampled, true), 26);
    }
    {
        FeatureSteering steering({VK_FORMAT_R8G8B8A8_SRGB});
        EXPECT_EQ(SelectVKTextureFormat(2, kSRGB, VK_IMAGE_TILING_OPTIMAL, kSampled, true), 0);
    }
    EXPECT_EQ(SelectVKTextureFormat(18, kLinear, VK_IMAGE_TILING_OPTIMAL, kSampled, true), 18)
        << "the reported features are back";
}

TEST_F(VKTextureFormatsTest, BlitsNeedBothFeaturesAndDepthBlitsOnlyOntoTheSameFormat)
{
    EXPECT_TRUE(CanBlitVKFormats(VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM));
    EXPECT_TRUE(CanBlitVKFormats(VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R16G16B16A16_SFLOAT));
    EXPECT_FALSE(CanBlitVKFormats(VK_FORMAT_D16_UNORM, VK_FORMAT_D32_SFLOAT));
    EXPECT_FALSE(CanBlitVKFormats(VK_FORMAT_BC1_RGB_UNORM_BLOCK, VK_FORMAT_BC1_RGB_UNORM_BLOCK))
        << "no blit writes a block format";
    FeatureSteering steering({VK_FORMAT_R16G16B16A16_SFLOAT});
    EXPECT_FALSE(CanBlitVKFormats(VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_R16G16B16A16_SFLOAT));
}
