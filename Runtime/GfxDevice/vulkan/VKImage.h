#pragma once
// The Vulkan device's image object: a VkImage with its memory, its views and the state command
// recording reads and updates (layout, access mask, format, extent and counts). Images are made by
// the image factory or wrap swap-chain images; CreateViews makes every view an image can need right
// after its VkImage exists, so choosing a view later is an index computation. An image dies through
// the deletion queue once the GPU no longer uses it: its destruction tells the resource listeners
// (the framebuffer cache among them) of each view and of the image before destroying them.
//
// Fields are filled by the maker before the image is shared and then changed only by the thread
// that records with it (layout and access).

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/VKDeviceMemory.h"
#include "Runtime/GfxDevice/vulkan/VKResource.h"

// Texture dimensions as the engine numbers them.
enum VKImageDimension : std::int32_t
{
    kVKImageDimensionUnknown = -1,
    kVKImageDimension2D = 2,
    kVKImageDimension3D = 3,
    kVKImageDimensionCube = 4,
    kVKImageDimension2DArray = 5,
    kVKImageDimensionCubeArray = 6,
};

// What a binding wants of an image.
enum VKImageViewKind
{
    kVKImageViewAttachment = 0,
    kVKImageViewSampled = 1,
    kVKImageViewStorage = 2,
};

class VKImage : public VKResource
{
public:
    explicit VKImage(VkDevice vkDevice) : device(vkDevice) {}
    ~VKImage() override;

    VkImageView GetView(VKImageViewKind kind, int face, int slice, int mip) const;
    // Debug names are accepted and dropped: the device loads no object-naming extension.
    void SetName(const char*) {}

    // Makes the main view, the storage view (storage usage), the depth-only view (combined
    // depth-stencil formats) and, for attachment images with several mips or layers, the
    // per-subresource views. A view that cannot be made is reported and left null.
    void CreateViews(const VkComponentMapping& components, VkFormat storageFormat);

    VkDevice device;
    VkImage image = VK_NULL_HANDLE;
    VKAllocation memory = {};
    DeviceMemoryAllocator* allocator = nullptr; // owns memory; null for images without memory
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImageAspectFlags aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    VkImageUsageFlags usage = 0;
    VkAccessFlags access = 0;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkExtent3D extent = {0, 0, 0};
    VkImageTiling tiling = VK_IMAGE_TILING_OPTIMAL;
    VkImageType imageType = VK_IMAGE_TYPE_2D;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    std::int32_t layerCount = 1;
    std::int32_t mipCount = 1;
    std::int32_t dimension = kVKImageDimensionUnknown;
    VkImageView mainView = VK_NULL_HANDLE;
    VkImageView storageView = VK_NULL_HANDLE;
    VkImageView depthView = VK_NULL_HANDLE;
    // With M mips and L layers: for M > 1 and L > 1 the M views of all layers at each mip, then
    // layer l's mip m at M x (l + 1) + m; otherwise layer l's mip m at l x M + m.
    dynamic_array<VkImageView> subresourceViews{kMemGfxDevice};

private:
    VkImageView MakeView(VkImageViewType type, VkFormat viewFormat, const VkComponentMapping& components,
                         VkImageAspectFlags aspect, std::uint32_t firstMip, std::uint32_t mipCount,
                         std::uint32_t firstLayer, std::uint32_t layerCount) const;
    void DestroyView(VkImageView view) const;
};

// The layer a face or slice names: the face for cube images, the slice for 3-D and array images,
// 0 otherwise (-1 passes through as "every layer").
int GetViewLayerIndex(int dimension, int face, int slice);
VkImageViewType GetImageViewType(int dimension);
