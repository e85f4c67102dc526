#include "Runtime/GfxDevice/vulkan/VKCommandBuffer.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/vulkan/VKCapabilities.h"

namespace
{
constexpr std::size_t kStreamInitialCapacity = 1024;
constexpr std::size_t kStreamGrowthStep = 1024;

std::size_t RoundUp(std::size_t value, std::size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
} // namespace

VKCommandBuffer::VKCommandBuffer(VkDevice device, std::uint32_t queueFamilyIndex)
    : m_Device(device), m_QueueFamilyIndex(queueFamilyIndex), m_FreeBuffers(kMemGfxDevice), m_UsedBuffers(kMemGfxDevice)
{
    CreatePool();
    m_Stream = static_cast<std::uint8_t*>(MOXEL_MALLOC(kMemGfxDevice, kStreamInitialCapacity));
    m_StreamCapacity = m_Stream != nullptr ? kStreamInitialCapacity : 0;
}

VKCommandBuffer::~VKCommandBuffer()
{
    // Destroying the pool frees every buffer allocated from it.
    g_VulkanAPI.vkDestroyCommandPool(m_Device, m_CommandPool, nullptr);
    MOXEL_FREE(kMemGfxDevice, m_Stream);
}

void VKCommandBuffer::CreatePool()
{
    VkCommandPoolCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    info.queueFamilyIndex = m_QueueFamilyIndex;
    g_VulkanAPI.vkCreateCommandPool(m_Device, &info, nullptr, &m_CommandPool);
}

VkCommandBuffer VKCommandBuffer::AllocateBuffer()
{
    const VkCommandBufferLevel level =
        m_Mode == kCommandBufferPrimary ? VK_COMMAND_BUFFER_LEVEL_PRIMARY : VK_COMMAND_BUFFER_LEVEL_SECONDARY;
    PooledBuffer pooled = {VK_NULL_HANDLE, level};
    for (size_t i = m_FreeBuffers.size(); i-- > 0;)
    {
        if (m_FreeBuffers[i].level == level)
        {
            pooled = m_FreeBuffers[i];
            m_FreeBuffers.erase(m_FreeBuffers.begin() + i);
            break;
        }
    }
    if (pooled.buffer == VK_NULL_HANDLE)
    {
        VkCommandBufferAllocateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        info.commandPool = m_CommandPool;
        info.level = level;
        info.commandBufferCount = 1;
        g_VulkanAPI.vkAllocateCommandBuffers(m_Device, &info, &pooled.buffer);
    }
    m_UsedBuffers.push_back(pooled);
    return pooled.buffer;
}

void VKCommandBuffer::Begin(CommandBufferMode mode, VkRenderPass renderPass, VkFramebuffer framebuffer)
{
    m_Mode = mode;
    m_CommandBuffer = AllocateBuffer();
    VkCommandBufferInheritanceInfo inheritance = {};
    inheritance.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_INHERITANCE_INFO;
    VkCommandBufferBeginInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (mode != kCommandBufferPrimary)
    {
        if (renderPass != VK_NULL_HANDLE && framebuffer != VK_NULL_HANDLE)
        {
            inheritance.renderPass = renderPass;
            inheritance.framebuffer = framebuffer;
            info.flags |= VK_COMMAND_BUFFER_USAGE_RENDER_PASS_CONTINUE_BIT;
        }
        info.pInheritanceInfo = &inheritance;
    }
    g_VulkanAPI.vkBeginCommandBuffer(m_CommandBuffer, &info);
    m_RenderPass = renderPass;
    m_Framebuffer = framebuffer;
}

VkCommandBuffer VKCommandBuffer::End()
{
    if (m_CommandBuffer == VK_NULL_HANDLE)
        return VK_NULL_HANDLE;
    VkCommandBuffer ended = m_CommandBuffer;
    g_VulkanAPI.vkEndCommandBuffer(ended);
    Append(static_cast<std::uint32_t>(kDeferredExecuteBuffer));
    Append(ended);
    m_CommandBuffer = VK_NULL_HANDLE;
    return ended;
}

void VKCommandBuffer::Reset(std::uint64_t frameNumber)
{
    if (GetVulkanCaps().recreateCommandPoolOnReset)
    {
        // Every buffer of the old pool, free ones included, goes with it.
        g_VulkanAPI.vkDestroyCommandPool(m_Device, m_CommandPool, nullptr);
        m_CommandPool = VK_NULL_HANDLE;
        CreatePool();
        m_FreeBuffers.resize(0);
    }
    else
    {
        g_VulkanAPI.vkResetCommandPool(m_Device, m_CommandPool, 0);
        for (const PooledBuffer& pooled : m_UsedBuffers)
            m_FreeBuffers.push_back(pooled);
    }
    m_FrameNumber = frameNumber;
    m_UsedBuffers.resize(0);
    m_StreamSize = 0;
    m_CommandBuffer = VK_NULL_HANDLE;
    m_RenderPass = VK_NULL_HANDLE;
    m_Framebuffer = VK_NULL_HANDLE;
    m_Mode = kCommandBufferIdle;
}

bool VKCommandBuffer::RecordsDirectly() const
{
    return m_CommandBuffer != VK_NULL_HANDLE && (m_Mode == kCommandBufferPrimary || m_Mode == kCommandBufferOutsideRenderPass);
}

std::uint8_t* VKCommandBuffer::AppendItem(std::size_t alignment, std::size_t size)
{
    const std::size_t start = RoundUp(m_StreamSize, alignment);
    if (start + size > m_StreamCapacity)
    {
        const std::size_t shortfall = start + size - m_StreamCapacity;
        const std::size_t capacity = m_StreamCapacity + (shortfall > kStreamGrowthStep ? shortfall : kStreamGrowthStep);
        auto* grown = static_cast<std::uint8_t*>(MOXEL_REALLOC_ALIGNED(kMemGfxDevice, m_Stream, capacity, 16));
        if (grown == nullptr)
            return nullptr;
        m_Stream = grown;
        m_StreamCapacity = capacity;
    }
    m_StreamSize = start + size;
    return m_Stream + start;
}

template <class T>
void VKCommandBuffer::Append(const T& value, std::size_t alignment)
{
    if (std::uint8_t* place = AppendItem(alignment, sizeof(T)))
        std::memcpy(place, &value, sizeof(T));
}

template <class T>
void VKCommandBuffer::AppendArray(std::uint32_t count, const T* items, std::size_t alignment)
{
    Append(count);
    if (count == 0)
        return;
    if (std::uint8_t* place = AppendItem(alignment, sizeof(T) * count))
        std::memcpy(place, items, sizeof(T) * count);
}

void VKCommandBuffer::BeginRenderPass(const VkRenderPassBeginInfo& info)
{
    if (m_Mode == kCommandBufferPrimary && m_CommandBuffer != VK_NULL_HANDLE)
        g_VulkanAPI.vkCmdBeginRenderPass(m_CommandBuffer, &info, VK_SUBPASS_CONTENTS_SECONDARY_COMMAND_BUFFERS);
    else
    {
        Append(static_cast<std::uint32_t>(kDeferredBeginRenderPass));
        Append(info);
        if (info.clearValueCount != 0)
        {
            if (std::uint8_t* place = AppendItem(alignof(VkClearValue), sizeof(VkClearValue) * info.clearValueCount))
                std::memcpy(place, info.pClearValues, sizeof(VkClearValue) * info.clearValueCount);
        }
    }
    m_RenderPass = info.renderPass;
    m_Framebuffer = info.framebuffer;
}

void VKCommandBuffer::EndRenderPass(VkRenderPass forNewFramebuffer, VkRenderPass forSameFramebuffer)
{
    if (m_Mode == kCommandBufferPrimary && m_CommandBuffer != VK_NULL_HANDLE)
        g_VulkanAPI.vkCmdEndRenderPass(m_CommandBuffer);
    else
    {
        Append(static_cast<std::uint32_t>(kDeferredEndRenderPass));
        Append(forNewFramebuffer);
        Append(forSameFramebuffer);
    }
    m_RenderPass = VK_NULL_HANDLE;
    m_Framebuffer = VK_NULL_HANDLE;
}

void VKCommandBuffer::PipelineBarrier(VkPipelineStageFlags sourceStages, VkPipelineStageFlags destinationStages,
                                      std::uint32_t count, const VkImageMemoryBarrier* barriers)
{
    if (RecordsDirectly())
    {
        g_VulkanAPI.vkCmdPipelineBarrier(m_CommandBuffer, sourceStages, destinationStages, 0, 0, nullptr, 0, nullptr,
                                         count, barriers);
        return;
    }
    Append(static_cast<std::uint32_t>(kDeferredImageBarriers));
    Append(static_cast<std::uint32_t>(sourceStages));
    Append(static_cast<std::uint32_t>(destinationStages));
    AppendArray(count, barriers);
}

void VKCommandBuffer::PipelineBarrier(VkPipelineStageFlags sourceStages, VkPipelineStageFlags destinationStages,
                                      std::uint32_t count, const VkBufferMemoryBarrier* barriers)
{
    if (RecordsDirectly())
    {
        g_VulkanAPI.vkCmdPipelineBarrier(m_CommandBuffer, sourceStages, destinationStages, 0, 0, nullptr, count,
                                         barriers, 0, nullptr);
        return;
    }
    Append(static_cast<std::uint32_t>(kDeferredBufferBarriers));
    Append(static_cast<std::uint32_t>(sourceStages));
    Append(static_cast<std::uint32_t>(destinationStages));
    AppendArray(count, barriers);
}

void VKCommandBuffer::BufferBarrier(VkPipelineStageFlags* trackedStages, VkAccessFlags* trackedAccess,
                                    VkBuffer buffer, VkPipelineStageFlags stages, VkAccessFlags access)
{
    constexpr VkAccessFlags kWriteAccess = 0x15540;
    constexpr VkAccessFlags kReadAccess = 0xAABF;
    const bool wrote = (*trackedAccess & kWriteAccess) != 0;
    const bool read = (*trackedAccess & kReadAccess) != 0;
    if (!wrote && read && (access & kWriteAccess) == 0)
    {
        *trackedStages |= stages;
        *trackedAccess |= access;
        return;
    }
    if (wrote || read)
    {
        VkBufferMemoryBarrier barrier = {};
        barrier.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
        barrier.srcAccessMask = wrote ? *trackedAccess : 0;
        barrier.dstAccessMask = wrote ? access : 0;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = buffer;
        barrier.offset = 0;
        barrier.size = VK_WHOLE_SIZE;
        PipelineBarrier(*trackedStages, stages, 1, &barrier);
    }
    *trackedStages = stages;
    *trackedAccess = access;
}

void VKCommandBuffer::ClearDepthStencilImage(VkImage image, VkImageLayout layout, const VkClearDepthStencilValue& value,
                                             std::uint32_t rangeCount, const VkImageSubresourceRange* ranges)
{
    if (RecordsDirectly())
    {
        g_VulkanAPI.vkCmdClearDepthStencilImage(m_CommandBuffer, image, layout, &value, rangeCount, ranges);
        return;
    }
    Append(static_cast<std::uint32_t>(kDeferredClearDepthStencilImage));
    Append(image);
    Append(static_cast<std::uint32_t>(layout));
    Append(value);
    AppendArray(rangeCount, ranges);
}

void VKCommandBuffer::ClearColorImage(VkImage image, VkImageLayout layout, const VkClearColorValue& value,
                                      std::uint32_t rangeCount, const VkImageSubresourceRange* ranges)
{
    if (RecordsDirectly())
    {
        g_VulkanAPI.vkCmdClearColorImage(m_CommandBuffer, image, layout, &value, rangeCount, ranges);
        return;
    }
    Append(static_cast<std::uint32_t>(kDeferredClearColorImage));
    Append(image);
    Append(static_cast<std::uint32_t>(layout));
    Append(value);
    AppendArray(rangeCount, ranges);
}

void VKCommandBuffer::CopyBuffer(VkBuffer source, VkBuffer destination, std::uint32_t count,
                                 const VkBufferCopy* regions)
{
    if (RecordsDirectly())
    {
        g_VulkanAPI.vkCmdCopyBuffer(m_CommandBuffer, source, destination, count, regions);
        return;
    }
    Append(static_cast<std::uint32_t>(kDeferredCopyBuffer));
    Append(source);
    Append(destination);
    AppendArray(count, regions);
}

void VKCommandBuffer::CopyImage(VkImage source, VkImageLayout sourceLayout, VkImage destination,
                                VkImageLayout destinationLayout, std::uint32_t count, const VkImageCopy* regions)
{
    if (RecordsDirectly())
    {
        g_VulkanAPI.vkCmdCopyImage(m_CommandBuffer, source, sourceLayout, destination, destinationLayout, count,
                                   regions);
        return;
    }
    Append(static_cast<std::uint32_t>(kDeferredCopyImage));
    Append(source);
    Append(static_cast<std::uint32_t>(sourceLayout));
    Append(destination);
    Append(static_cast<std::uint32_t>(destinationLayout));
    AppendArray(count, regions);
}

void VKCommandBuffer::CopyBufferToImage(VkBuffer source, VkImage destination, VkImageLayout layout,
                                        std::uint32_t count, const VkBufferImageCopy* regions)
{
    if (RecordsDirectly())
    {
        g_VulkanAPI.vkCmdCopyBufferToImage(m_CommandBuffer, source, destination, layout, count, regions);
        return;
    }
    Append(static_cast<std::uint32_t>(kDeferredCopyBufferToImage));
    Append(source);
    Append(destination);
    Append(static_cast<std::uint32_t>(layout));
    AppendArray(count, regions);
}

void VKCommandBuffer::CopyImageToBuffer(VkImage source, VkImageLayout layout, VkBuffer destination,
                                        std::uint32_t count, const VkBufferImageCopy* regions)
{
    if (RecordsDirectly())
    {
        g_VulkanAPI.vkCmdCopyImageToBuffer(m_CommandBuffer, source, layout, destination, count, regions);
        return;
    }
    Append(static_cast<std::uint32_t>(kDeferredCopyImageToBuffer));
    Append(source);
    Append(static_cast<std::uint32_t>(layout));
    Append(destination);
    AppendArray(count, regions);
}

void VKCommandBuffer::BlitImage(VkImage source, VkImageLayout sourceLayout, VkImage destination,
                                VkImageLayout destinationLayout, std::uint32_t count, const VkImageBlit* regions,
                                VkFilter filter)
{
    if (RecordsDirectly())
    {
        g_VulkanAPI.vkCmdBlitImage(m_CommandBuffer, source, sourceLayout, destination, destinationLayout, count,
                                   regions, filter);
        return;
    }
    Append(static_cast<std::uint32_t>(kDeferredBlitImage));
    Append(source);
    Append(static_cast<std::uint32_t>(sourceLayout));
    Append(destination);
    Append(static_cast<std::uint32_t>(destinationLayout));
    AppendArray(count, regions);
    Append(static_cast<std::uint32_t>(filter));
}

void VKCommandBuffer::ResolveImage(VkImage source, VkImageLayout sourceLayout, VkImage destination,
                                   VkImageLayout destinationLayout, std::uint32_t count, const VkImageResolve* regions)
{
    if (RecordsDirectly())
    {
        g_VulkanAPI.vkCmdResolveImage(m_CommandBuffer, source, sourceLayout, destination, destinationLayout, count,
                                      regions);
        return;
    }
    Append(static_cast<std::uint32_t>(kDeferredResolveImage));
    Append(source);
    Append(static_cast<std::uint32_t>(sourceLayout));
    Append(destination);
    Append(static_cast<std::uint32_t>(destinationLayout));
    AppendArray(count, regions);
}

void VKCommandBuffer::WriteTimestamp(VkPipelineStageFlagBits stage, VkQueryPool pool, std::uint32_t query)
{
    if (RecordsDirectly())
    {
        g_VulkanAPI.vkCmdWriteTimestamp(m_CommandBuffer, stage, pool, query);
        return;
    }
    Append(static_cast<std::uint32_t>(kDeferredWriteTimestamp));
    Append(static_cast<std::uint32_t>(stage));
    Append(pool);
    Append(query);
}

void VKCommandBuffer::CopyQueryResults(VkQueryPool pool, std::uint32_t count, VkBuffer destination)
{
    if (RecordsDirectly())
    {
        // 64-bit results, each followed by its availability: 16 bytes per query.
        g_VulkanAPI.vkCmdCopyQueryPoolResults(m_CommandBuffer, pool, 0, count, destination, 0, 16,
                                              VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
        g_VulkanAPI.vkCmdResetQueryPool(m_CommandBuffer, pool, 0, count);
        return;
    }
    Append(static_cast<std::uint32_t>(kDeferredCopyQueryResults));
    Append(pool);
    Append(count);
    Append(destination);
}

void VKCommandBuffer::NoOperationWithRecord(const void* record)
{
    if (RecordsDirectly())
        return;
    Append(static_cast<std::uint32_t>(kDeferredNoOperationWithRecord));
    if (std::uint8_t* place = AppendItem(8, kDeferredRecordSize))
        std::memcpy(place, record, kDeferredRecordSize);
}

void VKCommandBuffer::NoOperation()
{
    if (RecordsDirectly())
        return;
    Append(static_cast<std::uint32_t>(kDeferredNoOperation));
}
