#include "Runtime/GfxDevice/vulkan/VKImageFactory.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKResult.h"
#include "Runtime/GfxDevice/vulkan/VKTextureFormats.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/GfxDevice/vulkan/VKImageFactory";

// The sub-allocator's smallest block, chunk size and chunks per memory type.
constexpr int kImageMinBlock = 256;
constexpr int kImageChunkSize = 0x40000;
constexpr int kImageChunkCount = 128;

VkPhysicalDeviceLimits DeviceLimits(VkPhysicalDevice physicalDevice)
{
    VkPhysicalDeviceProperties properties = {};
    g_VulkanAPI.vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    return properties.limits;
}

int MaxSamplerAnisotropy(const VkPhysicalDeviceLimits& limits)
{
    if (!GetVulkanContext().enabledFeatures.samplerAnisotropy || limits.maxSamplerAnisotropy < 1.0f)
        return 1;
    return static_cast<int>(limits.maxSamplerAnisotropy);
}

PackedSamplerKey SamplerKeyForState(std::uint32_t state)
{
    GfxTextureSamplingParams params = {};
    params.dimension = kVKImageDimension2D;
    const int filter = static_cast<int>(state & 3);
    params.filter = filter == 3 ? 0 : filter;
    params.wrapU = static_cast<int>((state >> 2) & 3);
    params.wrapV = static_cast<int>((state >> 4) & 3);
    params.wrapW = static_cast<int>((state >> 6) & 3);
    params.anisotropy = 1;
    params.mipBias = 0.0f;
    return PackSamplerKey(params, (state & 0x100) != 0 ? 0 : 2);
}

VkImageCreateFlags ImageCreateFlags(const VKImageDescription& description)
{
    VkImageCreateFlags flags = 0;
    if (description.dimension == kVKImageDimensionCube || description.dimension == kVKImageDimensionCubeArray)
        flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    if (description.viewFormat != VK_FORMAT_UNDEFINED && description.viewFormat != description.format)
        flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
    return flags;
}
} // namespace

VkImageAspectFlags GetVKImageAspectMask(VkFormat format)
{
    if (IsVKDepthFormat(format))
        return VK_IMAGE_ASPECT_DEPTH_BIT | (HasVKStencil(format) ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
    return HasVKStencil(format) ? VK_IMAGE_ASPECT_STENCIL_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

VKImageFactory::VKImageFactory(VkPhysicalDevice physicalDevice, VkDevice device,
                               DeferredReleaseQueue& releaseQueue)
    : m_PhysicalDevice(physicalDevice), m_Device(device),
      m_Allocator(kImageMinBlock, kImageChunkSize, kImageChunkCount), m_ReleaseQueue(releaseQueue),
      m_Samplers(releaseQueue, MaxSamplerAnisotropy(DeviceLimits(physicalDevice)),
                 DeviceLimits(physicalDevice).maxSamplerLodBias)
{
    g_VulkanAPI.vkGetPhysicalDeviceMemoryProperties(physicalDevice, &m_MemoryProperties);
    m_DefaultSampler = MakeSamplerForState(1);
}

VKImageFactory::~VKImageFactory()
{
    m_Samplers.Clear();
}

VKImage* VKImageFactory::CreateImage(const VKImageDescription& description)
{
    VkImageCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.flags = ImageCreateFlags(description);
    info.imageType = description.dimension == kVKImageDimension3D ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
    info.format = description.format;
    info.extent = description.extent;
    info.mipLevels = description.mipCount;
    info.arrayLayers = description.layerCount;
    info.samples = description.samples;
    info.tiling = description.linearTiling ? VK_IMAGE_TILING_LINEAR : VK_IMAGE_TILING_OPTIMAL;
    info.usage = description.usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImage handle = VK_NULL_HANDLE;
    if (!CheckVulkanResult(g_VulkanAPI.vkCreateImage(m_Device, &info, nullptr, &handle), kSourceFile,
                           __LINE__) ||
        handle == VK_NULL_HANDLE)
        return nullptr;

    VKImage* image = MOXEL_NEW(VKImage, kMemGfxDevice, m_Device);
    image->image = handle;
    image->layout = VK_IMAGE_LAYOUT_UNDEFINED;
    image->dimension = description.dimension;
    image->tiling = info.tiling;
    image->imageType = info.imageType;
    image->samples = description.samples;
    image->usage = description.usage;
    VkMemoryPropertyFlags memoryFlags =
        description.linearTiling ? VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT
                                 : VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    if (description.usage & VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT)
        memoryFlags |= VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT;
    image->memory = AllocateImageMemory(m_Device, &m_MemoryProperties, m_Allocator, handle, memoryFlags);
    // Lazily allocated memory is an optimisation some GPUs lack: take plain memory then.
    if (IsEmptyAllocation(image->memory) && (memoryFlags & VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT))
        image->memory = AllocateImageMemory(m_Device, &m_MemoryProperties, m_Allocator, handle,
                                            memoryFlags & ~VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT);
    if (IsEmptyAllocation(image->memory))
    {
        LogPrintf("Vulkan: no memory for a %ux%ux%u image of format %d\n", description.extent.width,
                  description.extent.height, description.extent.depth, static_cast<int>(description.format));
        MOXEL_DELETE(image, kMemGfxDevice);
        return nullptr;
    }
    image->allocator = &m_Allocator;
    image->layerCount = static_cast<std::int32_t>(description.layerCount);
    image->mipCount = static_cast<std::int32_t>(description.mipCount);
    image->format =
        description.viewFormat != VK_FORMAT_UNDEFINED ? description.viewFormat : description.format;
    image->extent = description.extent;
    image->aspectMask = GetVKImageAspectMask(image->format);
    return image;
}

VKSampler* VKImageFactory::GetSamplerForState(std::uint32_t state)
{
    if (state >= kSamplerStateCount)
        return nullptr;
    VKSampler* sampler = m_SamplerSlots[state].load(std::memory_order_acquire);
    if (sampler != nullptr)
        return sampler;
    // The cache gives every thread the same sampler, so whichever store wins stores that one.
    sampler = MakeSamplerForState(state);
    VKSampler* expected = nullptr;
    m_SamplerSlots[state].compare_exchange_strong(expected, sampler, std::memory_order_acq_rel);
    return sampler;
}

VKSampler* VKImageFactory::MakeSamplerForState(std::uint32_t state)
{
    return m_Samplers.GetOrCreate(SamplerKeyForState(state), m_Device);
}

void VKImageFactory::RegisterBuffer(std::int32_t id, BufferVK* buffer)
{
    Mutex::AutoLock lock(m_BufferMutex);
    m_Buffers.emplace(id, buffer);
}

void VKImageFactory::UnregisterBuffer(std::int32_t id)
{
    Mutex::AutoLock lock(m_BufferMutex);
    m_Buffers.erase(id);
}

BufferVK* VKImageFactory::FindBuffer(std::int32_t id)
{
    Mutex::AutoLock lock(m_BufferMutex);
    auto found = m_Buffers.find(id);
    return found != m_Buffers.end() ? found->second : nullptr;
}
