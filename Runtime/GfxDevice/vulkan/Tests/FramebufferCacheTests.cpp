// The framebuffer cache on lavapipe under the validation layer, with real images, views and render
// passes: sharing, the size and layer rules of the key, and which framebuffers die with a view.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/vulkan/FramebufferCache.h"
#include "Runtime/GfxDevice/vulkan/Tests/SingleColorRenderPass.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKDeviceMemory.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
std::vector<VkFramebufferCreateInfo> s_Created;
std::vector<VkFramebuffer> s_Destroyed;
PFN_vkCreateFramebuffer s_RealCreate = nullptr;
PFN_vkDestroyFramebuffer s_RealDestroy = nullptr;
bool s_FailCreation = false;

VKAPI_ATTR VkResult VKAPI_CALL RecordingCreate(VkDevice device, const VkFramebufferCreateInfo* info,
                                               const VkAllocationCallbacks* callbacks, VkFramebuffer* framebuffer)
{
    s_Created.push_back(*info);
    if (s_FailCreation)
        return VK_ERROR_OUT_OF_HOST_MEMORY;
    return s_RealCreate(device, info, callbacks, framebuffer);
}

VKAPI_ATTR void VKAPI_CALL RecordingDestroy(VkDevice device, VkFramebuffer framebuffer,
                                            const VkAllocationCallbacks* callbacks)
{
    s_Destroyed.push_back(framebuffer);
    s_RealDestroy(device, framebuffer, callbacks);
}

constexpr VkFormat kColorFormat = VK_FORMAT_R8G8B8A8_UNORM;

class FramebufferCacheTest : public VulkanDeviceTest
{
protected:
    void SetUp() override
    {
        VulkanDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        s_Created.clear();
        s_Destroyed.clear();
        s_FailCreation = false;
        s_RealCreate = g_VulkanAPI.vkCreateFramebuffer;
        s_RealDestroy = g_VulkanAPI.vkDestroyFramebuffer;
        g_VulkanAPI.vkCreateFramebuffer = &RecordingCreate;
        g_VulkanAPI.vkDestroyFramebuffer = &RecordingDestroy;
        m_Image = MakeImage(64, 64, 2, 6);
        m_OtherImage = MakeImage(64, 64, 1, 1);
        m_RenderPass = MakeRenderPass();
    }

    void TearDown() override
    {
        if (m_Device != VK_NULL_HANDLE)
        {
            for (VkImageView view : m_Views)
                g_VulkanAPI.vkDestroyImageView(m_Device, view, nullptr);
            for (const Image& image : m_Images)
            {
                g_VulkanAPI.vkDestroyImage(m_Device, image.image, nullptr);
                GetDefaultMemoryAllocator().Free(m_Device, image.memory);
            }
            g_VulkanAPI.vkDestroyRenderPass(m_Device, m_RenderPass, nullptr);
        }
        if (s_RealCreate != nullptr)
        {
            g_VulkanAPI.vkCreateFramebuffer = s_RealCreate;
            g_VulkanAPI.vkDestroyFramebuffer = s_RealDestroy;
        }
        VulkanDeviceTest::TearDown();
    }

    struct Image
    {
        VkImage image;
        VKAllocation memory;
    };

    VkImage MakeImage(std::uint32_t width, std::uint32_t height, std::uint32_t mips, std::uint32_t layers)
    {
        VkImageCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
        info.imageType = VK_IMAGE_TYPE_2D;
        info.format = kColorFormat;
        info.extent = {width, height, 1};
        info.mipLevels = mips;
        info.arrayLayers = layers;
        info.samples = VK_SAMPLE_COUNT_1_BIT;
        info.tiling = VK_IMAGE_TILING_OPTIMAL;
        info.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        Image image = {};
        EXPECT_EQ(g_VulkanAPI.vkCreateImage(m_Device, &info, nullptr, &image.image), VK_SUCCESS);
        image.memory = AllocateImageMemory(m_Device, &m_MemoryProperties, GetDefaultMemoryAllocator(), image.image,
                                           VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        m_Images.push_back(image);
        return image.image;
    }

    VkImageView MakeView(VkImage image, std::uint32_t mip, std::uint32_t layers)
    {
        VkImageViewCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        info.image = image;
        info.viewType = layers > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
        info.format = kColorFormat;
        info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, mip, 1, 0, layers};
        VkImageView view = VK_NULL_HANDLE;
        EXPECT_EQ(g_VulkanAPI.vkCreateImageView(m_Device, &info, nullptr, &view), VK_SUCCESS);
        m_Views.push_back(view);
        return view;
    }

    VkRenderPass MakeRenderPass()
    {
        return MakeSingleColorRenderPass(m_Device, kColorFormat, VK_ATTACHMENT_LOAD_OP_CLEAR,
                                         VK_IMAGE_LAYOUT_UNDEFINED);
    }

    static FramebufferSetup ColorSetup(VkImageView view, std::uint32_t size, std::uint32_t layers, std::int32_t mip,
                                       std::int32_t slice)
    {
        FramebufferSetup setup = {};
        setup.colors[0] = {view, VK_NULL_HANDLE, size, size, layers};
        setup.colorCount = 1;
        setup.mipLevel = mip;
        setup.depthSlice = slice;
        return setup;
    }

    VkImage m_Image = VK_NULL_HANDLE;
    VkImage m_OtherImage = VK_NULL_HANDLE;
    VkRenderPass m_RenderPass = VK_NULL_HANDLE;
    std::vector<Image> m_Images;
    std::vector<VkImageView> m_Views;
};
} // namespace

TEST_F(FramebufferCacheTest, EqualSetupsShareAFramebufferAndOtherMipsGetTheirOwn)
{
    FramebufferCache cache(m_Device);
    const VkImageView mip0 = MakeView(m_Image, 0, 1);
    const VkImageView mip1 = MakeView(m_Image, 1, 1);
    FramebufferBinding first = {};
    FramebufferBinding second = {};
    cache.GetFramebuffer(first, ColorSetup(mip0, 64, 6, 0, 0), m_RenderPass);
    cache.GetFramebuffer(second, ColorSetup(mip0, 64, 6, 0, 0), m_RenderPass);
    ASSERT_NE(first.framebuffer, VK_NULL_HANDLE);
    EXPECT_EQ(second.framebuffer, first.framebuffer);
    EXPECT_EQ(s_Created.size(), 1u);
    EXPECT_EQ(first.width, 64u);
    EXPECT_EQ(first.attachmentCount, 1u);
    EXPECT_EQ(first.views[0], mip0);

    FramebufferBinding smaller = {};
    cache.GetFramebuffer(smaller, ColorSetup(mip1, 64, 6, 1, 0), m_RenderPass);
    EXPECT_NE(smaller.framebuffer, first.framebuffer);
    EXPECT_EQ(smaller.width, 32u);
    EXPECT_EQ(smaller.height, 32u);
    ASSERT_EQ(s_Created.size(), 2u);
    EXPECT_EQ(s_Created[1].width, 32u);
    EXPECT_EQ(cache.GetFramebufferCount(), 2u);
}

TEST_F(FramebufferCacheTest, LayersFollowTheDepthSlice)
{
    FramebufferCache cache(m_Device);
    const VkImageView allLayers = MakeView(m_Image, 0, 6);
    FramebufferBinding binding = {};
    cache.GetFramebuffer(binding, ColorSetup(allLayers, 64, 6, 0, -1), m_RenderPass);
    cache.GetFramebuffer(binding, ColorSetup(allLayers, 64, 6, 0, 2), m_RenderPass);
    ASSERT_EQ(s_Created.size(), 2u);
    EXPECT_EQ(s_Created[0].layers, 6u) << "every slice";
    EXPECT_EQ(s_Created[1].layers, 1u);
}

TEST_F(FramebufferCacheTest, ReleasingAViewDestroysExactlyItsFramebuffers)
{
    FramebufferCache cache(m_Device);
    const VkImageView a = MakeView(m_Image, 0, 1);
    const VkImageView b = MakeView(m_OtherImage, 0, 1);
    FramebufferBinding withA = {};
    FramebufferBinding withAAtMip = {};
    FramebufferBinding withB = {};
    cache.GetFramebuffer(withA, ColorSetup(a, 64, 1, 0, 0), m_RenderPass);
    cache.GetFramebuffer(withAAtMip, ColorSetup(a, 64, 1, 1, 0), m_RenderPass);
    cache.GetFramebuffer(withB, ColorSetup(b, 64, 1, 0, 0), m_RenderPass);
    ASSERT_EQ(cache.GetFramebufferCount(), 3u);

    cache.ReleaseImageView(VK_NULL_HANDLE);
    EXPECT_TRUE(s_Destroyed.empty()) << "a null entry past the count never matches";
    // Announced the way an image's owner does before destroying the view.
    GetResourceListenerRegistry().NotifyImageViewDestroyed(a);
    EXPECT_EQ(s_Destroyed.size(), 2u);
    EXPECT_NE(std::find(s_Destroyed.begin(), s_Destroyed.end(), withA.framebuffer), s_Destroyed.end());
    EXPECT_NE(std::find(s_Destroyed.begin(), s_Destroyed.end(), withAAtMip.framebuffer), s_Destroyed.end());
    EXPECT_EQ(cache.GetFramebufferCount(), 1u);

    FramebufferBinding again = {};
    cache.GetFramebuffer(again, ColorSetup(b, 64, 1, 0, 0), m_RenderPass);
    EXPECT_EQ(again.framebuffer, withB.framebuffer) << "the other framebuffer stays";
}

TEST_F(FramebufferCacheTest, SurfacesWithoutViewsShiftLaterAttachmentsForward)
{
    FramebufferCache cache(m_Device);
    const VkImageView view = MakeView(m_OtherImage, 0, 1);
    FramebufferSetup setup = {};
    setup.colors[0] = {VK_NULL_HANDLE, VK_NULL_HANDLE, 64, 64, 1};
    setup.colors[1] = {view, VK_NULL_HANDLE, 64, 64, 1};
    setup.colorCount = 2;
    setup.depthSlice = 0;
    setup.hasDepth = true;
    setup.depth = {view, VK_NULL_HANDLE, 64, 64, 1};
    setup.depthFormat = VK_FORMAT_UNDEFINED; // no depth attachment
    FramebufferBinding binding = {};
    cache.GetFramebuffer(binding, setup, m_RenderPass);
    EXPECT_NE(binding.framebuffer, VK_NULL_HANDLE);
    EXPECT_EQ(binding.attachmentCount, 1u);
    EXPECT_EQ(binding.views[0], view);
    EXPECT_EQ(binding.views[1], VK_NULL_HANDLE);

    const FramebufferKey key = BuildFramebufferKey(setup, m_RenderPass);
    FramebufferSetup withDepth = setup;
    withDepth.depthFormat = VK_FORMAT_D32_SFLOAT;
    const FramebufferKey depthKey = BuildFramebufferKey(withDepth, m_RenderPass);
    EXPECT_EQ(depthKey.attachmentCount, 2u);
    EXPECT_TRUE(FramebufferKeyLess()(key, depthKey)) << "fewer attachments order first";
    EXPECT_FALSE(FramebufferKeyLess()(depthKey, key));
    FramebufferSetup depthOnly = {};
    depthOnly.hasDepth = true;
    depthOnly.depth = {view, VK_NULL_HANDLE, 40, 20, 1};
    depthOnly.depthFormat = VK_FORMAT_D32_SFLOAT;
    depthOnly.mipLevel = 33; // shifts by 1
    depthOnly.depthSlice = -1;
    const FramebufferKey depthOnlyKey = BuildFramebufferKey(depthOnly, m_RenderPass);
    EXPECT_EQ(depthOnlyKey.width, 20u);
    EXPECT_EQ(depthOnlyKey.height, 10u);
    EXPECT_EQ(depthOnlyKey.layers, 1u) << "without colour surfaces a framebuffer has one layer";
}

TEST_F(FramebufferCacheTest, AFailedCreationIsReportedAndTriedAgain)
{
    FramebufferCache cache(m_Device);
    const VkImageView view = MakeView(m_OtherImage, 0, 1);
    s_FailCreation = true;
    FramebufferBinding binding = {};
    std::vector<LogCapture::Entry> errors;
    {
        LogCapture log;
        cache.GetFramebuffer(binding, ColorSetup(view, 64, 1, 0, 0), m_RenderPass);
        errors = log.Entries();
    }
    EXPECT_EQ(binding.framebuffer, VK_NULL_HANDLE);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].logType, kLogTypeError);
    EXPECT_NE(errors[0].message.find("64x64 with 1 attachments could not be created (VK_ERROR_OUT_OF_HOST_MEMORY)"),
              std::string::npos)
        << errors[0].message;
    EXPECT_EQ(binding.attachmentCount, 1u);
    s_FailCreation = false;
    cache.GetFramebuffer(binding, ColorSetup(view, 64, 1, 0, 0), m_RenderPass);
    EXPECT_NE(binding.framebuffer, VK_NULL_HANDLE);
    EXPECT_EQ(s_Created.size(), 2u);
    EXPECT_EQ(cache.GetFramebufferCount(), 1u);
}
