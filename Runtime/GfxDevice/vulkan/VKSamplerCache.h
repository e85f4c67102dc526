#pragma once
// The Vulkan device's samplers, shared by every texture with the same sampling state: one
// VKSampler per packed sampler key, made on first request. Any thread may ask; lookups share the
// cache's reader-writer lock, a new sampler is made under it exclusively (so two threads asking
// for one new key make one sampler) and every table access, the sampler pointer read included,
// happens while the lock is held, as a growing table moves its entries. Samplers live until Clear,
// which hands them to the deletion queue.

#include <cstdint>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Containers/LabelledHashAllocator.h"
#include "Runtime/GfxDevice/vulkan/VKResource.h"
#include "Runtime/GfxDevice/vulkan/VKSamplerKeys.h"
#include "Runtime/VirtualFileSystem/ReadWriteLock.h"

class VKSampler : public VKResource
{
public:
    VKSampler(VkDevice device, PackedSamplerKey key, VkSampler sampler)
        : m_Device(device), m_Key(key), m_Sampler(sampler)
    {
    }
    ~VKSampler() override;

    PackedSamplerKey GetKey() const { return m_Key; }
    VkSampler GetHandle() const { return m_Sampler; }

private:
    VkDevice m_Device;
    PackedSamplerKey m_Key;
    VkSampler m_Sampler;
};

struct SamplerKeyHash
{
    std::size_t operator()(PackedSamplerKey key) const;
};

class SamplerCache
{
public:
    // maxAnisotropy: the device's limit, 1 when anisotropic filtering is not enabled; mip biases
    // are kept within the device's maxLodBias either way (a bias that is no number is 0).
    SamplerCache(DeferredReleaseQueue& releaseQueue, int maxAnisotropy, float maxLodBias);
    ~SamplerCache();
    SamplerCache(const SamplerCache&) = delete;
    SamplerCache& operator=(const SamplerCache&) = delete;

    // The sampler of the key, made when absent; null when Vulkan refused to make it (reported, and
    // tried again on the next request).
    VKSampler* GetOrCreate(PackedSamplerKey key, VkDevice device);
    // Releases every sampler and empties the table.
    void Clear();

    std::size_t GetCount();
    // The Vulkan samplers made so far (for the tests and the device's statistics).
    std::uint64_t GetCreatedCount() const { return m_Created.load(std::memory_order_relaxed); }

private:
    typedef google::dense_hash_map<
        PackedSamplerKey, VKSampler*, SamplerKeyHash, std::equal_to<PackedSamplerKey>,
        LabelledHashAllocator<std::pair<const PackedSamplerKey, VKSampler*>, kMemGfxDevice>>
        Table;
    static void InitTable(Table& table);

    DeferredReleaseQueue& m_ReleaseQueue;
    int m_MaxAnisotropy;
    float m_MaxLodBias;
    Table m_Table;
    ReadWriteLock m_Lock;
    std::atomic<std::uint64_t> m_Created{0};
};
