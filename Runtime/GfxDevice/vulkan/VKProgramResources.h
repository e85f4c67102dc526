#pragma once
// The part shared by graphics and compute programs that gives a program its descriptor sets: up to
// four set layouts with each set's binding types and descriptor counts, the pipeline layout, one
// cache of written sets per set index, free lists of sets that may be rewritten, and the chain of
// descriptor pools. It listens for the destruction of buffers, image views and buffer views, so
// that no cached set keeps referring to a destroyed object: such sets leave the cache for the free
// list of their set index.
//
// Lookups of cached sets take no lock (PublishedHashTable); a miss takes the set index's mutex,
// then writes a set taken from the free list or the pools. A set leaves the free list only once the
// GPU has completed every frame that may have bound it: dropped sets are stamped with the newest
// frame that looked a set up, and reused when that frame has completed.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/vulkan/DescriptorPoolChain.h"
#include "Runtime/GfxDevice/vulkan/DescriptorSetWrite.h"
#include "Runtime/GfxDevice/vulkan/PublishedHashTable.h"
#include "Runtime/GfxDevice/vulkan/VKResourceListeners.h"

struct DescriptorSetWriteTraits
{
    static std::uint32_t Hash(const DescriptorSetWrite& write) { return write.hash; }
    static bool Equal(const DescriptorSetWrite& stored, const DescriptorSetWrite& probed)
    {
        return stored.usedLength == probed.usedLength && std::memcmp(stored.infos, probed.infos, probed.usedLength) == 0;
    }
};

class VKProgramResources : public ResourceListener
{
public:
    static constexpr std::int32_t kListenedEvents = (1 << kResourceEventDescriptorBufferDestroyed) |
                                                    (1 << kResourceEventImageViewDestroyed) |
                                                    (1 << kResourceEventBufferViewDestroyed);

    // Without a device nothing Vulkan is made (the unsupported program). Tables replaced by growth
    // go to the queue when one is given.
    explicit VKProgramResources(VkDevice device, DeferredReleaseQueue* retireQueue = nullptr);
    ~VKProgramResources() override;
    VKProgramResources(const VKProgramResources&) = delete;
    VKProgramResources& operator=(const VKProgramResources&) = delete;

    // The set holding the record's descriptors, for a command buffer recording the frame; null
    // (reported once) when no set can be had. The record's hash is filled in when it was 0.
    VkDescriptorSet GetDescriptorSet(int setIndex, DescriptorSetWrite& write, std::uint64_t frame);

    void OnDescriptorBufferDestroyed(VkBuffer buffer) override;
    void OnImageViewDestroyed(VkImageView view) override;
    void OnBufferViewDestroyed(VkBufferView view) override;

    VkDevice GetDevice() const { return m_Device; }
    std::size_t GetFreeSetCount(int setIndex) const { return m_FreeSets[setIndex].size(); }
    std::uint64_t GetCachedSetCount(int setIndex) const { return m_Caches[setIndex]->GetLiveCount(); }
    const DescriptorPoolChain& GetPools() const { return m_Pools; }

    // Filled by the program's creation (graphics) or its first dispatch (compute).
    VkDescriptorSetLayout m_SetLayouts[kDescriptorSetCount] = {};
    std::int32_t m_BindingTypes[kDescriptorSetCount][kDescriptorBindingCount] = {};
    DescriptorTypeCounts m_TypeCounts[kDescriptorSetCount] = {};
    std::int32_t m_HighestBinding[kDescriptorSetCount] = {};
    std::uint32_t m_SetCount = 0;
    VkPipelineLayout m_PipelineLayout = VK_NULL_HANDLE;

protected:
    VkDevice m_Device;

private:
    using SetCache = PublishedHashTable<DescriptorSetWrite, VkDescriptorSet, DescriptorSetWriteTraits>;
    struct FreeSet
    {
        VkDescriptorSet set;
        std::uint64_t lastFrame;
    };

    VkDescriptorSet TakeFreeSet(int setIndex);
    void NoteFrame(std::uint64_t frame);
    // Moves every cached set that has a binding of the types referring to the handle to the free
    // lists. wordIndex: which word of the descriptor holds the handle.
    void DropSetsReferring(std::uint64_t handle, const std::uint8_t* types, int typeCount, int wordIndex);

    SetCache* m_Caches[kDescriptorSetCount];
    dynamic_array<FreeSet> m_FreeSets[kDescriptorSetCount];
    DescriptorPoolChain m_Pools;
    std::atomic<std::uint64_t> m_NewestFrame{0};
    std::atomic<bool> m_ReportedFailure{false};
};
