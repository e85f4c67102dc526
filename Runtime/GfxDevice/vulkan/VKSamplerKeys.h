#pragma once
// Small pieces the Vulkan device's resource, program and capability code share: the packed key by
// which samplers are cached and the sampler it describes, the engine's wrap modes as Vulkan address
// modes, the writing of a program's dirty descriptor bindings, and what a Vulkan format can be used
// for. SetMirrorOnceSupported runs once at device creation; the rest on any thread.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

// Byte 0 anisotropy (0 off); byte 1 filter (bits 0-1: point, bilinear, trilinear), compare mode
// (bits 2-3, 0 = depth comparison), wrap U (bits 4-5) and V (bits 6-7); byte 2 wrap W (bits 0-1);
// bytes 4-7 the mip bias as a float. Wrap modes: 0 repeat, 1 clamp, 2 mirror, 3 mirror once.
typedef std::uint64_t PackedSamplerKey;

PackedSamplerKey PackSamplerKey(const GfxTextureSamplingParams& params, int compareMode);

// With the mirror-clamp extension, mirror once is mirror-clamp-to-edge; without it, mirrored repeat.
void SetMirrorOnceSupported(bool supported);
VkSamplerAddressMode GetSamplerAddressMode(int wrapMode);

// The sampler of the key; anisotropy is limited to maxAnisotropy (the capabilities' limit).
void BuildSamplerCreateInfo(VkSamplerCreateInfo& info, PackedSamplerKey key, int maxAnisotropy);

// The bindings of a descriptor set a program fills: one record per binding, by its type.
struct DescriptorBindings
{
    static constexpr int kBindingCount = 16;
    union Record
    {
        VkDescriptorImageInfo image;
        VkDescriptorBufferInfo buffer;
        VkBufferView texelView;
    };
    Record records[kBindingCount];
    std::uint16_t dirtyMask; // bit i: binding i must be written
    std::uint8_t types[kBindingCount]; // VkDescriptorType
};

// One vkUpdateDescriptorSets per dirty binding, in increasing order; the mask is left as it is.
// Bindings of a type that carries no image, buffer or texel view are skipped.
void WriteDirtyDescriptors(VkDescriptorSet set, const DescriptorBindings& bindings, VkDevice device);

enum VulkanFormatUsage : std::uint32_t
{
    kVulkanFormatSampled = 2,
    kVulkanFormatStorage = 4,
    kVulkanFormatAttachment = 8, // colour or depth-stencil
};
// What the format's linear or optimal tiling allows, as VulkanFormatUsage bits.
std::uint32_t GetFormatUsageFlags(VkPhysicalDevice physicalDevice, VkFormat format);
