// Device memory on lavapipe under the validation layer (which also reports any memory still alive
// when the device is destroyed), with vkAllocateMemory watched to see which Vulkan allocations the
// allocators make; the range arithmetic and the memory-type choice on memory properties of our own.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VKDeviceMemory.h"

namespace
{
std::vector<VkDeviceSize> s_AllocationSizes;
PFN_vkAllocateMemory s_RealAllocateMemory = nullptr;

// Records each request; refuses what no test should really allocate.
VKAPI_ATTR VkResult VKAPI_CALL RecordingAllocateMemory(VkDevice device, const VkMemoryAllocateInfo* info,
                                                       const VkAllocationCallbacks* callbacks, VkDeviceMemory* memory)
{
    s_AllocationSizes.push_back(info->allocationSize);
    if (info->allocationSize >= (VkDeviceSize(1) << 32))
        return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    return s_RealAllocateMemory(device, info, callbacks, memory);
}

class DeviceMemoryTest : public VulkanDeviceTest
{
protected:
    void SetUp() override
    {
        VulkanDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        s_AllocationSizes.clear();
        s_RealAllocateMemory = g_VulkanAPI.vkAllocateMemory;
        g_VulkanAPI.vkAllocateMemory = &RecordingAllocateMemory;
        m_HostType = FindMemoryType(m_MemoryProperties, ~0u, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        ASSERT_GE(m_HostType, 0);
    }
    void TearDown() override
    {
        if (s_RealAllocateMemory != nullptr)
            g_VulkanAPI.vkAllocateMemory = s_RealAllocateMemory;
        VulkanDeviceTest::TearDown();
    }

    VKAllocation Allocate(DeviceMemoryAllocator& allocator, std::uint64_t size, std::uint64_t alignment)
    {
        return allocator.Allocate(m_Device, &m_MemoryProperties, size, static_cast<std::uint32_t>(m_HostType),
                                  alignment);
    }

    int m_HostType = -1;
};
} // namespace

TEST_F(DeviceMemoryTest, SmallRequestsShareChunksAndOthersGetTheirOwnMemory)
{
    SubAllocatingMemoryAllocator allocator(256, 0x40000, 128);
    EXPECT_EQ(allocator.GetMemoryTypeHeap(m_HostType), nullptr);

    const VKAllocation small = Allocate(allocator, 100, 64);
    EXPECT_NE(small.subAllocation, 0u);
    EXPECT_EQ(small.size, 256u);
    EXPECT_EQ(small.offset, 0u);
    EXPECT_NE(small.mapped, nullptr);
    EXPECT_EQ(small.memoryTypeIndex, static_cast<std::uint32_t>(m_HostType));
    EXPECT_EQ(small.propertyFlags, m_MemoryProperties.memoryTypes[m_HostType].propertyFlags);
    EXPECT_EQ(s_AllocationSizes, (std::vector<VkDeviceSize>{0x40000})) << "the type's first chunk at once";
    EXPECT_NE(allocator.GetMemoryTypeHeap(m_HostType), nullptr);

    const VKAllocation aligned = Allocate(allocator, 100, 512);
    EXPECT_EQ(aligned.subAllocation, 0u) << "an alignment above the smallest block";
    EXPECT_EQ(aligned.size, 100u);
    const VKAllocation large = Allocate(allocator, 300 * 1024, 16);
    EXPECT_EQ(large.subAllocation, 0u) << "larger than a chunk";
    EXPECT_EQ(s_AllocationSizes, (std::vector<VkDeviceSize>{0x40000, 100, 300 * 1024}));

    const VKAllocation neighbour = Allocate(allocator, 200, 16);
    EXPECT_EQ(neighbour.memory, small.memory);
    EXPECT_EQ(neighbour.offset, 256u);
    EXPECT_EQ(static_cast<char*>(neighbour.mapped), static_cast<char*>(small.mapped) + 256);
    EXPECT_FALSE(IsSameAllocation(small, neighbour));
    EXPECT_TRUE(IsSameAllocation(small, small));
    EXPECT_EQ(s_AllocationSizes.size(), 3u);

    // 4 GiB and more reaches Vulkan whole (and fails here), never as a small block.
    const std::uint64_t huge = (std::uint64_t(1) << 32) + 100;
    const VKAllocation failed = Allocate(allocator, huge, 16);
    EXPECT_TRUE(IsEmptyAllocation(failed));
    EXPECT_EQ(failed.size, 0u);
    EXPECT_EQ(failed.mapped, nullptr);
    EXPECT_EQ(s_AllocationSizes.back(), huge);

    for (const VKAllocation& allocation : {small, aligned, large, neighbour, failed})
        allocator.Free(m_Device, allocation);
    // A freed block is handed out again.
    const VKAllocation again = Allocate(allocator, 100, 16);
    EXPECT_TRUE(IsSameAllocation(again, small));
    allocator.Free(m_Device, again);
}

TEST_F(DeviceMemoryTest, ChunksAppearWhenFirstUsedAndAFullTypeGetsDedicatedMemory)
{
    SubAllocatingMemoryAllocator allocator(256, 0x40000, 128);
    std::vector<VKAllocation> chunks;
    for (int i = 0; i < 128; ++i)
    {
        chunks.push_back(Allocate(allocator, 0x40000, 16));
        ASSERT_NE(chunks.back().subAllocation, 0u) << i;
        EXPECT_EQ(s_AllocationSizes.size(), static_cast<size_t>(i + 1)) << "one new chunk per whole-chunk block";
    }
    const VKAllocation overflow = Allocate(allocator, 256, 16);
    EXPECT_EQ(overflow.subAllocation, 0u);
    EXPECT_EQ(s_AllocationSizes.back(), 256u);
    for (const VKAllocation& allocation : chunks)
        allocator.Free(m_Device, allocation);
    allocator.Free(m_Device, overflow);
    EXPECT_EQ(s_AllocationSizes.size(), 129u);
}

TEST_F(DeviceMemoryTest, BuffersAndImagesAreBoundToFittingMemory)
{
    SubAllocatingMemoryAllocator allocator(256, 0x40000, 128);
    VkBufferCreateInfo bufferInfo = {};
    bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    bufferInfo.size = 1000;
    bufferInfo.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    ASSERT_EQ(g_VulkanAPI.vkCreateBuffer(m_Device, &bufferInfo, nullptr, &buffer), VK_SUCCESS);
    const VKAllocation bufferMemory = AllocateBufferMemory(m_Device, &m_MemoryProperties, allocator, buffer,
                                                           VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    ASSERT_FALSE(IsEmptyAllocation(bufferMemory));
    ASSERT_NE(bufferMemory.mapped, nullptr);
    std::memset(bufferMemory.mapped, 0x5A, 1000);

    VkImageCreateInfo imageInfo = {};
    imageInfo.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = VK_FORMAT_R8G8B8A8_UNORM;
    imageInfo.extent = {64, 64, 1};
    imageInfo.mipLevels = 1;
    imageInfo.arrayLayers = 1;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
    imageInfo.usage = VK_IMAGE_USAGE_SAMPLED_BIT;
    VkImage image = VK_NULL_HANDLE;
    ASSERT_EQ(g_VulkanAPI.vkCreateImage(m_Device, &imageInfo, nullptr, &image), VK_SUCCESS);
    const VKAllocation imageMemory = AllocateImageMemory(m_Device, &m_MemoryProperties, allocator, image,
                                                         VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    EXPECT_NE(imageMemory.memory, VK_NULL_HANDLE);

    // No memory type of lavapipe is lazily allocated: nothing fits, nothing is bound.
    VkImage unfitting = VK_NULL_HANDLE;
    ASSERT_EQ(g_VulkanAPI.vkCreateImage(m_Device, &imageInfo, nullptr, &unfitting), VK_SUCCESS);
    const size_t requests = s_AllocationSizes.size();
    EXPECT_TRUE(IsEmptyAllocation(AllocateImageMemory(m_Device, &m_MemoryProperties, allocator, unfitting,
                                                      VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT)));
    EXPECT_TRUE(IsEmptyAllocation(AllocateBufferMemory(m_Device, &m_MemoryProperties, allocator, VK_NULL_HANDLE,
                                                       VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT)));
    EXPECT_EQ(s_AllocationSizes.size(), requests);

    g_VulkanAPI.vkDestroyImage(m_Device, unfitting, nullptr);
    g_VulkanAPI.vkDestroyImage(m_Device, image, nullptr);
    g_VulkanAPI.vkDestroyBuffer(m_Device, buffer, nullptr);
    allocator.Free(m_Device, imageMemory);
    allocator.Free(m_Device, bufferMemory);
}

TEST_F(DeviceMemoryTest, FlushesOfAnyRangeAreValid)
{
    // The validation layer checks each range against the atom size and the memory's end.
    SubAllocatingMemoryAllocator allocator(256, 0x40000, 128);
    const VKAllocation dedicated = Allocate(GetDefaultMemoryAllocator(), 1000, 16);
    const VKAllocation first = Allocate(allocator, 100, 16);
    const VKAllocation second = Allocate(allocator, 300, 16);
    ASSERT_NE(second.offset, 0u);
    const struct
    {
        std::uint64_t offset, size;
    } ranges[] = {{3, 10}, {0, 5000}, {990, VK_WHOLE_SIZE}, {999, 1}, {1000, 10}, {0, VK_WHOLE_SIZE}};
    for (const VKAllocation* allocation : {&dedicated, &first, &second})
    {
        for (const auto& range : ranges)
        {
            FlushAllocation(m_Device, *allocation, range.offset, range.size);
            InvalidateAllocation(m_Device, *allocation, range.offset, range.size);
        }
    }
    GetDefaultMemoryAllocator().Free(m_Device, dedicated);
    allocator.Free(m_Device, first);
    allocator.Free(m_Device, second);
}

TEST(MappedRangeTest, RangesAreWholeAtomsInsideTheAllocation)
{
    VKAllocation block = {};
    block.memory = reinterpret_cast<VkDeviceMemory>(std::uintptr_t(0x1000));
    block.offset = 512;
    block.size = 256;
    VKAllocation dedicated = block;
    dedicated.offset = 0;
    dedicated.size = 100;
    const struct
    {
        const VKAllocation* allocation;
        std::uint64_t offset, size;
        VkDeviceSize expectedOffset, expectedSize;
    } cases[] = {
        {&block, 0, 10, 512, 64},
        {&block, 70, 10, 576, 64},
        {&block, 60, 10, 512, 128},        // crosses an atom boundary
        {&block, 250, VK_WHOLE_SIZE, 704, 64},
        {&block, 0, 1000, 512, 256},       // clamped to the allocation
        {&block, 300, 10, 768, 0},         // starts past the end: nothing
        {&dedicated, 90, 10, 64, 36},      // ends at the memory's end
        {&dedicated, 0, VK_WHOLE_SIZE, 0, 100},
    };
    for (const auto& c : cases)
    {
        const VkMappedMemoryRange range = MakeMappedRange(*c.allocation, c.offset, c.size, 64);
        EXPECT_EQ(range.sType, VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE);
        EXPECT_EQ(range.memory, c.allocation->memory);
        EXPECT_EQ(range.size, c.expectedSize) << c.offset << " " << c.size;
        if (c.expectedSize != 0)
        {
            EXPECT_EQ(range.offset, c.expectedOffset) << c.offset << " " << c.size;
        }
    }
    const VkMappedMemoryRange whole = MakeMappedRange(block, 64);
    EXPECT_EQ(whole.offset, 512u);
    EXPECT_EQ(whole.size, 256u);
}

TEST(MemoryTypeChoiceTest, TheLowestTypeWithEveryRequiredFlag)
{
    VkPhysicalDeviceMemoryProperties properties = {};
    properties.memoryTypeCount = 3;
    properties.memoryTypes[0].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    properties.memoryTypes[1].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT; // not coherent
    properties.memoryTypes[2].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    const VkMemoryPropertyFlags visible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    const VkMemoryPropertyFlags coherent = visible | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    const struct
    {
        std::uint32_t typeBits;
        VkMemoryPropertyFlags required;
        int expected;
    } cases[] = {
        {0b111, coherent, 2}, {0b111, visible, 1}, {0b101, visible, 2}, {0b110, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, -1},
        {0b111, 0, 0},        {0b1000, 0, -1},     {~0u, coherent, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindMemoryType(properties, c.typeBits, c.required), c.expected) << c.typeBits << " " << c.required;
}
