#pragma once
// One version of a Vulkan buffer: a VkBuffer with its own memory (and, for texel buffers, its three
// 32-bit texel views), made by the device's VKBufferAllocator. Versions are destroyed only through
// the deferred release queue, once the GPU has finished with them.

#include <cstdint>

#include "Runtime/GfxDevice/vulkan/VKDeviceMemory.h"
#include "Runtime/GfxDevice/vulkan/VKResource.h"
#include "Runtime/Threads/Mutex.h"

class VKCommandBuffer;
class VKBufferResource;

enum VKTexelViewKind
{
    kVKTexelViewNone = 0,
    kVKTexelViewFloat = 1, // R32_SFLOAT
    kVKTexelViewSInt = 2,  // R32_SINT
    kVKTexelViewUInt = 3,  // R32_UINT
};

// The device's one maker of buffer versions; any thread may create.
class VKBufferAllocator
{
public:
    // Reads the physical device's memory properties once. Memory is carved from chunks of 256 KiB.
    VKBufferAllocator(VkPhysicalDevice physicalDevice, VkDevice device, DeferredReleaseQueue& releaseQueue);
    VKBufferAllocator(const VKBufferAllocator&) = delete;
    VKBufferAllocator& operator=(const VKBufferAllocator&) = delete;

    // A version of the size with the usage in the first memory type that has every required flag;
    // null when the buffer, its memory or the binding cannot be had.
    VKBufferResource* CreateBuffer(std::uint64_t size, VkBufferUsageFlags usage, VkMemoryPropertyFlags required);

    DeferredReleaseQueue& GetReleaseQueue() { return m_ReleaseQueue; }
    VkDevice GetDevice() const { return m_Device; }
    // More than one heap, one of them not device-local: GPU buffers then live apart from
    // host-visible memory and are filled through staging copies.
    bool HasSeparateVideoMemory() const { return m_SeparateVideoMemory; }
    const VkPhysicalDeviceMemoryProperties& GetMemoryProperties() const { return m_MemoryProperties; }

    // What makes the device submit all recorded work and wait for it (read-backs need the GPU done);
    // installed by the device.
    using FinishRenderingFunction = void (*)(void* context);
    void SetFinishRendering(FinishRenderingFunction function, void* context);
    void FinishRendering();

private:
    Mutex m_Mutex;
    VkDevice m_Device;
    SubAllocatingMemoryAllocator m_MemoryAllocator;
    VkPhysicalDeviceMemoryProperties m_MemoryProperties = {};
    bool m_SeparateVideoMemory = false;
    DeferredReleaseQueue& m_ReleaseQueue;
    FinishRenderingFunction m_FinishRendering = nullptr;
    void* m_FinishRenderingContext = nullptr;
};

class VKBufferResource : public VKResource
{
public:
    VKBufferResource(DeviceMemoryAllocator& memoryAllocator, VkDevice device, VkBuffer buffer,
                     const VKAllocation& allocation, VkBufferUsageFlags usage, std::uint64_t size,
                     VkBufferView* texelViews);
    // Announces the views and the buffer to the listeners, destroys them and gives the memory back.
    ~VKBufferResource() override;

    VkBuffer GetBuffer() const { return m_Buffer; }
    const VKAllocation* GetAllocation() const { return &m_Allocation; }
    std::uint64_t GetSize() const { return m_Size; }
    VkBufferUsageFlags GetUsage() const { return m_Usage; }
    std::uint32_t GetPropertyFlags() const { return m_PropertyFlags; }
    bool IsHostVisible() const { return (m_PropertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0; }
    bool IsHostCoherent() const { return (m_PropertyFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0; }
    void* GetMapped() const { return m_Allocation.mapped; }
    // The view of the kind; null for kind 0 or a version without views.
    VkBufferView GetTexelView(int kind) const;

    // Writes length bytes of data (zeros for null data) at offset: in place through the mapping, or,
    // in device-local memory, through a staging version copied on the GPU by the command buffer.
    // False for length 0, a range past the version's end, host-visible memory without a mapping or
    // a staging version that cannot be had.
    bool Upload(const void* data, std::uint64_t length, std::uint64_t offset, VKCommandBuffer& commandBuffer,
                VKBufferAllocator& allocator);

    // Flushes the written range of non-coherent memory.
    void FlushIfNotCoherent(std::uint64_t offset, std::uint64_t length) const;
    void InvalidateIfNotCoherent() const;

private:
    DeviceMemoryAllocator& m_MemoryAllocator;
    VkDevice m_Device;
    VkBuffer m_Buffer;
    VKAllocation m_Allocation;
    VkBufferUsageFlags m_Usage;
    std::uint64_t m_Size;
    std::uint32_t m_PropertyFlags;
    VkBufferView* m_TexelViews; // three, or null
};
