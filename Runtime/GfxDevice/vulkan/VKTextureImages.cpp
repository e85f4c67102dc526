// The image factory's texture and render-surface images: the format chosen through the format
// tables, the pixels moved through a staging buffer (converted on the CPU when the GPU cannot
// sample the texture's own format), and the usage each role of image needs.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/VKBufferResource.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKImageCommands.h"
#include "Runtime/GfxDevice/vulkan/VKImageFactory.h"
#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr VkComponentMapping kIdentity = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                                          VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
constexpr VkPipelineStageFlags kAfterTransfer = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;

std::atomic<VKPixelConversionFunction> s_PixelConversion{nullptr};

// Formats whose values are data, never colours: uploaded as linear whatever the colour space.
bool IsAlwaysLinear(int textureFormat)
{
    return textureFormat == 1 || textureFormat == 9 || (textureFormat >= 15 && textureFormat <= 20) ||
           textureFormat == 23 || textureFormat == 24 || (textureFormat >= 41 && textureFormat <= 44);
}

std::uint64_t UploadAlignment(VkFormat format)
{
    return std::lcm<std::uint64_t>(GetVKFormatBytesPerBlock(format), 4);
}

std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

VkExtent3D LevelExtent(VkExtent3D extent, int mip)
{
    return GetVKMipExtent(extent, static_cast<std::uint32_t>(mip));
}

// The bytes the levels of every layer take in the format, packed (alignment 1) or as staged.
std::uint64_t LevelsSize(VkFormat format, VkExtent3D extent, std::uint64_t layers, int mips,
                         std::uint64_t alignment)
{
    std::uint64_t size = 0;
    for (std::uint64_t layer = 0; layer < layers; ++layer)
        for (int mip = 0; mip < mips; ++mip)
            size = AlignUp(size, alignment) + GetVKImageSize(format, LevelExtent(extent, mip));
    return size;
}

// One level of one layer from the texture format into the staging row's format: whole blocks are
// decoded into scratch and cropped, so odd-sized levels never write past their part.
bool ConvertLevel(int sourceFormat, VkFormat sourceVkFormat, const std::uint8_t* source,
                  int destinationFormat, VkFormat destinationVkFormat, std::uint8_t* destination,
                  VkExtent3D level)
{
    const VKPixelConversionFunction convert = s_PixelConversion.load(std::memory_order_acquire);
    if (convert == nullptr)
        return false;
    const std::uint64_t texelBytes = GetVKFormatBytesPerBlock(destinationVkFormat);
    const VkExtent3D slice = {level.width, level.height, 1};
    const std::uint64_t sourceSlice = GetVKImageSize(sourceVkFormat, slice);
    const std::uint64_t destinationSlice = GetVKImageSize(destinationVkFormat, slice);
    const VKBlockSize block = GetVKFormatBlockSize(sourceVkFormat);
    const std::uint32_t width = static_cast<std::uint32_t>(AlignUp(level.width, block.width));
    const std::uint32_t height = static_cast<std::uint32_t>(AlignUp(level.height, block.height));
    const bool cropped = width != level.width || height != level.height;
    dynamic_array<std::uint8_t> scratch(kMemTempAlloc);
    if (cropped && !scratch.resize(std::uint64_t(width) * height * texelBytes))
        return false;
    for (std::uint32_t z = 0; z < level.depth; ++z)
    {
        std::uint8_t* target = cropped ? scratch.data() : destination + z * destinationSlice;
        if (!convert(sourceFormat, source + z * sourceSlice, destinationFormat, target,
                     static_cast<int>(width), static_cast<int>(height)))
            return false;
        if (!cropped)
            continue;
        const std::uint64_t rowBytes = level.width * texelBytes;
        for (std::uint32_t y = 0; y < level.height; ++y)
            std::memcpy(destination + z * destinationSlice + y * rowBytes,
                        scratch.data() + y * width * texelBytes, rowBytes);
    }
    return true;
}

void WarnUnsupported(int textureFormat, int colorSpace)
{
    LogPrintf("Warning: Unsupported format %d %d, will likely crash!\n", textureFormat, colorSpace);
}
// A render surface of that shape: the usage asked for plus its attachment bit, and, unless the
// image is transient, the transfer bits that let it be copied and read back.
VKImageDescription SurfaceDescription(int dimension, std::uint32_t layerCount, VkExtent3D extent,
                                      VkFormat format, std::uint32_t mipCount, VkImageUsageFlags usage,
                                      VkImageUsageFlags attachmentUsage, VkSampleCountFlagBits samples)
{
    VKImageDescription description;
    description.dimension = dimension;
    description.layerCount = layerCount;
    description.extent = extent;
    description.format = format;
    description.mipCount = mipCount;
    description.samples = samples;
    description.usage =
        usage | ((usage & VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT)
                     ? attachmentUsage
                     : attachmentUsage | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
    return description;
}
} // namespace

void SetVKPixelConversion(VKPixelConversionFunction function)
{
    s_PixelConversion.store(function, std::memory_order_release);
}

VKImage* VKImageFactory::CreateTextureImage(VKCommandBuffer& commandBuffer, VKBufferAllocator& buffers,
                                            int dimension, const VKTextureUploadData& data, VkExtent3D extent,
                                            int textureFormat, int colorSpace, int mipCount,
                                            VkImageUsageFlags usage)
{
    if (colorSpace != 0 && IsAlwaysLinear(textureFormat))
        colorSpace = 0;
    if ((usage & VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT) == 0)
        usage |=
            VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    const bool swizzleAllowed =
        (usage & (VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT)) == 0;
    const int row = SelectVKTextureFormat(textureFormat, colorSpace, VK_IMAGE_TILING_OPTIMAL,
                                          VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT, swizzleAllowed);
    const VKTextureFormat chosen = GetVKTextureFormat(row, colorSpace);
    const VkFormat sourceFormat = GetVKTextureFormat(textureFormat, 0).format;
    const bool converted = row != textureFormat;
    // Pixels the CPU cannot bring into the chosen format would reach the GPU as garbage.
    if (row == 0 || chosen.format == VK_FORMAT_UNDEFINED || sourceFormat == VK_FORMAT_UNDEFINED ||
        mipCount < 1 || data.layerCount < 1 ||
        (data.data != nullptr && converted && s_PixelConversion.load(std::memory_order_acquire) == nullptr))
    {
        WarnUnsupported(textureFormat, colorSpace);
        return nullptr;
    }
    const std::uint64_t sourceSize = LevelsSize(sourceFormat, extent, data.layerCount, mipCount, 1);
    if (data.data != nullptr && data.size < sourceSize)
    {
        LogPrintf("Vulkan: texture data of %llu bytes cannot hold its %llu bytes of levels\n",
                  static_cast<unsigned long long>(data.size), static_cast<unsigned long long>(sourceSize));
        return nullptr;
    }

    VKImageDescription description;
    description.dimension = dimension;
    description.layerCount = static_cast<std::uint32_t>(data.layerCount);
    description.extent = extent;
    description.format = chosen.format;
    description.mipCount = static_cast<std::uint32_t>(mipCount);
    description.usage = usage;
    VKImage* image = CreateImage(description);
    if (image == nullptr)
        return nullptr;
    image->CreateViews(chosen.mapping, VK_FORMAT_UNDEFINED);
    if (data.data == nullptr)
        return image;

    const std::uint64_t alignment = UploadAlignment(chosen.format);
    const std::uint64_t stagingSize = LevelsSize(chosen.format, extent, data.layerCount, mipCount, alignment);
    VKBufferResource* staging = buffers.CreateBuffer(stagingSize, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                                     VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    if (staging == nullptr || staging->GetMapped() == nullptr)
    {
        LogPrintf("Vulkan: no staging buffer of %llu bytes for a texture upload\n",
                  static_cast<unsigned long long>(stagingSize));
        GetReleaseQueue().Release(staging);
        MOXEL_DELETE(image, kMemGfxDevice);
        return nullptr;
    }
    std::uint8_t* target = static_cast<std::uint8_t*>(staging->GetMapped());
    const std::uint8_t* source = static_cast<const std::uint8_t*>(data.data);
    dynamic_array<VkBufferImageCopy> regions(kMemTempAlloc);
    std::uint64_t sourceOffset = 0;
    std::uint64_t stagingOffset = 0;
    for (std::uint32_t layer = 0; layer < description.layerCount; ++layer)
    {
        for (int mip = 0; mip < mipCount; ++mip)
        {
            const VkExtent3D level = LevelExtent(extent, mip);
            stagingOffset = AlignUp(stagingOffset, alignment);
            VkBufferImageCopy region = {};
            region.bufferOffset = stagingOffset;
            region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, static_cast<std::uint32_t>(mip), layer, 1};
            region.imageExtent = level;
            regions.push_back(region);
            const std::uint64_t sourcePart = GetVKImageSize(sourceFormat, level);
            if (!converted)
                std::memcpy(target + stagingOffset, source + sourceOffset, sourcePart);
            else if (!ConvertLevel(textureFormat, sourceFormat, source + sourceOffset, row, chosen.format,
                                   target + stagingOffset, level))
            {
                WarnUnsupported(textureFormat, colorSpace);
                GetReleaseQueue().Release(staging);
                MOXEL_DELETE(image, kMemGfxDevice);
                return nullptr;
            }
            sourceOffset += sourcePart;
            stagingOffset += GetVKImageSize(chosen.format, level);
        }
    }
    staging->FlushIfNotCoherent(0, stagingSize);
    SetImageLayout(commandBuffer, *image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                   VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    commandBuffer.CopyBufferToImage(staging->GetBuffer(), image->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                    static_cast<std::uint32_t>(regions.size()), regions.data());
    SetImageLayout(commandBuffer, *image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                   VK_PIPELINE_STAGE_TRANSFER_BIT, kAfterTransfer);
    staging->Stamp(commandBuffer.GetFrameNumber());
    image->Stamp(commandBuffer.GetFrameNumber());
    GetReleaseQueue().Release(staging);
    return image;
}

bool VKImageFactory::UploadSubImage(VKCommandBuffer& commandBuffer, VKBufferAllocator& buffers,
                                    VKImage& image, const VKTextureUploadData& data, int mip,
                                    VkOffset2D offset, VkExtent3D extent)
{
    if (data.data == nullptr || mip < 0 || mip >= image.mipCount || offset.x < 0 || offset.y < 0)
        return false;
    const VkExtent3D level = LevelExtent(image.extent, mip);
    if (std::uint32_t(offset.x) >= level.width || std::uint32_t(offset.y) >= level.height)
        return false;
    // The data holds the region as asked for; what lies past the level's edge is not copied.
    const VkExtent3D clipped = {std::min(extent.width, level.width - offset.x),
                                std::min(extent.height, level.height - offset.y),
                                std::min(extent.depth, level.depth)};
    const VkOffset3D corner = {offset.x, offset.y, 0};
    if (clipped.width == 0 || clipped.height == 0 || clipped.depth == 0 ||
        !IsWholeBlockRegion(image, mip, corner, clipped) || data.size < GetVKImageSize(image.format, extent))
        return false;
    VKBufferResource* staging = buffers.CreateBuffer(data.size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                                     VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    if (staging == nullptr || staging->GetMapped() == nullptr)
    {
        GetReleaseQueue().Release(staging);
        return false;
    }
    std::memcpy(staging->GetMapped(), data.data, data.size);
    staging->FlushIfNotCoherent(0, data.size);
    const VKBlockSize block = GetVKFormatBlockSize(image.format);
    VkBufferImageCopy region = {};
    region.bufferRowLength = static_cast<std::uint32_t>(AlignUp(extent.width, block.width));
    region.bufferImageHeight = static_cast<std::uint32_t>(AlignUp(extent.height, block.height));
    region.imageSubresource = {image.aspectMask, static_cast<std::uint32_t>(mip), 0, 1};
    region.imageOffset = corner;
    region.imageExtent = clipped;
    {
        ImageLayoutScope scope(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        commandBuffer.CopyBufferToImage(staging->GetBuffer(), image.image,
                                        VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    }
    staging->Stamp(commandBuffer.GetFrameNumber());
    image.Stamp(commandBuffer.GetFrameNumber());
    GetReleaseQueue().Release(staging);
    return true;
}

VKImage* VKImageFactory::CreateImageCopy(VKCommandBuffer& commandBuffer, const VKImage& source, int dimension,
                                         int textureFormat, int colorSpace)
{
    const VKTextureFormat format = GetVKTextureFormat(textureFormat, colorSpace);
    if (format.format == VK_FORMAT_UNDEFINED)
        return nullptr;
    VKImageDescription description;
    description.dimension = dimension;
    description.layerCount = static_cast<std::uint32_t>(source.layerCount);
    description.extent = source.extent;
    description.format = format.format;
    description.mipCount = static_cast<std::uint32_t>(source.mipCount);
    description.usage = source.usage;
    VKImage* image = CreateImage(description);
    if (image == nullptr)
        return nullptr;
    image->CreateViews(format.mapping, VK_FORMAT_UNDEFINED);
    SetImageLayout(commandBuffer, *image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                   VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    CopyImage(commandBuffer, source, *image);
    SetImageLayout(commandBuffer, *image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                   VK_PIPELINE_STAGE_TRANSFER_BIT, kAfterTransfer);
    image->Stamp(commandBuffer.GetFrameNumber());
    return image;
}

VKImage* VKImageFactory::CreateColorSurfaceImage(int dimension, std::uint32_t layerCount, VkExtent3D extent,
                                                 int renderTextureFormat, int colorSpace,
                                                 std::uint32_t mipCount, VkImageUsageFlags usage,
                                                 VkSampleCountFlagBits samples)
{
    const VkFormat format = GetVKRenderTextureFormat(renderTextureFormat, colorSpace);
    if (format == VK_FORMAT_UNDEFINED)
        return nullptr;
    VKImageDescription description = SurfaceDescription(dimension, layerCount, extent, format, mipCount,
                                                        usage, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, samples);
    // Storage views cannot be sRGB: such an image is made linear and viewed as sRGB.
    if ((usage & VK_IMAGE_USAGE_STORAGE_BIT) && colorSpace == kVKColorSpaceSRGB)
    {
        description.format = GetVKRenderTextureFormat(renderTextureFormat, 0);
        description.viewFormat = format;
    }
    VKImage* image = CreateImage(description);
    if (image != nullptr)
        image->CreateViews(kIdentity, description.format);
    return image;
}

VKImage* VKImageFactory::CreateDepthSurfaceImage(int dimension, std::uint32_t layerCount, VkExtent3D extent,
                                                 int depthBits, std::uint32_t mipCount,
                                                 VkImageUsageFlags usage, VkSampleCountFlagBits samples)
{
    const VkFormat format = GetVKDepthFormat(depthBits, (usage & VK_IMAGE_USAGE_SAMPLED_BIT) != 0);
    if (format == VK_FORMAT_UNDEFINED)
        return nullptr;
    const VKImageDescription description =
        SurfaceDescription(dimension, layerCount, extent, format, mipCount, usage,
                           VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, samples);
    VKImage* image = CreateImage(description);
    if (image != nullptr)
        image->CreateViews(kIdentity, VK_FORMAT_UNDEFINED);
    return image;
}
