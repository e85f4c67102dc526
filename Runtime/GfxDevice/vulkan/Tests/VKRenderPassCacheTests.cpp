// Render pass keys packed from render-target setups (over surfaces whose images are described only),
// their order, and the cache creating each pass once on lavapipe under the validation layer.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/ThreadsStartingTogether.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKRenderPassCache.h"
#include "Runtime/GfxDevice/vulkan/VKRenderSurface.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A surface rendering into an image that exists only as its description.
struct DescribedSurface
{
    DescribedSurface(VkFormat format, VkSampleCountFlagBits samples, bool color) : image(VK_NULL_HANDLE)
    {
        InitSurfaceRecord(surface);
        image.format = format;
        image.samples = samples;
        surface.privateImage = &image;
        surface.samples = static_cast<int>(samples);
        surface.colorSurface = color ? 1 : 0;
    }
    VKImage image;
    RenderSurfaceVK surface;
};

RenderTargetSetup TargetsOf(std::initializer_list<RenderSurfaceVK*> colors, RenderSurfaceVK* depth)
{
    RenderTargetSetup setup;
    for (RenderSurfaceVK* color : colors)
        setup.color[setup.colorCount++] = color;
    setup.depth = depth;
    return setup;
}

class VKRenderPassKeyTest : public testing::Test
{
protected:
    DescribedSurface m_Color{VK_FORMAT_R8G8B8A8_UNORM, VK_SAMPLE_COUNT_1_BIT, true};
    DescribedSurface m_Half{VK_FORMAT_R16G16B16A16_SFLOAT, VK_SAMPLE_COUNT_4_BIT, true};
    DescribedSurface m_Depth{VK_FORMAT_D24_UNORM_S8_UINT, VK_SAMPLE_COUNT_1_BIT, false};
    RenderSurfaceVK m_Empty = [] {
        RenderSurfaceVK surface;
        InitSurfaceRecord(surface);
        surface.colorSurface = 1;
        return surface;
    }();
};

TEST_F(VKRenderPassKeyTest, EntriesArePackedFromTheSurfacesAndTheirSlotsActions)
{
    RenderTargetSetup setup = TargetsOf({&m_Color.surface, &m_Empty, &m_Half.surface}, &m_Depth.surface);
    setup.colorLoadAction[0] = 1; // clear
    setup.colorLoadAction[1] = 2;
    setup.colorLoadAction[2] = 2; // don't care, for the surface that moves up into entry 1
    setup.colorStoreAction[2] = 1;
    setup.depthLoadAction = 0;
    setup.depthStoreAction = 3; // anything but 1 stores
    setup.cubemapFace = 4;
    setup.depthSlice = -1;
    const VKRenderPassKey key = BuildRenderPassKey(setup, 0);
    EXPECT_EQ(key.GetColorCount(), 2);
    EXPECT_TRUE(key.HasDepth());
    EXPECT_EQ(key.bytes[1], 4);
    EXPECT_EQ(key.bytes[2], 0xFF);
    EXPECT_EQ(key.bytes[3], 0xFF);
    const std::uint8_t expected[] = {
        VK_FORMAT_R8G8B8A8_UNORM, 0, VK_ATTACHMENT_LOAD_OP_CLEAR,
        VK_FORMAT_R16G16B16A16_SFLOAT, 2, VK_ATTACHMENT_LOAD_OP_DONT_CARE | kVKKeyDontCareStoreBit,
        VK_FORMAT_D24_UNORM_S8_UINT, 0, VK_ATTACHMENT_LOAD_OP_LOAD | (VK_ATTACHMENT_LOAD_OP_LOAD << 2),
    };
    for (std::size_t i = 0; i < sizeof(expected); ++i)
        EXPECT_EQ(key.bytes[4 + i], expected[i]) << "byte " << 4 + i;
    for (std::size_t i = 4 + sizeof(expected); i < 32; ++i)
        EXPECT_EQ(key.bytes[i], 0) << "byte " << i;
}

TEST_F(VKRenderPassKeyTest, ClearFlagsForceTheLoadOperations)
{
    RenderTargetSetup setup = TargetsOf({&m_Color.surface}, &m_Depth.surface);
    setup.depthLoadAction = 0;
    // Stencil alone: depth loads, stencil clears.
    VKRenderPassKey key = BuildRenderPassKey(setup, kVKClearStencil);
    EXPECT_EQ(key.Entry(1)[2] & 0x0F, VK_ATTACHMENT_LOAD_OP_LOAD | (VK_ATTACHMENT_LOAD_OP_CLEAR << 2));
    EXPECT_EQ(key.Entry(0)[2] & kVKKeyLoadMask, VK_ATTACHMENT_LOAD_OP_LOAD);
    key = BuildRenderPassKey(setup, kVKClearColor | kVKClearDepth);
    EXPECT_EQ(key.Entry(0)[2] & kVKKeyLoadMask, VK_ATTACHMENT_LOAD_OP_CLEAR);
    // Without the stencil flag the stencil follows the depth action of the setup.
    EXPECT_EQ(key.Entry(1)[2] & 0x0F, VK_ATTACHMENT_LOAD_OP_CLEAR | (VK_ATTACHMENT_LOAD_OP_LOAD << 2));
    setup.depthLoadAction = 2;
    key = BuildRenderPassKey(setup, 0);
    EXPECT_EQ(key.Entry(1)[2] & 0x0F, VK_ATTACHMENT_LOAD_OP_DONT_CARE | (VK_ATTACHMENT_LOAD_OP_DONT_CARE << 2));
}

TEST_F(VKRenderPassKeyTest, DepthSlotsWithoutADepthSurfaceGiveNoDepthEntry)
{
    EXPECT_FALSE(BuildRenderPassKey(TargetsOf({&m_Color.surface}, &m_Half.surface), 0).HasDepth());
    RenderSurfaceVK formatless;
    InitSurfaceRecord(formatless);
    EXPECT_FALSE(BuildRenderPassKey(TargetsOf({&m_Color.surface}, &formatless), 0).HasDepth());
    const VKRenderPassKey none = BuildRenderPassKey(TargetsOf({&m_Empty}, nullptr), 0);
    EXPECT_EQ(none.bytes[0], 0);
}

TEST_F(VKRenderPassKeyTest, CompatibleKeysIgnoreTheActionsAndTheOrderSeparatesTheRest)
{
    RenderTargetSetup cleared = TargetsOf({&m_Color.surface}, &m_Depth.surface);
    cleared.colorLoadAction[0] = 1;
    cleared.colorStoreAction[0] = 1;
    cleared.depthLoadAction = 2;
    RenderTargetSetup loaded = TargetsOf({&m_Color.surface}, &m_Depth.surface);
    EXPECT_TRUE(BuildCompatibleRenderPassKey(cleared) == BuildCompatibleRenderPassKey(loaded));
    EXPECT_FALSE(BuildRenderPassKey(cleared, 0) == BuildRenderPassKey(loaded, 0));
    RenderTargetSetup face = loaded;
    face.cubemapFace = 2;
    RenderTargetSetup slice = loaded;
    slice.depthSlice = 3;
    EXPECT_FALSE(BuildCompatibleRenderPassKey(face) == BuildCompatibleRenderPassKey(loaded));
    EXPECT_FALSE(BuildCompatibleRenderPassKey(slice) == BuildCompatibleRenderPassKey(loaded));

    // Colour count first, then depth, slice, face and the entry bytes.
    const VKRenderPassKey one = BuildRenderPassKey(TargetsOf({&m_Color.surface}, nullptr), 0);
    const VKRenderPassKey oneWithDepth = BuildRenderPassKey(TargetsOf({&m_Color.surface}, &m_Depth.surface), 0);
    const VKRenderPassKey two = BuildRenderPassKey(TargetsOf({&m_Color.surface, &m_Half.surface}, nullptr), 0);
    EXPECT_TRUE(KeyLess(one, oneWithDepth));
    EXPECT_TRUE(KeyLess(oneWithDepth, two));
    RenderTargetSetup negative = TargetsOf({&m_Color.surface}, nullptr);
    negative.depthSlice = -1;
    EXPECT_TRUE(KeyLess(BuildRenderPassKey(negative, 0), one));
    EXPECT_TRUE(KeyLess(BuildRenderPassKey(TargetsOf({&m_Color.surface}, nullptr), 0),
                        BuildRenderPassKey(TargetsOf({&m_Half.surface}, nullptr), 0)));
    EXPECT_FALSE(KeyLess(one, one));
}

std::atomic<int> g_RenderPassesMade{0};
PFN_vkCreateRenderPass g_RealCreateRenderPass = nullptr;
VkResult CountingCreateRenderPass(VkDevice device, const VkRenderPassCreateInfo* info,
                                  const VkAllocationCallbacks* allocator, VkRenderPass* pass)
{
    ++g_RenderPassesMade;
    return g_RealCreateRenderPass(device, info, allocator, pass);
}

class VKRenderPassCacheTest : public VulkanDeviceTest
{
protected:
    DescribedSurface m_Color{VK_FORMAT_R8G8B8A8_UNORM, VK_SAMPLE_COUNT_1_BIT, true};
    DescribedSurface m_Multisampled{VK_FORMAT_R8G8B8A8_UNORM, VK_SAMPLE_COUNT_4_BIT, true};
    DescribedSurface m_Depth{VK_FORMAT_D32_SFLOAT_S8_UINT, VK_SAMPLE_COUNT_4_BIT, false};
};

TEST_F(VKRenderPassCacheTest, EachKeyGetsOnePassEvenFromManyThreads)
{
    ScopedEntryPoint<PFN_vkCreateRenderPass> counting(g_VulkanAPI.vkCreateRenderPass, &CountingCreateRenderPass);
    g_RealCreateRenderPass = counting.Original();
    g_RenderPassesMade = 0;
    VKRenderPassCache cache(m_Device);
    const RenderTargetSetup setup = TargetsOf({&m_Multisampled.surface}, &m_Depth.surface);
    const VKRenderPassKey key = BuildRenderPassKey(setup, kVKClearColor | kVKClearDepth | kVKClearStencil);
    std::vector<VkRenderPass> seen(8, VK_NULL_HANDLE);
    RunOnThreadsStartingTogether(8, [&](int t) { seen[t] = cache.GetRenderPass(key); });
    ASSERT_NE(seen[0], VK_NULL_HANDLE);
    for (VkRenderPass pass : seen)
        EXPECT_EQ(pass, seen[0]);
    EXPECT_EQ(g_RenderPassesMade.load(), 1);
    // Another load action is another pass; a key without attachments none at all.
    EXPECT_NE(cache.GetRenderPass(BuildRenderPassKey(setup, 0)), seen[0]);
    RenderSurfaceVK empty;
    InitSurfaceRecord(empty);
    EXPECT_EQ(cache.GetRenderPass(BuildRenderPassKey(TargetsOf({&empty}, nullptr), 0)), VK_NULL_HANDLE);
    EXPECT_EQ(g_RenderPassesMade.load(), 2);
    EXPECT_EQ(cache.GetCount(), 2u);
}
std::vector<VkAttachmentDescription> g_LastAttachments;
std::vector<VkAttachmentReference> g_LastResolves;
VkResult RefusingCreateRenderPass(VkDevice device, const VkRenderPassCreateInfo* info,
                                  const VkAllocationCallbacks* allocator, VkRenderPass* pass)
{

    g_LastAttachments.assign(info->pAttachments, info->pAttachments + info->attachmentCount);
    const VkSubpassDescription& subpass = info->pSubpasses[0];
    g_LastResolves.clear();
    if (subpass.pResolveAttachments != nullptr)
        g_LastResolves.assign(subpass.pResolveAttachments, subpass.pResolveAttachments + subpass.colorAttachmentCount);
    ++g_RenderPassesMade;
    (void)device, (void)allocator, (void)pass;
    return VK_ERROR_OUT_OF_HOST_MEMORY;
}

TEST_F(VKRenderPassCacheTest, ResolveAttachmentsFollowTheirEntriesAndARefusedPassIsRetried)
{
    ScopedEntryPoint<PFN_vkCreateRenderPass> refusing(g_VulkanAPI.vkCreateRenderPass, &RefusingCreateRenderPass);
    g_RenderPassesMade = 0;
    VKRenderPassKey key = BuildRenderPassKey(TargetsOf({&m_Multisampled.surface, &m_Color.surface}, &m_Depth.surface), 0);
    key.Entry(0)[1] |= kVKKeyResolveBit;
    key.Entry(0)[2] |= kVKKeyResolveDontCareStoreBit;
    VKRenderPassCache cache(m_Device);
    LogCapture log;
    EXPECT_EQ(cache.GetRenderPass(key), VK_NULL_HANDLE);
    EXPECT_EQ(cache.GetRenderPass(key), VK_NULL_HANDLE);
    EXPECT_NE(log.Output().find("Vulkan error VK_ERROR_OUT_OF_HOST_MEMORY (-1) file: "
                                "Runtime/GfxDevice/vulkan/VKRenderPassCache.cpp"),
              std::string::npos)
        << log.Output();
    EXPECT_EQ(g_RenderPassesMade.load(), 2);
    ASSERT_EQ(g_LastAttachments.size(), 4u);
    EXPECT_EQ(g_LastAttachments[0].samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(g_LastAttachments[1].samples, VK_SAMPLE_COUNT_1_BIT);
    EXPECT_EQ(g_LastAttachments[1].loadOp, VK_ATTACHMENT_LOAD_OP_DONT_CARE);
    EXPECT_EQ(g_LastAttachments[1].storeOp, VK_ATTACHMENT_STORE_OP_DONT_CARE);
    EXPECT_EQ(g_LastAttachments[3].finalLayout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    ASSERT_EQ(g_LastResolves.size(), 2u);
    EXPECT_EQ(g_LastResolves[0].attachment, 1u);
    EXPECT_EQ(g_LastResolves[1].attachment, VK_ATTACHMENT_UNUSED);
}
} // namespace
