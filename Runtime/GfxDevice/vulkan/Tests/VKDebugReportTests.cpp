// The debug-report callback: what it prints and filters, and the callback installed on lavapipe
// when the diagnostics option is given, carrying a real validation error into the log.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanValidatedTest.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKDebugReport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/TestCommandLine.h"

namespace
{
std::string Report(VkDebugReportFlagsEXT flags, std::int32_t code)
{
    LogCapture log;
    EXPECT_EQ(DebugReportCallback(flags, VK_DEBUG_REPORT_OBJECT_TYPE_UNKNOWN_EXT, 0, 0, code, "Layer", "text",
                                  nullptr),
              VK_FALSE);
    return log.Output();
}

constexpr VkDebugReportFlagsEXT kError = VK_DEBUG_REPORT_ERROR_BIT_EXT;
constexpr VkDebugReportFlagsEXT kWarning = VK_DEBUG_REPORT_WARNING_BIT_EXT;
} // namespace

TEST(VKDebugReport, PrefixesAndFilters)
{
    struct Case
    {
        VkDebugReportFlagsEXT flags;
        std::int32_t code;
        const char* printed; // empty: suppressed
    };
    const Case cases[] = {
        {kError, 7, "VULKAN DEBUG: ERROR:  [Layer, 7]: text\n"},
        {kError | kWarning, 7, "VULKAN DEBUG: ERROR:  [Layer, 7]: text\n"},
        {kWarning, 7, "VULKAN DEBUG: WARNING:  [Layer, 7]: text\n"},
        {VK_DEBUG_REPORT_PERFORMANCE_WARNING_BIT_EXT, 7,
         "VULKAN DEBUG: PERFORMANCE WARNING:  [Layer, 7]: text\n"},
        {VK_DEBUG_REPORT_INFORMATION_BIT_EXT, 7, "VULKAN DEBUG: INFO:  [Layer, 7]: text\n"},
        {VK_DEBUG_REPORT_DEBUG_BIT_EXT, 7, "VULKAN DEBUG: DEBUG:  [Layer, 7]: text\n"},
        {0, 7, "VULKAN DEBUG:  [Layer, 7]: text\n"},
        {kError, 51, "VULKAN DEBUG: ERROR:  [Layer, 51]: text\n"},
        {kWarning, 51, ""},
        {kError | kWarning, 53, ""},
        {kError, 53, "VULKAN DEBUG: ERROR:  [Layer, 53]: text\n"},
        {kError, 2, ""},
        {kError, 6, ""},
        {kError, 11, ""},
        {kWarning, 15, ""},
        {kError, 16, ""},
        {kError | kWarning, 2341, ""},
        {VK_DEBUG_REPORT_INFORMATION_BIT_EXT, 2341, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Report(c.flags, c.code), c.printed) << "flags " << c.flags << " code " << c.code;
}

class VKDebugReportContextTest : public VulkanValidatedTest
{
protected:
    void TearDown() override
    {
        DestroyVulkanContext();
        VulkanValidatedTest::TearDown();
    }
};

TEST_F(VKDebugReportContextTest, WithoutTheOptionNoCallbackIsInstalled)
{
    TestCommandLine commandLine(std::vector<std::string>{});
    ASSERT_NE(InitializeVulkanContext(), nullptr);
    EXPECT_FALSE(IsInstanceExtensionEnabled("VK_EXT_debug_report"));
    EXPECT_EQ(GetVulkanContext().debugReportCallback, VK_NULL_HANDLE);
}

TEST_F(VKDebugReportContextTest, WithTheOptionValidationErrorsReachTheLog)
{
    TestCommandLine commandLine(std::vector<std::string>{"-force-vulkan-layers"});
    LogCapture log;
    ASSERT_NE(InitializeVulkanContext(), nullptr);
    ASSERT_TRUE(IsInstanceExtensionEnabled("VK_EXT_debug_report")) << "lavapipe offers the extension";
    ASSERT_NE(GetVulkanContext().debugReportCallback, VK_NULL_HANDLE);

    VkBufferCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = 0;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    if (g_VulkanAPI.vkCreateBuffer(GetVulkanContext().device, &info, nullptr, &buffer) == VK_SUCCESS)
        g_VulkanAPI.vkDestroyBuffer(GetVulkanContext().device, buffer, nullptr);
    const std::string output = log.Output();
    EXPECT_NE(output.find("VULKAN DEBUG: ERROR:  [Validation, "), std::string::npos) << output;
    EXPECT_NE(output.find("VUID-VkBufferCreateInfo-size-00912"), std::string::npos) << output;
    EXPECT_NE(TakeValidationMessages().find("VUID-VkBufferCreateInfo-size-00912"), std::string::npos);
}
