#include "Runtime/GfxDevice/vulkan/VKSamplerCache.h"

#include <algorithm>
#include <cmath>

#include <xxhash.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/vulkan/VKResult.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/GfxDevice/vulkan/VKSamplerCache";
constexpr PackedSamplerKey kEmptyKey = 0xFEFEFEFEFEFEFEFEull;
constexpr PackedSamplerKey kDeletedKey = 0xFFFFFFFFFFFFFFFFull;
constexpr std::uint32_t kSamplerHashSeed = 0x8F37154Bu;
constexpr std::size_t kInitialBuckets = 32;
} // namespace

VKSampler::~VKSampler()
{
    if (m_Sampler != VK_NULL_HANDLE)
        g_VulkanAPI.vkDestroySampler(m_Device, m_Sampler, nullptr);
}

std::size_t SamplerKeyHash::operator()(PackedSamplerKey key) const
{
    return XXH32(&key, sizeof(key), kSamplerHashSeed);
}

void SamplerCache::InitTable(Table& table)
{
    table.set_empty_key(kEmptyKey);
    table.set_deleted_key(kDeletedKey);
}

SamplerCache::SamplerCache(DeferredReleaseQueue& releaseQueue, int maxAnisotropy, float maxLodBias)
    : m_ReleaseQueue(releaseQueue), m_MaxAnisotropy(maxAnisotropy), m_MaxLodBias(maxLodBias),
      m_Table(kInitialBuckets)
{
    InitTable(m_Table);
}

SamplerCache::~SamplerCache()
{
    Clear();
}

VKSampler* SamplerCache::GetOrCreate(PackedSamplerKey key, VkDevice device)
{
    // The reserved keys name no sampler state a description can pack to (the wrap bits of byte 2
    // never reach bits 2-7), but guard the table anyway.
    if (key == kEmptyKey || key == kDeletedKey)
        return nullptr;
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        Table::const_iterator found = m_Table.find(key);
        if (found != m_Table.end())
            return found->second;
    }
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    Table::const_iterator found = m_Table.find(key);
    if (found != m_Table.end())
        return found->second;
    VkSamplerCreateInfo info;
    BuildSamplerCreateInfo(info, key, m_MaxAnisotropy);
    info.mipLodBias =
        std::isnan(info.mipLodBias) ? 0.0f : std::clamp(info.mipLodBias, -m_MaxLodBias, m_MaxLodBias);
    VkSampler handle = VK_NULL_HANDLE;
    if (!CheckVulkanResult(g_VulkanAPI.vkCreateSampler(device, &info, nullptr, &handle), kSourceFile,
                           __LINE__) ||
        handle == VK_NULL_HANDLE)
        return nullptr;
    m_Created.fetch_add(1, std::memory_order_relaxed);
    VKSampler* sampler = MOXEL_NEW(VKSampler, kMemGfxDevice, device, key, handle);
    m_Table[key] = sampler;
    return sampler;
}

void SamplerCache::Clear()
{
    Table old(kInitialBuckets);
    InitTable(old);
    {
        ReadWriteLock::AutoWriteLock lock(m_Lock);
        old.swap(m_Table);
    }
    for (const auto& entry : old)
        m_ReleaseQueue.Release(entry.second);
}

std::size_t SamplerCache::GetCount()
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    return m_Table.size();
}
