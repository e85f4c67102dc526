#pragma once
// The descriptor pools of one program: sets are allocated from the current pool until it cannot
// hold the next one, then from a new pool sized three halves of what the full one used plus the
// request. Pools are never reset or freed while the program lives (sets are reused through the
// program's free lists instead); the index of the current pool only moves forward. Any recording
// thread may allocate: one mutex over the chain.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/DescriptorSetWrite.h"
#include "Runtime/Threads/Mutex.h"

struct DescriptorPoolRecord
{
    VkDescriptorPool pool;
    std::uint32_t used[kDescriptorTypeCount];
    std::uint32_t setCount;
    std::uint32_t capacity[kDescriptorTypeCount];
    std::uint32_t maxSets;
};

class DescriptorPoolChain
{
public:
    // The first pool is made at once when the device is given.
    explicit DescriptorPoolChain(VkDevice device);
    ~DescriptorPoolChain();
    DescriptorPoolChain(const DescriptorPoolChain&) = delete;
    DescriptorPoolChain& operator=(const DescriptorPoolChain&) = delete;

    // A set of the layout; null (reported) when no pool can be made or Vulkan refuses the set.
    VkDescriptorSet AllocateSet(VkDescriptorSetLayout layout, const DescriptorTypeCounts& counts);

    std::size_t GetPoolCount() const { return m_Pools.size(); }
    const DescriptorPoolRecord& GetPool(std::size_t index) const { return *m_Pools[index]; }
    std::uint32_t GetCurrentIndex() const { return m_Current; }

private:
    static bool CanHold(const DescriptorPoolRecord& pool, const DescriptorTypeCounts& counts);
    // A pool after the full one (null for the first) with room for the request; null when Vulkan
    // refuses it.
    DescriptorPoolRecord* AddPool(const DescriptorPoolRecord* full, const DescriptorTypeCounts& counts);

    VkDevice m_Device;
    dynamic_array<DescriptorPoolRecord*> m_Pools = dynamic_array<DescriptorPoolRecord*>(kMemGfxDevice);
    std::uint32_t m_Current = 0;
    Mutex m_Mutex;
};
