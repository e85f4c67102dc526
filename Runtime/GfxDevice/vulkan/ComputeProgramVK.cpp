#include "Runtime/GfxDevice/vulkan/ComputeProgramVK.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/vulkan/DescriptorBindingState.h"
#include "Runtime/GfxDevice/vulkan/VKResult.h"
#include "Runtime/Logging/LogAssert.h"

ComputeProgramVK::ComputeProgramVK(VkDevice device, const void* code, std::size_t size) : VKProgramResources(device)
{
    if (code != nullptr && m_Code.resize(size))
        std::memcpy(m_Code.data(), code, size);
    for (auto& types : m_BindingTypes)
        std::fill(std::begin(types), std::end(types), -1);
}

ComputeProgramVK::~ComputeProgramVK()
{
    if (m_Device == VK_NULL_HANDLE)
        return;
    g_VulkanAPI.vkDeviceWaitIdle(m_Device);
    if (m_Pipeline != VK_NULL_HANDLE)
        g_VulkanAPI.vkDestroyPipeline(m_Device, m_Pipeline, nullptr);
    if (m_PipelineLayout != VK_NULL_HANDLE)
        g_VulkanAPI.vkDestroyPipelineLayout(m_Device, m_PipelineLayout, nullptr);
    for (VkDescriptorSetLayout& layout : m_SetLayouts)
        if (layout != VK_NULL_HANDLE)
        {
            GetResourceListenerRegistry().NotifyDescriptorSetLayoutDestroyed(layout);
            g_VulkanAPI.vkDestroyDescriptorSetLayout(m_Device, layout, nullptr);
        }
    if (m_Module != VK_NULL_HANDLE)
        g_VulkanAPI.vkDestroyShaderModule(m_Device, m_Module, nullptr);
}

bool ComputeProgramVK::CreateShaderModule()
{
    if (m_Code.empty() || m_Code.size() % 4 != 0)
        return false;
    VkShaderModuleCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = m_Code.size();
    info.pCode = reinterpret_cast<const std::uint32_t*>(m_Code.data());
    if (g_VulkanAPI.vkCreateShaderModule(m_Device, &info, nullptr, &m_Module) != VK_SUCCESS)
        m_Module = VK_NULL_HANDLE;
    return m_Module != VK_NULL_HANDLE;
}

bool ComputeProgramVK::CreateLayouts(const DescriptorBindingState& bindings)
{
    const std::uint32_t used = bindings.GetUsedSetMask();
    const int highest = (used & 8) ? 3 : (used & 4) ? 2 : (used & 2) ? 1 : 0;
    m_SetCount = static_cast<std::uint32_t>(highest + 1);
    for (int set = 0; set <= highest; ++set)
    {
        VkDescriptorSetLayoutBinding layoutBindings[kDescriptorBindingCount];
        std::uint32_t count = 0;
        const DescriptorSetBindings& setBindings = bindings.GetSet(set);
        // A set without bindings below the highest one gets an empty layout: the pipeline layout
        // cannot name a null one.
        const std::uint32_t bound = (used & (1u << set)) != 0 ? setBindings.boundMask : 0;
        for (int j = 0; j < kDescriptorBindingCount; ++j)
        {
            if ((bound & (1u << j)) == 0)
                continue;
            const std::int32_t type = setBindings.slots[j].type;
            layoutBindings[count++] = {static_cast<std::uint32_t>(j), static_cast<VkDescriptorType>(type), 1,
                                       VK_SHADER_STAGE_COMPUTE_BIT, nullptr};
            if (type >= 0 && type < kDescriptorTypeCount)
                ++m_TypeCounts[set].counts[type];
            m_BindingTypes[set][j] = type;
            m_HighestBinding[set] = j;
        }
        VkDescriptorSetLayoutCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
        info.bindingCount = count;
        info.pBindings = layoutBindings;
        if (!CheckVulkanResult(g_VulkanAPI.vkCreateDescriptorSetLayout(m_Device, &info, nullptr, &m_SetLayouts[set]),
                               "Runtime/GfxDevice/vulkan/ComputeProgramVK", 80))
        {
            m_SetLayouts[set] = VK_NULL_HANDLE;
            return false;
        }
    }
    VkPipelineLayoutCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = m_SetCount;
    info.pSetLayouts = m_SetLayouts;
    if (!CheckVulkanResult(g_VulkanAPI.vkCreatePipelineLayout(m_Device, &info, nullptr, &m_PipelineLayout),
                           "Runtime/GfxDevice/vulkan/ComputeProgramVK", 95))
    {
        m_PipelineLayout = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

bool ComputeProgramVK::BindingsFitLayouts(const DescriptorBindingState& bindings) const
{
    const std::uint32_t used = bindings.GetUsedSetMask();
    for (int set = 0; set < kDescriptorSetCount; ++set)
    {
        if ((used & (1u << set)) == 0)
            continue;
        const DescriptorSetBindings& setBindings = bindings.GetSet(set);
        for (int j = 0; j < kDescriptorBindingCount; ++j)
            if ((setBindings.boundMask & (1u << j)) != 0 &&
                (static_cast<std::uint32_t>(set) >= m_SetCount || m_BindingTypes[set][j] != setBindings.slots[j].type))
                return false;
    }
    return true;
}

VkPipeline ComputeProgramVK::GetPipeline(const DescriptorBindingState& bindings)
{
    if (m_LayoutsMade)
    {
        if (BindingsFitLayouts(bindings))
            return m_Pipeline;
        if (!m_ReportedMismatch)
            ErrorString("Vulkan: a compute dispatch binds other resources than the kernel's first dispatch; it is "
                        "skipped");
        m_ReportedMismatch = true;
        return VK_NULL_HANDLE;
    }
    m_LayoutsMade = true;
    if (m_Module == VK_NULL_HANDLE || !CreateLayouts(bindings))
        return VK_NULL_HANDLE;
    VkComputePipelineCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
    info.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = m_Module;
    info.stage.pName = "main";
    info.layout = m_PipelineLayout;
    info.basePipelineIndex = -1;
    if (!CheckVulkanResult(
            g_VulkanAPI.vkCreateComputePipelines(m_Device, VK_NULL_HANDLE, 1, &info, nullptr, &m_Pipeline),
            "Runtime/GfxDevice/vulkan/ComputeProgramVK", 113))
        m_Pipeline = VK_NULL_HANDLE;
    return m_Pipeline;
}

void ComputeProgramVK::SetLayouts(DescriptorBindingState& bindings) const
{
    for (std::uint32_t set = 0; set < m_SetCount; ++set)
        bindings.SetLayout(static_cast<int>(set), m_SetLayouts[set], m_BindingTypes[set], &m_TypeCounts[set],
                           m_HighestBinding[set]);
    bindings.SetPipelineLayout(m_PipelineLayout, m_SetCount);
}
