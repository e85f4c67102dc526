// Render surfaces of render textures on lavapipe under the validation layer: which images each kind
// of surface gets, their sample counts, layers and clears, and what destruction leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanImageTest.h"
#include "Runtime/GfxDevice/vulkan/TextureImageHolder.h"
#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"
#include "Runtime/GfxDevice/vulkan/VKRenderSurface.h"
#include "Runtime/GfxDevice/vulkan/VKTextureRegistry.h"

namespace
{
constexpr int kARGB32 = 0;
constexpr int kDepth24 = 2;

TEST(VKRenderSurfaceSamplesTest, RoundedUpToAPowerOfTwoAndDownToWhatTheDeviceOffers)
{
    constexpr std::uint32_t kAll = 0x7F;
    constexpr std::uint32_t kOneAndFour = VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_4_BIT;
    struct Case
    {
        int samples;
        std::uint32_t supported;
        VkSampleCountFlagBits expected;
    };
    const Case cases[] = {
        {0, kAll, VK_SAMPLE_COUNT_1_BIT},        {1, kAll, VK_SAMPLE_COUNT_1_BIT},
        {3, kAll, VK_SAMPLE_COUNT_4_BIT},        {100, kAll, VK_SAMPLE_COUNT_64_BIT},
        {-5, kAll, VK_SAMPLE_COUNT_1_BIT},       {3, kOneAndFour, VK_SAMPLE_COUNT_4_BIT},
        {100, kOneAndFour, VK_SAMPLE_COUNT_4_BIT}, {2, kOneAndFour, VK_SAMPLE_COUNT_1_BIT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundSampleCount(c.samples, c.supported), c.expected) << c.samples << " of " << c.supported;
}

std::vector<VkImage> g_ClearedColor;
std::vector<VkImage> g_ClearedDepth;
PFN_vkCmdClearColorImage g_RealClearColor = nullptr;
PFN_vkCmdClearDepthStencilImage g_RealClearDepth = nullptr;
void RecordingClearColor(VkCommandBuffer buffer, VkImage image, VkImageLayout layout, const VkClearColorValue* color,
                         std::uint32_t count, const VkImageSubresourceRange* ranges)
{
    g_ClearedColor.push_back(image);
    g_RealClearColor(buffer, image, layout, color, count, ranges);
}
void RecordingClearDepth(VkCommandBuffer buffer, VkImage image, VkImageLayout layout,
                         const VkClearDepthStencilValue* value, std::uint32_t count,
                         const VkImageSubresourceRange* ranges)
{
    g_ClearedDepth.push_back(image);
    g_RealClearDepth(buffer, image, layout, value, count, ranges);
}

class VKRenderSurfaceTest : public VulkanImageTest
{
protected:
    void SetUp() override
    {
        VulkanImageTest::SetUp();
        if (HasFatalFailure())
            return;
        VkPhysicalDeviceProperties properties = {};
        g_VulkanAPI.vkGetPhysicalDeviceProperties(m_Context->physicalDevice, &properties);
        m_SavedCaps = GetVulkanCaps();
        GetVulkanCaps().colorSampleCounts = properties.limits.framebufferColorSampleCounts;
        GetVulkanCaps().depthSampleCounts = properties.limits.framebufferDepthSampleCounts;
        StartImages();
        m_Textures = std::make_unique<VKTextureRegistry>(*m_Factory);
        g_ClearedColor.clear();
        g_ClearedDepth.clear();
        m_ClearColor = std::make_unique<ScopedEntryPoint<PFN_vkCmdClearColorImage>>(g_VulkanAPI.vkCmdClearColorImage,
                                                                                    &RecordingClearColor);
        g_RealClearColor = m_ClearColor->Original();
        m_ClearDepth = std::make_unique<ScopedEntryPoint<PFN_vkCmdClearDepthStencilImage>>(
            g_VulkanAPI.vkCmdClearDepthStencilImage, &RecordingClearDepth);
        g_RealClearDepth = m_ClearDepth->Original();
    }

    void TearDown() override
    {
        if (m_Textures != nullptr)
        {
            for (RenderSurfaceVK& surface : m_Surfaces)
                DestroySurface(surface, Makers());
            m_Textures.reset();
            StopImages();
            GetVulkanCaps() = m_SavedCaps;
        }
        m_ClearColor.reset();
        m_ClearDepth.reset();
        VulkanImageTest::TearDown();
    }

    VKSurfaceMakers Makers() { return {*m_Factory, *m_Textures}; }

    RenderSurfaceVK& Surface(TextureID texture, int width, int height, int samples, std::uint32_t flags = 0,
                             int dimension = kVKImageDimension2D, int depth = 1)
    {
        m_Surfaces.emplace_back();
        RenderSurfaceVK& surface = m_Surfaces.back();
        InitSurfaceRecord(surface);
        surface.textureID = texture;
        surface.width = width;
        surface.height = height;
        surface.samples = samples;
        surface.flags = flags;
        surface.dimension = dimension;
        surface.depth = depth;
        return surface;
    }

    static bool Cleared(const std::vector<VkImage>& cleared, const VKImage* image)
    {
        return image != nullptr && std::find(cleared.begin(), cleared.end(), image->image) != cleared.end();
    }

    std::unique_ptr<VKTextureRegistry> m_Textures;
    std::vector<RenderSurfaceVK> m_Surfaces = std::vector<RenderSurfaceVK>();
    VulkanCaps m_SavedCaps;
    std::unique_ptr<ScopedEntryPoint<PFN_vkCmdClearColorImage>> m_ClearColor;
    std::unique_ptr<ScopedEntryPoint<PFN_vkCmdClearDepthStencilImage>> m_ClearDepth;
};

TEST_F(VKRenderSurfaceTest, ASingleSampleRenderTextureRendersIntoItsClearedTextureImage)
{
    m_Surfaces.reserve(1);
    RenderSurfaceVK& surface = Surface(7, 32, 16, 1);
    ASSERT_TRUE(CreateColorSurface(surface, *m_Recorder, Makers(), kARGB32));
    ASSERT_NE(surface.holder, nullptr);
    EXPECT_EQ(m_Textures->Lookup(7), surface.holder);
    EXPECT_EQ(surface.privateImage, nullptr);
    const VKImage* image = surface.holder->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->samples, VK_SAMPLE_COUNT_1_BIT);
    EXPECT_EQ(image->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_TRUE(image->usage & VK_IMAGE_USAGE_SAMPLED_BIT);
    EXPECT_TRUE(Cleared(g_ClearedColor, image));
    EXPECT_EQ(GetRenderImage(surface, 0), image);
    EXPECT_EQ(GetSurfaceFormat(surface), image->format);
    EXPECT_EQ(GetSurfaceExtent(surface).width, 32u);
    EXPECT_EQ(GetResolveTarget(surface, 0), nullptr);
    const std::vector<std::uint8_t> texels = ReadTexels(*image, {32, 16, 1});
    ASSERT_EQ(texels.size(), 32u * 16u * 4u);
    EXPECT_TRUE(std::all_of(texels.begin(), texels.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(VKRenderSurfaceTest, AMultisampledRenderTextureRendersIntoAClearedPrivateImage)
{
    m_Surfaces.reserve(2);
    RenderSurfaceVK& color = Surface(9, 64, 64, 4);
    ASSERT_TRUE(CreateColorSurface(color, *m_Recorder, Makers(), kARGB32));
    ASSERT_NE(color.holder, nullptr);
    ASSERT_NE(color.privateImage, nullptr);
    const VKImage* texture = color.holder->GetImage();
    EXPECT_EQ(texture->samples, VK_SAMPLE_COUNT_1_BIT);
    EXPECT_FALSE(Cleared(g_ClearedColor, texture));
    EXPECT_EQ(color.privateImage->samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(color.privateImage->layout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_TRUE(Cleared(g_ClearedColor, color.privateImage));
    EXPECT_EQ(GetRenderImage(color, 0), color.privateImage);
    EXPECT_EQ(GetResolveTarget(color, 0), texture);
    EXPECT_FALSE(NeedsResolveInPass(color, false));
    EXPECT_TRUE(NeedsResolveInPass(color, true));

    // Its depth buffer has its sample count too, beside the single-sample depth texture.
    RenderSurfaceVK& depth = Surface(10, 64, 64, 4);
    ASSERT_TRUE(CreateDepthSurface(depth, *m_Recorder, Makers(), kDepth24));
    ASSERT_NE(depth.holder, nullptr);
    EXPECT_EQ(depth.holder->GetImage()->samples, VK_SAMPLE_COUNT_1_BIT);
    ASSERT_NE(depth.privateImage, nullptr);
    EXPECT_EQ(depth.privateImage->samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(depth.privateImage->layout, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    EXPECT_TRUE(Cleared(g_ClearedDepth, depth.privateImage));
}

TEST_F(VKRenderSurfaceTest, SampleCountsAreThoseTheDeviceOffers)
{
    m_Surfaces.reserve(3);
    VkPhysicalDeviceProperties properties = {};
    g_VulkanAPI.vkGetPhysicalDeviceProperties(m_Context->physicalDevice, &properties);
    const std::uint32_t offered = properties.limits.framebufferColorSampleCounts;
    for (int samples : {3, 100, 0})
    {
        RenderSurfaceVK& surface = Surface(0, 16, 16, samples);
        ASSERT_TRUE(CreateColorSurface(surface, *m_Recorder, Makers(), kARGB32)) << samples;
        ASSERT_NE(surface.privateImage, nullptr);
        EXPECT_EQ(surface.privateImage->samples, RoundSampleCount(samples, offered)) << samples;
        EXPECT_TRUE(offered & surface.privateImage->samples) << samples;
    }
}

TEST_F(VKRenderSurfaceTest, AMemorylessSingleSampleTextureHasNoTextureImage)
{
    m_Surfaces.reserve(1);
    RenderSurfaceVK& surface = Surface(12, 16, 16, 1, kRenderSurfaceMemoryless);
    ASSERT_TRUE(CreateColorSurface(surface, *m_Recorder, Makers(), kARGB32));
    EXPECT_EQ(surface.holder, nullptr);
    ASSERT_NE(surface.privateImage, nullptr);
    // The id is reserved: sampling it finds no texture, and no holder is made for it.
    EXPECT_EQ(m_Textures->Lookup(12), nullptr);
    EXPECT_EQ(m_Textures->GetOrCreate(12), nullptr);
}

TEST_F(VKRenderSurfaceTest, CubeAndCubeArraySurfacesHaveSixLayersPerCube)
{
    m_Surfaces.reserve(3);
    RenderSurfaceVK& cube = Surface(0, 8, 8, 1, 0, kVKImageDimensionCube, 1);
    ASSERT_TRUE(CreateColorSurface(cube, *m_Recorder, Makers(), kARGB32));
    EXPECT_EQ(GetSurfaceLayerCount(cube), 6);
    RenderSurfaceVK& cubes = Surface(0, 8, 8, 1, kRenderSurfaceMipMaps, kVKImageDimensionCubeArray, 3);
    ASSERT_TRUE(CreateColorSurface(cubes, *m_Recorder, Makers(), kARGB32));
    EXPECT_EQ(GetSurfaceLayerCount(cubes), 18);
    EXPECT_EQ(GetSurfaceMipCount(cubes), 4);
    RenderSurfaceVK& volume = Surface(21, 8, 8, 1, 0, kVKImageDimension3D, 4);
    ASSERT_TRUE(CreateColorSurface(volume, *m_Recorder, Makers(), kARGB32));
    EXPECT_EQ(GetSurfaceLayerCount(volume), 1);
    EXPECT_EQ(GetSurfaceExtent(volume).depth, 4u);
}

TEST_F(VKRenderSurfaceTest, AFailedSurfaceIsLeftAloneAndDestructionForgetsTheTexture)
{
    m_Surfaces.reserve(3);
    RenderSurfaceVK& failed = Surface(14, 16, 16, 1, kRenderSurfaceFailed);
    EXPECT_TRUE(CreateColorSurface(failed, *m_Recorder, Makers(), kARGB32));
    EXPECT_TRUE(CreateDepthSurface(failed, *m_Recorder, Makers(), kDepth24));
    EXPECT_EQ(failed.holder, nullptr);
    EXPECT_EQ(failed.privateImage, nullptr);
    EXPECT_EQ(GetRenderImage(failed, 0), nullptr);
    EXPECT_EQ(GetSurfaceFormat(failed), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(GetSurfaceLayerCount(failed), 1);
    // A colour surface asked for a depth format makes nothing either.
    RenderSurfaceVK& depthFormat = Surface(15, 16, 16, 1);
    EXPECT_TRUE(CreateColorSurface(depthFormat, *m_Recorder, Makers(), 1));
    EXPECT_EQ(depthFormat.holder, nullptr);

    RenderSurfaceVK& surface = Surface(16, 16, 16, 4);
    ASSERT_TRUE(CreateColorSurface(surface, *m_Recorder, Makers(), kARGB32));
    const std::size_t before = m_Textures->GetCount();
    DestroySurface(surface, Makers());
    EXPECT_EQ(m_Textures->GetCount(), before - 1);
    EXPECT_EQ(m_Textures->Lookup(16), nullptr);
    EXPECT_EQ(surface.holder, nullptr);
    EXPECT_EQ(surface.privateImage, nullptr);
}

TEST_F(VKRenderSurfaceTest, AnImageThatCannotBeMadeFailsTheSurface)
{
    m_Surfaces.reserve(1);
    // Render-texture format 21 has no Vulkan form.
    RenderSurfaceVK& surface = Surface(0, 16, 16, 1);
    EXPECT_FALSE(CreateColorSurface(surface, *m_Recorder, Makers(), 21));
    EXPECT_TRUE(surface.flags & kRenderSurfaceFailed);
    EXPECT_EQ(surface.privateImage, nullptr);
}
} // namespace
