// Image transfer commands on lavapipe: the barriers and regions they record (watched through the
// entry-point table) and the pixels they leave, read back through a host-visible buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanImageTest.h"

namespace
{
constexpr VkComponentMapping kIdentity = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                                          VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
constexpr VkImageUsageFlags kTransferUsage =
    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;

std::vector<VkImageMemoryBarrier> s_Barriers;
std::vector<VkImageBlit> s_Blits;
std::vector<VkFilter> s_BlitFilters;
std::vector<VkImageCopy> s_Copies;
PFN_vkCmdPipelineBarrier s_RealBarrier = nullptr;
PFN_vkCmdBlitImage s_RealBlit = nullptr;
PFN_vkCmdCopyImage s_RealCopy = nullptr;

void VKAPI_CALL WatchBarrier(VkCommandBuffer buffer, VkPipelineStageFlags source,
                             VkPipelineStageFlags destination, VkDependencyFlags flags, uint32_t memoryCount,
                             const VkMemoryBarrier* memory, uint32_t bufferCount,
                             const VkBufferMemoryBarrier* buffers, uint32_t imageCount,
                             const VkImageMemoryBarrier* images)
{
    s_Barriers.insert(s_Barriers.end(), images, images + imageCount);
    s_RealBarrier(buffer, source, destination, flags, memoryCount, memory, bufferCount, buffers, imageCount,
                  images);
}

void VKAPI_CALL WatchBlit(VkCommandBuffer buffer, VkImage source, VkImageLayout sourceLayout,
                          VkImage destination, VkImageLayout destinationLayout, uint32_t count,
                          const VkImageBlit* regions, VkFilter filter)
{
    s_Blits.insert(s_Blits.end(), regions, regions + count);
    s_BlitFilters.push_back(filter);
    s_RealBlit(buffer, source, sourceLayout, destination, destinationLayout, count, regions, filter);
}

void VKAPI_CALL WatchCopy(VkCommandBuffer buffer, VkImage source, VkImageLayout sourceLayout,
                          VkImage destination, VkImageLayout destinationLayout, uint32_t count,
                          const VkImageCopy* regions)
{
    s_Copies.insert(s_Copies.end(), regions, regions + count);
    s_RealCopy(buffer, source, sourceLayout, destination, destinationLayout, count, regions);
}

class VKImageCommandsTest : public VulkanImageTest
{
protected:
    void SetUp() override
    {
        s_Barriers.clear();
        s_Blits.clear();
        s_BlitFilters.clear();
        s_Copies.clear();
        VulkanImageTest::SetUp();
        if (HasFatalFailure())
            return;
        s_RealBarrier = g_VulkanAPI.vkCmdPipelineBarrier;
        s_RealBlit = g_VulkanAPI.vkCmdBlitImage;
        s_RealCopy = g_VulkanAPI.vkCmdCopyImage;
        m_Watches.push_back(std::make_shared<ScopedEntryPoint<PFN_vkCmdPipelineBarrier>>(
            g_VulkanAPI.vkCmdPipelineBarrier, &WatchBarrier));
        m_Watches.push_back(
            std::make_shared<ScopedEntryPoint<PFN_vkCmdBlitImage>>(g_VulkanAPI.vkCmdBlitImage, &WatchBlit));
        m_Watches.push_back(
            std::make_shared<ScopedEntryPoint<PFN_vkCmdCopyImage>>(g_VulkanAPI.vkCmdCopyImage, &WatchCopy));
        StartImages();
    }
    void TearDown() override
    {
        StopImages();
        m_Watches.clear();
        VulkanImageTest::TearDown();
    }

    VKImage* Make(int dimension, VkExtent3D extent, std::uint32_t layers, std::uint32_t mips, VkFormat format,
                  VkImageUsageFlags usage = kTransferUsage)
    {
        VKImageDescription description;
        description.dimension = dimension;
        description.layerCount = layers;
        description.extent = extent;
        description.format = format;
        description.mipCount = mips;
        description.usage = usage;
        VKImage* image = m_Factory->CreateImage(description);
        EXPECT_NE(image, nullptr);
        if (image == nullptr)
            return nullptr;
        image->CreateViews(kIdentity, VK_FORMAT_UNDEFINED);
        m_Images.push_back(image);
        // Textures rest in the sampling layout between uses.
        SetImageLayout(*m_Recorder, *image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                       VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
        return image;
    }

    // The texels of mip 0, layer 0, after the GPU has finished.
    std::vector<std::uint8_t> ReadBack(const VKImage& image) { return ReadTexels(image, image.extent); }

    std::vector<std::shared_ptr<void>> m_Watches;
};

std::vector<std::uint8_t> Repeated(std::vector<std::uint8_t> texel, std::size_t count)
{
    std::vector<std::uint8_t> all;
    for (std::size_t i = 0; i < count; ++i)
        all.insert(all.end(), texel.begin(), texel.end());
    return all;
}
} // namespace

TEST(VKImageCommands, AccessMasksOfTheLayouts)
{
    struct Case
    {
        VkImageLayout layout;
        VkAccessFlags access;
    };
    const Case cases[] = {
        {VK_IMAGE_LAYOUT_GENERAL, 0x19e0},
        {VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, 0x180},
        {VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, 0x600},
        {VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL, 0x200},
        {VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, 0x20},
        {VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, 0x800},
        {VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0x1000},
        {VK_IMAGE_LAYOUT_PRESENT_SRC_KHR, 0x8000},
        {VK_IMAGE_LAYOUT_UNDEFINED, 0},
        {VK_IMAGE_LAYOUT_PREINITIALIZED, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLayoutAccessMask(c.layout), c.access) << c.layout;
}

TEST_F(VKImageCommandsTest, SetImageLayoutTracksLayoutAndAccess)
{
    VKImageDescription description;
    description.extent = {8, 8, 1};
    description.format = VK_FORMAT_R8G8B8A8_UNORM;
    description.usage = kTransferUsage;
    VKImage* image = m_Factory->CreateImage(description);
    ASSERT_NE(image, nullptr);
    m_Images.push_back(image);
    SetImageLayout(*m_Recorder, *image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                   VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    ASSERT_EQ(s_Barriers.size(), 1u);
    EXPECT_EQ(s_Barriers[0].srcAccessMask, 0u);
    EXPECT_EQ(s_Barriers[0].dstAccessMask, VkAccessFlags(VK_ACCESS_TRANSFER_WRITE_BIT));
    EXPECT_EQ(s_Barriers[0].oldLayout, VK_IMAGE_LAYOUT_UNDEFINED);
    EXPECT_EQ(image->layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(image->access, 0x1000u);
}

TEST_F(VKImageCommandsTest, WholeImageRangesCoverTheLayersOfLayeredImages)
{
    VKImage* flat = Make(kVKImageDimension2D, {8, 8, 1}, 1, 3, VK_FORMAT_R8G8B8A8_UNORM);
    VKImage* cube = Make(kVKImageDimensionCube, {8, 8, 1}, 6, 1, VK_FORMAT_R8G8B8A8_UNORM);
    VKImage* array = Make(kVKImageDimension2DArray, {8, 8, 1}, 5, 1, VK_FORMAT_R8G8B8A8_UNORM);
    ASSERT_TRUE(flat && cube && array);
    EXPECT_EQ(GetWholeImageRange(*flat).layerCount, 1u);
    EXPECT_EQ(GetWholeImageRange(*flat).levelCount, 3u);
    EXPECT_EQ(GetWholeImageRange(*cube).layerCount, 6u);
    EXPECT_EQ(GetWholeImageRange(*array).layerCount, 5u);
    const VkImageSubresourceLayers all = GetImageSubresourceLayers(*array, -1, 0);
    EXPECT_EQ(all.baseArrayLayer, 0u);
    EXPECT_EQ(all.layerCount, 5u);
    const VkImageSubresourceLayers one = GetImageSubresourceLayers(*array, 3, 0);
    EXPECT_EQ(one.baseArrayLayer, 3u);
    EXPECT_EQ(one.layerCount, 1u);
}

TEST_F(VKImageCommandsTest, AClearReadsBackAndTheImageReturnsToItsLayout)
{
    VKImage* image = Make(kVKImageDimension2D, {4, 2, 1}, 1, 1, VK_FORMAT_R8G8B8A8_UNORM);
    ASSERT_NE(image, nullptr);
    s_Barriers.clear();
    ClearImageColor(*m_Recorder, *image, VkClearColorValue{{1.0f, 0.0f, 1.0f, 1.0f}});
    ASSERT_EQ(s_Barriers.size(), 2u);
    EXPECT_EQ(s_Barriers[0].oldLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(s_Barriers[0].newLayout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    EXPECT_EQ(s_Barriers[1].srcAccessMask, VkAccessFlags(VK_ACCESS_TRANSFER_WRITE_BIT));
    EXPECT_EQ(s_Barriers[1].newLayout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(image->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    EXPECT_EQ(ReadBack(*image), Repeated({255, 0, 255, 255}, 8));
}

TEST_F(VKImageCommandsTest, MipsAreBlittedOnANonSquareImage)
{
    VKImage* image = Make(kVKImageDimension2D, {256, 64, 1}, 1, 9, VK_FORMAT_R8G8B8A8_UNORM);
    ASSERT_NE(image, nullptr);
    VKImage* single = Make(kVKImageDimension2D, {4, 4, 1}, 1, 1, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_FALSE(GenerateMipmapsByBlit(*m_Recorder, *single, 0));
    EXPECT_TRUE(s_Blits.empty());

    ClearImageColor(*m_Recorder, *image, VkClearColorValue{{0.0f, 1.0f, 0.0f, 1.0f}});
    ASSERT_TRUE(GenerateMipmapsByBlit(*m_Recorder, *image, 0));
    ASSERT_EQ(s_Blits.size(), 8u);
    EXPECT_EQ(s_Blits[0].srcOffsets[1].x, 256);
    EXPECT_EQ(s_Blits[0].dstOffsets[1].x, 128);
    EXPECT_EQ(s_Blits[0].dstOffsets[1].y, 32);
    EXPECT_EQ(s_Blits[7].srcOffsets[1].x, 2);
    EXPECT_EQ(s_Blits[7].srcOffsets[1].y, 1);
    EXPECT_EQ(s_Blits[7].dstOffsets[1].x, 1);
    EXPECT_EQ(s_Blits[7].dstOffsets[1].y, 1);
    EXPECT_EQ(s_Blits[7].dstSubresource.mipLevel, 8u);
    EXPECT_EQ(image->layout, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);

    // The last level holds the colour of the first.
    VKImage* last = Make(kVKImageDimension2D, {1, 1, 1}, 1, 1, VK_FORMAT_R8G8B8A8_UNORM);
    ASSERT_TRUE(CopyImageRegion(*m_Recorder, *image, 0, 8, {0, 0, 0}, image->extent, *last, 0, 0, {0, 0, 0}));
    EXPECT_EQ(ReadBack(*last), (std::vector<std::uint8_t>{0, 255, 0, 255}));
}

TEST_F(VKImageCommandsTest, RegionsTakeTheRealSizeOfTheirLevelAndAreClipped)
{
    VKImage* source = Make(kVKImageDimension2D, {64, 64, 1}, 1, 4, VK_FORMAT_R8G8B8A8_UNORM);
    VKImage* destination = Make(kVKImageDimension2D, {64, 64, 1}, 1, 4, VK_FORMAT_R8G8B8A8_UNORM);
    VKImage* other = Make(kVKImageDimension2D, {64, 64, 1}, 1, 4, VK_FORMAT_B8G8R8A8_UNORM);
    ASSERT_TRUE(source && destination && other);
    ASSERT_TRUE(
        CopyImageRegion(*m_Recorder, *source, 0, 2, {0, 0, 0}, {64, 64, 1}, *destination, 0, 2, {0, 0, 0}));
    ASSERT_EQ(s_Copies.size(), 1u);
    EXPECT_EQ(s_Copies[0].extent.width, 16u);
    EXPECT_EQ(s_Copies[0].extent.height, 16u);

    ASSERT_TRUE(
        CopyOrBlitImageRegion(*m_Recorder, *source, 0, 0, {0, 0, 0}, {64, 64, 1}, *other, 0, 0, {0, 0, 0}));
    ASSERT_EQ(s_Blits.size(), 1u);
    EXPECT_EQ(s_Blits[0].dstOffsets[1].x, 64);
    EXPECT_EQ(s_BlitFilters[0], VK_FILTER_NEAREST);

    // Past the level's edge the region is cut; wholly outside it, nothing is recorded.
    s_Copies.clear();
    ASSERT_TRUE(
        CopyImageRegion(*m_Recorder, *source, 0, 1, {24, 0, 0}, {64, 64, 1}, *destination, 0, 1, {0, 0, 0}));
    ASSERT_EQ(s_Copies.size(), 1u);
    EXPECT_EQ(s_Copies[0].extent.width, 8u);
    EXPECT_FALSE(
        CopyImageRegion(*m_Recorder, *source, 0, 1, {40, 0, 0}, {64, 64, 1}, *destination, 0, 1, {0, 0, 0}));
    EXPECT_FALSE(
        CopyImageRegion(*m_Recorder, *source, 0, 4, {0, 0, 0}, {64, 64, 1}, *destination, 0, 0, {0, 0, 0}))
        << "no fifth level";
    EXPECT_FALSE(
        CopyImageRegion(*m_Recorder, *source, 1, 0, {0, 0, 0}, {64, 64, 1}, *destination, 0, 0, {0, 0, 0}))
        << "no second layer";
    EXPECT_EQ(s_Copies.size(), 1u);
}

TEST_F(VKImageCommandsTest, CopyOrBlitConvertsChannelOrdersAndRefusesMixedDepth)
{
    VKImage* rgba = Make(kVKImageDimension2D, {2, 2, 1}, 1, 1, VK_FORMAT_R8G8B8A8_UNORM);
    VKImage* bgra = Make(kVKImageDimension2D, {2, 2, 1}, 1, 1, VK_FORMAT_B8G8R8A8_UNORM);
    ASSERT_TRUE(rgba && bgra);
    ClearImageColor(*m_Recorder, *rgba, VkClearColorValue{{1.0f, 0.0f, 0.0f, 1.0f}});
    ASSERT_TRUE(CopyOrBlitImage(*m_Recorder, *rgba, *bgra));
    EXPECT_EQ(s_Blits.size(), 1u);
    EXPECT_EQ(ReadBack(*bgra), Repeated({0, 0, 255, 255}, 4)) << "red lands in the third byte";

    const VkImageUsageFlags depthUsage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT |
                                         VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                         VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    VKImage* d16 = Make(kVKImageDimension2D, {2, 2, 1}, 1, 1, VK_FORMAT_D16_UNORM, depthUsage);
    VKImage* d32 = Make(kVKImageDimension2D, {2, 2, 1}, 1, 1, VK_FORMAT_D32_SFLOAT, depthUsage);
    ASSERT_TRUE(d16 && d32);
    s_Blits.clear();
    s_Copies.clear();
    EXPECT_FALSE(CopyOrBlitImage(*m_Recorder, *d16, *d32));
    EXPECT_TRUE(s_Blits.empty());
    EXPECT_TRUE(s_Copies.empty());
}

TEST_F(VKImageCommandsTest, ReadBackBuffersOfBlockFormatsHoldWholeBlocks)
{
    VKImage* image = Make(kVKImageDimension2D, {5, 5, 1}, 1, 1, VK_FORMAT_BC3_UNORM_BLOCK,
                          VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
    ASSERT_NE(image, nullptr);
    VKBufferResource* buffer = CopyImageToBuffer(*m_Recorder, *image, Allocator(), {0, 0, 0}, {5, 5, 1});
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetSize(), 64u);
    EXPECT_EQ(buffer->GetLastUseFrame(), m_Recorder->GetFrameNumber());
    m_ReleaseQueue.Release(buffer);
    EXPECT_EQ(CopyImageToBuffer(*m_Recorder, *image, Allocator(), {2, 0, 0}, {3, 5, 1}), nullptr)
        << "not on a block corner";
    EXPECT_EQ(CopyImageToBuffer(*m_Recorder, *image, Allocator(), {8, 0, 0}, {4, 4, 1}), nullptr)
        << "outside";
}
