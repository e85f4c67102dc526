#include "Runtime/GfxDevice/vulkan/VKRenderSurface.h"

#include <algorithm>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/TextureImageHolder.h"
#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKImageCommands.h"
#include "Runtime/GfxDevice/vulkan/VKImageFactory.h"
#include "Runtime/GfxDevice/vulkan/VKSwapChain.h"
#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"
#include "Runtime/GfxDevice/vulkan/VKTextureRegistry.h"

namespace
{
constexpr int kRTFormatShadowMap = 3;
constexpr VkComponentMapping kIdentityMapping = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                                                 VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};

// Layers, extent and mip count of a surface's images.
struct SurfaceShape
{
    std::uint32_t layerCount;
    VkExtent3D extent;
    std::uint32_t mipCount;
};

SurfaceShape ShapeOf(const RenderSurfaceVK& surface)
{
    const std::uint32_t depth = static_cast<std::uint32_t>(std::max(surface.depth, 1));
    SurfaceShape shape = {1, {static_cast<std::uint32_t>(surface.width), static_cast<std::uint32_t>(surface.height), 1},
                          1};
    switch (surface.dimension)
    {
        case kVKImageDimension3D:
            shape.extent.depth = depth;
            break;
        case kVKImageDimensionCube:
            shape.layerCount = 6;
            break;
        case kVKImageDimension2DArray:
            shape.layerCount = depth;
            break;
        case kVKImageDimensionCubeArray:
            shape.layerCount = 6 * depth;
            break;
        default:
            break;
    }
    if (surface.flags & kRenderSurfaceMipMaps)
    {
        std::uint32_t largest = std::max({shape.extent.width, shape.extent.height, shape.extent.depth});
        while (largest > 1)
        {
            largest >>= 1;
            ++shape.mipCount;
        }
    }
    return shape;
}

// Vulkan makes multisampled images only as single-level 2-D images (arrays for cube surfaces, whose
// faces are rendered one layer at a time).
int MultisampledDimension(int dimension)
{
    return dimension == kVKImageDimensionCube || dimension == kVKImageDimensionCubeArray ? kVKImageDimension2DArray
                                                                                        : dimension;
}

bool IsBackBufferColor(const RenderSurfaceVK& surface)
{
    return surface.swapChain != nullptr && surface.colorSurface != 0;
}

const VKImage* HolderImage(const RenderSurfaceVK& surface)
{
    return surface.holder != nullptr ? surface.holder->GetImage() : nullptr;
}

// The image whose description answers for the surface: the private one, else the holder's.
const VKImage* DescribingImage(const RenderSurfaceVK& surface)
{
    return surface.privateImage != nullptr ? surface.privateImage : HolderImage(surface);
}

bool Fail(RenderSurfaceVK& surface)
{
    surface.flags |= kRenderSurfaceFailed;
    return false;
}

VkImageUsageFlags TransientUsage(const RenderSurfaceVK& surface)
{
    return (surface.flags & kRenderSurfaceMemoryless) && GetVulkanCaps().lazilyAllocatedMemory
               ? VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT
               : 0;
}

void ReleasePrivateImage(RenderSurfaceVK& surface, VKImageFactory& factory)
{
    ReleaseResource(factory.GetReleaseQueue(), surface.privateImage);
    surface.privateImage = nullptr;
}

void KeepPrivateImage(RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer, VKImage* image, VkImageLayout layout)
{
    SetImageLayout(commandBuffer, *image, layout, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                   VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT);
    image->Stamp(commandBuffer.GetFrameNumber());
    surface.privateImage = image;
}

bool CreatePrivateDepthImage(RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer, VKImageFactory& factory,
                             const SurfaceShape& shape, int depthFormat, VkSampleCountFlagBits samples)
{
    const bool multisampled = samples != VK_SAMPLE_COUNT_1_BIT;
    VKImage* image = factory.CreateDepthSurfaceImage(
        multisampled ? MultisampledDimension(surface.dimension) : surface.dimension, shape.layerCount, shape.extent,
        depthFormat, multisampled ? 1 : shape.mipCount, TransientUsage(surface), samples);
    if (image == nullptr)
        return false;
    KeepPrivateImage(surface, commandBuffer, image, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    return true;
}
} // namespace

void InitSurfaceRecord(RenderSurfaceVK& surface)
{
    surface = RenderSurfaceVK{};
    surface.samples = 1;
    surface.dimension = kVKImageDimension2D;
}

VkSampleCountFlagBits RoundSampleCount(int samples, std::uint32_t supported)
{
    std::uint32_t count = 1;
    while (count < static_cast<std::uint32_t>(std::max(samples, 1)) && count < 64)
        count <<= 1;
    while (count > 1 && (supported & count) == 0)
        count >>= 1;
    return static_cast<VkSampleCountFlagBits>(count);
}

bool CreateColorSurface(RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer, VKSurfaceMakers makers,
                        int renderTextureFormat)
{
    if (renderTextureFormat == kRTFormatDepth || renderTextureFormat == kRTFormatShadowMap ||
        (surface.flags & kRenderSurfaceFailed))
        return true;
    const bool randomWrite = (surface.flags & kRenderSurfaceRandomWrite) != 0;
    const bool sRGB = (surface.flags & kRenderSurfaceSRGB) && !randomWrite;
    const bool memoryless = (surface.flags & kRenderSurfaceMemoryless) != 0;
    const SurfaceShape shape = ShapeOf(surface);
    const VkSampleCountFlagBits samples = RoundSampleCount(surface.samples, GetVulkanCaps().colorSampleCounts);
    const bool multisampled = samples != VK_SAMPLE_COUNT_1_BIT;

    bool withTexture = surface.textureID != 0;
    bool withPrivate = surface.textureID == 0 || multisampled;
    if (surface.textureID != 0 && memoryless && !multisampled)
    {
        // Nothing is ever stored: the texture samples as no texture.
        makers.textures.Reserve(static_cast<std::int32_t>(surface.textureID));
        withTexture = false;
        withPrivate = true;
    }

    VKImage* last = nullptr;
    if (withTexture)
    {
        surface.holder = makers.textures.GetOrCreate(static_cast<std::int32_t>(surface.textureID));
        if (surface.holder == nullptr ||
            !surface.holder->CreateColorRenderImage(commandBuffer, surface.dimension, shape.layerCount, shape.extent,
                                                    renderTextureFormat, sRGB, shape.mipCount, randomWrite))
            return Fail(surface);
        last = surface.holder->GetImage();
    }
    if (withPrivate)
    {
        const VkImageUsageFlags usage = (randomWrite ? VK_IMAGE_USAGE_STORAGE_BIT : 0) | TransientUsage(surface);
        VKImage* image = makers.factory.CreateColorSurfaceImage(
            multisampled ? MultisampledDimension(surface.dimension) : surface.dimension, shape.layerCount,
            shape.extent, renderTextureFormat, sRGB ? kVKColorSpaceSRGB : 0, multisampled ? 1 : shape.mipCount, usage,
            samples);
        if (image == nullptr)
            return Fail(surface);
        KeepPrivateImage(surface, commandBuffer, image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        last = image;
    }
    ClearImageColor(commandBuffer, *last, VkClearColorValue{});
    return true;
}

bool CreateDepthSurface(RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer, VKSurfaceMakers makers,
                        int depthFormat)
{
    if (surface.flags & kRenderSurfaceFailed)
        return true;
    const SurfaceShape shape = ShapeOf(surface);
    const VkSampleCountFlagBits samples = RoundSampleCount(surface.samples, GetVulkanCaps().depthSampleCounts);
    const bool memoryless = (surface.flags & kRenderSurfaceMemoryless) != 0;
    if (surface.textureID != 0 && !memoryless)
    {
        surface.holder = makers.textures.GetOrCreate(static_cast<std::int32_t>(surface.textureID));
        if (surface.holder == nullptr ||
            !surface.holder->CreateDepthRenderImage(commandBuffer, surface.dimension, shape.layerCount, shape.extent,
                                                    depthFormat, (surface.flags & kRenderSurfaceShadowCompare) != 0,
                                                    shape.mipCount))
            return Fail(surface);
        // A multisampled colour surface needs a depth buffer of its sample count in the same pass:
        // that one is rendered into, the single-sample texture is what shaders sample.
        if (samples != VK_SAMPLE_COUNT_1_BIT &&
            !CreatePrivateDepthImage(surface, commandBuffer, makers.factory, shape, depthFormat, samples))
            return Fail(surface);
    }
    else
    {
        if (surface.textureID != 0)
            makers.textures.Reserve(static_cast<std::int32_t>(surface.textureID));
        if (!CreatePrivateDepthImage(surface, commandBuffer, makers.factory, shape, depthFormat, samples))
            return Fail(surface);
    }
    const VKImage* cleared = DescribingImage(surface);
    ClearImageDepthStencil(commandBuffer, *cleared, 0, 0.0f);
    return true;
}

void DestroySurface(RenderSurfaceVK& surface, VKSurfaceMakers makers)
{
    if (surface.holder != nullptr)
        surface.holder->ReleaseImage();
    // The registry destroys the holder with its entry, so nothing refers to it afterwards.
    if (surface.textureID != 0)
        makers.textures.Remove(static_cast<std::int32_t>(surface.textureID));
    surface.holder = nullptr;
    ReleasePrivateImage(surface, makers.factory);
    surface.swapChain = nullptr;
}

void InitBackBufferColor(RenderSurfaceVK& surface, VKSwapChain* swapChain)
{
    surface.backBuffer = 1;
    surface.colorSurface = 1;
    surface.swapChain = swapChain;
}

void InitBackBufferDepth(RenderSurfaceVK& surface)
{
    surface.backBuffer = 1;
    surface.colorSurface = 0;
}

bool SetupBackBufferColor(RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer, VKImageFactory& factory,
                          std::uint32_t backBufferIndex, int samples)
{
    ReleasePrivateImage(surface, factory);
    surface.samples = samples;
    VKImage* target = surface.swapChain != nullptr ? surface.swapChain->GetRenderImage(backBufferIndex) : nullptr;
    if (target == nullptr)
        return false;
    const VkSampleCountFlagBits count = RoundSampleCount(samples, GetVulkanCaps().colorSampleCounts);
    if (count != VK_SAMPLE_COUNT_1_BIT)
    {
        VKImageDescription description;
        description.extent = target->extent;
        description.format = target->format;
        description.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
        description.samples = count;
        VKImage* image = factory.CreateImage(description);
        if (image == nullptr)
            return false;
        image->CreateViews(kIdentityMapping, VK_FORMAT_UNDEFINED);
        KeepPrivateImage(surface, commandBuffer, image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    }
    SetImageLayout(commandBuffer, *target, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT,
                   VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT);
    return true;
}

bool SetupBackBufferDepth(RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer, VKSurfaceMakers makers,
                          const VKSwapChain& swapChain, int depthFormat, int samples)
{
    DestroySurface(surface, makers);
    surface.width = static_cast<std::int32_t>(swapChain.GetExtent().width);
    surface.height = static_cast<std::int32_t>(swapChain.GetExtent().height);
    surface.samples = samples;
    if (depthFormat == 0)
        return true;
    return CreateDepthSurface(surface, commandBuffer, makers, depthFormat);
}

VkFormat GetSurfaceFormat(const RenderSurfaceVK& surface)
{
    if (surface.privateImage != nullptr)
        return surface.privateImage->format;
    if (IsBackBufferColor(surface))
        return surface.swapChain->GetFormat();
    const VKImage* image = HolderImage(surface);
    return image != nullptr ? image->format : VK_FORMAT_UNDEFINED;
}

int GetSurfaceLayerCount(const RenderSurfaceVK& surface)
{
    const VKImage* image = DescribingImage(surface);
    return image != nullptr ? image->layerCount : 1;
}

int GetSurfaceMipCount(const RenderSurfaceVK& surface)
{
    const VKImage* image = DescribingImage(surface);
    return image != nullptr ? image->mipCount : 1;
}

VkExtent3D GetSurfaceExtent(const RenderSurfaceVK& surface)
{
    if (surface.privateImage != nullptr)
        return surface.privateImage->extent;
    if (IsBackBufferColor(surface))
        return {surface.swapChain->GetExtent().width, surface.swapChain->GetExtent().height, 1};
    const VKImage* image = HolderImage(surface);
    return image != nullptr ? image->extent : VkExtent3D{0, 0, 0};
}

VKImage* GetRenderImage(const RenderSurfaceVK& surface, std::uint32_t backBufferIndex)
{
    if (surface.privateImage != nullptr)
        return surface.privateImage;
    if (IsBackBufferColor(surface))
        return surface.swapChain->GetRenderImage(backBufferIndex);
    return surface.holder != nullptr ? surface.holder->GetImage() : nullptr;
}

VKImage* GetRenderImageForUse(const RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer,
                              std::uint32_t backBufferIndex)
{
    VKImage* image = GetRenderImage(surface, backBufferIndex);
    // Swap-chain images belong to the swap chain, which outlives every frame that uses them.
    if (image != nullptr && (image == surface.privateImage || image == HolderImage(surface)))
        image->Stamp(commandBuffer.GetFrameNumber());
    return image;
}

VKImage* GetResolveTarget(const RenderSurfaceVK& surface, std::uint32_t backBufferIndex)
{
    if (surface.samples <= 1)
        return nullptr;
    if (IsBackBufferColor(surface))
        return surface.swapChain->GetRenderImage(backBufferIndex);
    return surface.holder != nullptr ? surface.holder->GetImage() : nullptr;
}

bool NeedsResolveInPass(const RenderSurfaceVK& surface, bool multisampledRenderToTexture)
{
    return surface.samples >= 2 && multisampledRenderToTexture &&
           (IsBackBufferColor(surface) || surface.holder != nullptr);
}
