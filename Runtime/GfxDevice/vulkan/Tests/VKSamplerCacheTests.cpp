// The sampler cache on lavapipe: one sampler per key whatever the number of threads asking, keys
// kept across the table's growth, and the 9-bit sampling states of the image factory.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/ThreadsStartingTogether.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKImageFactory.h"

namespace
{
PackedSamplerKey KeyOf(int filter, int wrap, float bias)
{
    GfxTextureSamplingParams params = {};
    params.filter = filter;
    params.wrapU = wrap;
    params.wrapV = wrap;
    params.wrapW = wrap;
    params.anisotropy = 1;
    params.mipBias = bias;
    return PackSamplerKey(params, 2);
}

class VKSamplerCacheTest : public VulkanDeviceTest
{
protected:
    void SetUp() override
    {
        VulkanDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Queue = std::make_unique<DeferredReleaseQueue>(m_Device);
    }
    void TearDown() override
    {
        m_Queue.reset();
        VulkanDeviceTest::TearDown();
    }
    float MaxLodBias() const
    {
        VkPhysicalDeviceProperties properties = {};
        g_VulkanAPI.vkGetPhysicalDeviceProperties(m_Context->physicalDevice, &properties);
        return properties.limits.maxSamplerLodBias;
    }
    std::unique_ptr<DeferredReleaseQueue> m_Queue;
};
} // namespace

TEST_F(VKSamplerCacheTest, EightThreadsAskingForOneKeyMakeOneSampler)
{
    SamplerCache cache(*m_Queue, 1, MaxLodBias());
    constexpr int kThreads = 8;
    constexpr int kKeys = 16;
    std::vector<std::vector<VKSampler*>> seen(kThreads);
    RunOnThreadsStartingTogether(kThreads,
                                 [&](int t)
                                 {
                                     for (int k = 0; k < kKeys; ++k)
                                         seen[t].push_back(
                                             cache.GetOrCreate(KeyOf(k % 3, k % 4, float(k)), m_Device));
                                 });
    EXPECT_EQ(cache.GetCreatedCount(), std::uint64_t(kKeys));
    EXPECT_EQ(cache.GetCount(), std::size_t(kKeys));
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
    for (VKSampler* sampler : seen[0])
    {
        ASSERT_NE(sampler, nullptr);
        EXPECT_NE(sampler->GetHandle(), VK_NULL_HANDLE);
    }
}

TEST_F(VKSamplerCacheTest, KeysKeepTheirSamplerAcrossGrowth)
{
    SamplerCache cache(*m_Queue, 1, MaxLodBias());
    std::vector<VKSampler*> first;
    for (int i = 0; i < 200; ++i)
        first.push_back(cache.GetOrCreate(KeyOf(i % 3, i % 4, float(i) * 0.25f), m_Device));
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(cache.GetOrCreate(KeyOf(i % 3, i % 4, float(i) * 0.25f), m_Device), first[i]) << i;
    EXPECT_EQ(cache.GetCreatedCount(), 200u);
    cache.Clear();
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(m_Queue->GetQueuedCount(), 0u) << "samplers no frame used die at once";
}

TEST_F(VKSamplerCacheTest, BiasesBeyondTheDeviceLimitOrNoNumberAreKeptInRange)
{
    // The validation layer fails the test if a bias outside the limit reaches Vulkan.
    SamplerCache cache(*m_Queue, 1, MaxLodBias());
    const float biases[] = {MaxLodBias() * 4.0f, -MaxLodBias() * 4.0f, std::nanf(""), INFINITY};
    for (float bias : biases)
        EXPECT_NE(cache.GetOrCreate(KeyOf(1, 0, bias), m_Device), nullptr) << bias;
    EXPECT_EQ(cache.GetCreatedCount(), 4u) << "each key keeps its own sampler";
}

TEST_F(VKSamplerCacheTest, SamplingStatesOfTheFactory)
{
    VKImageFactory factory(m_Context->physicalDevice, m_Device, *m_Queue);
    ASSERT_NE(factory.GetDefaultSampler(), nullptr);
    EXPECT_EQ(factory.MakeSamplerForState(1), factory.GetDefaultSampler()) << "bilinear, repeating";
    EXPECT_EQ(factory.MakeSamplerForState(3), factory.MakeSamplerForState(0)) << "filter 3 is point";
    EXPECT_NE(factory.MakeSamplerForState(0x100 | 1), factory.MakeSamplerForState(1))
        << "a comparison sampler";
    EXPECT_NE(factory.MakeSamplerForState(1 | (1 << 2)), factory.MakeSamplerForState(1)) << "clamped in U";

    VkSamplerCreateInfo info;
    BuildSamplerCreateInfo(info, factory.MakeSamplerForState(0x100 | 2 | (3 << 6))->GetKey(), 1);
    EXPECT_EQ(info.compareEnable, VK_TRUE);
    EXPECT_EQ(info.mipmapMode, VK_SAMPLER_MIPMAP_MODE_LINEAR);
    EXPECT_EQ(info.addressModeU, VK_SAMPLER_ADDRESS_MODE_REPEAT);
    EXPECT_NE(info.addressModeW, VK_SAMPLER_ADDRESS_MODE_REPEAT);
}
