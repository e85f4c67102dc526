// The render pass switcher recording into a deferred recorder, replayed by the task executor on
// lavapipe under the validation layer and read back: clears folded into load operations, clears
// recorded inside passes, rebinding rules and mip generation after the pass.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanImageTest.h"
#include "Runtime/GfxDevice/vulkan/TextureImageHolder.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPassSwitcher.h"
#include "Runtime/GfxDevice/vulkan/VKRenderSurface.h"
#include "Runtime/GfxDevice/vulkan/VKTaskExecutor.h"
#include "Runtime/GfxDevice/vulkan/VKTextureRegistry.h"

namespace
{
constexpr int kARGB32 = 0;
constexpr int kDepth24 = 2;

// What reached the primary command buffer.
std::vector<VkClearValue> g_BeginClears;
int g_Begins = 0;
int g_ClearAttachments = 0;
int g_Blits = 0;
PFN_vkCmdBeginRenderPass g_RealBegin = nullptr;
PFN_vkCmdClearAttachments g_RealClearAttachments = nullptr;
PFN_vkCmdBlitImage g_RealBlit = nullptr;

void WatchedBegin(VkCommandBuffer buffer, const VkRenderPassBeginInfo* info, VkSubpassContents contents)
{
    ++g_Begins;
    g_BeginClears.assign(info->pClearValues, info->pClearValues + info->clearValueCount);
    g_RealBegin(buffer, info, contents);
}
void WatchedClearAttachments(VkCommandBuffer buffer, std::uint32_t count, const VkClearAttachment* attachments,
                             std::uint32_t rectCount, const VkClearRect* rects)
{
    ++g_ClearAttachments;
    g_RealClearAttachments(buffer, count, attachments, rectCount, rects);
}
void WatchedBlit(VkCommandBuffer buffer, VkImage source, VkImageLayout sourceLayout, VkImage destination,
                 VkImageLayout destinationLayout, std::uint32_t count, const VkImageBlit* regions, VkFilter filter)
{
    ++g_Blits;
    g_RealBlit(buffer, source, sourceLayout, destination, destinationLayout, count, regions, filter);
}

class VKRenderPassSwitcherTest : public VulkanImageTest
{
protected:
    void SetUp() override
    {
        VulkanImageTest::SetUp();
        if (HasFatalFailure())
            return;
        StartImages();
        g_BeginClears.clear();
        g_Begins = g_ClearAttachments = g_Blits = 0;
        m_Begin = std::make_unique<ScopedEntryPoint<PFN_vkCmdBeginRenderPass>>(g_VulkanAPI.vkCmdBeginRenderPass,
                                                                               &WatchedBegin);
        g_RealBegin = m_Begin->Original();
        m_Clear = std::make_unique<ScopedEntryPoint<PFN_vkCmdClearAttachments>>(g_VulkanAPI.vkCmdClearAttachments,
                                                                                &WatchedClearAttachments);
        g_RealClearAttachments = m_Clear->Original();
        m_Blit = std::make_unique<ScopedEntryPoint<PFN_vkCmdBlitImage>>(g_VulkanAPI.vkCmdBlitImage, &WatchedBlit);
        g_RealBlit = m_Blit->Original();
        m_Textures = std::make_unique<VKTextureRegistry>(*m_Factory);
        m_Framebuffers = std::make_unique<FramebufferCache>(m_Device);
        m_RenderPasses = std::make_unique<VKRenderPassCache>(m_Device);
        m_Switcher = std::make_unique<VKRenderPassSwitcher>(m_Viewport, *m_Framebuffers, *m_RenderPasses);
        m_Primary = std::make_unique<VKCommandBuffer>(m_Device, m_Context->queueFamilyIndex);
        m_Jobs = std::make_unique<VKCommandBuffer>(m_Device, m_Context->queueFamilyIndex);
        m_Jobs->Reset(m_Frame);
        ASSERT_TRUE(m_Executor.Init(nullptr, m_Device, m_Context->graphicsQueue, kVKTaskExecutorImmediate, nullptr));
        m_Executor.SetPrimaryCommandBuffer(m_Primary.get());
        m_Surfaces.reserve(8);
    }

    void TearDown() override
    {
        if (m_Jobs != nullptr)
        {
            g_VulkanAPI.vkDeviceWaitIdle(m_Device);
            for (RenderSurfaceVK& surface : m_Surfaces)
                DestroySurface(surface, {*m_Factory, *m_Textures});
            m_Executor.Destroy();
            m_Switcher.reset();
            m_Jobs.reset();
            m_Primary.reset();
            m_Textures.reset();
            StopImages();
            m_RenderPasses.reset();
            m_Framebuffers.reset();
        }
        m_Begin.reset();
        m_Clear.reset();
        m_Blit.reset();
        VulkanImageTest::TearDown();
    }

    RenderSurfaceVK& Color(int size, std::uint32_t flags = 0, TextureID texture = 0)
    {
        RenderSurfaceVK& surface = NewSurface(size, flags, true);
        surface.textureID = texture;
        EXPECT_TRUE(CreateColorSurface(surface, *m_Recorder, {*m_Factory, *m_Textures}, kARGB32));
        return surface;
    }
    RenderSurfaceVK& Depth(int size, std::uint32_t flags = 0)
    {
        RenderSurfaceVK& surface = NewSurface(size, flags, false);
        EXPECT_TRUE(CreateDepthSurface(surface, *m_Recorder, {*m_Factory, *m_Textures}, kDepth24));
        return surface;
    }
    RenderSurfaceVK& NewSurface(int size, std::uint32_t flags, bool color)
    {
        m_Surfaces.emplace_back();
        RenderSurfaceVK& surface = m_Surfaces.back();
        InitSurfaceRecord(surface);
        surface.width = surface.height = size;
        surface.flags = flags;
        surface.colorSurface = color ? 1 : 0;
        return surface;
    }
    static RenderTargetSetup Targets(RenderSurfaceVK* color, RenderSurfaceVK* depth)
    {
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = color != nullptr ? 1 : 0;
        setup.depth = depth;
        return setup;
    }

    // The surfaces' creation finished, then the recorded passes replayed and run.
    void Run()
    {
        FinishRendering();
        VKCommandBuffer* recorders[] = {m_Jobs.get()};
        m_Executor.ExecuteCommandBuffers(recorders, 1);
        m_Executor.Submit(VK_NULL_HANDLE);
        g_VulkanAPI.vkQueueWaitIdle(m_Context->graphicsQueue);
        m_Jobs->Reset(m_Frame);
    }

    // The RGBA texel at (x, y) of a 32 x 32 private colour image.
    static std::vector<std::uint8_t> Texel(const std::vector<std::uint8_t>& texels, int x, int y)
    {
        const std::size_t at = (static_cast<std::size_t>(y) * 32 + x) * 4;
        return {texels[at], texels[at + 1], texels[at + 2], texels[at + 3]};
    }

    RectInt m_Viewport = {0, 0, 32, 32};
    std::unique_ptr<ScopedEntryPoint<PFN_vkCmdBeginRenderPass>> m_Begin;
    std::unique_ptr<ScopedEntryPoint<PFN_vkCmdClearAttachments>> m_Clear;
    std::unique_ptr<ScopedEntryPoint<PFN_vkCmdBlitImage>> m_Blit;
    std::unique_ptr<VKTextureRegistry> m_Textures;
    std::unique_ptr<FramebufferCache> m_Framebuffers;
    std::unique_ptr<VKRenderPassCache> m_RenderPasses;
    std::unique_ptr<VKRenderPassSwitcher> m_Switcher;
    std::unique_ptr<VKCommandBuffer> m_Primary;
    std::unique_ptr<VKCommandBuffer> m_Jobs;
    VKTaskExecutor m_Executor;
    std::vector<RenderSurfaceVK> m_Surfaces;
};

TEST_F(VKRenderPassSwitcherTest, AFullTargetClearBecomesTheLoadOperationWithReversedDepth)
{
    RenderSurfaceVK& color = Color(32);
    RenderSurfaceVK& depth = Depth(32);
    m_Switcher->SetRenderTargets(*m_Jobs, Targets(&color, &depth));
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(m_Switcher->TryDeferClear(kVKClearColor | kVKClearDepth | kVKClearStencil, red, 3, 0.25f));
    EXPECT_TRUE(m_Switcher->HasPendingClear());
    m_Switcher->RestartRenderPass(*m_Jobs);
    const VKRenderPassKey& key = m_Switcher->GetKey();
    EXPECT_EQ(key.Entry(0)[2] & kVKKeyLoadMask, VK_ATTACHMENT_LOAD_OP_CLEAR);
    EXPECT_EQ(key.Entry(1)[2] & 0x0F, VK_ATTACHMENT_LOAD_OP_CLEAR | (VK_ATTACHMENT_LOAD_OP_CLEAR << 2));
    m_Switcher->EndRenderTarget(*m_Jobs, false, 0, 0);
    Run();
    EXPECT_EQ(g_ClearAttachments, 0);
    ASSERT_EQ(g_BeginClears.size(), 2u);
    EXPECT_EQ(g_BeginClears[0].color.float32[0], 1.0f);
    EXPECT_EQ(g_BeginClears[1].depthStencil.depth, 0.75f);
    EXPECT_EQ(g_BeginClears[1].depthStencil.stencil, 3u);
    const std::vector<std::uint8_t> texels = ReadTexels(*color.privateImage, {32, 32, 1});
    ASSERT_EQ(texels.size(), 32u * 32u * 4u);
    for (int y : {0, 31})
        for (int x : {0, 17, 31})
            EXPECT_EQ(Texel(texels, x, y), (std::vector<std::uint8_t>{255, 0, 0, 255})) << x << ", " << y;
}

TEST_F(VKRenderPassSwitcherTest, APartialClearIsRecordedInsideThePassClippedToIt)
{
    RenderSurfaceVK& color = Color(32);
    m_Switcher->SetRenderTargets(*m_Jobs, Targets(&color, nullptr));
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    m_Viewport = {4, 4, 8, 8};
    EXPECT_FALSE(m_Switcher->TryDeferClear(kVKClearColor, green, 0, 1.0f));
    m_Switcher->RestartRenderPass(*m_Jobs);
    EXPECT_EQ(m_Switcher->GetKey().Entry(0)[2] & kVKKeyLoadMask, VK_ATTACHMENT_LOAD_OP_LOAD);
    EXPECT_TRUE(m_Switcher->ClearAttachments(*m_Jobs, kVKClearColor, green, 0, 1.0f));
    // A viewport running past the target is clipped to it.
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    m_Viewport = {24, 24, 100, 100};
    EXPECT_TRUE(m_Switcher->ClearAttachments(*m_Jobs, kVKClearColor, blue, 0, 1.0f));
    EXPECT_EQ(g_ClearAttachments, 2);
    m_Switcher->EndRenderTarget(*m_Jobs, false, 0, 0);
    // Once the target is finished, nothing is cleared.
    EXPECT_FALSE(m_Switcher->ClearAttachments(*m_Jobs, kVKClearColor, blue, 0, 1.0f));
    Run();
    const std::vector<std::uint8_t> texels = ReadTexels(*color.privateImage, {32, 32, 1});
    ASSERT_EQ(texels.size(), 32u * 32u * 4u);
    EXPECT_EQ(Texel(texels, 4, 4), (std::vector<std::uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(Texel(texels, 11, 11), (std::vector<std::uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(Texel(texels, 12, 12), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(Texel(texels, 3, 3), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(Texel(texels, 31, 31), (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST_F(VKRenderPassSwitcherTest, RebindingTheSameSurfacesMergesOnlyWhileTheBeginIsPending)
{
    RenderSurfaceVK& color = Color(32);
    RenderTargetSetup setup = Targets(&color, nullptr);
    setup.colorLoadAction[0] = 1; // clear
    m_Switcher->SetRenderTargets(*m_Jobs, setup);
    RenderTargetSetup loading = Targets(&color, nullptr);
    m_Switcher->SetRenderTargets(*m_Jobs, loading);
    EXPECT_EQ(m_Switcher->GetSetup().colorLoadAction[0], 1) << "a load never replaces a clear";
    loading.colorLoadAction[0] = 2;
    m_Switcher->SetRenderTargets(*m_Jobs, loading);
    EXPECT_EQ(m_Switcher->GetSetup().colorLoadAction[0], 2);
    m_Switcher->RestartRenderPass(*m_Jobs);
    m_Switcher->SetRenderTargets(*m_Jobs, setup);
    EXPECT_EQ(m_Switcher->GetSetup().colorLoadAction[0], 2) << "the pass in progress continues";
    // After an acquire the back buffer's contents are not needed.
    m_Switcher->SetAllLoadActions(0, 2);
    m_Switcher->RestartRenderPass(*m_Jobs);
    EXPECT_EQ(m_Switcher->GetKey().Entry(0)[2] & kVKKeyLoadMask, VK_ATTACHMENT_LOAD_OP_DONT_CARE);
    m_Switcher->EndRenderTarget(*m_Jobs, false, 0, 0);
    Run();
    EXPECT_EQ(g_Begins, 2);
}

TEST_F(VKRenderPassSwitcherTest, NewTargetsCarryOutTheOldTargetsPendingClear)
{
    RenderSurfaceVK& first = Color(32);
    RenderSurfaceVK& second = Color(32);
    m_Switcher->SetRenderTargets(*m_Jobs, Targets(&first, nullptr));
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    ASSERT_TRUE(m_Switcher->TryDeferClear(kVKClearColor, white, 0, 1.0f));
    m_Switcher->SetRenderTargets(*m_Jobs, Targets(&second, nullptr));
    EXPECT_FALSE(m_Switcher->HasPendingClear());
    m_Switcher->RestartRenderPass(*m_Jobs);
    m_Switcher->EndRenderTarget(*m_Jobs, false, 0, 0);
    Run();
    EXPECT_EQ(g_Begins, 2);
    const std::vector<std::uint8_t> texels = ReadTexels(*first.privateImage, {32, 32, 1});
    ASSERT_FALSE(texels.empty());
    EXPECT_EQ(Texel(texels, 20, 20), (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

TEST_F(VKRenderPassSwitcherTest, MipsAreClampedAndGeneratedOnceAfterThePass)
{
    RenderSurfaceVK& color = Color(32, kRenderSurfaceMipMaps | kRenderSurfaceAutoGenerateMips);
    ASSERT_EQ(GetSurfaceMipCount(color), 6);
    RenderTargetSetup setup = Targets(&color, nullptr);
    setup.mipLevel = 9;
    m_Switcher->SetRenderTargets(*m_Jobs, setup);
    EXPECT_EQ(m_Switcher->GetSetup().mipLevel, 5);
    setup.mipLevel = 0;
    m_Switcher->SetRenderTargets(*m_Jobs, setup);
    m_Switcher->RestartRenderPass(*m_Jobs);
    m_Switcher->QueueMipGeneration(*m_Jobs, color.privateImage);
    m_Switcher->QueueMipGeneration(*m_Jobs, color.privateImage);
    m_Switcher->EndRenderTarget(*m_Jobs, false, 0, 0);
    Run();
    // One blit per level below the first, once.
    EXPECT_EQ(g_Blits, 5);
}
TEST_F(VKRenderPassSwitcherTest, ARenderTextureIsRenderedInPlaceAndSampledAfterwards)
{
    RenderSurfaceVK& texture = Color(32, 0, 41);
    ASSERT_NE(texture.holder, nullptr);
    VKImage* image = texture.holder->GetImage();
    m_Switcher->SetRenderTargets(*m_Jobs, Targets(&texture, nullptr));
    const float color[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    ASSERT_TRUE(m_Switcher->TryDeferClear(kVKClearColor, color, 0, 1.0f));
    m_Switcher->RestartRenderPass(*m_Jobs);
    m_Switcher->EndRenderTarget(*m_Jobs, false, 0, 0);
    // The texture keeps its shader-read layout: only the rendered level moved, and moved back.
    EXPECT_EQ(image->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    Run();
    const std::vector<std::uint8_t> texels = ReadTexels(*image, {32, 32, 1});
    ASSERT_FALSE(texels.empty());
    EXPECT_EQ(Texel(texels, 9, 30), (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST_F(VKRenderPassSwitcherTest, AMemorylessDepthIsNeverStored)
{
    RenderSurfaceVK& color = Color(32);
    RenderSurfaceVK& depth = Depth(32, kRenderSurfaceMemoryless);
    m_Switcher->SetRenderTargets(*m_Jobs, Targets(&color, &depth));
    m_Switcher->RestartRenderPass(*m_Jobs);
    const std::uint8_t depthEntry = static_cast<std::uint8_t>(m_Switcher->GetKey().GetColorCount());
    EXPECT_EQ(m_Switcher->GetKey().Entry(depthEntry)[2] & kVKKeyDontCareStoreBit, 0);
    // Asked to store the depth, the pass still stores nothing into memoryless attachments.
    m_Switcher->FinishRenderTarget(*m_Jobs, 0, kVKColorFinishSamplesOnly);
    EXPECT_FALSE(m_Switcher->IsInRenderPass());
    EXPECT_EQ(m_Switcher->GetKey().Entry(depthEntry)[2] & kVKKeyDontCareStoreBit, kVKKeyDontCareStoreBit);
    Run();
    EXPECT_EQ(g_Begins, 1);
}
} // namespace
