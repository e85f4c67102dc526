#pragma once
// The Vulkan device's render surfaces: the shared record of one colour or depth buffer of a render
// texture or of the back buffer, with the images that hold it. A render texture's surface renders
// into its texture's own sampled image (through the texture's image holder); multisampled,
// memoryless and texture-less surfaces render into a private image of their own; the back buffer's
// colour surface renders into the swap chain's images. The render-pass code reads surfaces only
// through the accessors here.
//
// Creation and destruction run under the device mutex; the texture registry locks itself.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"

class TextureImageHolder;
class VKCommandBuffer;
class VKImageFactory;
class VKSwapChain;
class VKTextureRegistry;

struct RenderSurfaceVK : RenderSurface
{
    TextureImageHolder* holder;
    VKImage* privateImage;
    VKSwapChain* swapChain; // the back buffer's colour surface only
};

// What surfaces are made with: the device's image factory and texture registry.
struct VKSurfaceMakers
{
    VKImageFactory& factory;
    VKTextureRegistry& textures;
};

// A fresh record: zero, one sample, 2-D.
void InitSurfaceRecord(RenderSurfaceVK& surface);

// The sample count images of the surface get: the next power of two at or above the count (at most
// 64; 0 and 1 give 1), lowered to the largest count the device offers among the supported ones
// (VkSampleCountFlags).
VkSampleCountFlagBits RoundSampleCount(int samples, std::uint32_t supported);

// The images of a colour or depth render surface, cleared (colour to zero, depth to 0 for the
// reversed depth range). A surface that already failed, or a colour surface of a depth format, is
// left alone. False, with kRenderSurfaceFailed set, when an image could not be made.
bool CreateColorSurface(RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer, VKSurfaceMakers makers,
                        int renderTextureFormat);
bool CreateDepthSurface(RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer, VKSurfaceMakers makers,
                        int depthFormat);
// Releases the images (through the deletion queue) and forgets the texture id's holder.
void DestroySurface(RenderSurfaceVK& surface, VKSurfaceMakers makers);

void InitBackBufferColor(RenderSurfaceVK& surface, VKSwapChain* swapChain);
void InitBackBufferDepth(RenderSurfaceVK& surface);
// After the swap chain was (re)made: a multisampled image to render the colour into when samples
// is above 1 (resolved onto the swap-chain image), the swap-chain image for the index moved into
// the colour-attachment layout; the depth surface at the back buffer's size (none for depth
// format 0).
bool SetupBackBufferColor(RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer, VKImageFactory& factory,
                          std::uint32_t backBufferIndex, int samples);
bool SetupBackBufferDepth(RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer, VKSurfaceMakers makers,
                          const VKSwapChain& swapChain, int depthFormat, int samples);

// Accessors: the private image first, then the back buffer's swap-chain image, then the holder's
// image.
VkFormat GetSurfaceFormat(const RenderSurfaceVK& surface);
int GetSurfaceLayerCount(const RenderSurfaceVK& surface);
int GetSurfaceMipCount(const RenderSurfaceVK& surface);
VkExtent3D GetSurfaceExtent(const RenderSurfaceVK& surface);
// The image rendered into; null for a surface without images and past the swap chain's images.
VKImage* GetRenderImage(const RenderSurfaceVK& surface, std::uint32_t backBufferIndex);
// The same, stamped with the command buffer's frame.
VKImage* GetRenderImageForUse(const RenderSurfaceVK& surface, VKCommandBuffer& commandBuffer,
                              std::uint32_t backBufferIndex);
// The single-sample image a multisampled surface resolves into; null for single-sample surfaces.
VKImage* GetResolveTarget(const RenderSurfaceVK& surface, std::uint32_t backBufferIndex);
// Whether a multisampled surface resolves inside its render pass (only where the device renders
// multisampled into single-sample textures itself).
bool NeedsResolveInPass(const RenderSurfaceVK& surface, bool multisampledRenderToTexture);
