#pragma once
// Test fixture over a whole Vulkan context on the system's driver, under the validation layer of
// VulkanValidatedTest: made before each test and destroyed after it, with the device's memory
// properties at hand. ScopedEntryPoint puts a test's own function into one entry of the table for
// its lifetime, so a test can watch or steer what the code under test asks of Vulkan.

#include "Runtime/GfxDevice/vulkan/Tests/VulkanValidatedTest.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"

class VulkanDeviceTest : public VulkanValidatedTest
{
protected:
    void SetUp() override
    {
        VulkanValidatedTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Context = InitializeVulkanContext();
        ASSERT_NE(m_Context, nullptr);
        m_Device = m_Context->device;
        g_VulkanAPI.vkGetPhysicalDeviceMemoryProperties(m_Context->physicalDevice, &m_MemoryProperties);
    }

    void TearDown() override
    {
        if (m_Device != VK_NULL_HANDLE)
            g_VulkanAPI.vkDeviceWaitIdle(m_Device);
        DestroyVulkanContext();
        VulkanValidatedTest::TearDown();
    }

    VKContext* m_Context = nullptr;
    VkDevice m_Device = VK_NULL_HANDLE;
    VkPhysicalDeviceMemoryProperties m_MemoryProperties = {};
};

template <class Function>
class ScopedEntryPoint
{
public:
    ScopedEntryPoint(Function& entry, Function replacement) : m_Entry(entry), m_Original(entry)
    {
        m_Entry = replacement;
    }
    ~ScopedEntryPoint() { m_Entry = m_Original; }
    ScopedEntryPoint(const ScopedEntryPoint&) = delete;
    ScopedEntryPoint& operator=(const ScopedEntryPoint&) = delete;

    Function Original() const { return m_Original; }

private:
    Function& m_Entry;
    Function m_Original;
};
