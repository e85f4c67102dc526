// Images of the image factory on lavapipe: the views each kind of image gets, which view a
// binding takes, what the destruction announces, and the creation flags and aspects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKImageFactory.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListeners.h"
#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr VkComponentMapping kIdentity = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                                          VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
constexpr VkImageUsageFlags kRenderUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;

PFN_vkCreateImage s_RealCreateImage = nullptr;

class DestructionListener : public ResourceListener
{
public:
    void OnImageDestroyed(VkImage image) override { images.push_back(image); }
    void OnImageViewDestroyed(VkImageView view) override { views.push_back(view); }
    std::vector<VkImage> images;
    std::vector<VkImageView> views;
};

class VKImageTest : public VulkanDeviceTest
{
protected:
    void SetUp() override
    {
        VulkanDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Queue = std::make_unique<DeferredReleaseQueue>(m_Device);
        m_Factory = std::make_unique<VKImageFactory>(m_Context->physicalDevice, m_Device, *m_Queue);
    }
    void TearDown() override
    {
        m_Factory.reset();
        m_Queue.reset();
        VulkanDeviceTest::TearDown();
    }

    VKImage* Make(int dimension, std::uint32_t size, std::uint32_t layers, std::uint32_t mips,
                  VkFormat format, VkImageUsageFlags usage)
    {
        VKImageDescription description;
        description.dimension = dimension;
        description.layerCount = layers;
        description.extent = {size, size, 1};
        description.format = format;
        description.mipCount = mips;
        description.usage = usage;
        VKImage* image = m_Factory->CreateImage(description);
        EXPECT_NE(image, nullptr);
        if (image != nullptr)
            image->CreateViews(kIdentity, VK_FORMAT_UNDEFINED);
        return image;
    }

    VkFormat CombinedDepthStencilFormat() const
    {
        for (VkFormat format : {VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT})
        {
            VkFormatProperties properties = {};
            g_VulkanAPI.vkGetPhysicalDeviceFormatProperties(m_Context->physicalDevice, format, &properties);
            if (properties.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)
                return format;
        }
        return VK_FORMAT_UNDEFINED;
    }

    std::unique_ptr<DeferredReleaseQueue> m_Queue;
    std::unique_ptr<VKImageFactory> m_Factory;
};
} // namespace

TEST(VKImageViews, LayerIndicesAndViewTypesFollowTheDimension)
{
    EXPECT_EQ(GetViewLayerIndex(kVKImageDimensionCube, 4, 9), 4);
    EXPECT_EQ(GetViewLayerIndex(kVKImageDimension2DArray, 4, 3), 3);
    EXPECT_EQ(GetViewLayerIndex(kVKImageDimension3D, 4, 2), 2);
    EXPECT_EQ(GetViewLayerIndex(kVKImageDimensionCubeArray, 4, 7), 7);
    EXPECT_EQ(GetViewLayerIndex(kVKImageDimension2D, 4, 3), 0);
    EXPECT_EQ(GetImageViewType(kVKImageDimensionCube), VK_IMAGE_VIEW_TYPE_CUBE);
    EXPECT_EQ(GetImageViewType(kVKImageDimensionCubeArray), VK_IMAGE_VIEW_TYPE_CUBE_ARRAY);
    EXPECT_EQ(GetImageViewType(kVKImageDimension2DArray), VK_IMAGE_VIEW_TYPE_2D_ARRAY);
    EXPECT_EQ(GetImageViewType(kVKImageDimension3D), VK_IMAGE_VIEW_TYPE_3D);
    EXPECT_EQ(GetImageViewType(kVKImageDimensionUnknown), VK_IMAGE_VIEW_TYPE_2D);
}

TEST(VKImageViews, AspectsFollowTheFormat)
{
    EXPECT_EQ(GetVKImageAspectMask(VK_FORMAT_R8G8B8A8_UNORM), VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT));
    EXPECT_EQ(GetVKImageAspectMask(VK_FORMAT_D32_SFLOAT), VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT));
    EXPECT_EQ(GetVKImageAspectMask(VK_FORMAT_D24_UNORM_S8_UINT),
              VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT));
    EXPECT_EQ(GetVKImageAspectMask(VK_FORMAT_S8_UINT), VkImageAspectFlags(VK_IMAGE_ASPECT_STENCIL_BIT));
}

TEST_F(VKImageTest, ASingleMipRenderTextureHasOnlyItsMainView)
{
    VKImage* image = Make(kVKImageDimension2D, 32, 1, 1, VK_FORMAT_R8G8B8A8_UNORM, kRenderUsage);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->mainView, VK_NULL_HANDLE);
    EXPECT_TRUE(image->subresourceViews.empty());
    EXPECT_EQ(image->storageView, VK_NULL_HANDLE);
    EXPECT_EQ(image->depthView, VK_NULL_HANDLE);
    for (int mip : {0, 3})
        EXPECT_EQ(image->GetView(kVKImageViewAttachment, 2, 5, mip), image->mainView);
    m_Queue->Release(image);
}

TEST_F(VKImageTest, AttachmentViewsByMipFaceAndSlice)
{
    VKImage* mips = Make(kVKImageDimension2D, 128, 1, 8, VK_FORMAT_R8G8B8A8_UNORM, kRenderUsage);
    ASSERT_NE(mips, nullptr);
    ASSERT_EQ(mips->subresourceViews.size(), 8u);
    EXPECT_EQ(mips->GetView(kVKImageViewAttachment, 3, 2, 3), mips->subresourceViews[3]);
    EXPECT_EQ(mips->GetView(kVKImageViewSampled, 3, 2, 3), mips->mainView);

    VKImage* cube = Make(kVKImageDimensionCube, 16, 6, 5, VK_FORMAT_R8G8B8A8_UNORM, kRenderUsage);
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->subresourceViews.size(), 35u) << "5 per-mip cube views and 30 single-face views";
    EXPECT_EQ(cube->GetView(kVKImageViewAttachment, -1, 0, 2), cube->subresourceViews[2]);
    EXPECT_EQ(cube->GetView(kVKImageViewAttachment, 4, 0, 2), cube->subresourceViews[27]);
    EXPECT_EQ(cube->GetView(kVKImageViewAttachment, 6, 0, 2), VK_NULL_HANDLE) << "no seventh face";
    for (VkImageView view : cube->subresourceViews)
        EXPECT_NE(view, VK_NULL_HANDLE);

    VKImage* array = Make(kVKImageDimension2DArray, 16, 4, 1, VK_FORMAT_R8G8B8A8_UNORM, kRenderUsage);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->subresourceViews.size(), 4u);
    EXPECT_EQ(array->GetView(kVKImageViewAttachment, 0, 3, 0), array->subresourceViews[3]);
    EXPECT_EQ(array->GetView(kVKImageViewAttachment, 0, -1, 0), array->mainView);

    for (VKImage* image : {mips, cube, array})
        m_Queue->Release(image);
}

TEST_F(VKImageTest, SampledTexturesGetNoSubresourceViewsAndDepthStencilGetsADepthView)
{
    VKImage* texture = Make(kVKImageDimension2D, 64, 1, 7, VK_FORMAT_R8G8B8A8_UNORM,
                            VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->subresourceViews.empty());

    const VkFormat combined = CombinedDepthStencilFormat();
    ASSERT_NE(combined, VK_FORMAT_UNDEFINED);
    const VkImageUsageFlags depthUsage =
        VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    VKImage* depthStencil = Make(kVKImageDimension2D, 32, 1, 1, combined, depthUsage);
    ASSERT_NE(depthStencil, nullptr);
    EXPECT_EQ(depthStencil->aspectMask,
              VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT));
    ASSERT_NE(depthStencil->depthView, VK_NULL_HANDLE);
    EXPECT_EQ(depthStencil->GetView(kVKImageViewSampled, 0, 0, 0), depthStencil->depthView);

    VKImage* depth = Make(kVKImageDimension2D, 32, 1, 1, VK_FORMAT_D32_SFLOAT, depthUsage);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->depthView, VK_NULL_HANDLE);
    EXPECT_EQ(depth->GetView(kVKImageViewSampled, 0, 0, 0), depth->mainView);

    VKImageDescription storageDescription;
    storageDescription.extent = {32, 32, 1};
    storageDescription.format = VK_FORMAT_R8G8B8A8_UNORM;
    storageDescription.usage = VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    VKImage* storage = m_Factory->CreateImage(storageDescription);
    ASSERT_NE(storage, nullptr);
    storage->CreateViews(kIdentity, VK_FORMAT_R8G8B8A8_UNORM);
    EXPECT_NE(storage->storageView, VK_NULL_HANDLE);
    EXPECT_NE(storage->storageView, storage->mainView);
    EXPECT_EQ(storage->GetView(kVKImageViewStorage, 0, 0, 0), storage->storageView);
    for (VKImage* image : {texture, depthStencil, depth, storage})
        m_Queue->Release(image);
}

TEST_F(VKImageTest, DestructionAnnouncesEveryViewThenTheImage)
{
    DestructionListener listener;
    GetResourceListenerRegistry().Register(&listener, (1 << kResourceEventImageDestroyed) |
                                                          (1 << kResourceEventImageViewDestroyed));
    VKImage* cube = Make(kVKImageDimensionCube, 16, 6, 2, VK_FORMAT_R8G8B8A8_UNORM, kRenderUsage);
    ASSERT_NE(cube, nullptr);
    std::vector<VkImageView> expected = {cube->mainView};
    expected.insert(expected.end(), cube->subresourceViews.begin(), cube->subresourceViews.end());
    const VkImage handle = cube->image;
    m_Queue->Release(cube);
    EXPECT_EQ(listener.views, expected);
    EXPECT_EQ(listener.images, std::vector<VkImage>{handle});

    // A wrapper whose handle was taken away and that owns no memory destroys only its views.
    listener.views.clear();
    listener.images.clear();
    VKImage* wrapper = Make(kVKImageDimension2D, 16, 1, 1, VK_FORMAT_R8G8B8A8_UNORM, kRenderUsage);
    ASSERT_NE(wrapper, nullptr);
    const VkImage wrapped = wrapper->image;
    const VKAllocation memory = wrapper->memory;
    DeviceMemoryAllocator* allocator = wrapper->allocator;
    wrapper->image = VK_NULL_HANDLE;
    wrapper->allocator = nullptr;
    const VkImageView view = wrapper->mainView;
    m_Queue->Release(wrapper);
    EXPECT_EQ(listener.views, std::vector<VkImageView>{view});
    EXPECT_TRUE(listener.images.empty());
    g_VulkanAPI.vkDestroyImage(m_Device, wrapped, nullptr);
    allocator->Free(m_Device, memory);
    GetResourceListenerRegistry().Unregister(&listener);
}

TEST_F(VKImageTest, CreationFlagsFollowTheDescription)
{
    struct Case
    {
        int dimension;
        std::uint32_t layers;
        VkFormat viewFormat;
        VkImageCreateFlags flags;
    };
    const Case cases[] = {
        {kVKImageDimensionCube, 6, VK_FORMAT_UNDEFINED, VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT},
        {kVKImageDimension2D, 1, VK_FORMAT_R8G8B8A8_UNORM, 0},
        {kVKImageDimension2D, 1, VK_FORMAT_R8G8B8A8_SRGB, VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT},
        {kVKImageDimension2DArray, 3, VK_FORMAT_UNDEFINED, 0},
    };
    for (const Case& c : cases)
    {
        VkImageCreateFlags seen = ~0u;
        static VkImageCreateFlags* s_Seen;
        s_Seen = &seen;
        ScopedEntryPoint<PFN_vkCreateImage> create(
            g_VulkanAPI.vkCreateImage,
            [](VkDevice device, const VkImageCreateInfo* info, const VkAllocationCallbacks* callbacks,
               VkImage* image) -> VkResult
            {
                *s_Seen = info->flags;
                return s_RealCreateImage(device, info, callbacks, image);
            });
        s_RealCreateImage = create.Original();
        VKImageDescription description;
        description.dimension = c.dimension;
        description.layerCount = c.layers;
        description.extent = {8, 8, 1};
        description.format = VK_FORMAT_R8G8B8A8_UNORM;
        description.viewFormat = c.viewFormat;
        VKImage* image = m_Factory->CreateImage(description);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(seen, c.flags) << c.dimension;
        EXPECT_EQ(image->format,
                  c.viewFormat != VK_FORMAT_UNDEFINED ? c.viewFormat : VK_FORMAT_R8G8B8A8_UNORM);
        EXPECT_FALSE(IsEmptyAllocation(image->memory));
        EXPECT_EQ(image->layout, VK_IMAGE_LAYOUT_UNDEFINED);
        m_Queue->Release(image);
    }
}

TEST_F(VKImageTest, AnImageVulkanRefusesIsNull)
{
    VKImageDescription description;
    description.extent = {8, 8, 1};
    description.format = VK_FORMAT_R8G8B8A8_UNORM;
    LogCapture log;
    ScopedEntryPoint<PFN_vkCreateImage> create(
        g_VulkanAPI.vkCreateImage,
        [](VkDevice, const VkImageCreateInfo*, const VkAllocationCallbacks*, VkImage*) -> VkResult
        { return VK_ERROR_OUT_OF_DEVICE_MEMORY; });
    EXPECT_EQ(m_Factory->CreateImage(description), nullptr);
    EXPECT_NE(log.Output().find("Vulkan error VK_ERROR_OUT_OF_DEVICE_MEMORY (-2) file: "
                                "Runtime/GfxDevice/vulkan/VKImageFactory, line: "),
              std::string::npos)
        << log.Output();
}
