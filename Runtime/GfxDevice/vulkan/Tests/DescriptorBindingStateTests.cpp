#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/vulkan/DescriptorBindingState.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanFrameTest.h"
#include "Runtime/GfxDevice/vulkan/VKProgramResources.h"

namespace
{
struct BindCall
{
    std::uint32_t firstSet;
    std::vector<VkDescriptorSet> sets;
    std::vector<std::uint32_t> offsets;
};
std::vector<BindCall> g_BindCalls;
std::vector<std::string> g_CallOrder;
int g_Updates = 0;
PFN_vkCmdBindDescriptorSets g_RealBind = nullptr;
PFN_vkUpdateDescriptorSets g_RealUpdate = nullptr;
PFN_vkCmdPushConstants g_RealPush = nullptr;

VKAPI_ATTR void VKAPI_CALL RecordingBind(VkCommandBuffer buffer, VkPipelineBindPoint point, VkPipelineLayout layout,
                                         std::uint32_t firstSet, std::uint32_t count, const VkDescriptorSet* sets,
                                         std::uint32_t offsetCount, const std::uint32_t* offsets)
{
    g_BindCalls.push_back({firstSet, std::vector<VkDescriptorSet>(sets, sets + count),
                           std::vector<std::uint32_t>(offsets, offsets + offsetCount)});
    g_CallOrder.push_back("bind");
    g_RealBind(buffer, point, layout, firstSet, count, sets, offsetCount, offsets);
}

VKAPI_ATTR void VKAPI_CALL CountingUpdate(VkDevice device, std::uint32_t count, const VkWriteDescriptorSet* writes,
                                          std::uint32_t copies, const VkCopyDescriptorSet* copyList)
{
    ++g_Updates;
    g_RealUpdate(device, count, writes, copies, copyList);
}

VKAPI_ATTR void VKAPI_CALL RecordingPush(VkCommandBuffer buffer, VkPipelineLayout layout, VkShaderStageFlags stages,
                                         std::uint32_t offset, std::uint32_t size, const void* data)
{
    g_CallOrder.push_back("push");
    g_RealPush(buffer, layout, stages, offset, size, data);
}

constexpr std::uint32_t kFragment = 1u << 27;

constexpr BindingCode UniformCode(std::uint32_t set, std::uint32_t slot)
{
    return (set << 16) | slot | kFragment;
}
} // namespace

// A program's resources over three sets of one uniform buffer each (set 1 non-dynamic when asked),
// with a push-constant range for the fragment stage.
class DescriptorBindingStateTest : public VulkanFrameTest
{
protected:
    void SetUp() override
    {
        VulkanFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        g_BindCalls.clear();
        g_CallOrder.clear();
        g_Updates = 0;
        VkPhysicalDeviceProperties properties;
        g_VulkanAPI.vkGetPhysicalDeviceProperties(m_Context->physicalDevice, &properties);
        m_Alignment = properties.limits.minUniformBufferOffsetAlignment;
        m_Buffer = Allocator().CreateBuffer(16 * m_Alignment, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                                            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        ASSERT_NE(m_Buffer, nullptr);
        m_OtherBuffer = Allocator().CreateBuffer(16 * m_Alignment, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                                                 VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        ASSERT_NE(m_OtherBuffer, nullptr);
        BeginFrame();
    }

    void TearDown() override
    {
        if (m_Resources != nullptr)
        {
            FinishRendering();
            g_VulkanAPI.vkDeviceWaitIdle(m_Device);
            g_VulkanAPI.vkDestroyPipelineLayout(m_Device, m_Resources->m_PipelineLayout, nullptr);
            for (VkDescriptorSetLayout layout : m_Resources->m_SetLayouts)
                g_VulkanAPI.vkDestroyDescriptorSetLayout(m_Device, layout, nullptr);
            m_Resources.reset();
        }
        m_ReleaseQueue.Release(m_Buffer);
        m_ReleaseQueue.Release(m_OtherBuffer);
        VulkanFrameTest::TearDown();
    }

    void MakeResources(bool dynamicSetOne)
    {
        m_Resources = std::make_unique<VKProgramResources>(m_Device);
        for (int set = 0; set < 3; ++set)
        {
            const VkDescriptorType type = set == 1 && !dynamicSetOne ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER
                                                                     : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
            VkDescriptorSetLayoutBinding binding = {0, type, 1, VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
            VkDescriptorSetLayoutCreateInfo info = {};
            info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
            info.bindingCount = 1;
            info.pBindings = &binding;
            ASSERT_EQ(g_VulkanAPI.vkCreateDescriptorSetLayout(m_Device, &info, nullptr, &m_Resources->m_SetLayouts[set]),
                      VK_SUCCESS);
            std::fill(std::begin(m_Resources->m_BindingTypes[set]), std::end(m_Resources->m_BindingTypes[set]), -1);
            m_Resources->m_BindingTypes[set][0] = type;
            m_Resources->m_TypeCounts[set].counts[type] = 1;
        }
        m_Resources->m_SetCount = 3;
        const VkPushConstantRange range = {VK_SHADER_STAGE_FRAGMENT_BIT, 0, 16};
        VkPipelineLayoutCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
        info.setLayoutCount = 3;
        info.pSetLayouts = m_Resources->m_SetLayouts;
        info.pushConstantRangeCount = 1;
        info.pPushConstantRanges = &range;
        ASSERT_EQ(g_VulkanAPI.vkCreatePipelineLayout(m_Device, &info, nullptr, &m_Resources->m_PipelineLayout),
                  VK_SUCCESS);
    }

    void SetLayouts(DescriptorBindingState& state)
    {
        for (int set = 0; set < 3; ++set)
            state.SetLayout(set, m_Resources->m_SetLayouts[set], m_Resources->m_BindingTypes[set],
                            &m_Resources->m_TypeCounts[set], 0);
        state.SetPipelineLayout(m_Resources->m_PipelineLayout, 3);
    }

    void BindAll(DescriptorBindingState& state, std::uint64_t offset)
    {
        for (std::uint32_t set = 0; set < 3; ++set)
            state.BindUniformBuffer(UniformCode(set, 0), {m_Buffer->GetBuffer(), offset, 64}, nullptr);
    }

    std::uint64_t m_Alignment = 256;
    VKBufferResource* m_Buffer = nullptr;
    VKBufferResource* m_OtherBuffer = nullptr;
    std::unique_ptr<VKProgramResources> m_Resources;
};

TEST_F(DescriptorBindingStateTest, AnOffsetChangeRebindsTheSameSetWithoutALookup)
{
    MakeResources(true);
    ScopedEntryPoint<PFN_vkCmdBindDescriptorSets> bind(g_VulkanAPI.vkCmdBindDescriptorSets, &RecordingBind);
    g_RealBind = bind.Original();
    ScopedEntryPoint<PFN_vkUpdateDescriptorSets> update(g_VulkanAPI.vkUpdateDescriptorSets, &CountingUpdate);
    g_RealUpdate = update.Original();
    DescriptorBindingState state(VK_PIPELINE_BIND_POINT_GRAPHICS);
    SetLayouts(state);
    BindAll(state, 0);
    ASSERT_TRUE(state.Flush(*m_Recorder, *m_Resources));
    ASSERT_EQ(g_BindCalls.size(), 1u);
    EXPECT_EQ(g_BindCalls[0].firstSet, 0u);
    EXPECT_EQ(g_BindCalls[0].sets.size(), 3u);
    EXPECT_EQ(g_BindCalls[0].offsets, (std::vector<std::uint32_t>{0, 0, 0}));
    EXPECT_EQ(g_Updates, 3);
    const VkDescriptorSet first = g_BindCalls[0].sets[0];

    // Nothing changed: nothing bound.
    ASSERT_TRUE(state.Flush(*m_Recorder, *m_Resources));
    EXPECT_EQ(g_BindCalls.size(), 1u);

    // The cached sets leave the cache; an offset-only change must not look them up again.
    m_Resources->OnDescriptorBufferDestroyed(m_Buffer->GetBuffer());
    EXPECT_EQ(m_Resources->GetFreeSetCount(0), 1u);
    state.BindUniformBuffer(UniformCode(0, 0), {m_Buffer->GetBuffer(), m_Alignment, 64}, nullptr);
    state.BindUniformBuffer(UniformCode(0, 0), {m_Buffer->GetBuffer(), 2 * m_Alignment, 64}, nullptr);
    EXPECT_EQ(state.GetSet(0).dirty, kDescriptorOffsetsChanged);
    ASSERT_TRUE(state.Flush(*m_Recorder, *m_Resources));
    ASSERT_EQ(g_BindCalls.size(), 2u);
    EXPECT_EQ(g_BindCalls[1].firstSet, 0u);
    EXPECT_EQ(g_BindCalls[1].sets, std::vector<VkDescriptorSet>{first});
    EXPECT_EQ(g_BindCalls[1].offsets, std::vector<std::uint32_t>{static_cast<std::uint32_t>(2 * m_Alignment)});
    EXPECT_EQ(g_Updates, 3);
    EXPECT_EQ(m_Resources->GetFreeSetCount(0), 1u);
}

TEST_F(DescriptorBindingStateTest, ANonDynamicLayoutIsRewrittenForAnOffsetChange)
{
    MakeResources(false);
    DescriptorBindingState state(VK_PIPELINE_BIND_POINT_GRAPHICS);
    SetLayouts(state);
    BindAll(state, 0);
    ASSERT_TRUE(state.Flush(*m_Recorder, *m_Resources));
    EXPECT_EQ(m_Resources->GetCachedSetCount(1), 1u);
    state.BindUniformBuffer(UniformCode(1, 0), {m_Buffer->GetBuffer(), m_Alignment, 64}, nullptr);
    EXPECT_EQ(state.GetSet(1).dirty, kDescriptorOffsetsChanged);
    ASSERT_TRUE(state.Flush(*m_Recorder, *m_Resources));
    EXPECT_EQ(m_Resources->GetCachedSetCount(1), 2u);
    EXPECT_EQ(state.GetSet(1).dirty, kDescriptorsClean);
}

TEST_F(DescriptorBindingStateTest, DirtySetsBindInTheFewestCallsAndPushConstantsFollow)
{
    MakeResources(true);
    ScopedEntryPoint<PFN_vkCmdBindDescriptorSets> bind(g_VulkanAPI.vkCmdBindDescriptorSets, &RecordingBind);
    g_RealBind = bind.Original();
    ScopedEntryPoint<PFN_vkCmdPushConstants> push(g_VulkanAPI.vkCmdPushConstants, &RecordingPush);
    g_RealPush = push.Original();
    DescriptorBindingState state(VK_PIPELINE_BIND_POINT_GRAPHICS);
    SetLayouts(state);
    const BindingCode pushCode = UniformCode(0, 5);
    state.SetPushConstantCode(static_cast<std::int32_t>(pushCode));
    BindAll(state, 0);
    const float tint[4] = {1, 2, 3, 4};
    state.BindUniformBuffer(pushCode, {VK_NULL_HANDLE, 0, 16}, tint);
    EXPECT_EQ(state.GetSet(0).boundMask, 1u);
    ASSERT_TRUE(state.Flush(*m_Recorder, *m_Resources));
    g_BindCalls.clear();
    g_CallOrder.clear();

    // Sets 0 and 2 change, set 1 stays.
    state.BindUniformBuffer(UniformCode(0, 0), {m_OtherBuffer->GetBuffer(), 0, 64}, nullptr);
    state.BindUniformBuffer(UniformCode(2, 0), {m_OtherBuffer->GetBuffer(), 0, 64}, nullptr);
    ASSERT_TRUE(state.Flush(*m_Recorder, *m_Resources));
    ASSERT_EQ(g_BindCalls.size(), 2u);
    EXPECT_EQ(g_BindCalls[0].firstSet, 0u);
    EXPECT_EQ(g_BindCalls[0].sets.size(), 1u);
    EXPECT_EQ(g_BindCalls[1].firstSet, 2u);
    EXPECT_EQ(g_BindCalls[1].sets.size(), 1u);
    EXPECT_EQ(g_CallOrder, (std::vector<std::string>{"bind", "bind", "push"}));

    // The same pipeline layout again keeps every bound set.
    state.SetPipelineLayout(m_Resources->m_PipelineLayout, 3);
    g_BindCalls.clear();
    ASSERT_TRUE(state.Flush(*m_Recorder, *m_Resources));
    EXPECT_TRUE(g_BindCalls.empty());
}

TEST_F(DescriptorBindingStateTest, ASetStillInUseIsNotRewritten)
{
    MakeResources(true);
    DescriptorBindingState state(VK_PIPELINE_BIND_POINT_GRAPHICS);
    SetLayouts(state);
    BindAll(state, 0);
    ASSERT_TRUE(state.Flush(*m_Recorder, *m_Resources));
    const std::uint32_t setsMade = m_Resources->GetPools().GetPool(0).setCount;
    m_Resources->OnDescriptorBufferDestroyed(m_Buffer->GetBuffer());
    ASSERT_EQ(m_Resources->GetFreeSetCount(0), 1u);
    // The frame that bound the dropped set has not completed: a new set is allocated.
    state.BindUniformBuffer(UniformCode(0, 0), {m_OtherBuffer->GetBuffer(), 0, 64}, nullptr);
    ASSERT_TRUE(state.Flush(*m_Recorder, *m_Resources));
    EXPECT_EQ(m_Resources->GetPools().GetPool(0).setCount, setsMade + 1);
    EXPECT_EQ(m_Resources->GetFreeSetCount(0), 1u);
    // Once it has, the dropped set is written anew instead.
    FinishRendering();
    state.InvalidateSets();
    state.BindUniformBuffer(UniformCode(0, 0), {m_Buffer->GetBuffer(), 0, 32}, nullptr);
    ASSERT_TRUE(state.Flush(*m_Recorder, *m_Resources));
    EXPECT_EQ(m_Resources->GetPools().GetPool(0).setCount, setsMade + 1);
    EXPECT_EQ(m_Resources->GetFreeSetCount(0), 0u);
}

TEST_F(DescriptorBindingStateTest, PoolsGrowByThreeHalvesOfTheirUse)
{
    // One set takes 100 combined image samplers: five fit the first pool's 512.
    VkDescriptorSetLayoutBinding binding = {0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 100,
                                            VK_SHADER_STAGE_FRAGMENT_BIT, nullptr};
    VkDescriptorSetLayoutCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    info.bindingCount = 1;
    info.pBindings = &binding;
    VkDescriptorSetLayout big = VK_NULL_HANDLE;
    ASSERT_EQ(g_VulkanAPI.vkCreateDescriptorSetLayout(m_Device, &info, nullptr, &big), VK_SUCCESS);
    binding.descriptorCount = 1;
    VkDescriptorSetLayout small = VK_NULL_HANDLE;
    ASSERT_EQ(g_VulkanAPI.vkCreateDescriptorSetLayout(m_Device, &info, nullptr, &small), VK_SUCCESS);
    DescriptorTypeCounts bigCounts = {};
    bigCounts.counts[VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER] = 100;
    DescriptorTypeCounts smallCounts = {};
    smallCounts.counts[VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER] = 1;
    {
        DescriptorPoolChain pools(m_Device);
        for (int i = 0; i < 5; ++i)
            ASSERT_NE(pools.AllocateSet(big, bigCounts), VK_NULL_HANDLE);
        EXPECT_EQ(pools.GetPoolCount(), 1u);
        ASSERT_NE(pools.AllocateSet(big, bigCounts), VK_NULL_HANDLE);
        ASSERT_EQ(pools.GetPoolCount(), 2u);
        EXPECT_EQ(pools.GetCurrentIndex(), 1u);
        const DescriptorPoolRecord& grown = pools.GetPool(1);
        EXPECT_EQ(grown.capacity[VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER], 900u); // 3 (500 + 100) / 2
        EXPECT_EQ(grown.capacity[VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER], 256u);        // the least
        EXPECT_EQ(grown.capacity[VK_DESCRIPTOR_TYPE_STORAGE_IMAGE], 8u);
        EXPECT_EQ(grown.maxSets, 64u);                                              // 3 (5 + 1) / 2 = 9
        EXPECT_EQ(grown.setCount, 1u);
    }
    {
        // A first pool of 256 sets holds 255.
        DescriptorPoolChain pools(m_Device);
        for (int i = 0; i < 255; ++i)
            ASSERT_NE(pools.AllocateSet(small, smallCounts), VK_NULL_HANDLE);
        EXPECT_EQ(pools.GetPoolCount(), 1u);
        ASSERT_NE(pools.AllocateSet(small, smallCounts), VK_NULL_HANDLE);
        ASSERT_EQ(pools.GetPoolCount(), 2u);
        EXPECT_EQ(pools.GetPool(1).maxSets, 384u); // 3 (255 + 1) / 2
    }
    g_VulkanAPI.vkDestroyDescriptorSetLayout(m_Device, big, nullptr);
    g_VulkanAPI.vkDestroyDescriptorSetLayout(m_Device, small, nullptr);
}
