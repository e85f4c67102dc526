#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/vulkan/PipelineTable.h"
#include "Runtime/GfxDevice/vulkan/Tests/ThreadsStartingTogether.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"

namespace
{
GraphicsPipelineKey KeyNumber(std::uint32_t n)
{
    GraphicsPipelineKey key;
    key.Clear();
    key.strides[0] = 32;
    key.variant = n;
    key.forcedCullMode = -1;
    return key;
}

// Creation stand-in: the pipeline "handle" of key n is n + 1, key variant 0xDEAD fails; every call
// is counted per key.
struct Creations
{
    std::unique_ptr<std::atomic<int>[]> counts;
    explicit Creations(std::size_t keys) : counts(new std::atomic<int>[keys]())
    {
    }
};

VkPipeline CountingCreate(const GraphicsPipelineKey& key, void* userData)
{
    Creations& creations = *static_cast<Creations*>(userData);
    if (key.variant == 0xDEAD)
    {
        ++creations.counts[0];
        return VK_NULL_HANDLE;
    }
    ++creations.counts[key.variant];
    return reinterpret_cast<VkPipeline>(static_cast<std::uintptr_t>(key.variant + 1));
}

std::atomic<int> g_Destroyed{0};
VKAPI_ATTR void VKAPI_CALL CountingDestroyPipeline(VkDevice, VkPipeline, const VkAllocationCallbacks*)
{
    ++g_Destroyed;
}
} // namespace

TEST(PipelineTable, EightThreadsMakeOnePipelinePerKeyWhileTheTableGrows)
{
    constexpr std::uint32_t kKeys = 600;
    Creations creations(kKeys);
    ScopedEntryPoint<PFN_vkDestroyPipeline> destroy(g_VulkanAPI.vkDestroyPipeline, &CountingDestroyPipeline);
    g_Destroyed = 0;
    {
        PipelineTable table;
        // Known keys, looked up by everyone while the others add theirs.
        for (std::uint32_t n = 0; n < 8; ++n)
            table.FindOrCreate(KeyNumber(n), &CountingCreate, &creations);
        std::atomic<int> wrong{0};
        RunOnThreadsStartingTogether(8, [&](int thread) {
            for (std::uint32_t round = 0; round < 3; ++round)
                for (std::uint32_t i = 0; i < kKeys; ++i)
                {
                    // Each thread walks the keys from its own start, the known ones in between.
                    const std::uint32_t n = (i + static_cast<std::uint32_t>(thread) * 75) % kKeys;
                    const std::uint32_t known = i % 8;
                    if (table.FindOrCreate(KeyNumber(n), &CountingCreate, &creations) !=
                            reinterpret_cast<VkPipeline>(static_cast<std::uintptr_t>(n + 1)) ||
                        table.FindOrCreate(KeyNumber(known), &CountingCreate, &creations) !=
                            reinterpret_cast<VkPipeline>(static_cast<std::uintptr_t>(known + 1)))
                        ++wrong;
                }
        });
        EXPECT_EQ(wrong.load(), 0);
        for (std::uint32_t n = 0; n < kKeys; ++n)
            ASSERT_EQ(creations.counts[n].load(), 1) << "key " << n;
        EXPECT_EQ(table.GetCount(), kKeys);
        // Never more than half full: 600 keys need 2048 buckets.
        EXPECT_EQ(table.GetBucketCount(), 2048u);
    }
    EXPECT_EQ(g_Destroyed.load(), static_cast<int>(kKeys));
}

TEST(PipelineTable, AnyDifferingByteIsAnotherPipelineAndAFailureStaysNull)
{
    Creations creations(1);
    ScopedEntryPoint<PFN_vkDestroyPipeline> destroy(g_VulkanAPI.vkDestroyPipeline, &CountingDestroyPipeline);
    PipelineTable table;
    std::vector<GraphicsPipelineKey> keys;
    int made = 0;
    auto create = [](const GraphicsPipelineKey&, void* count) -> VkPipeline {
        return reinterpret_cast<VkPipeline>(static_cast<std::uintptr_t>(++*static_cast<int*>(count)));
    };
    for (std::size_t byte = 0; byte < sizeof(GraphicsPipelineKey); ++byte)
    {
        GraphicsPipelineKey key = KeyNumber(1);
        reinterpret_cast<std::uint8_t*>(&key)[byte] ^= 0x10;
        keys.push_back(key);
        table.FindOrCreate(key, create, &made);
    }
    EXPECT_EQ(made, 128);
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(table.FindOrCreate(keys[i], create, &made), reinterpret_cast<VkPipeline>(i + 1));
    EXPECT_EQ(made, 128);

    g_Destroyed = 0;
    const GraphicsPipelineKey failing = KeyNumber(0xDEAD);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(table.FindOrCreate(failing, &CountingCreate, &creations), VK_NULL_HANDLE);
    EXPECT_EQ(creations.counts[0].load(), 1);
    table.DestroyPipelines();
    EXPECT_EQ(g_Destroyed.load(), 128);
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(table.GetBucketCount(), kPipelineTableInitialBuckets);
}
