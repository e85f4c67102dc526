// Sampler keys and their samplers (made for real on lavapipe under the validation layer),
// descriptor writes counted at vkUpdateDescriptorSets, and format usage from the driver's format
// features, real and steered.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKDeviceMemory.h"
#include "Runtime/GfxDevice/vulkan/VKSamplerKeys.h"

namespace
{
GfxTextureSamplingParams Params(int filter, int wrapU, int wrapV, int wrapW, int anisotropy, float bias)
{
    GfxTextureSamplingParams params = {};
    params.dimension = 2;
    params.filter = filter;
    params.wrapU = wrapU;
    params.wrapV = wrapV;
    params.wrapW = wrapW;
    params.anisotropy = anisotropy;
    params.mipBias = bias;
    return params;
}

std::vector<std::uint32_t> s_WrittenBindings;
PFN_vkUpdateDescriptorSets s_RealUpdateDescriptorSets = nullptr;

VKAPI_ATTR void VKAPI_CALL RecordingUpdateDescriptorSets(VkDevice device, std::uint32_t writeCount,
                                                         const VkWriteDescriptorSet* writes, std::uint32_t copyCount,
                                                         const VkCopyDescriptorSet* copies)
{
    for (std::uint32_t i = 0; i < writeCount; ++i)
        s_WrittenBindings.push_back(writes[i].dstBinding);
    s_RealUpdateDescriptorSets(device, writeCount, writes, copyCount, copies);
}

VkFormatFeatureFlags s_LinearFeatures = 0;
VkFormatFeatureFlags s_OptimalFeatures = 0;

VKAPI_ATTR void VKAPI_CALL SteeredFormatProperties(VkPhysicalDevice, VkFormat, VkFormatProperties* properties)
{
    properties->linearTilingFeatures = s_LinearFeatures;
    properties->optimalTilingFeatures = s_OptimalFeatures;
    properties->bufferFeatures = ~0u;
}

class SamplerKeysTest : public VulkanDeviceTest
{
protected:
    void TearDown() override
    {
        SetMirrorOnceSupported(true);
        VulkanDeviceTest::TearDown();
    }
};
} // namespace

TEST(SamplerKeyTest, PacksEveryFieldIntoItsBits)
{
    const struct
    {
        GfxTextureSamplingParams params;
        int compare;
        PackedSamplerKey key;
    } cases[] = {
        {Params(0, 0, 0, 0, 0, 0.0f), 0, 0},
        {Params(2, 1, 2, 3, 16, 0.0f), 1, 0x0003'9610ull},
        {Params(1, 3, 3, 1, 1, 1.0f), 3, 0x3F80'0000'0001'FD01ull},
        // Only the low two bits of each mode and the low byte of the anisotropy take part.
        {Params(5, 4, 7, 6, 0x104, -2.0f), 0, 0xC000'0000'0002'C104ull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackSamplerKey(c.params, c.compare), c.key) << std::hex << c.key;
}

TEST_F(SamplerKeysTest, KeysDescribeValidSamplers)
{
    ASSERT_TRUE(IsDeviceExtensionEnabled("VK_KHR_sampler_mirror_clamp_to_edge"));
    const struct
    {
        GfxTextureSamplingParams params;
        int compare;
        VkFilter filter;
        VkSamplerMipmapMode mipmap;
        VkSamplerAddressMode u, v, w;
        bool compareEnabled;
        float maxAnisotropy;
        bool anisotropyEnabled;
    } cases[] = {
        {Params(0, 0, 1, 2, 0, 0.0f), 1, VK_FILTER_NEAREST, VK_SAMPLER_MIPMAP_MODE_NEAREST,
         VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT,
         false, 1.0f, false},
        {Params(1, 3, 0, 0, 1, 0.5f), 0, VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_NEAREST,
         VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE, VK_SAMPLER_ADDRESS_MODE_REPEAT, VK_SAMPLER_ADDRESS_MODE_REPEAT,
         true, 1.0f, false},
        {Params(2, 1, 1, 1, 16, -1.0f), 2, VK_FILTER_LINEAR, VK_SAMPLER_MIPMAP_MODE_LINEAR,
         VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE,
         VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE, false, 8.0f, true},
    };
    SetMirrorOnceSupported(true);
    for (const auto& c : cases)
    {
        VkSamplerCreateInfo info;
        BuildSamplerCreateInfo(info, PackSamplerKey(c.params, c.compare), 8);
        EXPECT_EQ(info.sType, VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
        EXPECT_EQ(info.magFilter, c.filter);
        EXPECT_EQ(info.minFilter, c.filter);
        EXPECT_EQ(info.mipmapMode, c.mipmap);
        EXPECT_EQ(info.addressModeU, c.u);
        EXPECT_EQ(info.addressModeV, c.v);
        EXPECT_EQ(info.addressModeW, c.w);
        EXPECT_EQ(info.mipLodBias, c.params.mipBias);
        EXPECT_EQ(info.compareEnable, c.compareEnabled ? VK_TRUE : VK_FALSE);
        EXPECT_EQ(info.compareOp, c.compareEnabled ? VK_COMPARE_OP_GREATER : VK_COMPARE_OP_NEVER);
        EXPECT_EQ(info.maxAnisotropy, c.maxAnisotropy);
        EXPECT_EQ(info.anisotropyEnable, c.anisotropyEnabled ? VK_TRUE : VK_FALSE);
        // lavapipe checks the description; the anisotropy of the device is at least 8.
        VkSampler sampler = VK_NULL_HANDLE;
        EXPECT_EQ(g_VulkanAPI.vkCreateSampler(m_Device, &info, nullptr, &sampler), VK_SUCCESS);
        g_VulkanAPI.vkDestroySampler(m_Device, sampler, nullptr);
    }
}

TEST(SamplerAddressModeTest, MirrorOnceFallsBackWithoutTheExtension)
{
    SetMirrorOnceSupported(false);
    EXPECT_EQ(GetSamplerAddressMode(3), VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT);
    EXPECT_EQ(GetSamplerAddressMode(2), VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT);
    SetMirrorOnceSupported(true);
    EXPECT_EQ(GetSamplerAddressMode(3), VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE);
    EXPECT_EQ(GetSamplerAddressMode(0), VK_SAMPLER_ADDRESS_MODE_REPEAT);
    EXPECT_EQ(GetSamplerAddressMode(1), VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE);
}

TEST_F(SamplerKeysTest, DirtyBindingsAreWrittenOneByOne)
{
    VkDescriptorSetLayoutBinding layoutBindings[3] = {};
    const std::uint32_t numbers[3] = {0, 3, 15};
    for (int i = 0; i < 3; ++i)
    {
        layoutBindings[i].binding = numbers[i];
        layoutBindings[i].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        layoutBindings[i].descriptorCount = 1;
        layoutBindings[i].stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    }
    VkDescriptorSetLayoutCreateInfo layoutInfo = {};
    layoutInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    layoutInfo.bindingCount = 3;
    layoutInfo.pBindings = layoutBindings;
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    ASSERT_EQ(g_VulkanAPI.vkCreateDescriptorSetLayout(m_Device, &layoutInfo, nullptr, &layout), VK_SUCCESS);
    VkDescriptorPoolSize poolSize = {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 3};
    VkDescriptorPoolCreateInfo poolInfo = {};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.maxSets = 1;
    poolInfo.poolSizeCount = 1;
    poolInfo.pPoolSizes = &poolSize;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    ASSERT_EQ(g_VulkanAPI.vkCreateDescriptorPool(m_Device, &poolInfo, nullptr, &pool), VK_SUCCESS);
    VkDescriptorSetAllocateInfo setInfo = {};
    setInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    setInfo.descriptorPool = pool;
    setInfo.descriptorSetCount = 1;
    setInfo.pSetLayouts = &layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    ASSERT_EQ(g_VulkanAPI.vkAllocateDescriptorSets(m_Device, &setInfo, &set), VK_SUCCESS);

    VkBufferCreateInfo bufferInfo = {};
    bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bufferInfo.size = 256;
    bufferInfo.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    ASSERT_EQ(g_VulkanAPI.vkCreateBuffer(m_Device, &bufferInfo, nullptr, &buffer), VK_SUCCESS);
    const VKAllocation memory = AllocateBufferMemory(m_Device, &m_MemoryProperties, GetDefaultMemoryAllocator(),
                                                     buffer, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);

    DescriptorBindings bindings = {};
    for (std::uint32_t number : numbers)
    {
        bindings.types[number] = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        bindings.records[number].buffer = {buffer, 0, 256};
    }
    bindings.dirtyMask = 0x8001;
    s_WrittenBindings.clear();
    s_RealUpdateDescriptorSets = g_VulkanAPI.vkUpdateDescriptorSets;
    {
        ScopedEntryPoint<PFN_vkUpdateDescriptorSets> watch(g_VulkanAPI.vkUpdateDescriptorSets,
                                                           &RecordingUpdateDescriptorSets);
        WriteDirtyDescriptors(set, bindings, m_Device);
        EXPECT_EQ(s_WrittenBindings, (std::vector<std::uint32_t>{0, 15}));
        EXPECT_EQ(bindings.dirtyMask, 0x8001);
        // A binding whose type carries no data is not written.
        bindings.types[3] = 0x7F;
        bindings.dirtyMask = 0x0008;
        s_WrittenBindings.clear();
        WriteDirtyDescriptors(set, bindings, m_Device);
        EXPECT_TRUE(s_WrittenBindings.empty());
    }

    g_VulkanAPI.vkDestroyDescriptorPool(m_Device, pool, nullptr);
    g_VulkanAPI.vkDestroyDescriptorSetLayout(m_Device, layout, nullptr);
    g_VulkanAPI.vkDestroyBuffer(m_Device, buffer, nullptr);
    GetDefaultMemoryAllocator().Free(m_Device, memory);
}

TEST_F(SamplerKeysTest, FormatUsageFollowsTheTilingFeatures)
{
    // lavapipe renders to, samples and stores RGBA8; its depth formats are attachments that sample.
    EXPECT_EQ(GetFormatUsageFlags(m_Context->physicalDevice, VK_FORMAT_R8G8B8A8_UNORM), 14u);
    EXPECT_EQ(GetFormatUsageFlags(m_Context->physicalDevice, VK_FORMAT_D32_SFLOAT) & 10u, 10u);

    const struct
    {
        VkFormatFeatureFlags linear, optimal;
        std::uint32_t usage;
    } cases[] = {
        {0, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT, 8},
        {VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT, 0, 8},
        {VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT, 6},
        {VK_FORMAT_FEATURE_TRANSFER_SRC_BIT, VK_FORMAT_FEATURE_BLIT_DST_BIT, 0},
    };
    ScopedEntryPoint<PFN_vkGetPhysicalDeviceFormatProperties> steer(g_VulkanAPI.vkGetPhysicalDeviceFormatProperties,
                                                                    &SteeredFormatProperties);
    for (const auto& c : cases)
    {
        s_LinearFeatures = c.linear;
        s_OptimalFeatures = c.optimal;
        EXPECT_EQ(GetFormatUsageFlags(m_Context->physicalDevice, VK_FORMAT_D16_UNORM), c.usage)
            << c.linear << " " << c.optimal;
    }
}
