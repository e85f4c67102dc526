#include "Runtime/GfxDevice/vulkan/VKDeviceMemory.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"

namespace
{
class DefaultMemoryAllocator : public DeviceMemoryAllocator
{
public:
    VKAllocation Allocate(VkDevice device, const VkPhysicalDeviceMemoryProperties* properties, std::uint64_t size,
                          std::uint32_t memoryTypeIndex, std::uint64_t) override
    {
        VKAllocation allocation = {};
        if (memoryTypeIndex >= properties->memoryTypeCount)
            return allocation;
        VkMemoryAllocateInfo info = {};
        info.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
        info.allocationSize = size;
        info.memoryTypeIndex = memoryTypeIndex;
        if (g_VulkanAPI.vkAllocateMemory(device, &info, nullptr, &allocation.memory) != VK_SUCCESS ||
            allocation.memory == VK_NULL_HANDLE)
            return VKAllocation{};
        allocation.size = size;
        allocation.memoryTypeIndex = memoryTypeIndex;
        allocation.propertyFlags = properties->memoryTypes[memoryTypeIndex].propertyFlags;
        if ((allocation.propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0 &&
            g_VulkanAPI.vkMapMemory(device, allocation.memory, 0, VK_WHOLE_SIZE, 0, &allocation.mapped) != VK_SUCCESS)
            allocation.mapped = nullptr;
        return allocation;
    }

    void Free(VkDevice device, const VKAllocation& allocation) override
    {
        if (allocation.mapped != nullptr)
            g_VulkanAPI.vkUnmapMemory(device, allocation.memory);
        if (!IsEmptyAllocation(allocation))
            g_VulkanAPI.vkFreeMemory(device, allocation.memory, nullptr);
    }
};

DefaultMemoryAllocator s_DefaultAllocator;

std::uint32_t RoundUpToPowerOfTwo(std::uint64_t value)
{
    std::uint64_t power = 1;
    while (power < value)
        power <<= 1;
    return static_cast<std::uint32_t>(power);
}

VKAllocation AllocateAndBind(VkDevice device, const VkPhysicalDeviceMemoryProperties* properties,
                             DeviceMemoryAllocator& allocator, const VkMemoryRequirements& requirements,
                             VkMemoryPropertyFlags required)
{
    const int type = FindMemoryType(*properties, requirements.memoryTypeBits, required);
    if (type < 0)
        return VKAllocation{};
    return allocator.Allocate(device, properties, requirements.size, static_cast<std::uint32_t>(type),
                              requirements.alignment);
}
} // namespace

DeviceMemoryAllocator& GetDefaultMemoryAllocator()
{
    return s_DefaultAllocator;
}

bool IsSameAllocation(const VKAllocation& a, const VKAllocation& b)
{
    return a.memory == b.memory && a.offset == b.offset;
}

SubAllocatingMemoryAllocator::SubAllocatingMemoryAllocator(int minBlock, int chunkSize, int chunkCount)
    : m_MinBlock(minBlock), m_ChunkSize(chunkSize), m_ChunkCount(chunkCount)
{
}

SubAllocatingMemoryAllocator::~SubAllocatingMemoryAllocator()
{
    for (std::atomic<MemoryTypeHeap*>& slot : m_Heaps)
    {
        MemoryTypeHeap* heap = slot.load(std::memory_order_acquire);
        if (heap == nullptr)
            continue;
        for (int i = 0; i < m_ChunkCount; ++i)
            s_DefaultAllocator.Free(heap->device, heap->chunks[i]);
        MOXEL_FREE(kMemGfxDevice, heap->chunks);
        MOXEL_FREE(kMemGfxDevice, heap->published);
        MOXEL_DELETE(heap, kMemGfxDevice);
        slot.store(nullptr, std::memory_order_relaxed);
    }
}

MemoryTypeHeap* SubAllocatingMemoryAllocator::GetOrCreateHeap(VkDevice device,
                                                              const VkPhysicalDeviceMemoryProperties* properties,
                                                              std::uint32_t memoryTypeIndex, std::uint64_t alignment)
{
    std::atomic<MemoryTypeHeap*>& slot = m_Heaps[memoryTypeIndex];
    if (MemoryTypeHeap* heap = slot.load(std::memory_order_acquire))
        return heap;
    Mutex::AutoLock lock(m_HeapMutex);
    if (MemoryTypeHeap* heap = slot.load(std::memory_order_acquire))
        return heap;

    MemoryTypeHeap* heap = MOXEL_NEW(MemoryTypeHeap, kMemGfxDevice);
    if (heap == nullptr)
        return nullptr;
    heap->device = device;
    const std::uint64_t smallest = alignment > static_cast<std::uint64_t>(m_MinBlock) ? alignment : m_MinBlock;
    const size_t count = static_cast<size_t>(m_ChunkCount);
    heap->chunks = static_cast<VKAllocation*>(MOXEL_MALLOC_NULL(kMemGfxDevice, count * sizeof(VKAllocation)));
    heap->published = static_cast<std::atomic<const VKAllocation*>*>(
        MOXEL_MALLOC_NULL(kMemGfxDevice, count * sizeof(std::atomic<const VKAllocation*>)));
    if (heap->chunks == nullptr || heap->published == nullptr ||
        !heap->buddy.Init(kMemGfxDevice, RoundUpToPowerOfTwo(smallest), static_cast<std::uint32_t>(m_ChunkSize),
                                static_cast<std::uint32_t>(m_ChunkCount)))
    {
        MOXEL_FREE(kMemGfxDevice, heap->chunks);
        MOXEL_FREE(kMemGfxDevice, heap->published);
        MOXEL_DELETE(heap, kMemGfxDevice);
        return nullptr;
    }
    for (size_t i = 0; i < count; ++i)
    {
        heap->chunks[i] = VKAllocation{};
        new (&heap->published[i]) std::atomic<const VKAllocation*>(nullptr);
    }
    // The first chunk is made at once.
    heap->chunks[0] = s_DefaultAllocator.Allocate(device, properties, heap->buddy.GetLargestBlock(), memoryTypeIndex, 0);
    heap->published[0].store(&heap->chunks[0], std::memory_order_release);
    slot.store(heap, std::memory_order_release);
    return heap;
}

const VKAllocation* SubAllocatingMemoryAllocator::GetOrCreateChunk(MemoryTypeHeap& heap,
                                                                   const VkPhysicalDeviceMemoryProperties* properties,
                                                                   std::uint32_t memoryTypeIndex,
                                                                   std::uint32_t chunkIndex)
{
    if (const VKAllocation* chunk = heap.published[chunkIndex].load(std::memory_order_acquire))
        return chunk;
    Mutex::AutoLock lock(heap.chunkMutex);
    if (const VKAllocation* chunk = heap.published[chunkIndex].load(std::memory_order_acquire))
        return chunk;
    heap.chunks[chunkIndex] =
        s_DefaultAllocator.Allocate(heap.device, properties, heap.buddy.GetLargestBlock(), memoryTypeIndex, 0);
    heap.published[chunkIndex].store(&heap.chunks[chunkIndex], std::memory_order_release);
    return &heap.chunks[chunkIndex];
}

VKAllocation SubAllocatingMemoryAllocator::Allocate(VkDevice device, const VkPhysicalDeviceMemoryProperties* properties,
                                                    std::uint64_t size, std::uint32_t memoryTypeIndex,
                                                    std::uint64_t alignment)
{
    if (memoryTypeIndex >= kMemoryTypeCount || memoryTypeIndex >= properties->memoryTypeCount)
        return VKAllocation{};
    MemoryTypeHeap* heap = GetOrCreateHeap(device, properties, memoryTypeIndex, alignment);
    if (heap == nullptr || alignment > heap->buddy.GetSmallestBlock())
        return s_DefaultAllocator.Allocate(device, properties, size, memoryTypeIndex, alignment);
    // The buddy allocator takes the whole 64-bit size, so a request of 4 GiB or more is no small one.
    const std::uint32_t handle = heap->buddy.Allocate(size);
    if (handle == 0)
        return s_DefaultAllocator.Allocate(device, properties, size, memoryTypeIndex, alignment);

    const std::uint32_t byteOffset = BuddyAllocator::GetOffset(handle);
    const std::uint32_t chunkBytes = heap->buddy.GetLargestBlock();
    const std::uint32_t chunkIndex = byteOffset / chunkBytes;
    const std::uint32_t offsetInChunk = byteOffset & (chunkBytes - 1);
    const VKAllocation* chunk = GetOrCreateChunk(*heap, properties, memoryTypeIndex, chunkIndex);
    if (IsEmptyAllocation(*chunk))
    {
        heap->buddy.Free(handle);
        return s_DefaultAllocator.Allocate(device, properties, size, memoryTypeIndex, alignment);
    }
    VKAllocation allocation = {};
    allocation.memory = chunk->memory;
    allocation.offset = offsetInChunk;
    allocation.size = heap->buddy.GetSize(handle);
    allocation.mapped = chunk->mapped != nullptr ? static_cast<char*>(chunk->mapped) + offsetInChunk : nullptr;
    allocation.propertyFlags = chunk->propertyFlags;
    allocation.memoryTypeIndex = memoryTypeIndex;
    allocation.subAllocation = handle;
    return allocation;
}

void SubAllocatingMemoryAllocator::Free(VkDevice device, const VKAllocation& allocation)
{
    if (allocation.subAllocation == 0)
    {
        s_DefaultAllocator.Free(device, allocation);
        return;
    }
    if (allocation.memoryTypeIndex >= kMemoryTypeCount)
        return;
    if (MemoryTypeHeap* heap = m_Heaps[allocation.memoryTypeIndex].load(std::memory_order_acquire))
        heap->buddy.Free(allocation.subAllocation);
}

const MemoryTypeHeap* SubAllocatingMemoryAllocator::GetMemoryTypeHeap(std::uint32_t memoryTypeIndex) const
{
    if (memoryTypeIndex >= kMemoryTypeCount)
        return nullptr;
    return m_Heaps[memoryTypeIndex].load(std::memory_order_acquire);
}

int FindMemoryType(const VkPhysicalDeviceMemoryProperties& properties, std::uint32_t typeBits,
                   VkMemoryPropertyFlags required)
{
    for (std::uint32_t i = 0; i < 32 && i < properties.memoryTypeCount; ++i)
    {
        if ((typeBits & (1u << i)) != 0 && (properties.memoryTypes[i].propertyFlags & required) == required)
            return static_cast<int>(i);
    }
    return -1;
}

VKAllocation AllocateBufferMemory(VkDevice device, const VkPhysicalDeviceMemoryProperties* properties,
                                  DeviceMemoryAllocator& allocator, VkBuffer buffer, VkMemoryPropertyFlags required)
{
    if (buffer == VK_NULL_HANDLE)
        return VKAllocation{};
    VkMemoryRequirements requirements = {};
    g_VulkanAPI.vkGetBufferMemoryRequirements(device, buffer, &requirements);
    VKAllocation allocation = AllocateAndBind(device, properties, allocator, requirements, required);
    if (!IsEmptyAllocation(allocation))
        g_VulkanAPI.vkBindBufferMemory(device, buffer, allocation.memory, allocation.offset);
    return allocation;
}

VKAllocation AllocateImageMemory(VkDevice device, const VkPhysicalDeviceMemoryProperties* properties,
                                 DeviceMemoryAllocator& allocator, VkImage image, VkMemoryPropertyFlags required)
{
    if (image == VK_NULL_HANDLE)
        return VKAllocation{};
    VkMemoryRequirements requirements = {};
    g_VulkanAPI.vkGetImageMemoryRequirements(device, image, &requirements);
    VKAllocation allocation = AllocateAndBind(device, properties, allocator, requirements, required);
    if (!IsEmptyAllocation(allocation))
        g_VulkanAPI.vkBindImageMemory(device, image, allocation.memory, allocation.offset);
    return allocation;
}

VkMappedMemoryRange MakeMappedRange(const VKAllocation& allocation, VkDeviceSize atomSize)
{
    return MakeMappedRange(allocation, 0, allocation.size, atomSize);
}

VkMappedMemoryRange MakeMappedRange(const VKAllocation& allocation, std::uint64_t offset, std::uint64_t size,
                                    VkDeviceSize atomSize)
{
    VkMappedMemoryRange range = {};
    range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    range.memory = allocation.memory;
    const std::uint64_t atom = atomSize != 0 ? atomSize : 1;
    const std::uint64_t start = offset < allocation.size ? offset : allocation.size;
    const std::uint64_t room = allocation.size - start;
    const std::uint64_t length = size == VK_WHOLE_SIZE || size > room ? room : size;
    // Whole atoms of the memory object, kept inside the allocation.
    const std::uint64_t first = (allocation.offset + start) & ~(atom - 1);
    std::uint64_t last = (allocation.offset + start + length + atom - 1) & ~(atom - 1);
    const std::uint64_t allocationStart = allocation.offset & ~(atom - 1);
    const std::uint64_t allocationEnd = allocation.offset + allocation.size;
    if (last > allocationEnd)
        last = allocationEnd;
    range.offset = first > allocationStart ? first : allocationStart;
    range.size = length == 0 ? 0 : last - range.offset;
    return range;
}

void FlushAllocation(VkDevice device, const VKAllocation& allocation, std::uint64_t offset, std::uint64_t size)
{
    const VkMappedMemoryRange range =
        MakeMappedRange(allocation, offset, size, GetVulkanContext().nonCoherentAtomSize);
    if (!IsEmptyAllocation(allocation) && range.size != 0)
        g_VulkanAPI.vkFlushMappedMemoryRanges(device, 1, &range);
}

void InvalidateAllocation(VkDevice device, const VKAllocation& allocation, std::uint64_t offset, std::uint64_t size)
{
    const VkMappedMemoryRange range =
        MakeMappedRange(allocation, offset, size, GetVulkanContext().nonCoherentAtomSize);
    if (!IsEmptyAllocation(allocation) && range.size != 0)
        g_VulkanAPI.vkInvalidateMappedMemoryRanges(device, 1, &range);
}
