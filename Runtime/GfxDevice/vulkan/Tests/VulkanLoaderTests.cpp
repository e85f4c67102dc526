// Opening the Vulkan loader at run time: a stand-in loader library for the failure paths, the
// system's loader over lavapipe for the instance entry points.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanValidatedTest.h"
#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
const std::string kFakeLoader = std::string(MOXEL_TEST_VULKAN_LOADER_FOLDER) + "/libFakeVulkanLoader.so";
const std::string kFakeLoaderWithoutProperties =
    std::string(MOXEL_TEST_VULKAN_LOADER_FOLDER) + "/libFakeVulkanLoaderWithoutProperties.so";

// The names of the entries of the table that are set.
std::vector<std::string> SetEntries()
{
    std::vector<std::string> names;
#define MOXEL_TEST_COLLECT_SET(name)                                                                         \
    if (g_VulkanAPI.name != nullptr)                                                                         \
        names.push_back(#name);
    MOXEL_VULKAN_ENTRY_POINTS(MOXEL_TEST_COLLECT_SET, MOXEL_TEST_COLLECT_SET, MOXEL_TEST_COLLECT_SET,
                              MOXEL_TEST_COLLECT_SET, MOXEL_TEST_COLLECT_SET, MOXEL_TEST_COLLECT_SET)
#undef MOXEL_TEST_COLLECT_SET
    return names;
}

bool IsLibraryOpen(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

class VulkanLoaderTest : public testing::Test
{
protected:
    void SetUp() override { UnloadVulkanLibrary(); }
    // Later tests load the system's loader.
    void TearDown() override { UnloadVulkanLibrary(); }
};
} // namespace

TEST(VulkanEntryPointTableTest, HoldsTheBootstrapAndInstanceEntries)
{
    int bootstrap = 0;
    int instance = 0;
#define MOXEL_TEST_COUNT_BOOTSTRAP(name) ++bootstrap;
#define MOXEL_TEST_COUNT_INSTANCE(name) ++instance;
    MOXEL_VULKAN_ENTRY_POINTS(MOXEL_TEST_COUNT_BOOTSTRAP, MOXEL_TEST_COUNT_INSTANCE, MOXEL_TEST_COUNT_INSTANCE,
                              MOXEL_TEST_COUNT_INSTANCE, MOXEL_TEST_COUNT_INSTANCE, MOXEL_TEST_COUNT_INSTANCE)
#undef MOXEL_TEST_COUNT_BOOTSTRAP
#undef MOXEL_TEST_COUNT_INSTANCE
    EXPECT_EQ(bootstrap, kVulkanBootstrapEntryPointCount);
    EXPECT_EQ(instance, kVulkanInstanceEntryPointCount);
}

TEST_F(VulkanLoaderTest, NoLibraryGivesFalseSilently)
{
    LogCapture log;
    EXPECT_FALSE(LoadVulkanLibraryFrom("/nonexistent/libvulkan.so.1"));
    EXPECT_EQ(log.Output(), "");
    EXPECT_TRUE(SetEntries().empty());
    EXPECT_EQ(g_VulkanAPI.library, nullptr);
}

TEST_F(VulkanLoaderTest, MissingBootstrapEntryIsReportedAndTheLibraryClosed)
{
    LogCapture log;
    EXPECT_FALSE(LoadVulkanLibraryFrom(kFakeLoaderWithoutProperties.c_str()));
    EXPECT_EQ(log.Output(), "Failed to load bootstrap Vulkan functions.");
    EXPECT_TRUE(SetEntries().empty()) << SetEntries().front();
    EXPECT_EQ(g_VulkanAPI.library, nullptr);
    EXPECT_FALSE(IsLibraryOpen(kFakeLoaderWithoutProperties));

    // A failed load leaves the table unloaded, so a later load may succeed.
    EXPECT_TRUE(LoadVulkanLibraryFrom(kFakeLoader.c_str()));
    EXPECT_EQ(SetEntries().size(), static_cast<size_t>(kVulkanBootstrapEntryPointCount));
}

TEST_F(VulkanLoaderTest, SecondLoadKeepsTheOneOpenLibrary)
{
    ASSERT_TRUE(LoadVulkanLibraryFrom(kFakeLoader.c_str()));
    void* library = g_VulkanAPI.library;
    EXPECT_EQ(SetEntries(),
              (std::vector<std::string>{"vkGetInstanceProcAddr", "vkCreateInstance", "vkDestroyInstance",
                                        "vkEnumerateInstanceExtensionProperties", "vkEnumerateInstanceLayerProperties",
                                        "vkEnumeratePhysicalDevices", "vkGetPhysicalDeviceProperties"}));
    EXPECT_TRUE(LoadVulkanLibraryFrom(kFakeLoader.c_str()));
    EXPECT_EQ(g_VulkanAPI.library, library);

    // One unload closes it: the second load took no reference of its own.
    UnloadVulkanLibrary();
    EXPECT_FALSE(IsLibraryOpen(kFakeLoader));
    EXPECT_TRUE(SetEntries().empty());
}

class VulkanInstanceEntryPointTest : public VulkanValidatedTest
{
protected:
    void TearDown() override
    {
        if (m_Instance != nullptr)
            g_VulkanAPI.vkDestroyInstance(m_Instance, nullptr);
        VulkanValidatedTest::TearDown();
    }

    VkInstance m_Instance = nullptr;
};

TEST_F(VulkanInstanceEntryPointTest, CoreEntriesAreSetAndExtensionsNotEnabledStayNull)
{
    ASSERT_TRUE(LoadVulkanLibrary());
    VkApplicationInfo application = {};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.apiVersion = VK_MAKE_VERSION(1, 0, 0);
    VkInstanceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &application;
    ASSERT_EQ(g_VulkanAPI.vkCreateInstance(&info, nullptr, &m_Instance), VK_SUCCESS);

    LoadVulkanInstanceFunctions(m_Instance);
    EXPECT_EQ(FindMissingVulkanEntryPoint(false, false, false), nullptr);
    EXPECT_NE(g_VulkanAPI.vkGetDeviceProcAddr, nullptr);
    EXPECT_NE(g_VulkanAPI.vkCmdExecuteCommands, nullptr);
    // The instance enabled no extension, so the loader hands out none of their commands.
    EXPECT_EQ(g_VulkanAPI.vkGetPhysicalDeviceDisplayPropertiesKHR, nullptr);
    EXPECT_EQ(g_VulkanAPI.vkCreateXlibSurfaceKHR, nullptr);
    EXPECT_STREQ(FindMissingVulkanEntryPoint(false, false, true), "vkCreateXlibSurfaceKHR");
    EXPECT_STREQ(FindMissingVulkanEntryPoint(true, false, false), "vkDestroySurfaceKHR");
}
