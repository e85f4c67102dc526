// The texture registry, the buffer registry and the sampler slots on lavapipe, and texture image
// holders replacing images the GPU still reads and keeping their depth comparison.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/ThreadsStartingTogether.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanFrameTest.h"
#include "Runtime/GfxDevice/vulkan/VKImageCommands.h"
#include "Runtime/GfxDevice/vulkan/VKSamplerKeys.h"
#include "Runtime/GfxDevice/vulkan/VKTextureRegistry.h"

namespace
{
class VKTextureRegistryTest : public VulkanFrameTest
{
protected:
    void SetUp() override
    {
        VulkanFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Factory = std::make_unique<VKImageFactory>(m_Context->physicalDevice, m_Device, m_ReleaseQueue);
        m_Registry = std::make_unique<VKTextureRegistry>(*m_Factory);
        BeginFrame();
    }
    void TearDown() override
    {
        m_Registry.reset();
        if (m_Recorder != nullptr && m_Recorder->GetCommandBuffer() != VK_NULL_HANDLE)
            FinishRendering();
        if (m_Device != VK_NULL_HANDLE)
            g_VulkanAPI.vkDeviceWaitIdle(m_Device);
        m_ReleaseQueue.DestroyAll();
        m_Factory.reset();
        VulkanFrameTest::TearDown();
    }

    std::unique_ptr<VKImageFactory> m_Factory;
    std::unique_ptr<VKTextureRegistry> m_Registry;
};
} // namespace

TEST_F(VKTextureRegistryTest, EightThreadsAskingForOneIdShareOneHolder)
{
    std::vector<TextureImageHolder*> seen(8);
    RunOnThreadsStartingTogether(8, [&](int t) { seen[t] = m_Registry->GetOrCreate(42); });
    ASSERT_NE(seen[0], nullptr);
    for (TextureImageHolder* holder : seen)
        EXPECT_EQ(holder, seen[0]);
    EXPECT_EQ(m_Registry->GetCount(), 1u);
    EXPECT_EQ(m_Registry->Lookup(42), seen[0]);
    EXPECT_EQ(m_Registry->GetOrCreate(42), seen[0]);
    EXPECT_EQ(m_Registry->GetOrCreate(0), nullptr);
    EXPECT_EQ(m_Registry->Lookup(0), nullptr);
    EXPECT_EQ(m_Registry->Lookup(43), nullptr);
}

TEST_F(VKTextureRegistryTest, ReservedIdsResolveToNoHolderAndRemovalsDestroyOnce)
{
    m_Registry->Reserve(7);
    EXPECT_EQ(m_Registry->Lookup(7), nullptr);
    EXPECT_EQ(m_Registry->GetOrCreate(7), nullptr);
    m_Registry->Remove(7);
    EXPECT_EQ(m_Registry->GetCount(), 0u);
    m_Registry->Remove(1234); // never stored
    EXPECT_EQ(m_Registry->GetCount(), 0u);

    // Eight threads removing one id destroy its holder once (the address sanitizer would see a
    // second destruction).
    ASSERT_NE(m_Registry->GetOrCreate(9), nullptr);
    RunOnThreadsStartingTogether(8, [&](int) { m_Registry->Remove(9); });
    EXPECT_EQ(m_Registry->Lookup(9), nullptr);
    EXPECT_NE(m_Registry->GetOrCreate(9), nullptr) << "a removed id can be made again";
}

TEST_F(VKTextureRegistryTest, GrowthKeepsEveryIdsHolder)
{
    // Ids in sequence and ids a power of two apart (which share their low bits) past several
    // growths of the table.
    std::vector<std::int32_t> ids;
    for (std::int32_t i = 1; i <= 200; ++i)
        ids.push_back(i);
    for (std::int32_t i = 1; i <= 40; ++i)
        ids.push_back(i << 16);
    std::vector<TextureImageHolder*> holders;
    for (std::int32_t id : ids)
        holders.push_back(m_Registry->GetOrCreate(id));
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(m_Registry->Lookup(ids[i]), holders[i]) << ids[i];
    EXPECT_EQ(m_Registry->GetCount(), ids.size());
}

TEST_F(VKTextureRegistryTest, BuffersAndSamplerSlots)
{
    auto* first = reinterpret_cast<BufferVK*>(std::uintptr_t(0x1000));
    auto* second = reinterpret_cast<BufferVK*>(std::uintptr_t(0x2000));
    EXPECT_EQ(m_Factory->FindBuffer(5), nullptr);
    m_Factory->RegisterBuffer(5, first);
    m_Factory->RegisterBuffer(5, second);
    EXPECT_EQ(m_Factory->FindBuffer(5), first) << "the first registration stays";
    m_Factory->UnregisterBuffer(5);
    EXPECT_EQ(m_Factory->FindBuffer(5), nullptr);

    const std::uint64_t before = m_Factory->GetSamplerCache().GetCreatedCount();
    std::vector<VKSampler*> seen(8);
    RunOnThreadsStartingTogether(8, [&](int t) { seen[t] = m_Factory->GetSamplerForState(511); });
    for (VKSampler* sampler : seen)
        EXPECT_EQ(sampler, seen[0]);
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(m_Factory->GetSamplerCache().GetCreatedCount(), before + 1) << "one sampler for the state";
    EXPECT_EQ(m_Factory->GetSamplerForState(512), nullptr);
}

TEST_F(VKTextureRegistryTest, AnUpdatedTextureTheGPUStillReadsGetsANewImage)
{
    TextureImageHolder* holder = m_Registry->GetOrCreate(3);
    ASSERT_NE(holder, nullptr);
    const std::vector<std::uint8_t> red(4 * 4 * 4, 0x11);
    const VKTextureUploadData data = {red.data(), red.size(), 1};
    ASSERT_TRUE(
        holder->CreateTextureImage(*m_Recorder, Allocator(), kVKImageDimension2D, data, {4, 4, 1}, 4, 0, 1));
    VKImage* first = holder->GetImageForUse(*m_Recorder);
    ASSERT_NE(first, nullptr);
    EndFrame();
    BeginFrame();
    // The frame that used the image may still run: the update goes into another image.
    const bool stillInUse = first->IsInUse();
    const std::vector<std::uint8_t> patch(2 * 2 * 4, 0x22);
    const VKTextureUploadData patchData = {patch.data(), patch.size(), 1};
    ASSERT_TRUE(holder->UploadSubData(*m_Recorder, Allocator(), patchData, {2, 2}, {2, 2, 1}));
    if (stillInUse)
    {
        EXPECT_NE(holder->GetImage(), first);
        EXPECT_EQ(m_ReleaseQueue.GetQueuedCount() >= 1, true) << "the old image waits for its frame";
    }
    else
        EXPECT_EQ(holder->GetImage(), first) << "an image the GPU is done with is written in place";
    VKImage* current = holder->GetImage();
    VKBufferResource* buffer = CopyImageToBuffer(*m_Recorder, *current, Allocator(), {0, 0, 0}, {4, 4, 1});
    ASSERT_NE(buffer, nullptr);
    FinishRendering();
    const std::uint8_t* texels = static_cast<const std::uint8_t*>(buffer->GetMapped());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(texels[(y * 4 + x) * 4], (x >= 2 && y >= 2) ? 0x22 : 0x11) << x << "," << y;
    m_ReleaseQueue.Release(buffer);

    // Marking the image used by a frame that has not run forces the copy path every time.
    holder->GetImageForUse(*m_Recorder);
    VKImage* used = holder->GetImage();
    ASSERT_TRUE(used->IsInUse());
    ASSERT_TRUE(holder->UploadSubData(*m_Recorder, Allocator(), patchData, {0, 0}, {2, 2, 1}));
    EXPECT_NE(holder->GetImage(), used);
    ASSERT_TRUE(holder->UploadSubData(*m_Recorder, Allocator(), data, {0, 0}, {4, 4, 1}));
}

// New sampling parameters (what every texture upload hands over) change filtering and wrapping
// but never whether the sampler compares depth: a colour texture sampled through a comparison
// sampler crashed lavapipe's shader compiler, and a shadow map must keep comparing.
TEST_F(VKTextureRegistryTest, SamplingParametersKeepTheImagesDepthComparison)
{
    GfxTextureSamplingParams params = {};
    params.dimension = kVKImageDimension2D;
    params.filter = 1;
    params.wrapU = params.wrapV = params.wrapW = 1;
    params.anisotropy = 0;
    const auto comparesAfterNewParams = [&](TextureImageHolder& holder)
    {
        holder.SetSamplingParams(params);
        VkSamplerCreateInfo info;
        BuildSamplerCreateInfo(info, holder.GetSamplerKey(), 1);
        EXPECT_EQ(info.magFilter, VK_FILTER_LINEAR);
        EXPECT_EQ(info.addressModeU, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE);
        EXPECT_NE(holder.GetSampler(), nullptr);
        return info.compareEnable == VK_TRUE;
    };

    TextureImageHolder* colour = m_Registry->GetOrCreate(5);
    ASSERT_NE(colour, nullptr);
    const std::vector<std::uint8_t> texels(4 * 4 * 4, 0x33);
    const VKTextureUploadData data = {texels.data(), texels.size(), 1};
    ASSERT_TRUE(
        colour->CreateTextureImage(*m_Recorder, Allocator(), kVKImageDimension2D, data, {4, 4, 1}, 4, 0, 1));
    EXPECT_FALSE(comparesAfterNewParams(*colour));

    for (const bool compare : {true, false})
    {
        SCOPED_TRACE(compare);
        TextureImageHolder* depth = m_Registry->GetOrCreate(compare ? 6 : 7);
        ASSERT_NE(depth, nullptr);
        ASSERT_TRUE(depth->CreateDepthRenderImage(*m_Recorder, kVKImageDimension2D, 1, {4, 4, 1}, 24, compare, 1));
        EXPECT_EQ(comparesAfterNewParams(*depth), compare);
    }
}
