#include "Runtime/GfxDevice/vulkan/VKSamplerKeys.h"

#include <cfloat>
#include <cstring>

namespace
{
VkSamplerAddressMode s_AddressModes[4] = {VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
                                          VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT,
                                          VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE};

int KeyByte(PackedSamplerKey key, int index)
{
    return static_cast<int>((key >> (index * 8)) & 0xFF);
}

// The record as the data pointer its type takes; null for types without data.
void SetWriteData(VkWriteDescriptorSet& write, const DescriptorBindings::Record& record)
{
    switch (write.descriptorType)
    {
    case VK_DESCRIPTOR_TYPE_SAMPLER:
    case VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER:
    case VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE:
    case VK_DESCRIPTOR_TYPE_STORAGE_IMAGE:
    case VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT:
        write.pImageInfo = &record.image;
        break;
    case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER:
    case VK_DESCRIPTOR_TYPE_STORAGE_BUFFER:
    case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC:
    case VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC:
        write.pBufferInfo = &record.buffer;
        break;
    case VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER:
    case VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER:
        write.pTexelBufferView = &record.texelView;
        break;
    default:
        break;
    }
}
} // namespace

PackedSamplerKey PackSamplerKey(const GfxTextureSamplingParams& params, int compareMode)
{
    const std::uint64_t byte1 = (static_cast<std::uint64_t>(params.filter) & 3) |
                                ((static_cast<std::uint64_t>(compareMode) & 3) << 2) |
                                ((static_cast<std::uint64_t>(params.wrapU) & 3) << 4) |
                                ((static_cast<std::uint64_t>(params.wrapV) & 3) << 6);
    std::uint32_t bias = 0;
    std::memcpy(&bias, &params.mipBias, sizeof(bias));
    return (static_cast<std::uint64_t>(params.anisotropy) & 0xFF) | (byte1 << 8) |
           ((static_cast<std::uint64_t>(params.wrapW) & 3) << 16) | (static_cast<std::uint64_t>(bias) << 32);
}

void SetMirrorOnceSupported(bool supported)
{
    s_AddressModes[3] = supported ? VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE : s_AddressModes[2];
}

VkSamplerAddressMode GetSamplerAddressMode(int wrapMode)
{
    return s_AddressModes[wrapMode & 3];
}

void BuildSamplerCreateInfo(VkSamplerCreateInfo& info, PackedSamplerKey key, int maxAnisotropy)
{
    std::memset(&info, 0, sizeof(info));
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    const int filterByte = KeyByte(key, 1);
    const int filter = filterByte & 3;
    info.magFilter = filter == 0 ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
    info.minFilter = info.magFilter;
    info.mipmapMode = filter == 2 ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = GetSamplerAddressMode((filterByte >> 4) & 3);
    info.addressModeV = GetSamplerAddressMode((filterByte >> 6) & 3);
    info.addressModeW = GetSamplerAddressMode(KeyByte(key, 2) & 3);
    const std::uint32_t bias = static_cast<std::uint32_t>(key >> 32);
    std::memcpy(&info.mipLodBias, &bias, sizeof(bias));
    const bool compare = ((filterByte >> 2) & 3) == 0;
    info.compareEnable = compare ? VK_TRUE : VK_FALSE;
    info.compareOp = compare ? VK_COMPARE_OP_GREATER : VK_COMPARE_OP_NEVER;
    info.minLod = 0.0f;
    info.maxLod = FLT_MAX;
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    info.unnormalizedCoordinates = VK_FALSE;
    const int anisotropy = KeyByte(key, 0);
    if (anisotropy == 0)
    {
        info.maxAnisotropy = 1.0f;
        info.anisotropyEnable = VK_FALSE;
        return;
    }
    const int level = anisotropy < maxAnisotropy ? anisotropy : maxAnisotropy;
    info.maxAnisotropy = static_cast<float>(level);
    info.anisotropyEnable = level > 1 ? VK_TRUE : VK_FALSE;
}

void WriteDirtyDescriptors(VkDescriptorSet set, const DescriptorBindings& bindings, VkDevice device)
{
    for (int i = 0; i < DescriptorBindings::kBindingCount && (bindings.dirtyMask >> i) != 0; ++i)
    {
        if ((bindings.dirtyMask & (1u << i)) == 0)
            continue;
        VkWriteDescriptorSet write = {};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstSet = set;
        write.dstBinding = static_cast<std::uint32_t>(i);
        write.descriptorCount = 1;
        write.descriptorType = static_cast<VkDescriptorType>(bindings.types[i]);
        SetWriteData(write, bindings.records[i]);
        if (write.pImageInfo == nullptr && write.pBufferInfo == nullptr && write.pTexelBufferView == nullptr)
            continue;
        g_VulkanAPI.vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
    }
}

std::uint32_t GetFormatUsageFlags(VkPhysicalDevice physicalDevice, VkFormat format)
{
    VkFormatProperties properties = {};
    g_VulkanAPI.vkGetPhysicalDeviceFormatProperties(physicalDevice, format, &properties);
    const VkFormatFeatureFlags features = properties.linearTilingFeatures | properties.optimalTilingFeatures;
    std::uint32_t usage = 0;
    if ((features & (VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT | VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)) != 0)
        usage |= kVulkanFormatAttachment;
    if ((features & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT) != 0)
        usage |= kVulkanFormatStorage;
    if ((features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) != 0)
        usage |= kVulkanFormatSampled;
    return usage;
}
