// The capabilities the Vulkan device reads from lavapipe, and the vendor and limit rules on
// properties a test rewrites in the function table.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"
#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"
#include "Runtime/GfxDevice/vulkan/VKVertexFormats.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
TEST(VKVendorNameTest, KnownIdsByTheTableAndOthersByNumber)
{
    EXPECT_EQ(GetVulkanVendorName(0x10DE), "NVIDIA");
    EXPECT_EQ(GetVulkanVendorName(0x4144564E), "NVIDIA");
    EXPECT_EQ(GetVulkanVendorName(0x1010), "Imagination Technologies");
    EXPECT_EQ(GetVulkanVendorName(0x0000), "REFERENCE");
    EXPECT_EQ(GetVulkanVendorName(0x10005), "Unknown (ID=10005)");
    EXPECT_EQ(GetVulkanVendorName(0xABCDEF), "Unknown (ID=abcdef)");
}

TEST(VKVertexFormatsTest, EachComponentFormatAtEachDimension)
{
    EXPECT_EQ(VertexFormatToVkFormat(0, 3), VK_FORMAT_R32G32B32_SFLOAT);
    EXPECT_EQ(VertexFormatToVkFormat(1, 4), VK_FORMAT_R16G16B16A16_SFLOAT);
    EXPECT_EQ(VertexFormatToVkFormat(2, 4), VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(VertexFormatToVkFormat(3, 4), VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(VertexFormatToVkFormat(6, 2), VK_FORMAT_R16G16_SNORM);
    EXPECT_EQ(VertexFormatToVkFormat(12, 1), VK_FORMAT_R32_SINT);
    EXPECT_EQ(VertexFormatToVkFormat(13, 1), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(VertexFormatToVkFormat(0, 0), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(VertexFormatToVkFormat(0, 5), VK_FORMAT_UNDEFINED);
}

// What the rewritten entries change of the driver's answers.
struct Rewrite
{
    bool active = false;
    std::uint32_t vendorID = 0;
    std::uint32_t apiVersion = 0;
    std::uint32_t maxColorAttachments = 0;
    float maxSamplerAnisotropy = 0.0f;
    bool oneHostHeap = false;
};
Rewrite g_Rewrite;
PFN_vkGetPhysicalDeviceProperties g_RealProperties = nullptr;
PFN_vkGetPhysicalDeviceMemoryProperties g_RealMemory = nullptr;

void RewrittenProperties(VkPhysicalDevice device, VkPhysicalDeviceProperties* properties)
{
    g_RealProperties(device, properties);
    if (!g_Rewrite.active)
        return;
    properties->vendorID = g_Rewrite.vendorID;
    if (g_Rewrite.apiVersion != 0)
        properties->apiVersion = g_Rewrite.apiVersion;
    if (g_Rewrite.maxColorAttachments != 0)
        properties->limits.maxColorAttachments = g_Rewrite.maxColorAttachments;
    if (g_Rewrite.maxSamplerAnisotropy != 0.0f)
        properties->limits.maxSamplerAnisotropy = g_Rewrite.maxSamplerAnisotropy;
}

void RewrittenMemory(VkPhysicalDevice device, VkPhysicalDeviceMemoryProperties* memory)
{
    g_RealMemory(device, memory);
    if (g_Rewrite.active && g_Rewrite.oneHostHeap)
    {
        memory->memoryHeapCount = 1;
        memory->memoryHeaps[0].flags = 0;
    }
}

class VKCapabilitiesTest : public VulkanDeviceTest
{
protected:
    void SetUp() override
    {
        VulkanDeviceTest::SetUp();
        m_Saved = GetVulkanCaps();
        g_Rewrite = Rewrite();
    }
    void TearDown() override
    {
        GetVulkanCaps() = m_Saved;
        g_Rewrite = Rewrite();
        VulkanDeviceTest::TearDown();
    }

    // The capabilities of the driver with the rewrite applied.
    GraphicsCaps Rewritten(const Rewrite& rewrite)
    {
        ScopedEntryPoint<PFN_vkGetPhysicalDeviceProperties> properties(g_VulkanAPI.vkGetPhysicalDeviceProperties,
                                                                       &RewrittenProperties);
        g_RealProperties = properties.Original();
        ScopedEntryPoint<PFN_vkGetPhysicalDeviceMemoryProperties> memory(
            g_VulkanAPI.vkGetPhysicalDeviceMemoryProperties, &RewrittenMemory);
        g_RealMemory = memory.Original();
        g_Rewrite = rewrite;
        g_Rewrite.active = true;
        GraphicsCaps caps;
        LogCapture log;
        InitVulkanCaps(caps, *m_Context);
        g_Rewrite.active = false;
        return caps;
    }

    VulkanCaps m_Saved;
};

TEST_F(VKCapabilitiesTest, LavapipesIdentityIsPrintedInTheDevicesFormats)
{
    VkPhysicalDeviceProperties properties = {};
    g_VulkanAPI.vkGetPhysicalDeviceProperties(m_Context->physicalDevice, &properties);
    GraphicsCaps caps;
    LogCapture log;
    InitVulkanCaps(caps, *m_Context);
    const std::string output = log.Output();
    const std::uint32_t api = properties.apiVersion;
    char driver[16];
    std::snprintf(driver, sizeof(driver), "0x%08x", properties.driverVersion);
    const std::string expected[] = {
        "Vulkan API version " + std::to_string(api >> 22) + "." + std::to_string((api >> 12) & 0x3FF) + "." +
            std::to_string(api & 0xFFF) + "\n",
        std::string("Vulkan vendor=[") + GetVulkanVendorName(properties.vendorID).c_str() + "] id=[",
        std::string("Vulkan renderer=[") + properties.deviceName + "] id=[",
        "Vulkan device type " + std::to_string(properties.deviceType) + "\n",
        std::string("Vulkan driverversion=[") + driver + "] uint=[" +
            std::to_string(static_cast<int>(properties.driverVersion)) + "]\n",
        "Vulkan: default RenderTexture HDR format: ",
    };
    for (const std::string& line : expected)
        EXPECT_NE(output.find(line), std::string::npos) << line << "\nin:\n" << output;
    EXPECT_NE(caps.rendererText.find("llvmpipe"), std::string::npos) << caps.rendererText.c_str();
    EXPECT_EQ(caps.pciVendorId, static_cast<int>(properties.vendorID));
    EXPECT_TRUE(std::regex_match(caps.apiVersionText.c_str(), std::regex(R"(Vulkan \d+\.\d+\.\d+ \[0x[0-9a-f]{8}\])")))
        << caps.apiVersionText.c_str();
}

TEST_F(VKCapabilitiesTest, LavapipesLimitsAndFormatsFillTheCapabilities)
{
    VkPhysicalDeviceProperties properties = {};
    VkPhysicalDeviceFeatures features = {};
    g_VulkanAPI.vkGetPhysicalDeviceProperties(m_Context->physicalDevice, &properties);
    g_VulkanAPI.vkGetPhysicalDeviceFeatures(m_Context->physicalDevice, &features);
    GraphicsCaps caps;
    LogCapture log;
    InitVulkanCaps(caps, *m_Context);
    const VkPhysicalDeviceLimits& limits = properties.limits;
    EXPECT_EQ(caps.textureSizeLimit, static_cast<int>(limits.maxImageDimension2D));
    EXPECT_EQ(caps.cubeMapSizeLimit, static_cast<int>(limits.maxImageDimensionCube));
    EXPECT_EQ(caps.arraySliceLimit, static_cast<int>(limits.maxImageArrayLayers));
    EXPECT_EQ(caps.colorTargetLimit, std::min(8, static_cast<int>(limits.maxColorAttachments)));
    EXPECT_LE(caps.textureUnitLimit, 32);
    EXPECT_EQ(caps.anisotropicFilteringAvailable, features.samplerAnisotropy == VK_TRUE);
    EXPECT_TRUE(caps.reversedDepth);
    EXPECT_EQ(caps.copyTextureSupport, 31);
    EXPECT_GT(caps.videoMemoryMegabytes, 0.0f);
    // lavapipe has eight colour attachments, geometry and tessellation shaders and cube arrays.
    EXPECT_EQ(caps.shaderFeatureBits & 0x20CFF7u, 0x20CFF7u);
    EXPECT_EQ(caps.shaderFeatureBits & 0x33000u, 0x33000u);
    // Float positions of every dimension; RGBA8 and ARGB32 render targets; depth textures.
    EXPECT_EQ(caps.vertexFormatDimensions[0], 0xFu);
    EXPECT_TRUE(caps.sampledFormatTable[4]);
    EXPECT_TRUE(caps.renderFormatTable[0]);
    EXPECT_TRUE(caps.renderFormatTable[kRTFormatDefault]);
    EXPECT_TRUE(caps.renderFormatTable[kRTFormatDepth]);
    EXPECT_TRUE(caps.hasDepthTextures);
    EXPECT_FALSE(caps.renderFormatTable[21]); // no Vulkan form
    const VulkanCaps& vulkan = GetVulkanCaps();
    // One and four samples on lavapipe: bits 1 and 4.
    EXPECT_EQ(vulkan.renderTextureSampleMask[0] & 0x12u, 0x12u);
    EXPECT_EQ(vulkan.renderTextureSampleMask[kRTFormatDefault], vulkan.renderTextureSampleMask[0]);
    EXPECT_EQ(vulkan.colorSampleCounts, limits.framebufferColorSampleCounts);
    EXPECT_EQ(vulkan.properties.deviceID, properties.deviceID);
    EXPECT_EQ(vulkan.pushConstantMode, 0);
    EXPECT_FALSE(vulkan.tiledClearVendor);
    // The 10-bit graphics format takes the 10-bit render-texture format's support.
    EXPECT_NE(caps.formatSupportBits[56] & 2u, 0u);
}

// The OpenGL device's conventions left in the shared capabilities by a device made before: the
// Vulkan device's clip space and its own feeding of missing vertex channels replace them.
TEST_F(VKCapabilitiesTest, AnEarlierOpenGLDevicesConventionsAreReplaced)
{
    GraphicsCaps caps;
    caps.glStyleClipSpace = true;
    caps.defaultVertexChannelMask = 134;
    LogCapture log;
    InitVulkanCaps(caps, *m_Context);
    EXPECT_FALSE(caps.glStyleClipSpace);
    EXPECT_EQ(caps.defaultVertexChannelMask, 0u);
}

TEST_F(VKCapabilitiesTest, LimitsBelowTheUsualOnesAreReportedAsTheyAre)
{
    Rewrite rewrite;
    rewrite.vendorID = 0xABCDEF;
    rewrite.maxColorAttachments = 4;
    rewrite.maxSamplerAnisotropy = 0.5f;
    rewrite.oneHostHeap = true;
    const GraphicsCaps caps = Rewritten(rewrite);
    EXPECT_EQ(caps.vendorText, "Unknown (ID=abcdef)");
    EXPECT_EQ(caps.colorTargetLimit, 4);
    EXPECT_EQ(caps.shaderFeatureBits & 0x200000u, 0u);
    EXPECT_EQ(caps.anisotropyLimit, 1);
    // A single heap is never counted as a heap apart from the device's.
    EXPECT_FALSE(GetVulkanCaps().nonDeviceLocalHeap);
}

TEST_F(VKCapabilitiesTest, VendorBehaviours)
{
    struct Case
    {
        std::uint32_t vendor;
        std::uint32_t api;
        bool tiled;
        bool oldDriver;
        bool readback;
        int pushConstants;
        bool keepFragment;
    };
    const Case cases[] = {
        {0x5143, 0x40001E, true, true, true, 0, true},    // Qualcomm, old driver
        {0x5143, 0x40001F, true, false, true, 0, true},   // Qualcomm, newer driver
        {0x13B5, 0x401000, true, false, false, 1, false}, // ARM
        {0x104A, 0x401000, true, false, false, 0, false}, // Imagination
        {0x10DE, 0x401000, false, false, false, 2, false},
        {0x4144564E, 0x401000, false, false, false, 2, false},
        {0x8086, 0x401000, false, false, false, 0, false},
    };
    for (const Case& c : cases)
    {
        Rewrite rewrite;
        rewrite.vendorID = c.vendor;
        rewrite.apiVersion = c.api;
        Rewritten(rewrite);
        const VulkanCaps& vulkan = GetVulkanCaps();
        EXPECT_EQ(vulkan.tiledClearVendor, c.tiled) << std::hex << c.vendor;
        EXPECT_EQ(vulkan.imaginationVendor, c.vendor == 0x104A) << std::hex << c.vendor;
        EXPECT_EQ(vulkan.oldQualcommDriver, c.oldDriver) << std::hex << c.vendor;
        EXPECT_EQ(vulkan.readbackWorkaround, c.readback) << std::hex << c.vendor;
        EXPECT_EQ(vulkan.pushConstantMode, c.pushConstants) << std::hex << c.vendor;
        EXPECT_EQ(vulkan.keepFragmentStage, c.keepFragment) << std::hex << c.vendor;
    }
}
VkFormatFeatureFlags OnlyLinearRGBA8(VkFormat format, VkImageTiling tiling, VkFormatFeatureFlags reported)
{
    return format == VK_FORMAT_R8G8B8A8_UNORM && tiling == VK_IMAGE_TILING_OPTIMAL ? 0 : reported;
}

TEST_F(VKCapabilitiesTest, FormatsAreJudgedByTheTilingImagesAreMadeWith)
{
    ASSERT_NE(GetVKFormatFeatures(VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_TILING_LINEAR), 0u);
    SetVKFormatFeatureHook(&OnlyLinearRGBA8);
    GraphicsCaps caps;
    {
        LogCapture log;
        InitVulkanCaps(caps, *m_Context);
    }
    SetVKFormatFeatureHook(nullptr);
    EXPECT_FALSE(caps.sampledFormatTable[4]);
    EXPECT_FALSE(caps.renderFormatTable[0]);
    EXPECT_FALSE(caps.randomWriteFormatTable[0]);
    EXPECT_TRUE(caps.renderFormatTable[2]);
}
} // namespace
