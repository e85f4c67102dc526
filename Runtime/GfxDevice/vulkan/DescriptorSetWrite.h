#pragma once
// What one descriptor set of a program holds, as the binding state gathers it before a draw and as
// the program's set cache keys it: one 24-byte descriptor per binding number (an image info, a
// buffer info or a texel-buffer view; zero where nothing is bound), the set's layout, which
// bindings carry a descriptor and of which type. Only the first usedLength bytes (the descriptors
// up to the layout's highest binding) key the cache; records of one set index of one program share
// their layout, so those bytes say everything.

#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

constexpr int kDescriptorSetCount = 4;
constexpr int kDescriptorBindingCount = 16;
// The core descriptor types, VK_DESCRIPTOR_TYPE_SAMPLER (0) to VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT (10).
constexpr int kDescriptorTypeCount = 11;

// How many descriptors of each type one set of a layout takes.
struct DescriptorTypeCounts
{
    std::uint32_t counts[kDescriptorTypeCount];
};

union DescriptorInfo
{
    VkDescriptorImageInfo image;
    VkDescriptorBufferInfo buffer;
    VkBufferView texelBufferView;
    std::uint64_t words[3];
};
static_assert(sizeof(DescriptorInfo) == 24, "descriptor infos are 24 bytes");

struct DescriptorSetWrite
{
    DescriptorInfo infos[kDescriptorBindingCount];
    VkDescriptorSetLayout layout;
    std::uint16_t bindingMask; // bit j: binding j carries a descriptor
    std::uint16_t usedLength;  // (highest binding + 1) x 24
    std::uint32_t hash;        // 0: not computed yet
    std::uint8_t types[kDescriptorBindingCount];
    VkDescriptorSet set;

    void Clear() { std::memset(this, 0, sizeof(*this)); }
};
static_assert(sizeof(DescriptorSetWrite) == 424, "descriptor set records are 424 bytes");

// CityHash64 of the used bytes, truncated; never 0 (0 marks a hash not computed yet).
std::uint32_t HashDescriptorSetWrite(const DescriptorSetWrite& write);

// Writes every binding of the mask into the set, in one vkUpdateDescriptorSets.
void WriteDescriptorSet(VkDescriptorSet set, const DescriptorSetWrite& write, VkDevice device);
