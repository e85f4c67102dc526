#pragma once
// VKCommandBuffer, the recorder through which the Vulkan device records GPU work. It owns one
// command pool and hands out its buffers, and records each operation either straight into the
// open command buffer or, where the recording mode does not allow it there, into a deferred
// command stream of its own. At submission the stream is replayed onto the frame's primary command
// buffer in order: finished secondary buffers are executed, render passes begun and ended, barriers
// batched and transfers issued. So draws can be recorded into secondary buffers inside a render pass
// (also on worker threads), while render-pass boundaries, barriers and copies, which Vulkan does not
// allow there, are ordered on the primary buffer.
//
// A recorder is used by one thread at a time and has no lock. Command buffers are never freed one
// by one: they are recycled after a pool reset, and the stream keeps its capacity across resets,
// so steady recording allocates nothing.
//
// The stream: each item is written at the stream's end rounded up to the item's alignment (4 for
// 32-bit values and structures of 32-bit members, 8 for handles and structures with pointers or
// 64-bit members); padding bytes are left unwritten. A command is a u32 code followed by its
// operands; an array is its u32 count followed by the elements at their alignment. Vulkan
// structures are copied as the 64-bit ABI lays them out.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

enum CommandBufferMode : std::int32_t
{
    // Everything is recorded directly, render passes included (with secondary-buffer contents).
    kCommandBufferPrimary = 0,
    // A secondary buffer for draws inside a render pass; every operation of the recorder is deferred.
    kCommandBufferInsideRenderPass = 1,
    // A secondary buffer for transfers and barriers; render-pass boundaries are deferred.
    kCommandBufferOutsideRenderPass = 2,
    // No buffer is open; everything is deferred.
    kCommandBufferIdle = 3,
};

// The commands of the stream and, after the code, their operands.
enum DeferredCommandCode : std::uint32_t
{
    kDeferredExecuteBuffer = 0,          // VkCommandBuffer
    kDeferredBeginRenderPass = 1,        // VkRenderPassBeginInfo; its VkClearValue entries
    kDeferredEndRenderPass = 2,          // VkRenderPass for a new framebuffer; one for continuing
    kDeferredImageBarriers = 3,          // source stages; destination stages; VkImageMemoryBarrier array
    kDeferredBufferBarriers = 4,         // source stages; destination stages; VkBufferMemoryBarrier array
    kDeferredClearDepthStencilImage = 5, // VkImage; layout; VkClearDepthStencilValue; range array
    kDeferredClearColorImage = 6,        // VkImage; layout; VkClearColorValue; range array
    kDeferredCopyBuffer = 7,             // source; destination; VkBufferCopy array
    kDeferredCopyImage = 8,              // source; its layout; destination; its layout; VkImageCopy array
    kDeferredCopyBufferToImage = 9,      // VkBuffer; VkImage; layout; VkBufferImageCopy array
    kDeferredCopyImageToBuffer = 10,     // VkImage; layout; VkBuffer; VkBufferImageCopy array
    kDeferredBlitImage = 11,             // as copy image with VkImageBlit; then the filter
    kDeferredResolveImage = 12,          // as copy image with VkImageResolve
    kDeferredNoOperationWithRecord = 13, // a 40-byte record
    kDeferredNoOperation = 14,           // nothing
    kDeferredWriteTimestamp = 15,        // stage; VkQueryPool; query
    kDeferredCopyQueryResults = 16,      // VkQueryPool; query count; destination VkBuffer
};

constexpr std::size_t kDeferredRecordSize = 40;

class VKCommandBuffer
{
public:
    VKCommandBuffer(VkDevice device, std::uint32_t queueFamilyIndex);
    ~VKCommandBuffer();
    VKCommandBuffer(const VKCommandBuffer&) = delete;
    VKCommandBuffer& operator=(const VKCommandBuffer&) = delete;

    // A buffer of the pool, recycled when one of the level is free; primary in the primary mode, else
    // secondary.
    VkCommandBuffer AllocateBuffer();
    // Opens a buffer for the mode (one-time submit). A secondary buffer continues the render pass
    // when both the render pass and the framebuffer are given.
    void Begin(CommandBufferMode mode, VkRenderPass renderPass, VkFramebuffer framebuffer);
    // Ends the open buffer and defers its execution; null (and nothing recorded) when none is open.
    VkCommandBuffer End();
    // Makes the pool's buffers reusable (or the pool new, as the capabilities ask), empties the
    // stream and goes idle, for the frame.
    void Reset(std::uint64_t frameNumber);

    void BeginRenderPass(const VkRenderPassBeginInfo& info);
    void EndRenderPass(VkRenderPass forNewFramebuffer, VkRenderPass forSameFramebuffer);

    // Recorded directly when a buffer is open in the primary or outside-render-pass mode, else
    // deferred.
    void PipelineBarrier(VkPipelineStageFlags sourceStages, VkPipelineStageFlags destinationStages,
                         std::uint32_t count, const VkImageMemoryBarrier* barriers);
    void PipelineBarrier(VkPipelineStageFlags sourceStages, VkPipelineStageFlags destinationStages,
                         std::uint32_t count, const VkBufferMemoryBarrier* barriers);
    // The barrier that a new access of a buffer needs after the tracked ones (stages and accesses
    // since the buffer's last barrier, updated here): after a write, a memory barrier; a write
    // after reads, an execution barrier; reads after reads or a first use, none (a read joins the
    // tracked reads).
    void BufferBarrier(VkPipelineStageFlags* trackedStages, VkAccessFlags* trackedAccess, VkBuffer buffer,
                       VkPipelineStageFlags stages, VkAccessFlags access);
    void ClearDepthStencilImage(VkImage image, VkImageLayout layout, const VkClearDepthStencilValue& value,
                                std::uint32_t rangeCount, const VkImageSubresourceRange* ranges);
    void ClearColorImage(VkImage image, VkImageLayout layout, const VkClearColorValue& value, std::uint32_t rangeCount,
                         const VkImageSubresourceRange* ranges);
    void CopyBuffer(VkBuffer source, VkBuffer destination, std::uint32_t count, const VkBufferCopy* regions);
    void CopyImage(VkImage source, VkImageLayout sourceLayout, VkImage destination, VkImageLayout destinationLayout,
                   std::uint32_t count, const VkImageCopy* regions);
    void CopyBufferToImage(VkBuffer source, VkImage destination, VkImageLayout layout, std::uint32_t count,
                           const VkBufferImageCopy* regions);
    void CopyImageToBuffer(VkImage source, VkImageLayout layout, VkBuffer destination, std::uint32_t count,
                           const VkBufferImageCopy* regions);
    void BlitImage(VkImage source, VkImageLayout sourceLayout, VkImage destination, VkImageLayout destinationLayout,
                   std::uint32_t count, const VkImageBlit* regions, VkFilter filter);
    void ResolveImage(VkImage source, VkImageLayout sourceLayout, VkImage destination,
                      VkImageLayout destinationLayout, std::uint32_t count, const VkImageResolve* regions);
    void WriteTimestamp(VkPipelineStageFlagBits stage, VkQueryPool pool, std::uint32_t query);
    // Copies the first count results (64-bit values with availability, 16 bytes each) to offset 0
    // of the buffer, then resets those queries.
    void CopyQueryResults(VkQueryPool pool, std::uint32_t count, VkBuffer destination);
    // Carry no Vulkan work: recorded directly they are nothing, replayed they are skipped.
    void NoOperationWithRecord(const void* record);
    void NoOperation();

    VkCommandBuffer GetCommandBuffer() const { return m_CommandBuffer; }
    CommandBufferMode GetMode() const { return m_Mode; }
    VkRenderPass GetRenderPass() const { return m_RenderPass; }
    VkFramebuffer GetFramebuffer() const { return m_Framebuffer; }
    std::uint64_t GetFrameNumber() const { return m_FrameNumber; }
    const std::uint8_t* GetStreamData() const { return m_Stream; }
    std::size_t GetStreamSize() const { return m_StreamSize; }
    std::size_t GetFreeBufferCount() const { return m_FreeBuffers.size(); }
    std::size_t GetUsedBufferCount() const { return m_UsedBuffers.size(); }

private:
    bool RecordsDirectly() const;
    void CreatePool();
    // Room for an item at the alignment; its place in the stream.
    std::uint8_t* AppendItem(std::size_t alignment, std::size_t size);
    template <class T>
    void Append(const T& value, std::size_t alignment = alignof(T));
    template <class T>
    void AppendArray(std::uint32_t count, const T* items, std::size_t alignment = alignof(T));

    VkCommandBuffer m_CommandBuffer = VK_NULL_HANDLE;
    VkDevice m_Device;
    std::uint32_t m_QueueFamilyIndex;
    CommandBufferMode m_Mode = kCommandBufferIdle;
    // A buffer keeps its level: a recycled one serves only a mode of that level.
    struct PooledBuffer
    {
        VkCommandBuffer buffer;
        VkCommandBufferLevel level;
    };
    dynamic_array<PooledBuffer> m_FreeBuffers;
    dynamic_array<PooledBuffer> m_UsedBuffers;
    VkCommandPool m_CommandPool = VK_NULL_HANDLE;
    std::uint8_t* m_Stream = nullptr;
    std::size_t m_StreamSize = 0;
    std::size_t m_StreamCapacity = 0;
    VkRenderPass m_RenderPass = VK_NULL_HANDLE;
    VkFramebuffer m_Framebuffer = VK_NULL_HANDLE;
    std::uint64_t m_FrameNumber = 0;
};
