#include "Runtime/GfxDevice/vulkan/DescriptorPoolChain.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/vulkan/VKResult.h"

namespace
{
// The pool sizes: a first pool's capacity, and the least a later pool gets of each type.
struct PoolSize
{
    VkDescriptorType type;
    std::uint32_t first;
    std::uint32_t least;
};
constexpr PoolSize kPoolSizes[] = {
    {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1024, 256},
    {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1024, 256},
    {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 512, 128},
    {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 32, 8},
    {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 32, 8},
    {VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER, 32, 8},
    {VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 32, 8},
};
constexpr std::uint32_t kFirstPoolSets = 256;
constexpr std::uint32_t kLeastPoolSets = 64;
} // namespace

DescriptorPoolChain::DescriptorPoolChain(VkDevice device) : m_Device(device)
{
    if (device != VK_NULL_HANDLE)
        AddPool(nullptr, DescriptorTypeCounts{});
}

DescriptorPoolChain::~DescriptorPoolChain()
{
    for (DescriptorPoolRecord* record : m_Pools)
    {
        g_VulkanAPI.vkDestroyDescriptorPool(m_Device, record->pool, nullptr);
        MOXEL_FREE(kMemGfxDevice, record);
    }
}

bool DescriptorPoolChain::CanHold(const DescriptorPoolRecord& pool, const DescriptorTypeCounts& counts)
{
    if (pool.setCount + 1 >= pool.maxSets)
        return false;
    for (int type = 0; type < kDescriptorTypeCount; ++type)
        if (static_cast<std::uint64_t>(pool.used[type]) + counts.counts[type] > pool.capacity[type])
            return false;
    return true;
}

DescriptorPoolRecord* DescriptorPoolChain::AddPool(const DescriptorPoolRecord* full, const DescriptorTypeCounts& counts)
{
    DescriptorPoolRecord* record =
        static_cast<DescriptorPoolRecord*>(MOXEL_MALLOC_ALIGNED(kMemGfxDevice, sizeof(DescriptorPoolRecord), 16));
    *record = {};
    for (const PoolSize& size : kPoolSizes)
    {
        if (full == nullptr)
        {
            record->capacity[size.type] = size.first;
            continue;
        }
        const std::uint64_t grown = (3ull * (full->used[size.type] + counts.counts[size.type])) / 2;
        record->capacity[size.type] = static_cast<std::uint32_t>(std::max<std::uint64_t>(grown, size.least));
    }
    // A request of a type the table does not size still gets room for itself.
    for (int type = 0; type < kDescriptorTypeCount; ++type)
        if (record->capacity[type] < counts.counts[type])
            record->capacity[type] = counts.counts[type];
    record->maxSets = full == nullptr ? kFirstPoolSets
                                      : std::max<std::uint32_t>((3 * (full->setCount + 1)) / 2, kLeastPoolSets);

    VkDescriptorPoolSize sizes[kDescriptorTypeCount];
    std::uint32_t sizeCount = 0;
    for (int type = 0; type < kDescriptorTypeCount; ++type)
        if (record->capacity[type] != 0)
            sizes[sizeCount++] = {static_cast<VkDescriptorType>(type), record->capacity[type]};
    VkDescriptorPoolCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    info.maxSets = record->maxSets;
    info.poolSizeCount = sizeCount;
    info.pPoolSizes = sizes;
    if (!CheckVulkanResult(g_VulkanAPI.vkCreateDescriptorPool(m_Device, &info, nullptr, &record->pool), __FILE__,
                           __LINE__))
    {
        MOXEL_FREE(kMemGfxDevice, record);
        return nullptr;
    }
    m_Pools.push_back(record);
    return record;
}

VkDescriptorSet DescriptorPoolChain::AllocateSet(VkDescriptorSetLayout layout, const DescriptorTypeCounts& counts)
{
    Mutex::AutoLock lock(m_Mutex);
    DescriptorPoolRecord* pool = m_Current < m_Pools.size() ? m_Pools[m_Current] : nullptr;
    if (pool == nullptr || !CanHold(*pool, counts))
    {
        const DescriptorPoolRecord* full = pool;
        if (pool != nullptr)
            ++m_Current;
        pool = m_Current < m_Pools.size() ? m_Pools[m_Current] : AddPool(full, counts);
        if (pool == nullptr || !CanHold(*pool, counts))
            return VK_NULL_HANDLE;
    }
    VkDescriptorSetAllocateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    info.descriptorPool = pool->pool;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    if (!CheckVulkanResult(g_VulkanAPI.vkAllocateDescriptorSets(m_Device, &info, &set), __FILE__, __LINE__))
        return VK_NULL_HANDLE;
    ++pool->setCount;
    for (int type = 0; type < kDescriptorTypeCount; ++type)
        pool->used[type] += counts.counts[type];
    return set;
}
