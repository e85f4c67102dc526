#include "Runtime/GfxDevice/vulkan/PipelineTable.h"

#include <xxhash.h>


namespace
{
VkDevice s_PipelineDevice = VK_NULL_HANDLE;
VkPipelineCache s_PipelineCache = VK_NULL_HANDLE;
} // namespace

std::uint32_t HashPipelineKey(const GraphicsPipelineKey& key)
{
    return XXH32(&key, sizeof(key), kPipelineKeyHashSeed);
}

void SetPipelineDevice(VkDevice device)
{
    s_PipelineDevice = device;
}

void SetPipelineCache(VkPipelineCache cache)
{
    s_PipelineCache = cache;
}

VkDevice GetPipelineDevice()
{
    return s_PipelineDevice;
}

VkPipelineCache GetPipelineCache()
{
    return s_PipelineCache;
}

VkPipeline PipelineTable::FindOrCreate(const GraphicsPipelineKey& key, CreateFunction create, void* userData)
{
    const std::uint32_t hash = HashPipelineKey(key);
    VkPipeline pipeline = VK_NULL_HANDLE;
    if (m_Table.Find(key, hash, pipeline) && pipeline != VK_NULL_HANDLE)
        return pipeline;

    Mutex::AutoLock lock(m_Table.GetMutex());
    if (const VkPipeline* found = m_Table.FindLocked(key, hash))
        return *found;
    const GraphicsPipelineKey copy = key;
    pipeline = create(copy, userData);
    m_Table.InsertLocked(copy, hash, pipeline);
    return pipeline;
}

void PipelineTable::DestroyPipelines()
{
    Mutex::AutoLock lock(m_Table.GetMutex());
    m_Table.ForEachLocked([](const GraphicsPipelineKey&, VkPipeline pipeline) {
        if (pipeline != VK_NULL_HANDLE)
            g_VulkanAPI.vkDestroyPipeline(s_PipelineDevice, pipeline, nullptr);
    });
    m_Table.ResetLocked();
}
