// The Vulkan context and detection over the system's loader and lavapipe, under the validation
// layer, and with the loader pointed at no driver at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceCreation.h"
#include "Runtime/GfxDevice/vulkan/LazyStringList.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanValidatedTest.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKDetection.h"
#include "Runtime/GfxDevice/vulkan/VKResult.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/TestCommandLine.h"

namespace
{
// What the loader offers, asked directly rather than through the context.
std::vector<std::string> OfferedInstanceExtensions()
{
    std::uint32_t count = 0;
    g_VulkanAPI.vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> properties(count);
    g_VulkanAPI.vkEnumerateInstanceExtensionProperties(nullptr, &count, properties.data());
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i)
        names.push_back(properties[i].extensionName);
    return names;
}

std::vector<std::string> OfferedDeviceExtensions(VkPhysicalDevice device)
{
    std::uint32_t count = 0;
    g_VulkanAPI.vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> properties(count);
    g_VulkanAPI.vkEnumerateDeviceExtensionProperties(device, nullptr, &count, properties.data());
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < count; ++i)
        names.push_back(properties[i].extensionName);
    return names;
}

// The wanted names that are offered, in the order offered.
std::vector<std::string> OfferedOf(const std::vector<std::string>& offered, const std::vector<std::string>& wanted)
{
    std::vector<std::string> result;
    for (const std::string& name : offered)
        for (const std::string& want : wanted)
            if (name == want)
                result.push_back(name);
    return result;
}

std::vector<std::string> Names(const dynamic_array<const char*>& list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

VkExtensionProperties Extension(const char* name)
{
    VkExtensionProperties properties = {};
    std::strncpy(properties.extensionName, name, sizeof(properties.extensionName) - 1);
    return properties;
}

class VulkanContextTest : public VulkanValidatedTest
{
protected:
    void TearDown() override
    {
        DestroyVulkanContext();
        VulkanValidatedTest::TearDown();
    }
};

// Points the loader at a driver manifest that does not exist, so that no driver is found.
class NoVulkanDriver
{
public:
    NoVulkanDriver() : m_Files("VK_DRIVER_FILES", "/nonexistent/icd.json"), m_Names("VK_ICD_FILENAMES", "/nonexistent/icd.json") {}

private:
    ScopedEnvironmentVariable m_Files;
    ScopedEnvironmentVariable m_Names;
};
} // namespace

TEST_F(VulkanContextTest, OnLavapipeTheOfferedExtensionsAreEnabled)
{
    LogCapture log;
    VKContext* context = InitializeVulkanContext();
    ASSERT_NE(context, nullptr) << log.Output();
    EXPECT_EQ(context, &GetVulkanContext());
    EXPECT_NE(context->instance, nullptr);
    EXPECT_NE(context->physicalDevice, nullptr);
    EXPECT_NE(context->device, nullptr);
    EXPECT_NE(context->graphicsQueue, nullptr);
    EXPECT_EQ(context->presentQueue, context->graphicsQueue);

    const std::vector<std::string> instanceWanted = {"VK_KHR_surface", "VK_KHR_display", "VK_KHR_xlib_surface"};
    const std::vector<std::string> instanceExpected = OfferedOf(OfferedInstanceExtensions(), instanceWanted);
    EXPECT_EQ(Names(context->enabledInstanceExtensions), instanceExpected);
    // lavapipe offers the surface and Xlib-surface extensions.
    EXPECT_TRUE(IsInstanceExtensionEnabled("VK_KHR_surface"));
    EXPECT_TRUE(IsInstanceExtensionEnabled("VK_KHR_display"));
    EXPECT_TRUE(IsInstanceExtensionEnabled("VK_KHR_xlib_surface"));
    EXPECT_FALSE(IsInstanceExtensionEnabled("VK_KHR_surfac"));

    const std::vector<std::string> deviceExpected = OfferedOf(
        OfferedDeviceExtensions(context->physicalDevice), {"VK_KHR_swapchain", "VK_KHR_sampler_mirror_clamp_to_edge", "VK_KHR_maintenance1"});
    EXPECT_EQ(Names(context->enabledDeviceExtensions), deviceExpected);
    EXPECT_TRUE(IsDeviceExtensionEnabled("VK_KHR_swapchain"));
    EXPECT_TRUE(IsDeviceExtensionEnabled("VK_KHR_sampler_mirror_clamp_to_edge"));
    EXPECT_FALSE(IsLayerEnabled("VK_LAYER_KHRONOS_validation")) << "the environment's layer is not the engine's";

    // The log names every offered extension, once, with whether it was enabled.
    const std::string output = log.Output();
    EXPECT_NE(output.find("[Vulkan init] extensions: name=VK_KHR_surface, enabled=1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("[Vulkan init] extensions: name=VK_KHR_swapchain, enabled=1\n"), std::string::npos);
    EXPECT_NE(output.find("[Vulkan init] extensions: name=VK_KHR_get_physical_device_properties2, enabled=0\n"),
              std::string::npos);
    EXPECT_EQ(output.find("layer enabled"), std::string::npos);
    EXPECT_EQ(output.find("Vulkan error"), std::string::npos);

    // The format table was read from the device.
    VkFormatProperties rgba8 = {};
    g_VulkanAPI.vkGetPhysicalDeviceFormatProperties(context->physicalDevice, VK_FORMAT_R8G8B8A8_UNORM, &rgba8);
    EXPECT_NE(rgba8.optimalTilingFeatures, 0u);
    EXPECT_EQ(GetVulkanFormatProperties(VK_FORMAT_R8G8B8A8_UNORM).optimalTilingFeatures, rgba8.optimalTilingFeatures);
    EXPECT_EQ(GetVulkanFormatProperties(185).optimalTilingFeatures, 0u);
    EXPECT_EQ(GetVulkanFormatProperties(0).optimalTilingFeatures, 0u);
}

TEST_F(VulkanContextTest, QueueFamilyAndFeaturesFollowTheDevice)
{
    ASSERT_NE(InitializeVulkanContext(), nullptr);
    const VKContext& context = GetVulkanContext();
    std::uint32_t count = 0;
    g_VulkanAPI.vkGetPhysicalDeviceQueueFamilyProperties(context.physicalDevice, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    g_VulkanAPI.vkGetPhysicalDeviceQueueFamilyProperties(context.physicalDevice, &count, families.data());
    std::uint32_t firstGraphics = 0;
    while (firstGraphics < count && (families[firstGraphics].queueFlags & VK_QUEUE_GRAPHICS_BIT) == 0)
        ++firstGraphics;
    EXPECT_EQ(context.queueFamilyIndex, firstGraphics);

    VkPhysicalDeviceFeatures supported = {};
    g_VulkanAPI.vkGetPhysicalDeviceFeatures(context.physicalDevice, &supported);
    const VkPhysicalDeviceFeatures& enabled = context.enabledFeatures;
    EXPECT_EQ(enabled.geometryShader, supported.geometryShader);
    EXPECT_EQ(enabled.samplerAnisotropy, supported.samplerAnisotropy);
    EXPECT_EQ(enabled.textureCompressionBC, supported.textureCompressionBC);
    EXPECT_EQ(enabled.shaderClipDistance, supported.shaderClipDistance);
    EXPECT_EQ(enabled.sparseResidencyAliased, supported.sparseResidencyAliased);
    // Features the device never uses stay off even where lavapipe has them.
    ASSERT_TRUE(supported.wideLines && supported.multiViewport && supported.fullDrawIndexUint32);
    EXPECT_FALSE(enabled.wideLines);
    EXPECT_FALSE(enabled.multiViewport);
    EXPECT_FALSE(enabled.fullDrawIndexUint32);
    EXPECT_FALSE(enabled.inheritedQueries);
}

TEST_F(VulkanContextTest, RequestedNamesAreKeptOnceAndUnofferedOnesIgnored)
{
    RequestDeviceExtension("VK_MOXEL_never_offered");
    RequestDeviceExtension("VK_MOXEL_never_offered");
    RequestDeviceExtension("VK_KHR_swapchain");
    LogCapture log;
    ASSERT_NE(InitializeVulkanContext(), nullptr);
    EXPECT_FALSE(IsDeviceExtensionEnabled("VK_MOXEL_never_offered"));
    const std::vector<std::string> enabled = Names(GetVulkanContext().enabledDeviceExtensions);
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), "VK_KHR_swapchain"), 1);
    EXPECT_EQ(log.Output().find("Vulkan error"), std::string::npos);
}

TEST_F(VulkanContextTest, LayersAreEnabledOnlyOnRequestAndOnlyTheKnownOnes)
{
    // This system offers none of the layers the option names, so nothing is enabled with it either.
    for (const bool withOption : {false, true})
    {
        TestCommandLine commandLine(withOption ? std::vector<std::string>{"-force-vulkan-layers"}
                                               : std::vector<std::string>{});
        LogCapture log;
        ASSERT_NE(InitializeVulkanContext(), nullptr);
        EXPECT_TRUE(GetVulkanContext().enabledLayers.empty());
        EXPECT_EQ(log.Output().find("layer enabled"), std::string::npos);
        DestroyVulkanContext();
    }
}

TEST_F(VulkanContextTest, DestroyClearsTheHandles)
{
    ASSERT_NE(InitializeVulkanContext(), nullptr);
    DestroyVulkanContext();
    const VKContext& context = GetVulkanContext();
    EXPECT_EQ(context.instance, nullptr);
    EXPECT_EQ(context.device, nullptr);
    EXPECT_EQ(context.graphicsQueue, nullptr);
}

TEST_F(VulkanContextTest, ValidationMessagesReachTheTest)
{
    // The check of every test rests on the layer's messages arriving: provoke one.
    ASSERT_NE(InitializeVulkanContext(), nullptr);
    VkBufferCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = 0;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    if (g_VulkanAPI.vkCreateBuffer(GetVulkanContext().device, &info, nullptr, &buffer) == VK_SUCCESS)
        g_VulkanAPI.vkDestroyBuffer(GetVulkanContext().device, buffer, nullptr);
    EXPECT_NE(TakeValidationMessages().find("VUID-VkBufferCreateInfo-size-00912"), std::string::npos);
}

TEST_F(VulkanContextTest, WithoutADriverThereIsNoContext)
{
    NoVulkanDriver noDriver;
    LogCapture log;
    EXPECT_EQ(InitializeVulkanContext(), nullptr);
    EXPECT_EQ(GetVulkanContext().instance, nullptr);
    EXPECT_EQ(GetVulkanContext().device, nullptr);
    EXPECT_NE(log.Output().find("Vulkan error VK_ERROR_INCOMPATIBLE_DRIVER (-9) file: "
                                "Runtime/GfxDevice/vulkan/VKContext, line: "),
              std::string::npos)
        << log.Output();
}

TEST_F(VulkanContextTest, DetectionOnLavapipeSaysUsable)
{
    LogCapture log;
    EXPECT_EQ(DetectVulkan(), 2);
    const std::string output = log.Output();
    EXPECT_NE(output.find("Vulkan detection: 2\n"), std::string::npos) << output;
    // The throw-away instance logs its extensions like the real one.
    EXPECT_NE(output.find("[Vulkan init] extensions: count="), std::string::npos);
}

TEST_F(VulkanContextTest, TheDeviceChoiceAsksTheDriverForRenderer21)
{
    LogCapture log;
    // A usable driver makes the renderer usable: this build makes the Vulkan device.
    EXPECT_TRUE(IsRendererSupported(21, 0, nullptr));
    EXPECT_NE(log.Output().find("Vulkan detection: 2\n"), std::string::npos) << log.Output();
}

TEST_F(VulkanContextTest, DetectionWithoutADriverSaysUnusable)
{
    NoVulkanDriver noDriver;
    LogCapture log;
    EXPECT_EQ(DetectVulkan(), 0);
    EXPECT_NE(log.Output().find("Vulkan detection: 0\n"), std::string::npos) << log.Output();
}

TEST(VulkanExtensionSelectionTest, FollowsTheOfferedOrderAndCountsEachNameOnce)
{
    LazyStringList requested(kMemGfxDevice);
    requested.AddUnique("VK_B");
    requested.AddUnique("VK_A");
    requested.AddUnique("VK_A");
    requested.AddUnique("VK_NOT_OFFERED");
    dynamic_array<VkExtensionProperties> available(kMemGfxDevice);
    for (const char* name : {"VK_A", "VK_B", "VK_A", "VK_C", ""})
        available.push_back(Extension(name));
    dynamic_array<const char*> enabled(kMemGfxDevice);
    enabled.push_back("stale");

    LogCapture log;
    SelectExtensions(available, requested, enabled);
    EXPECT_EQ(Names(enabled), (std::vector<std::string>{"VK_A", "VK_B"}));
    EXPECT_EQ(enabled[0], requested.Get()[1]->c_str()) << "enabled names point at the requested strings";
    EXPECT_EQ(log.Output(), "[Vulkan init] extensions: count=5\n"
                            "[Vulkan init] extensions: name=VK_A, enabled=1\n"
                            "[Vulkan init] extensions: name=VK_B, enabled=1\n"
                            "[Vulkan init] extensions: name=VK_C, enabled=0\n"
                            "[Vulkan init] extensions: name=(NULL), enabled=0\n");
    EXPECT_EQ(requested.Get().size(), 3u);
    requested.Destroy();
}

TEST(VulkanResultNameTest, NamesTheKnownResults)
{
    const struct
    {
        VkResult result;
        const char* name;
    } cases[] = {
        {VK_SUCCESS, "VK_SUCCESS"},
        {VK_INCOMPLETE, "VK_INCOMPLETE"},
        {VK_SUBOPTIMAL_KHR, "VK_SUBOPTIMAL_KHR"},
        {VK_ERROR_DEVICE_LOST, "VK_ERROR_DEVICE_LOST"},
        {VK_ERROR_FRAGMENTED_POOL, "VK_ERROR_FRAGMENTED_POOL"},
        {VK_ERROR_OUT_OF_DATE_KHR, "VK_ERROR_OUT_OF_DATE_KHR"},
        {VK_ERROR_INCOMPATIBLE_DISPLAY_KHR, "VK_ERROR_INCOMPATIBLE_DISPLAY_KHR"},
        {VK_ERROR_VALIDATION_FAILED_EXT, "VK_ERROR_VALIDATION_FAILED_EXT"},
        {VK_ERROR_INVALID_SHADER_NV, "VK_ERROR_INVALID_SHADER_NV"},
        {static_cast<VkResult>(-12345), "Unknown error"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(VkResultToString(c.result), c.name) << c.result;
}
