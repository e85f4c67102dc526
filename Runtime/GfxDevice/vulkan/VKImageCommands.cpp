#include "Runtime/GfxDevice/vulkan/VKImageCommands.h"

#include <algorithm>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/VKBufferResource.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"

namespace
{
// Whatever used the image before may have been any command; whatever uses it after must wait for
// the transfer and the layout change.
constexpr VkPipelineStageFlags kEntrySourceStages = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
constexpr VkPipelineStageFlags kEntryDestinationStages = VK_PIPELINE_STAGE_TRANSFER_BIT;
constexpr VkPipelineStageFlags kExitSourceStages = VK_PIPELINE_STAGE_TRANSFER_BIT;
constexpr VkPipelineStageFlags kExitDestinationStages = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;

bool HasLayers(const VKImage& image)
{
    return image.dimension == kVKImageDimension3D || image.dimension == kVKImageDimensionCube ||
           image.dimension == kVKImageDimension2DArray || image.dimension == kVKImageDimensionCubeArray;
}

VkExtent3D MipExtent(const VKImage& image, int mip)
{
    return GetVKMipExtent(image.extent, static_cast<std::uint32_t>(mip < 0 ? 0 : mip));
}

VkOffset3D Corner(VkExtent3D extent)
{
    return VkOffset3D{static_cast<std::int32_t>(extent.width), static_cast<std::int32_t>(extent.height),
                      static_cast<std::int32_t>(extent.depth)};
}

// How much of size fits from offset within a level of the given size.
std::uint32_t Fit(std::int32_t offset, std::uint32_t size, std::uint32_t level)
{
    if (offset < 0 || static_cast<std::uint32_t>(offset) >= level)
        return 0;
    return std::min(size, level - static_cast<std::uint32_t>(offset));
}

// The extent clipped so that it lies inside both levels; zero in any direction when it does not.
VkExtent3D ClipToLevels(VkExtent3D extent, VkOffset3D sourceOffset, VkExtent3D sourceLevel,
                        VkOffset3D destinationOffset, VkExtent3D destinationLevel)
{
    return VkExtent3D{
        std::min(Fit(sourceOffset.x, extent.width, sourceLevel.width),
                 Fit(destinationOffset.x, extent.width, destinationLevel.width)),
        std::min(Fit(sourceOffset.y, extent.height, sourceLevel.height),
                 Fit(destinationOffset.y, extent.height, destinationLevel.height)),
        std::min(Fit(sourceOffset.z, extent.depth, sourceLevel.depth),
                 Fit(destinationOffset.z, extent.depth, destinationLevel.depth)),
    };
}

bool IsEmpty(VkExtent3D extent)
{
    return extent.width == 0 || extent.height == 0 || extent.depth == 0;
}

bool IsValidSubresource(const VKImage& image, int layer, int mip)
{
    return mip >= 0 && mip < image.mipCount && layer < image.layerCount;
}

// Source in transfer-source layout, destination in transfer-destination layout, for one command.
class TransferPair
{
public:
    TransferPair(VKCommandBuffer& commandBuffer, const VKImage& source, const VKImage& destination)
        : m_Source(commandBuffer, source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL),
          m_Destination(commandBuffer, destination, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL)
    {
    }

private:
    // Destroyed in reverse: the destination goes back first, then the source.
    ImageLayoutScope m_Source;
    ImageLayoutScope m_Destination;
};

VkImageBlit MakeBlit(const VkImageSubresourceLayers& source, VkOffset3D source0, VkOffset3D source1,
                     const VkImageSubresourceLayers& destination, VkOffset3D destination0,
                     VkOffset3D destination1)
{
    VkImageBlit blit = {};
    blit.srcSubresource = source;
    blit.srcOffsets[0] = source0;
    blit.srcOffsets[1] = source1;
    blit.dstSubresource = destination;
    blit.dstOffsets[0] = destination0;
    blit.dstOffsets[1] = destination1;
    return blit;
}

VkFilter BlitFilter(const VKImage& source)
{
    return VKFormatSupports(source.format, source.tiling, VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT)
               ? VK_FILTER_LINEAR
               : VK_FILTER_NEAREST;
}
} // namespace

VkAccessFlags GetLayoutAccessMask(VkImageLayout layout)
{
    switch (layout)
    {
    case VK_IMAGE_LAYOUT_GENERAL:
        return VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT |
               VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_TRANSFER_READ_BIT |
               VK_ACCESS_TRANSFER_WRITE_BIT;
    case VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL:
        return VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL:
        return VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    case VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL:
        return VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT;
    case VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL:
        return VK_ACCESS_SHADER_READ_BIT;
    case VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL:
        return VK_ACCESS_TRANSFER_READ_BIT;
    case VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL:
        return VK_ACCESS_TRANSFER_WRITE_BIT;
    case VK_IMAGE_LAYOUT_PRESENT_SRC_KHR:
        return VK_ACCESS_MEMORY_READ_BIT;
    default:
        return 0;
    }
}

bool IsWholeBlockRegion(const VKImage& image, int mip, VkOffset3D offset, VkExtent3D extent)
{
    const VKBlockSize block = GetVKFormatBlockSize(image.format);
    if (block.width == 0 || block.height == 0)
        return false;
    const VkExtent3D level = MipExtent(image, mip);
    return offset.x % block.width == 0 && offset.y % block.height == 0 &&
           (extent.width % block.width == 0 || offset.x + extent.width == level.width) &&
           (extent.height % block.height == 0 || offset.y + extent.height == level.height);
}

VkImageSubresourceRange GetWholeImageRange(const VKImage& image)
{
    return VkImageSubresourceRange{image.aspectMask, 0, static_cast<std::uint32_t>(image.mipCount), 0,
                                   HasLayers(image) ? static_cast<std::uint32_t>(image.layerCount) : 1u};
}

VkImageSubresourceLayers GetImageSubresourceLayers(const VKImage& image, int layer, int mip)
{
    return VkImageSubresourceLayers{image.aspectMask, static_cast<std::uint32_t>(mip < 0 ? 0 : mip),
                                    layer >= 0 ? static_cast<std::uint32_t>(layer) : 0u,
                                    layer >= 0 ? 1u : static_cast<std::uint32_t>(image.layerCount)};
}

namespace
{
constexpr VkAccessFlags kTransferAccess = VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;

// Every command on an image records a barrier on it first, so the image is stamped here: it stays
// alive until the GPU has run the command buffer.
VkAccessFlags RecordBarrier(VKCommandBuffer& commandBuffer, const VKImage& image, VkAccessFlags sourceAccess,
                            VkAccessFlags destinationAccess, VkImageLayout oldLayout, VkImageLayout newLayout,
                            VkPipelineStageFlags sourceStages, VkPipelineStageFlags destinationStages,
                            const VkImageSubresourceRange& range)
{
    image.Stamp(commandBuffer.GetFrameNumber());
    VkImageMemoryBarrier barrier = {};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = sourceAccess;
    barrier.dstAccessMask = destinationAccess;
    barrier.oldLayout = oldLayout;
    barrier.newLayout = newLayout;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image.image;
    barrier.subresourceRange = range;
    commandBuffer.PipelineBarrier(sourceStages, destinationStages, 1, &barrier);
    return barrier.dstAccessMask;
}
} // namespace

VkAccessFlags TransitionImageLayout(VKCommandBuffer& commandBuffer, const VKImage& image,
                                    VkAccessFlags sourceAccess, VkImageLayout oldLayout,
                                    VkImageLayout newLayout, VkPipelineStageFlags sourceStages,
                                    VkPipelineStageFlags destinationStages)
{
    return RecordBarrier(commandBuffer, image, sourceAccess, GetLayoutAccessMask(newLayout), oldLayout,
                         newLayout, sourceStages, destinationStages, GetWholeImageRange(image));
}

VkAccessFlags TransitionImageSubresource(VKCommandBuffer& commandBuffer, const VKImage& image,
                                         VkAccessFlags sourceAccess, VkImageLayout oldLayout,
                                         VkImageLayout newLayout, VkPipelineStageFlags sourceStages,
                                         VkPipelineStageFlags destinationStages, int face, int slice, int mip)
{
    VkImageSubresourceRange range = GetWholeImageRange(image);
    if (mip >= 0)
        range = {range.aspectMask, static_cast<std::uint32_t>(mip), 1, range.baseArrayLayer,
                 range.layerCount};
    const int layer = image.dimension == kVKImageDimensionCube ? face : HasLayers(image) ? slice : -1;
    if (layer >= 0)
    {
        range.baseArrayLayer = static_cast<std::uint32_t>(layer);
        range.layerCount = 1;
    }
    return RecordBarrier(commandBuffer, image, sourceAccess, GetLayoutAccessMask(newLayout), oldLayout,
                         newLayout, sourceStages, destinationStages, range);
}

void SetImageLayout(VKCommandBuffer& commandBuffer, VKImage& image, VkImageLayout layout,
                    VkPipelineStageFlags sourceStages, VkPipelineStageFlags destinationStages)
{
    image.access = TransitionImageLayout(commandBuffer, image, image.access, image.layout, layout,
                                         sourceStages, destinationStages);
    image.layout = layout;
}

ImageLayoutScope::ImageLayoutScope(VKCommandBuffer& commandBuffer, const VKImage& image, VkImageLayout layout)
    : m_CommandBuffer(commandBuffer), m_Image(image), m_Layout(layout)
{
    m_Access = TransitionImageLayout(commandBuffer, image, image.access, image.layout, layout,
                                     kEntrySourceStages, kEntryDestinationStages);
}

ImageLayoutScope::~ImageLayoutScope()
{
    // No image can be moved into the undefined layout; one that had none keeps the transfer layout
    // (a later transition from "undefined" is valid from any layout).
    if (m_Image.layout == VK_IMAGE_LAYOUT_UNDEFINED || m_Image.layout == VK_IMAGE_LAYOUT_PREINITIALIZED)
        return;
    TransitionImageLayout(m_CommandBuffer, m_Image, m_Access, m_Layout, m_Image.layout, kExitSourceStages,
                          kExitDestinationStages);
}

void ClearImageColor(VKCommandBuffer& commandBuffer, const VKImage& image, const VkClearColorValue& color)
{
    ImageLayoutScope scope(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    const VkImageSubresourceRange range = GetWholeImageRange(image);
    commandBuffer.ClearColorImage(image.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, color, 1, &range);
}

void ClearImageDepthStencil(VKCommandBuffer& commandBuffer, const VKImage& image, std::uint32_t stencil,
                            float depth)
{
    ImageLayoutScope scope(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    const VkImageSubresourceRange range = GetWholeImageRange(image);
    const VkClearDepthStencilValue value = {depth, stencil};
    commandBuffer.ClearDepthStencilImage(image.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, value, 1, &range);
}

void CopyImage(VKCommandBuffer& commandBuffer, const VKImage& source, const VKImage& destination)
{
    const int mips = std::min(source.mipCount, destination.mipCount);
    if (mips <= 0)
        return;
    dynamic_array<VkImageCopy> regions(kMemTempAlloc);
    for (int mip = 0; mip < mips; ++mip)
    {
        VkImageCopy region = {};
        region.srcSubresource = GetImageSubresourceLayers(source, -1, mip);
        region.dstSubresource = GetImageSubresourceLayers(destination, -1, mip);
        region.dstSubresource.layerCount = region.srcSubresource.layerCount;
        region.extent =
            ClipToLevels(MipExtent(source, mip), {}, MipExtent(source, mip), {}, MipExtent(destination, mip));
        regions.push_back(region);
    }
    TransferPair pair(commandBuffer, source, destination);
    commandBuffer.CopyImage(source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destination.image,
                            VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, static_cast<std::uint32_t>(regions.size()),
                            regions.data());
}

bool CopyImageRegion(VKCommandBuffer& commandBuffer, const VKImage& source, int sourceLayer, int sourceMip,
                     VkOffset3D sourceOffset, VkExtent3D extent, const VKImage& destination,
                     int destinationLayer, int destinationMip, VkOffset3D destinationOffset)
{
    if (!IsValidSubresource(source, sourceLayer, sourceMip) ||
        !IsValidSubresource(destination, destinationLayer, destinationMip))
        return false;
    VkImageCopy region = {};
    region.srcSubresource = GetImageSubresourceLayers(source, sourceLayer, sourceMip);
    region.dstSubresource = GetImageSubresourceLayers(destination, destinationLayer, destinationMip);
    region.dstSubresource.layerCount = region.srcSubresource.layerCount;
    region.srcOffset = sourceOffset;
    region.dstOffset = destinationOffset;
    region.extent =
        ClipToLevels(GetVKMipExtent(extent, static_cast<std::uint32_t>(sourceMip)), sourceOffset,
                     MipExtent(source, sourceMip), destinationOffset, MipExtent(destination, destinationMip));
    if (IsEmpty(region.extent))
        return false;
    TransferPair pair(commandBuffer, source, destination);
    commandBuffer.CopyImage(source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destination.image,
                            VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    return true;
}

bool CopyOrBlitImage(VKCommandBuffer& commandBuffer, const VKImage& source, const VKImage& destination)
{
    if (source.format == destination.format)
    {
        CopyImage(commandBuffer, source, destination);
        return true;
    }
    if (!CanBlitVKFormats(source.format, destination.format))
        return false;
    const int mips = std::min(source.mipCount, destination.mipCount);
    dynamic_array<VkImageBlit> regions(kMemTempAlloc);
    for (int mip = 0; mip < mips; ++mip)
    {
        VkImageSubresourceLayers to = GetImageSubresourceLayers(destination, -1, mip);
        const VkImageSubresourceLayers from = GetImageSubresourceLayers(source, -1, mip);
        to.layerCount = from.layerCount;
        regions.push_back(MakeBlit(from, {}, Corner(MipExtent(source, mip)), to, {},
                                   Corner(ClipToLevels(MipExtent(source, mip), {}, MipExtent(source, mip), {},
                                                       MipExtent(destination, mip)))));
    }
    TransferPair pair(commandBuffer, source, destination);
    commandBuffer.BlitImage(source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destination.image,
                            VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, static_cast<std::uint32_t>(regions.size()),
                            regions.data(), VK_FILTER_NEAREST);
    return true;
}

bool CopyOrBlitImageRegion(VKCommandBuffer& commandBuffer, const VKImage& source, int sourceLayer,
                           int sourceMip, VkOffset3D sourceOffset, VkExtent3D extent,
                           const VKImage& destination, int destinationLayer, int destinationMip,
                           VkOffset3D destinationOffset)
{
    if (source.format == destination.format)
        return CopyImageRegion(commandBuffer, source, sourceLayer, sourceMip, sourceOffset, extent,
                               destination, destinationLayer, destinationMip, destinationOffset);
    if (!CanBlitVKFormats(source.format, destination.format) ||
        !IsValidSubresource(source, sourceLayer, sourceMip) ||
        !IsValidSubresource(destination, destinationLayer, destinationMip))
        return false;
    const VkExtent3D clipped = ClipToLevels(extent, sourceOffset, MipExtent(source, sourceMip),
                                            destinationOffset, MipExtent(destination, destinationMip));
    if (IsEmpty(clipped))
        return false;
    const VkOffset3D size = Corner(clipped);
    VkImageSubresourceLayers to = GetImageSubresourceLayers(destination, destinationLayer, destinationMip);
    const VkImageSubresourceLayers from = GetImageSubresourceLayers(source, sourceLayer, sourceMip);
    to.layerCount = from.layerCount;
    const VkImageBlit blit = MakeBlit(
        from, sourceOffset, {sourceOffset.x + size.x, sourceOffset.y + size.y, sourceOffset.z + size.z}, to,
        destinationOffset,
        {destinationOffset.x + size.x, destinationOffset.y + size.y, destinationOffset.z + size.z});
    TransferPair pair(commandBuffer, source, destination);
    commandBuffer.BlitImage(source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destination.image,
                            VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_NEAREST);
    return true;
}

bool BlitImageRegion(VKCommandBuffer& commandBuffer, const VKImage& source, int sourceLayer, int sourceMip,
                     VkOffset3D sourceCorner0, VkOffset3D sourceCorner1, const VKImage& destination,
                     int destinationLayer, int destinationMip, VkOffset3D destinationCorner0,
                     VkOffset3D destinationCorner1)
{
    if (!CanBlitVKFormats(source.format, destination.format) ||
        !IsValidSubresource(source, sourceLayer, sourceMip) ||
        !IsValidSubresource(destination, destinationLayer, destinationMip))
        return false;
    auto inside = [](VkOffset3D corner, VkExtent3D level)
    {
        return corner.x >= 0 && corner.y >= 0 && corner.z >= 0 && std::uint32_t(corner.x) <= level.width &&
               std::uint32_t(corner.y) <= level.height && std::uint32_t(corner.z) <= level.depth;
    };
    const VkExtent3D from = MipExtent(source, sourceMip);
    const VkExtent3D to = MipExtent(destination, destinationMip);
    if (!inside(sourceCorner0, from) || !inside(sourceCorner1, from) || !inside(destinationCorner0, to) ||
        !inside(destinationCorner1, to))
        return false;
    VkImageSubresourceLayers toLayers =
        GetImageSubresourceLayers(destination, destinationLayer, destinationMip);
    const VkImageSubresourceLayers fromLayers = GetImageSubresourceLayers(source, sourceLayer, sourceMip);
    toLayers.layerCount = fromLayers.layerCount;
    const VkImageBlit blit =
        MakeBlit(fromLayers, sourceCorner0, sourceCorner1, toLayers, destinationCorner0, destinationCorner1);
    TransferPair pair(commandBuffer, source, destination);
    commandBuffer.BlitImage(source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destination.image,
                            VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, BlitFilter(source));
    return true;
}

void ResolveImage(VKCommandBuffer& commandBuffer, const VKImage& source, const VKImage& destination,
                  int layer, int mip)
{
    ResolveImageRegion(commandBuffer, source, layer, mip, {}, MipExtent(source, mip), destination, layer, mip,
                       {});
}

bool ResolveImageRegion(VKCommandBuffer& commandBuffer, const VKImage& source, int sourceLayer, int sourceMip,
                        VkOffset3D sourceOffset, VkExtent3D extent, const VKImage& destination,
                        int destinationLayer, int destinationMip, VkOffset3D destinationOffset)
{
    if (!IsValidSubresource(source, sourceLayer, sourceMip) ||
        !IsValidSubresource(destination, destinationLayer, destinationMip))
        return false;
    VkImageResolve region = {};
    region.srcSubresource = GetImageSubresourceLayers(source, sourceLayer, sourceMip);
    region.dstSubresource = GetImageSubresourceLayers(destination, destinationLayer, destinationMip);
    region.dstSubresource.layerCount = region.srcSubresource.layerCount;
    region.srcOffset = sourceOffset;
    region.dstOffset = destinationOffset;
    region.extent = ClipToLevels(extent, sourceOffset, MipExtent(source, sourceMip), destinationOffset,
                                 MipExtent(destination, destinationMip));
    if (IsEmpty(region.extent))
        return false;
    TransferPair pair(commandBuffer, source, destination);
    commandBuffer.ResolveImage(source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destination.image,
                               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    return true;
}

bool GenerateMipmapsByBlit(VKCommandBuffer& commandBuffer, const VKImage& image, int layer)
{
    if (image.mipCount < 2 || !CanBlitVKFormats(image.format, image.format))
        return false;
    // In the general layout only the blits use the image: the barriers name transfer access alone.
    const VkImageSubresourceRange range = GetWholeImageRange(image);
    RecordBarrier(commandBuffer, image, image.access, kTransferAccess, image.layout, VK_IMAGE_LAYOUT_GENERAL,
                  kEntrySourceStages, kEntryDestinationStages, range);
    const VkFilter filter = BlitFilter(image);
    for (int mip = 1; mip < image.mipCount; ++mip)
    {
        const VkImageBlit blit =
            MakeBlit(GetImageSubresourceLayers(image, layer, mip - 1), {}, Corner(MipExtent(image, mip - 1)),
                     GetImageSubresourceLayers(image, layer, mip), {}, Corner(MipExtent(image, mip)));
        commandBuffer.BlitImage(image.image, VK_IMAGE_LAYOUT_GENERAL, image.image, VK_IMAGE_LAYOUT_GENERAL, 1,
                                &blit, filter);
        // The level just written is read by the next blit.
        RecordBarrier(commandBuffer, image, VK_ACCESS_TRANSFER_WRITE_BIT, kTransferAccess,
                      VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_GENERAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                      VK_PIPELINE_STAGE_TRANSFER_BIT, range);
    }
    if (image.layout != VK_IMAGE_LAYOUT_UNDEFINED && image.layout != VK_IMAGE_LAYOUT_PREINITIALIZED)
        RecordBarrier(commandBuffer, image, kTransferAccess, GetLayoutAccessMask(image.layout),
                      VK_IMAGE_LAYOUT_GENERAL, image.layout, kExitSourceStages, kExitDestinationStages,
                      range);
    return true;
}

VKBufferResource* CopyImageToBuffer(VKCommandBuffer& commandBuffer, const VKImage& image,
                                    VKBufferAllocator& buffers, VkOffset3D offset, VkExtent3D extent)
{
    const VkExtent3D clipped = ClipToLevels(extent, offset, image.extent, offset, image.extent);
    if (IsEmpty(clipped))
        return nullptr;
    if (!IsWholeBlockRegion(image, 0, offset, clipped))
        return nullptr;
    const std::uint64_t size = GetVKImageSize(image.format, clipped);
    VKBufferResource* buffer =
        buffers.CreateBuffer(size, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                             VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (buffer == nullptr)
        return nullptr;
    VkBufferImageCopy region = {};
    region.imageSubresource = GetImageSubresourceLayers(image, 0, 0);
    region.imageOffset = offset;
    region.imageExtent = clipped;
    {
        ImageLayoutScope scope(commandBuffer, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
        commandBuffer.CopyImageToBuffer(image.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                        buffer->GetBuffer(), 1, &region);
    }
    buffer->Stamp(commandBuffer.GetFrameNumber());
    return buffer;
}
