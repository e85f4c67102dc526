#pragma once
// The commands the Vulkan device records against images outside render passes: layout
// transitions with their access masks, clears, copies, blits, resolves, mip generation and the
// copy of an image into a read-back buffer.
//
// An image remembers one layout and one access mask for all of it. SetImageLayout changes them;
// every other operation moves the images it touches into transfer layouts for its command and back
// to the remembered layout afterwards, leaving the remembered values as they were. Regions are
// clipped to both images (a region left empty records nothing), and extents at a mip level are the
// level's real size. The operations record into the given command buffer only, on its thread.

#include <cstdint>

#include "Runtime/GfxDevice/vulkan/VKImage.h"

class VKCommandBuffer;
class VKBufferAllocator;
class VKBufferResource;

// The access every later use of a layout may make (the destination access of a transition into it).
VkAccessFlags GetLayoutAccessMask(VkImageLayout layout);
// The whole image: every mip, and every layer of 3-D, cube and array images (layer 0 otherwise).
VkImageSubresourceRange GetWholeImageRange(const VKImage& image);
// One layer (all of them for a negative layer) at one mip.
VkImageSubresourceLayers GetImageSubresourceLayers(const VKImage& image, int layer, int mip);

// Whether a region of a mip level may be copied to or from a buffer: it starts on a block corner
// and ends on a block edge or at the level's edge (always true for uncompressed formats).
bool IsWholeBlockRegion(const VKImage& image, int mip, VkOffset3D offset, VkExtent3D extent);

// One barrier over the whole image; answers the destination access. The image is not changed.
VkAccessFlags TransitionImageLayout(VKCommandBuffer& commandBuffer, const VKImage& image,
                                    VkAccessFlags sourceAccess, VkImageLayout oldLayout,
                                    VkImageLayout newLayout, VkPipelineStageFlags sourceStages,
                                    VkPipelineStageFlags destinationStages);
// The same for a face or slice (negative: all) at a mip (negative: all).
VkAccessFlags TransitionImageSubresource(VKCommandBuffer& commandBuffer, const VKImage& image,
                                         VkAccessFlags sourceAccess, VkImageLayout oldLayout,
                                         VkImageLayout newLayout, VkPipelineStageFlags sourceStages,
                                         VkPipelineStageFlags destinationStages, int face, int slice,
                                         int mip);
// Moves the image from its remembered layout and access to the layout, which it then remembers.
void SetImageLayout(VKCommandBuffer& commandBuffer, VKImage& image, VkImageLayout layout,
                    VkPipelineStageFlags sourceStages, VkPipelineStageFlags destinationStages);

// Holds the image in a layout for the commands recorded during its life, then puts it back.
class ImageLayoutScope
{
public:
    ImageLayoutScope(VKCommandBuffer& commandBuffer, const VKImage& image, VkImageLayout layout);
    ~ImageLayoutScope();
    ImageLayoutScope(const ImageLayoutScope&) = delete;
    ImageLayoutScope& operator=(const ImageLayoutScope&) = delete;

private:
    VKCommandBuffer& m_CommandBuffer;
    const VKImage& m_Image;
    VkImageLayout m_Layout;
    VkAccessFlags m_Access;
};

void ClearImageColor(VKCommandBuffer& commandBuffer, const VKImage& image, const VkClearColorValue& color);
void ClearImageDepthStencil(VKCommandBuffer& commandBuffer, const VKImage& image, std::uint32_t stencil,
                            float depth);

// Every mip level of the source onto the same level of the destination, all layers.
void CopyImage(VKCommandBuffer& commandBuffer, const VKImage& source, const VKImage& destination);
// A region given at level-0 size, scaled to the source mip; false when nothing is left after clipping.
bool CopyImageRegion(VKCommandBuffer& commandBuffer, const VKImage& source, int sourceLayer, int sourceMip,
                     VkOffset3D sourceOffset, VkExtent3D extent, const VKImage& destination,
                     int destinationLayer, int destinationMip, VkOffset3D destinationOffset);
// Copies equal formats; blits different ones with nearest filtering when both formats allow it.
// False when the formats can be neither copied nor blitted.
bool CopyOrBlitImage(VKCommandBuffer& commandBuffer, const VKImage& source, const VKImage& destination);
// The region as given (not scaled on the blit path).
bool CopyOrBlitImageRegion(VKCommandBuffer& commandBuffer, const VKImage& source, int sourceLayer,
                           int sourceMip, VkOffset3D sourceOffset, VkExtent3D extent,
                           const VKImage& destination, int destinationLayer, int destinationMip,
                           VkOffset3D destinationOffset);
// A scaling blit between two corner pairs, linear filtering where the source format allows it.
bool BlitImageRegion(VKCommandBuffer& commandBuffer, const VKImage& source, int sourceLayer, int sourceMip,
                     VkOffset3D sourceCorner0, VkOffset3D sourceCorner1, const VKImage& destination,
                     int destinationLayer, int destinationMip, VkOffset3D destinationCorner0,
                     VkOffset3D destinationCorner1);
void ResolveImage(VKCommandBuffer& commandBuffer, const VKImage& source, const VKImage& destination,
                  int layer, int mip);
bool ResolveImageRegion(VKCommandBuffer& commandBuffer, const VKImage& source, int sourceLayer, int sourceMip,
                        VkOffset3D sourceOffset, VkExtent3D extent, const VKImage& destination,
                        int destinationLayer, int destinationMip, VkOffset3D destinationOffset);

// Fills levels 1 and up of a layer (negative: all) by blitting each level from the one above;
// false (nothing recorded) for an image of one level or a format that cannot be blitted onto itself.
bool GenerateMipmapsByBlit(VKCommandBuffer& commandBuffer, const VKImage& image, int layer);

// Copies a region of mip 0, layer 0 into a new host-visible buffer, stamped with the command
// buffer's frame; null when the region is empty after clipping or no buffer can be had.
VKBufferResource* CopyImageToBuffer(VKCommandBuffer& commandBuffer, const VKImage& image,
                                    VKBufferAllocator& buffers, VkOffset3D offset, VkExtent3D extent);
