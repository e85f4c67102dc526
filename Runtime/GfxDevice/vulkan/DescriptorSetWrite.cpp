#include "Runtime/GfxDevice/vulkan/DescriptorSetWrite.h"

#include "Runtime/Utilities/CityHash.h"

std::uint32_t HashDescriptorSetWrite(const DescriptorSetWrite& write)
{
    const std::uint32_t hash =
        static_cast<std::uint32_t>(CityHash64(reinterpret_cast<const char*>(write.infos), write.usedLength));
    return hash != 0 ? hash : 1;
}

void WriteDescriptorSet(VkDescriptorSet set, const DescriptorSetWrite& write, VkDevice device)
{
    VkWriteDescriptorSet writes[kDescriptorBindingCount];
    std::uint32_t count = 0;
    for (int binding = 0; binding < kDescriptorBindingCount; ++binding)
    {
        if ((write.bindingMask & (1u << binding)) == 0)
            continue;
        VkWriteDescriptorSet& out = writes[count++];
        out = {};
        out.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        out.dstSet = set;
        out.dstBinding = static_cast<std::uint32_t>(binding);
        out.descriptorCount = 1;
        out.descriptorType = static_cast<VkDescriptorType>(write.types[binding]);
        switch (out.descriptorType)
        {
        case VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER:
        case VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER:
            out.pTexelBufferView = &write.infos[binding].texelBufferView;
            break;
        case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER:
        case VK_DESCRIPTOR_TYPE_STORAGE_BUFFER:
        case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC:
        case VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC:
            out.pBufferInfo = &write.infos[binding].buffer;
            break;
        default:
            out.pImageInfo = &write.infos[binding].image;
            break;
        }
    }
    if (count != 0)
        g_VulkanAPI.vkUpdateDescriptorSets(device, count, writes, 0, nullptr);
}
