#include "Runtime/GfxDevice/vulkan/VKBufferResource.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListeners.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kMinBlock = 256;
constexpr int kChunkSize = 0x40000;
constexpr int kChunkCount = 128;
constexpr VkFormat kTexelViewFormats[3] = {VK_FORMAT_R32_SFLOAT, VK_FORMAT_R32_SINT, VK_FORMAT_R32_UINT};
constexpr VkBufferUsageFlags kTexelUsage =
    VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
constexpr VkBufferUsageFlags kDescriptorUsage = kTexelUsage | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT |
                                                VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;

bool HasSeparateHeaps(const VkPhysicalDeviceMemoryProperties& properties)
{
    if (properties.memoryHeapCount <= 1)
        return false;
    for (std::uint32_t i = 0; i < properties.memoryHeapCount; ++i)
        if ((properties.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) == 0)
            return true;
    return false;
}

VkBufferView* CreateTexelViews(VkDevice device, VkBuffer buffer)
{
    auto* views = static_cast<VkBufferView*>(MOXEL_MALLOC_ALIGNED(kMemGfxDevice, 3 * sizeof(VkBufferView), 16));
    for (int i = 0; i < 3; ++i)
    {
        VkBufferViewCreateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO;
        info.buffer = buffer;
        info.format = kTexelViewFormats[i];
        info.offset = 0;
        info.range = VK_WHOLE_SIZE;
        views[i] = VK_NULL_HANDLE;
        if (g_VulkanAPI.vkCreateBufferView(device, &info, nullptr, &views[i]) != VK_SUCCESS)
            views[i] = VK_NULL_HANDLE;
    }
    return views;
}
} // namespace

VKBufferAllocator::VKBufferAllocator(VkPhysicalDevice physicalDevice, VkDevice device,
                                     DeferredReleaseQueue& releaseQueue)
    : m_Device(device), m_MemoryAllocator(kMinBlock, kChunkSize, kChunkCount), m_ReleaseQueue(releaseQueue)
{
    g_VulkanAPI.vkGetPhysicalDeviceMemoryProperties(physicalDevice, &m_MemoryProperties);
    m_SeparateVideoMemory = HasSeparateHeaps(m_MemoryProperties);
}

VKBufferResource* VKBufferAllocator::CreateBuffer(std::uint64_t size, VkBufferUsageFlags usage,
                                                  VkMemoryPropertyFlags required)
{
    Mutex::AutoLock lock(m_Mutex);
    VkBufferCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkBuffer buffer = VK_NULL_HANDLE;
    if (size == 0 || g_VulkanAPI.vkCreateBuffer(m_Device, &info, nullptr, &buffer) != VK_SUCCESS)
        return nullptr;
    const VKAllocation allocation =
        AllocateBufferMemory(m_Device, &m_MemoryProperties, m_MemoryAllocator, buffer, required);
    if (IsEmptyAllocation(allocation))
    {
        g_VulkanAPI.vkDestroyBuffer(m_Device, buffer, nullptr);
        return nullptr;
    }
    VkBufferView* views = (usage & kTexelUsage) != 0 ? CreateTexelViews(m_Device, buffer) : nullptr;
    return MOXEL_NEW(VKBufferResource, kMemGfxDevice, m_MemoryAllocator, m_Device, buffer, allocation, usage, size,
                     views);
}

void VKBufferAllocator::SetFinishRendering(FinishRenderingFunction function, void* context)
{
    m_FinishRendering = function;
    m_FinishRenderingContext = context;
}

void VKBufferAllocator::FinishRendering()
{
    if (m_FinishRendering != nullptr)
        m_FinishRendering(m_FinishRenderingContext);
}

VKBufferResource::VKBufferResource(DeviceMemoryAllocator& memoryAllocator, VkDevice device, VkBuffer buffer,
                                   const VKAllocation& allocation, VkBufferUsageFlags usage, std::uint64_t size,
                                   VkBufferView* texelViews)
    : m_MemoryAllocator(memoryAllocator), m_Device(device), m_Buffer(buffer), m_Allocation(allocation),
      m_Usage(usage), m_Size(size), m_PropertyFlags(allocation.propertyFlags), m_TexelViews(texelViews)
{
}

VKBufferResource::~VKBufferResource()
{
    ResourceListenerRegistry& listeners = GetResourceListenerRegistry();
    if (m_TexelViews != nullptr)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (m_TexelViews[i] == VK_NULL_HANDLE)
                continue;
            listeners.NotifyBufferViewDestroyed(m_TexelViews[i]);
            g_VulkanAPI.vkDestroyBufferView(m_Device, m_TexelViews[i], nullptr);
        }
        MOXEL_FREE(kMemGfxDevice, m_TexelViews);
    }
    if (m_Buffer != VK_NULL_HANDLE)
    {
        listeners.NotifyBufferDestroyed(m_Buffer);
        if ((m_Usage & kDescriptorUsage) != 0)
            listeners.NotifyDescriptorBufferDestroyed(m_Buffer);
        g_VulkanAPI.vkDestroyBuffer(m_Device, m_Buffer, nullptr);
    }
    m_MemoryAllocator.Free(m_Device, m_Allocation);
}

VkBufferView VKBufferResource::GetTexelView(int kind) const
{
    if (m_TexelViews == nullptr || kind < kVKTexelViewFloat || kind > kVKTexelViewUInt)
        return VK_NULL_HANDLE;
    return m_TexelViews[kind - 1];
}

void VKBufferResource::FlushIfNotCoherent(std::uint64_t offset, std::uint64_t length) const
{
    if (!IsHostCoherent())
        FlushAllocation(m_Device, m_Allocation, offset, length);
}

void VKBufferResource::InvalidateIfNotCoherent() const
{
    if (!IsHostCoherent())
        InvalidateAllocation(m_Device, m_Allocation, 0, m_Size);
}

bool VKBufferResource::Upload(const void* data, std::uint64_t length, std::uint64_t offset,
                              VKCommandBuffer& commandBuffer, VKBufferAllocator& allocator)
{
    if (length == 0)
        return false;
    if (offset > m_Size || length > m_Size - offset)
    {
        ErrorString(FormatString("Vulkan buffer upload of %llu bytes at %llu is past the end of its %llu bytes",
                                 static_cast<unsigned long long>(length), static_cast<unsigned long long>(offset),
                                 static_cast<unsigned long long>(m_Size))
                        .c_str());
        return false;
    }
    if (IsHostVisible())
    {
        if (m_Allocation.mapped == nullptr)
            return false;
        std::uint8_t* target = static_cast<std::uint8_t*>(m_Allocation.mapped) + offset;
        if (data != nullptr)
            std::memcpy(target, data, length);
        else
            std::memset(target, 0, length);
        FlushIfNotCoherent(offset, length);
        return true;
    }
    VKBufferResource* staging =
        allocator.CreateBuffer(length, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    if (staging == nullptr)
        return false;
    if (!staging->Upload(data, length, 0, commandBuffer, allocator))
    {
        allocator.GetReleaseQueue().Release(staging);
        return false;
    }
    const VkBufferCopy region = {0, offset, length};
    commandBuffer.CopyBuffer(staging->GetBuffer(), m_Buffer, 1, &region);
    staging->Stamp(commandBuffer.GetFrameNumber());
    Stamp(commandBuffer.GetFrameNumber());
    allocator.GetReleaseQueue().Release(staging);
    return true;
}
