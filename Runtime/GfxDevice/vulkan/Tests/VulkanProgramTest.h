#pragma once
// Test fixture for programs and pipelines on the system's driver: the frame fixture, with the
// Vulkan capabilities the program code reads taken from the physical device (push-constant
// conversion on), the pipeline device set and test property names installed; all put back after
// the test.

#include <map>
#include <string>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/TestPropertyNames.h"
#include "Runtime/GfxDevice/vulkan/GpuProgramsVK.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanFrameTest.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanProgramData.h"
#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"

class VulkanProgramTest : public VulkanFrameTest
{
protected:
    void SetUp() override
    {
        VulkanFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_SavedCaps = GetVulkanCaps();
        VulkanCaps& caps = GetVulkanCaps();
        g_VulkanAPI.vkGetPhysicalDeviceProperties(m_Context->physicalDevice, &caps.properties);
        caps.colorSampleCounts = caps.properties.limits.framebufferColorSampleCounts;
        caps.pushConstantMode = 1;
        caps.keepFragmentStage = false;
        SetPipelineDevice(m_Device);
        SetPipelineCache(VK_NULL_HANDLE);
        SetVulkanPropertyNameLookup(&NameOf);
    }

    void TearDown() override
    {
        ReleaseOutput();
        SetVulkanPropertyNameLookup(nullptr);
        SetPipelineDevice(VK_NULL_HANDLE);
        GetVulkanCaps() = m_SavedCaps;
        VulkanFrameTest::TearDown();
    }

    // A name's id, remembered for the reverse lookup the expressions use.
    static int NameID(const char* name)
    {
        const int id = TestPropertyNames::Intern(name);
        Names()[id] = name;
        return id;
    }

    static const char* NameOf(int id)
    {
        auto found = Names().find(id);
        return found != Names().end() ? found->second.c_str() : nullptr;
    }

    static std::map<int, std::string>& Names()
    {
        static std::map<int, std::string> names;
        return names;
    }

    // A program from the stages and the parameters (handed over), its parameters kept in m_Output.
    GpuProgramVK* MakeProgram(const std::vector<std::uint8_t>& data, GpuProgramParameters* parameters,
                              std::int32_t positionLocation = -1)
    {
        VulkanProgramCreation creation;
        creation.parameters = parameters;
        creation.vertexInputs[0] = positionLocation;
        ReleaseOutput();
        return CreateGpuProgramVK(data.data(), data.size(), creation, m_Output);
    }

    void ReleaseOutput()
    {
        if (m_Output.parameters != nullptr)
            MOXEL_DELETE(m_Output.parameters, kMemGfxDevice);
        m_Output.parameters = nullptr;
    }

    TestPropertyNames m_Names;
    CreateGpuProgramOutput m_Output;
    VulkanCaps m_SavedCaps;
};
