#pragma once
// The Vulkan device's maker of images and samplers: CreateImage makes a VKImage (a VkImage with
// bound memory from the factory's sub-allocating allocator, released through the device's deletion
// queue), and the sampler cache shares one sampler per sampling state. Any thread may create
// images and ask for samplers; the factory lives as long as the device.

#include <atomic>
#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/vulkan/VKDeviceMemory.h"
#include "Runtime/GfxDevice/vulkan/VKImage.h"
#include "Runtime/GfxDevice/vulkan/VKPixelConversion.h"
#include "Runtime/GfxDevice/vulkan/VKSamplerCache.h"
#include "Runtime/Threads/Mutex.h"

struct VKImageDescription
{
    std::int32_t dimension = kVKImageDimension2D; // VKImageDimension
    std::uint32_t layerCount = 1;
    VkExtent3D extent = {1, 1, 1};
    VkFormat format = VK_FORMAT_UNDEFINED;
    std::uint32_t mipCount = 1;
    VkImageUsageFlags usage = VK_IMAGE_USAGE_SAMPLED_BIT;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    bool linearTiling = false;
    // Another format the image's views may take (the image is then made mutable); 0 for none.
    VkFormat viewFormat = VK_FORMAT_UNDEFINED;
};

class VKCommandBuffer;
class VKBufferAllocator;
class BufferVK;

// CPU pixels of a texture: layer after layer, every mip level of the layer from mip 0 down, each
// level as its depth slices, packed without gaps.
struct VKTextureUploadData
{
    const void* data; // null: the image gets no contents
    std::uint64_t size;
    std::uint64_t layerCount; // 1 for 2-D and 3-D, 6 for cubes, the slices of arrays
};


class VKImageFactory
{
public:
    VKImageFactory(VkPhysicalDevice physicalDevice, VkDevice device, DeferredReleaseQueue& releaseQueue);
    ~VKImageFactory();
    VKImageFactory(const VKImageFactory&) = delete;
    VKImageFactory& operator=(const VKImageFactory&) = delete;

    // The image with its memory bound and no views yet; null (reported) when Vulkan refuses the
    // image or no memory can be had for it.
    VKImage* CreateImage(const VKImageDescription& description);

    // A sampled texture image of the format the GPU samples best for the texture format, filled
    // through a staging buffer (converting the pixels when the format differs), left in the
    // shader-read layout. Null, with a warning, when no format fits, the data is shorter than the
    // levels it must hold, or the pixels would need a conversion that cannot be done.
    VKImage* CreateTextureImage(VKCommandBuffer& commandBuffer, VKBufferAllocator& buffers, int dimension,
                                const VKTextureUploadData& data, VkExtent3D extent, int textureFormat,
                                int colorSpace, int mipCount, VkImageUsageFlags usage);
    // Writes pixels already in the image's format into a region of one mip of layer 0, clipped to
    // the level; false when nothing of it lies inside, the data is too short or no staging buffer
    // can be had.
    bool UploadSubImage(VKCommandBuffer& commandBuffer, VKBufferAllocator& buffers, VKImage& image,
                        const VKTextureUploadData& data, int mip, VkOffset2D offset, VkExtent3D extent);
    // A copy of every level of the source in the texture format, left in the transfer-destination
    // layout; null when the format has no Vulkan form or the image cannot be made.
    VKImage* CreateImageCopy(VKCommandBuffer& commandBuffer, const VKImage& source, int dimension,
                             int textureFormat, int colorSpace);
    // Render surfaces: colour of a render-texture format, depth of a depth-bits code.
    VKImage* CreateColorSurfaceImage(int dimension, std::uint32_t layerCount, VkExtent3D extent,
                                     int renderTextureFormat, int colorSpace, std::uint32_t mipCount,
                                     VkImageUsageFlags usage, VkSampleCountFlagBits samples);
    VKImage* CreateDepthSurfaceImage(int dimension, std::uint32_t layerCount, VkExtent3D extent,
                                     int depthBits, std::uint32_t mipCount, VkImageUsageFlags usage,
                                     VkSampleCountFlagBits samples);

    // The sampler of a 9-bit sampling state: bits 0-1 filter (0 point, 1 bilinear, 2 trilinear, 3
    // as 0), bits 2-3, 4-5 and 6-7 the U, V and W wrap modes, bit 8 a depth-comparison sampler.
    VKSampler* MakeSamplerForState(std::uint32_t state);
    // Compute and other buffers by their 32-bit ids, for the slots that name buffers by id. A second
    // registration of an id keeps the first buffer. Any thread, under the registry's mutex.
    void RegisterBuffer(std::int32_t id, BufferVK* buffer);
    void UnregisterBuffer(std::int32_t id);
    BufferVK* FindBuffer(std::int32_t id);

    // The sampler of a 9-bit state from its slot, the slot filled on first use (by whichever thread
    // gets there first); null for states past 511.
    VKSampler* GetSamplerForState(std::uint32_t state);
    // Bilinear, repeating, without anisotropy or bias.
    VKSampler* GetDefaultSampler() const { return m_DefaultSampler; }
    SamplerCache& GetSamplerCache() { return m_Samplers; }

    VkDevice GetDevice() const { return m_Device; }
    VkPhysicalDevice GetPhysicalDevice() const { return m_PhysicalDevice; }
    const VkPhysicalDeviceMemoryProperties& GetMemoryProperties() const { return m_MemoryProperties; }
    DeviceMemoryAllocator& GetAllocator() { return m_Allocator; }
    DeferredReleaseQueue& GetReleaseQueue() { return m_ReleaseQueue; }

private:
    VkPhysicalDevice m_PhysicalDevice;
    VkPhysicalDeviceMemoryProperties m_MemoryProperties = {};
    VkDevice m_Device;
    SubAllocatingMemoryAllocator m_Allocator;
    DeferredReleaseQueue& m_ReleaseQueue;
    SamplerCache m_Samplers;
    VKSampler* m_DefaultSampler = nullptr;
    Mutex m_BufferMutex;
    std::map<std::int32_t, BufferVK*, std::less<std::int32_t>,
             stl_allocator<std::pair<const std::int32_t, BufferVK*>, kMemGfxDevice>>
        m_Buffers;
    static constexpr std::uint32_t kSamplerStateCount = 512;
    std::atomic<VKSampler*> m_SamplerSlots[kSamplerStateCount] = {};
};

// The aspects of images of the format: depth (and stencil) for depth formats, stencil alone for
// stencil-only ones, colour otherwise.
VkImageAspectFlags GetVKImageAspectMask(VkFormat format);
