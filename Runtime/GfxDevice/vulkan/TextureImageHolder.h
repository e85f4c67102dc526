#pragma once
// What the Vulkan device keeps for one texture id: the texture's current image and its sampler.
// A re-upload makes a new image and hands the old one to the deletion queue, and a partial update
// of an image the GPU may still read goes into a fresh copy, so no command in flight ever sees
// its image change. Holders are found and made through the texture registry; each is used from
// the thread that records the device's texture work.

#include <cstdint>

#include "Runtime/GfxDevice/vulkan/VKImageFactory.h"

class TextureImageHolder
{
public:
    explicit TextureImageHolder(VKImageFactory& factory);
    ~TextureImageHolder() { ReleaseImage(); }
    TextureImageHolder(const TextureImageHolder&) = delete;
    TextureImageHolder& operator=(const TextureImageHolder&) = delete;

    // A new image of the pixels (the old one released once its frames are done); false when no
    // image could be made, the holder then has none.
    bool CreateTextureImage(VKCommandBuffer& commandBuffer, VKBufferAllocator& buffers, int dimension,
                            const VKTextureUploadData& data, VkExtent3D extent, int textureFormat,
                            int colorSpace, int mipCount);
    // Writes a region of mip 0 of a 2-D texture: in place when the GPU is done with the image,
    // else into a new image (the whole texture again, or a copy of the old contents).
    bool UploadSubData(VKCommandBuffer& commandBuffer, VKBufferAllocator& buffers,
                       const VKTextureUploadData& data, VkOffset2D offset, VkExtent3D size);
    // The single-sample image of a colour or depth render texture, sampled after it was rendered
    // into (and written by shaders with random write), left in the shader-read layout. A depth
    // image is sampled through a comparison sampler when compare is set. False when no image could
    // be made.
    bool CreateColorRenderImage(VKCommandBuffer& commandBuffer, int dimension, std::uint32_t layerCount,
                                VkExtent3D extent, int renderTextureFormat, bool sRGB, std::uint32_t mipCount,
                                bool randomWrite);
    bool CreateDepthRenderImage(VKCommandBuffer& commandBuffer, int dimension, std::uint32_t layerCount,
                                VkExtent3D extent, int depthFormat, bool compare, std::uint32_t mipCount);
    void SetSamplerKey(PackedSamplerKey key);
    // New filtering, wrapping, anisotropy and bias; whether the sampler compares depth stays what
    // the image asked for (a colour texture must never get a comparison sampler).
    void SetSamplingParams(const GfxTextureSamplingParams& params);
    void ReleaseImage();

    VKImage* GetImage() const { return m_Image; }
    // The image stamped with the command buffer's frame, for a command about to use it.
    VKImage* GetImageForUse(VKCommandBuffer& commandBuffer) const;
    VKSampler* GetSampler() const { return m_Sampler; }
    PackedSamplerKey GetSamplerKey() const { return m_SamplerKey; }
    int GetTextureFormat() const { return m_TextureFormat; }

    // The descriptor information to sample the image from the stages, the image moved to the
    // shader-read layout first when it was rendered into; all zero without an image.
    VkDescriptorImageInfo GetSampledImageInfo(VKCommandBuffer& commandBuffer, VkPipelineStageFlags stages,
                                              VkSampler sampler);

private:
    // A fresh render image into the shader-read layout, its sampler chosen; false without one.
    bool FinishRenderImage(VKCommandBuffer& commandBuffer);
    // Point filtering for formats the GPU cannot filter linearly; a new sampler when the key changed.
    void UpdateSampler();

    VKImageFactory& m_Factory;
    VKSampler* m_Sampler;
    PackedSamplerKey m_SamplerKey;
    VKImage* m_Image = nullptr;
    int m_TextureFormat = 0; // -1 for render-surface images and after a release
    int m_ColorSpace = 0;
};
