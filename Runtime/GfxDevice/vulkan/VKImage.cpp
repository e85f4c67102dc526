#include "Runtime/GfxDevice/vulkan/VKImage.h"

#include "Runtime/GfxDevice/vulkan/VKResourceListeners.h"
#include "Runtime/GfxDevice/vulkan/VKResult.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/GfxDevice/vulkan/VKImage";

bool IsAttachment(VkImageUsageFlags usage)
{
    return (usage & (VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT)) != 0;
}

bool IsCombinedDepthStencil(VkFormat format)
{
    return format == VK_FORMAT_D16_UNORM_S8_UINT || format == VK_FORMAT_D24_UNORM_S8_UINT ||
           format == VK_FORMAT_D32_SFLOAT_S8_UINT;
}
} // namespace

int GetViewLayerIndex(int dimension, int face, int slice)
{
    switch (dimension)
    {
    case kVKImageDimensionCube:
        return face;
    case kVKImageDimension3D:
    case kVKImageDimension2DArray:
    case kVKImageDimensionCubeArray:
        return slice;
    default:
        return 0;
    }
}

VkImageViewType GetImageViewType(int dimension)
{
    switch (dimension)
    {
    case kVKImageDimension3D:
        return VK_IMAGE_VIEW_TYPE_3D;
    case kVKImageDimensionCube:
        return VK_IMAGE_VIEW_TYPE_CUBE;
    case kVKImageDimension2DArray:
        return VK_IMAGE_VIEW_TYPE_2D_ARRAY;
    case kVKImageDimensionCubeArray:
        return VK_IMAGE_VIEW_TYPE_CUBE_ARRAY;
    default:
        return VK_IMAGE_VIEW_TYPE_2D;
    }
}

VkImageView VKImage::GetView(VKImageViewKind kind, int face, int slice, int mip) const
{
    if (kind == kVKImageViewSampled)
        return depthView != VK_NULL_HANDLE ? depthView : mainView;
    if (kind == kVKImageViewStorage)
        return storageView;
    if (mipCount <= 1 && layerCount <= 1)
        return mainView;
    const int layer = GetViewLayerIndex(dimension, face, slice);
    const int mipLevel = mip < 0 ? 0 : mip;
    std::size_t index;
    if (mipCount > 1 && layerCount > 1)
        index = layer < 0 ? mipLevel : std::size_t(mipCount) * (layer + 1) + mipLevel;
    else if (layer < 0)
        return mainView;
    else
        index = std::size_t(layer) * mipCount + mipLevel;
    // A face, slice or mip outside the image names no view.
    return index < subresourceViews.size() ? subresourceViews[index] : VK_NULL_HANDLE;
}

VkImageView VKImage::MakeView(VkImageViewType type, VkFormat viewFormat, const VkComponentMapping& components,
                              VkImageAspectFlags aspect, std::uint32_t firstMip, std::uint32_t mips,
                              std::uint32_t firstLayer, std::uint32_t layers) const
{
    VkImageViewCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    info.image = image;
    info.viewType = type;
    info.format = viewFormat;
    info.components = components;
    info.subresourceRange = {aspect, firstMip, mips, firstLayer, layers};
    VkImageView view = VK_NULL_HANDLE;
    if (!CheckVulkanResult(g_VulkanAPI.vkCreateImageView(device, &info, nullptr, &view), kSourceFile,
                           __LINE__))
        return VK_NULL_HANDLE;
    return view;
}

void VKImage::CreateViews(const VkComponentMapping& components, VkFormat storageFormat)
{
    const VkImageViewType type = GetImageViewType(dimension);
    const std::uint32_t mips = static_cast<std::uint32_t>(mipCount);
    const std::uint32_t layers = static_cast<std::uint32_t>(layerCount);
    mainView = MakeView(type, format, components, aspectMask, 0, mips, 0, layers);
    if (usage & VK_IMAGE_USAGE_STORAGE_BIT)
        storageView = MakeView(type, storageFormat, components, aspectMask, 0, mips, 0, layers);
    if (IsCombinedDepthStencil(format))
        depthView = MakeView(type, format, components, VK_IMAGE_ASPECT_DEPTH_BIT, 0, mips, 0, layers);
    if (!IsAttachment(usage) || (mips <= 1 && layers <= 1))
        return;
    const bool perMipViews = mips > 1 && layers > 1;
    subresourceViews.reserve(std::size_t(mips) * (layers + (perMipViews ? 1 : 0)));
    if (perMipViews)
    {
        for (std::uint32_t mip = 0; mip < mips; ++mip)
            subresourceViews.push_back(MakeView(type, format, components, aspectMask, mip, 1, 0, layers));
    }
    for (std::uint32_t layer = 0; layer < layers; ++layer)
    {
        for (std::uint32_t mip = 0; mip < mips; ++mip)
            subresourceViews.push_back(
                MakeView(VK_IMAGE_VIEW_TYPE_2D, format, components, aspectMask, mip, 1, layer, 1));
    }
}

void VKImage::DestroyView(VkImageView view) const
{
    if (view == VK_NULL_HANDLE)
        return;
    // The framebuffer cache hears of it here and drops the framebuffers that use it.
    GetResourceListenerRegistry().NotifyImageViewDestroyed(view);
    g_VulkanAPI.vkDestroyImageView(device, view, nullptr);
}

VKImage::~VKImage()
{
    DestroyView(mainView);
    DestroyView(storageView);
    DestroyView(depthView);
    for (VkImageView view : subresourceViews)
        DestroyView(view);
    subresourceViews.clear();
    if (image != VK_NULL_HANDLE)
    {
        GetResourceListenerRegistry().NotifyImageDestroyed(image);
        g_VulkanAPI.vkDestroyImage(device, image, nullptr);
    }
    if (allocator != nullptr && !IsEmptyAllocation(memory))
        allocator->Free(device, memory);
}
