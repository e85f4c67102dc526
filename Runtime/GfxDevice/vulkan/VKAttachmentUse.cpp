#include "Runtime/GfxDevice/vulkan/VKAttachmentUse.h"

#include <algorithm>

#include "Runtime/GfxDevice/vulkan/TextureImageHolder.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKImageCommands.h"
#include "Runtime/GfxDevice/vulkan/VKRenderSurface.h"
#include "Runtime/GfxDevice/vulkan/VKSwapChain.h"

namespace
{
constexpr VkPipelineStageFlags kDepthStages =
    VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;

int ClampMip(const VKImage& image, int mip)
{
    return std::clamp(mip, 0, std::max(image.mipCount - 1, 0));
}
} // namespace

VKAttachmentUse AttachmentForSurface(const RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer, int face,
                                     int slice, std::uint32_t backBufferIndex, int mip)
{
    VKAttachmentUse use;
    if (VKImage* image = surface.privateImage)
    {
        image->Stamp(commandBuffer.GetFrameNumber());
        if (image->usage & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT)
            SetImageLayout(commandBuffer, *image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                           VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
        else if (image->usage & VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT)
            SetImageLayout(commandBuffer, *image, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                           VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT, kDepthStages);
        use.view = image->GetView(kVKImageViewAttachment, face, slice, ClampMip(*image, mip));
        use.memoryless = (surface.flags & kRenderSurfaceMemoryless) != 0;
        return use;
    }
    if (surface.swapChain != nullptr && surface.colorSurface != 0)
    {
        // The acquire step already put the image into the attachment layout.
        const VKImage* image = surface.swapChain->GetRenderImage(backBufferIndex);
        use.view = image != nullptr ? image->mainView : VK_NULL_HANDLE;
        return use;
    }
    if (surface.holder != nullptr)
        return AttachmentFromHolder(*surface.holder, commandBuffer, face, slice, mip);
    return use;
}

VKAttachmentUse AttachmentFromHolder(const TextureImageHolder& holder, VKCommandBuffer& commandBuffer, int face,
                                     int slice, int mip)
{
    VKAttachmentUse use;
    VKImage* image = holder.GetImage();
    if (image == nullptr)
        return use;
    image->Stamp(commandBuffer.GetFrameNumber());
    use.image = image;
    use.face = face;
    use.slice = slice;
    use.mip = ClampMip(*image, mip);
    VkPipelineStageFlags stages = 0;
    if (image->usage & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT)
    {
        use.layout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        stages = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    }
    else if (image->usage & VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT)
    {
        use.layout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        stages = kDepthStages;
    }
    if (stages != 0)
        use.access = TransitionImageSubresource(commandBuffer, *image, image->access, image->layout, use.layout,
                                                VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT, stages, face, slice, use.mip);
    return use;
}

VkImageView GetAttachmentView(const VKAttachmentUse& use)
{
    if (use.image == nullptr)
        return use.view;
    return use.image->GetView(kVKImageViewAttachment, use.face, use.slice, use.mip);
}

void ReleaseAttachment(VKAttachmentUse& use, VKCommandBuffer& commandBuffer)
{
    if (use.image != nullptr && use.layout != use.image->layout)
        TransitionImageSubresource(commandBuffer, *use.image, use.access, use.layout, use.image->layout,
                                   VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | kDepthStages |
                                       VK_PIPELINE_STAGE_TRANSFER_BIT,
                                   VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, use.face, use.slice, use.mip);
    use = VKAttachmentUse();
}
