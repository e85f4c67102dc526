#pragma once
// The table in which a Vulkan program keeps the pipelines built for it, keyed by
// GraphicsPipelineKey (XXH32 of the 128 bytes, seed 0x8F37154B; power-of-two buckets from 32,
// triangular probing). Lookups of existing pipelines take no lock and may run on any recording
// thread; a miss takes the table's mutex, creates the pipeline once while holding it and publishes
// the entry. A failed creation leaves a null pipeline in the table: it is not tried again and its
// failure is reported once, by the creation itself.
//
// Entries are never removed, so the replaced bucket arrays of growth stay with the table until it is
// destroyed (PublishedHashTable.h).

#include <cstdint>

#include "Runtime/GfxDevice/vulkan/GraphicsPipelineKey.h"
#include "Runtime/GfxDevice/vulkan/PublishedHashTable.h"

constexpr std::uint32_t kPipelineKeyHashSeed = 0x8F37154Bu;
constexpr std::uint64_t kPipelineTableInitialBuckets = kPublishedTableInitialBuckets;

std::uint32_t HashPipelineKey(const GraphicsPipelineKey& key);

// The device-wide device and pipeline cache that every graphics pipeline is made with; set while
// the device is created and destroyed.
void SetPipelineDevice(VkDevice device);
void SetPipelineCache(VkPipelineCache cache);
VkDevice GetPipelineDevice();
VkPipelineCache GetPipelineCache();

struct PipelineKeyTraits
{
    static std::uint32_t Hash(const GraphicsPipelineKey& key) { return HashPipelineKey(key); }
    static bool Equal(const GraphicsPipelineKey& a, const GraphicsPipelineKey& b) { return a == b; }
};

class PipelineTable
{
public:
    // Makes the pipeline of a key; null when it cannot be made.
    using CreateFunction = VkPipeline (*)(const GraphicsPipelineKey& key, void* userData);

    PipelineTable() = default;
    ~PipelineTable() { DestroyPipelines(); }
    PipelineTable(const PipelineTable&) = delete;
    PipelineTable& operator=(const PipelineTable&) = delete;

    // The key's pipeline, made by create (under the table's mutex) at the first lookup; null when
    // that creation failed.
    VkPipeline FindOrCreate(const GraphicsPipelineKey& key, CreateFunction create, void* userData);

    // Destroys every pipeline with the device-wide device and empties the table to 32 buckets.
    void DestroyPipelines();

    std::uint64_t GetBucketCount() const { return m_Table.GetBucketCount(); }
    std::uint64_t GetCount() const { return m_Table.GetLiveCount(); }

private:
    PublishedHashTable<GraphicsPipelineKey, VkPipeline, PipelineKeyTraits> m_Table;
};
