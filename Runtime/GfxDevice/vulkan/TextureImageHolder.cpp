#include "Runtime/GfxDevice/vulkan/TextureImageHolder.h"

#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKImageCommands.h"
#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"

namespace
{
constexpr PackedSamplerKey kFilterBits = 3ull << 8;
constexpr PackedSamplerKey kCompareBits = 3ull << 10;
} // namespace

TextureImageHolder::TextureImageHolder(VKImageFactory& factory)
    : m_Factory(factory), m_Sampler(factory.GetDefaultSampler()),
      m_SamplerKey(m_Sampler != nullptr ? m_Sampler->GetKey() : 0)
{
}

bool TextureImageHolder::CreateTextureImage(VKCommandBuffer& commandBuffer, VKBufferAllocator& buffers,
                                            int dimension, const VKTextureUploadData& data, VkExtent3D extent,
                                            int textureFormat, int colorSpace, int mipCount)
{
    ReleaseImage();
    m_TextureFormat = textureFormat;
    m_ColorSpace = colorSpace;
    m_Image = m_Factory.CreateTextureImage(commandBuffer, buffers, dimension, data, extent, textureFormat,
                                           colorSpace, mipCount, 0);
    UpdateSampler();
    return m_Image != nullptr;
}

bool TextureImageHolder::UploadSubData(VKCommandBuffer& commandBuffer, VKBufferAllocator& buffers,
                                       const VKTextureUploadData& data, VkOffset2D offset, VkExtent3D size)
{
    if (m_Image == nullptr || m_TextureFormat == -1)
        return false;
    if (m_Image->IsInUse())
    {
        if (offset.x == 0 && offset.y == 0 && size.width == m_Image->extent.width &&
            size.height == m_Image->extent.height && m_Image->mipCount == 1)
            return CreateTextureImage(commandBuffer, buffers, kVKImageDimension2D, data, m_Image->extent,
                                      m_TextureFormat, m_ColorSpace, 1);
        VKImage* copy = m_Factory.CreateImageCopy(commandBuffer, *m_Image, kVKImageDimension2D,
                                                  m_TextureFormat, m_ColorSpace);
        if (copy == nullptr)
            return false;
        m_Factory.GetReleaseQueue().Release(m_Image);
        m_Image = copy;
    }
    const bool written = m_Factory.UploadSubImage(commandBuffer, buffers, *m_Image, data, 0, offset, size);
    SetImageLayout(commandBuffer, *m_Image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                   VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    UpdateSampler();
    return written;
}

bool TextureImageHolder::CreateColorRenderImage(VKCommandBuffer& commandBuffer, int dimension,
                                                std::uint32_t layerCount, VkExtent3D extent,
                                                int renderTextureFormat, bool sRGB, std::uint32_t mipCount,
                                                bool randomWrite)
{
    ReleaseImage();
    m_ColorSpace = sRGB ? kVKColorSpaceSRGB : 0;
    const VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                                    (randomWrite ? VK_IMAGE_USAGE_STORAGE_BIT : 0);
    m_Image = m_Factory.CreateColorSurfaceImage(dimension, layerCount, extent, renderTextureFormat, m_ColorSpace,
                                                mipCount, usage, VK_SAMPLE_COUNT_1_BIT);
    return FinishRenderImage(commandBuffer);
}

bool TextureImageHolder::CreateDepthRenderImage(VKCommandBuffer& commandBuffer, int dimension,
                                                std::uint32_t layerCount, VkExtent3D extent, int depthFormat,
                                                bool compare, std::uint32_t mipCount)
{
    ReleaseImage();
    m_Image = m_Factory.CreateDepthSurfaceImage(dimension, layerCount, extent, depthFormat, mipCount,
                                                VK_IMAGE_USAGE_SAMPLED_BIT, VK_SAMPLE_COUNT_1_BIT);
    // The comparison field holds 0 for a comparison sampler.
    m_SamplerKey = (m_SamplerKey & ~kCompareBits) | (compare ? 0 : 1ull << 10);
    return FinishRenderImage(commandBuffer);
}

bool TextureImageHolder::FinishRenderImage(VKCommandBuffer& commandBuffer)
{
    if (m_Image == nullptr)
        return false;
    SetImageLayout(commandBuffer, *m_Image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                   VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT);
    m_Image->Stamp(commandBuffer.GetFrameNumber());
    UpdateSampler();
    return true;
}

void TextureImageHolder::SetSamplerKey(PackedSamplerKey key)
{
    m_SamplerKey = key;
    UpdateSampler();
}

void TextureImageHolder::SetSamplingParams(const GfxTextureSamplingParams& params)
{
    SetSamplerKey((PackSamplerKey(params, 0) & ~kCompareBits) | (m_SamplerKey & kCompareBits));
}

void TextureImageHolder::ReleaseImage()
{
    m_TextureFormat = -1;
    m_ColorSpace = 0;
    m_Factory.GetReleaseQueue().Release(m_Image);
    m_Image = nullptr;
}

VKImage* TextureImageHolder::GetImageForUse(VKCommandBuffer& commandBuffer) const
{
    if (m_Image != nullptr)
        m_Image->Stamp(commandBuffer.GetFrameNumber());
    return m_Image;
}

void TextureImageHolder::UpdateSampler()
{
    if (m_Image == nullptr)
        return;
    PackedSamplerKey key = m_SamplerKey;
    if ((key & kFilterBits) != 0 && (key & kCompareBits) != 0 &&
        !VKFormatSupports(m_Image->format, m_Image->tiling,
                          VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT))
        key &= ~kFilterBits;
    if (m_Sampler != nullptr && m_Sampler->GetKey() == key)
        return;
    if (VKSampler* sampler = m_Factory.GetSamplerCache().GetOrCreate(key, m_Factory.GetDevice()))
        m_Sampler = sampler;
}

VkDescriptorImageInfo TextureImageHolder::GetSampledImageInfo(VKCommandBuffer& commandBuffer,
                                                              VkPipelineStageFlags stages, VkSampler sampler)
{
    VkDescriptorImageInfo info = {};
    if (m_Image == nullptr)
        return info;
    const bool rendered = (m_Image->usage & (VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                             VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT)) != 0;
    if (rendered && (m_Image->layout != VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL ||
                     (stages & ~VkPipelineStageFlags(VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT)) != 0))
        SetImageLayout(commandBuffer, *m_Image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                       VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT |
                           VK_PIPELINE_STAGE_TRANSFER_BIT,
                       stages);
    info.sampler = sampler;
    info.imageView = m_Image->GetView(kVKImageViewSampled, 0, 0, 0);
    info.imageLayout = m_Image->layout;
    m_Image->Stamp(commandBuffer.GetFrameNumber());
    if (m_Sampler != nullptr)
        m_Sampler->Stamp(commandBuffer.GetFrameNumber());
    return info;
}
