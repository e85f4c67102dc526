#pragma once
// One attachment of a render pass: the image subresource a surface is rendered into, put into its
// attachment layout for the pass and back into the layout its image is tracked in afterwards.
// Private and swap-chain images are tracked in their attachment layout as a whole and only named by
// their view; a texture's image stays tracked in the shader-read layout, so only the rendered
// subresource moves, and back when the pass ends. Used on the thread that records the pass.

#include <cstdint>

#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

class TextureImageHolder;
class VKCommandBuffer;
class VKImage;
struct RenderSurfaceVK;

struct VKAttachmentUse
{
    VkImageView view = VK_NULL_HANDLE; // chosen directly (private and swap-chain images)
    VkImageLayout layout = VK_IMAGE_LAYOUT_GENERAL;
    VkAccessFlags access = 0;
    VKImage* image = nullptr; // the subresource's image when view is null
    int face = -1;
    int slice = -1;
    int mip = -1;
    bool memoryless = false;
};

// The attachment the surface is rendered into at the face, slice and mip (clamped to the image's
// levels); empty for a surface without images.
VKAttachmentUse AttachmentForSurface(const RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer, int face,
                                     int slice, std::uint32_t backBufferIndex, int mip);
// A texture image's subresource, stamped and moved into its attachment layout.
VKAttachmentUse AttachmentFromHolder(const TextureImageHolder& holder, VKCommandBuffer& commandBuffer, int face,
                                     int slice, int mip);
VkImageView GetAttachmentView(const VKAttachmentUse& use);
// Moves a subresource back into its image's tracked layout and empties the record.
void ReleaseAttachment(VKAttachmentUse& use, VKCommandBuffer& commandBuffer);
