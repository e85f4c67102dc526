#pragma once
// Device memory for the Vulkan device's buffers and images. VKAllocation is the record a resource
// keeps; a DeviceMemoryAllocator hands them out. The default allocator makes one Vulkan allocation
// per request (mapped when host-visible); the sub-allocating one carves small requests out of
// chunks of one memory type with a buddy allocator and gives larger or oddly aligned ones a
// dedicated allocation. Allocation and free may come from any thread.

#include <cstdint>

#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"
#include "Runtime/Graphics/BuddyAllocator.h"
#include "Runtime/Threads/Mutex.h"

// Empty (a failed allocation) when memory and offset are both zero; every field is then zero.
struct VKAllocation
{
    VkDeviceMemory memory;
    std::uint64_t offset;
    std::uint64_t size; // the request for a dedicated allocation, the buddy block for a sub-allocation
    void* mapped;       // the CPU address of the first byte when host-visible, else null
    std::uint32_t propertyFlags;
    std::uint32_t memoryTypeIndex;
    std::uint32_t subAllocation; // the buddy handle; 0 for a dedicated allocation
};

inline bool IsEmptyAllocation(const VKAllocation& allocation)
{
    return allocation.memory == VK_NULL_HANDLE && allocation.offset == 0;
}

// Same memory and same offset.
bool IsSameAllocation(const VKAllocation& a, const VKAllocation& b);

class DeviceMemoryAllocator
{
public:
    virtual ~DeviceMemoryAllocator() = default;
    virtual VKAllocation Allocate(VkDevice device, const VkPhysicalDeviceMemoryProperties* properties,
                                  std::uint64_t size, std::uint32_t memoryTypeIndex, std::uint64_t alignment) = 0;
    virtual void Free(VkDevice device, const VKAllocation& allocation) = 0;
};

// One Vulkan allocation per request; the process's one instance.
DeviceMemoryAllocator& GetDefaultMemoryAllocator();

// The chunks of one memory type: made on the type's first request, each published only once its
// memory exists.
struct MemoryTypeHeap
{
    Mutex chunkMutex;
    VkDevice device = VK_NULL_HANDLE;
    BuddyAllocator buddy;
    VKAllocation* chunks = nullptr;                 // chunkCount records, zero until made
    std::atomic<const VKAllocation*>* published = nullptr; // chunkCount pointers, null until made
};

class SubAllocatingMemoryAllocator : public DeviceMemoryAllocator
{
public:
    static constexpr int kMemoryTypeCount = 32;

    SubAllocatingMemoryAllocator(int minBlock, int chunkSize, int chunkCount);
    ~SubAllocatingMemoryAllocator() override;
    SubAllocatingMemoryAllocator(const SubAllocatingMemoryAllocator&) = delete;
    SubAllocatingMemoryAllocator& operator=(const SubAllocatingMemoryAllocator&) = delete;

    VKAllocation Allocate(VkDevice device, const VkPhysicalDeviceMemoryProperties* properties, std::uint64_t size,
                          std::uint32_t memoryTypeIndex, std::uint64_t alignment) override;
    void Free(VkDevice device, const VKAllocation& allocation) override;

    // The heap of the memory type, null before its first request.
    const MemoryTypeHeap* GetMemoryTypeHeap(std::uint32_t memoryTypeIndex) const;

private:
    MemoryTypeHeap* GetOrCreateHeap(VkDevice device, const VkPhysicalDeviceMemoryProperties* properties,
                                    std::uint32_t memoryTypeIndex, std::uint64_t alignment);
    const VKAllocation* GetOrCreateChunk(MemoryTypeHeap& heap, const VkPhysicalDeviceMemoryProperties* properties,
                                         std::uint32_t memoryTypeIndex, std::uint32_t chunkIndex);

    int m_MinBlock;
    int m_ChunkSize;
    int m_ChunkCount;
    std::atomic<MemoryTypeHeap*> m_Heaps[kMemoryTypeCount] = {};
    Mutex m_HeapMutex;
};

// The lowest memory type below 32 whose bit is in typeBits and whose flags hold every required
// flag; -1 when there is none.
int FindMemoryType(const VkPhysicalDeviceMemoryProperties& properties, std::uint32_t typeBits,
                   VkMemoryPropertyFlags required);

// Memory for the buffer or image from the allocator, bound to it; empty (and nothing bound) for a
// null object, when no memory type fits or when the allocation fails.
VKAllocation AllocateBufferMemory(VkDevice device, const VkPhysicalDeviceMemoryProperties* properties,
                                  DeviceMemoryAllocator& allocator, VkBuffer buffer, VkMemoryPropertyFlags required);
VKAllocation AllocateImageMemory(VkDevice device, const VkPhysicalDeviceMemoryProperties* properties,
                                 DeviceMemoryAllocator& allocator, VkImage image, VkMemoryPropertyFlags required);

// The range of the allocation from offset over size bytes (VK_WHOLE_SIZE: to the allocation's end),
// clamped to the allocation and widened to whole non-coherent atoms (a power of two), its end kept
// inside the allocation (the end of a dedicated allocation is that of its memory), as
// vkFlushMappedMemoryRanges needs. The first form covers the whole allocation.
VkMappedMemoryRange MakeMappedRange(const VKAllocation& allocation, VkDeviceSize atomSize);
VkMappedMemoryRange MakeMappedRange(const VKAllocation& allocation, std::uint64_t offset, std::uint64_t size,
                                    VkDeviceSize atomSize);

// One flush or invalidation of the range (as MakeMappedRange, with the context's atom size); nothing
// for an empty allocation or range.
void FlushAllocation(VkDevice device, const VKAllocation& allocation, std::uint64_t offset, std::uint64_t size);
void InvalidateAllocation(VkDevice device, const VKAllocation& allocation, std::uint64_t offset, std::uint64_t size);
