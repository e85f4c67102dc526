#include "Runtime/GfxDevice/vulkan/VKProgramResources.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/vulkan/VKFence.h"
#include "Runtime/Logging/LogAssert.h"

VKProgramResources::VKProgramResources(VkDevice device, DeferredReleaseQueue* retireQueue)
    : m_Device(device), m_Pools(device)
{
    for (int set = 0; set < kDescriptorSetCount; ++set)
    {
        m_Caches[set] = MOXEL_NEW(SetCache, kMemGfxDevice, retireQueue);
        m_FreeSets[set].set_memory_label(kMemGfxDevice);
    }
    GetResourceListenerRegistry().Register(this, kListenedEvents);
}

VKProgramResources::~VKProgramResources()
{
    GetResourceListenerRegistry().Unregister(this);
    // The pools free their sets with them.
    for (SetCache* cache : m_Caches)
        MOXEL_DELETE(cache, kMemGfxDevice);
}

void VKProgramResources::NoteFrame(std::uint64_t frame)
{
    std::uint64_t newest = m_NewestFrame.load();
    while (newest < frame && !m_NewestFrame.compare_exchange_weak(newest, frame))
    {
    }
}

VkDescriptorSet VKProgramResources::TakeFreeSet(int setIndex)
{
    dynamic_array<FreeSet>& free = m_FreeSets[setIndex];
    const std::uint64_t completed = FrameFences::GetCompletedFrame();
    for (std::size_t i = 0; i < free.size(); ++i)
    {
        if (free[i].lastFrame > completed)
            continue;
        const VkDescriptorSet set = free[i].set;
        free[i] = free.back();
        free.pop_back();
        return set;
    }
    return VK_NULL_HANDLE;
}

VkDescriptorSet VKProgramResources::GetDescriptorSet(int setIndex, DescriptorSetWrite& write, std::uint64_t frame)
{
    if (setIndex < 0 || setIndex >= kDescriptorSetCount)
        return VK_NULL_HANDLE;
    NoteFrame(frame);
    if (write.hash == 0)
        write.hash = HashDescriptorSetWrite(write);
    SetCache& cache = *m_Caches[setIndex];
    VkDescriptorSet set = VK_NULL_HANDLE;
    if (cache.Find(write, write.hash, set) && set != VK_NULL_HANDLE)
        return set;

    Mutex::AutoLock lock(cache.GetMutex());
    if (const VkDescriptorSet* found = cache.FindLocked(write, write.hash))
        return *found;
    set = TakeFreeSet(setIndex);
    if (set == VK_NULL_HANDLE)
        set = m_Pools.AllocateSet(write.layout, m_TypeCounts[setIndex]);
    if (set == VK_NULL_HANDLE)
    {
        if (!m_ReportedFailure.exchange(true))
            ErrorString("Vulkan: could not allocate a descriptor set; draws that need it are skipped");
        return VK_NULL_HANDLE;
    }
    WriteDescriptorSet(set, write, m_Device);
    write.set = set;
    cache.InsertLocked(write, write.hash, set);
    return set;
}

void VKProgramResources::DropSetsReferring(std::uint64_t handle, const std::uint8_t* types, int typeCount,
                                           int wordIndex)
{
    for (int setIndex = 0; setIndex < kDescriptorSetCount; ++setIndex)
    {
        SetCache& cache = *m_Caches[setIndex];
        Mutex::AutoLock lock(cache.GetMutex());
        const auto refers = [&](const DescriptorSetWrite& write, VkDescriptorSet) {
            for (int binding = 0; binding < kDescriptorBindingCount; ++binding)
            {
                if ((write.bindingMask & (1u << binding)) == 0 || write.infos[binding].words[wordIndex] != handle)
                    continue;
                for (int t = 0; t < typeCount; ++t)
                    if (write.types[binding] == types[t])
                        return true;
            }
            return false;
        };
        cache.RemoveLocked(refers, [&](const DescriptorSetWrite&, VkDescriptorSet set) {
            m_FreeSets[setIndex].push_back({set, m_NewestFrame.load()});
        });
    }
}

void VKProgramResources::OnDescriptorBufferDestroyed(VkBuffer buffer)
{
    static const std::uint8_t kTypes[] = {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                          VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC};
    DropSetsReferring(reinterpret_cast<std::uint64_t>(buffer), kTypes, 3, 0);
}

void VKProgramResources::OnImageViewDestroyed(VkImageView view)
{
    static const std::uint8_t kTypes[] = {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE};
    DropSetsReferring(reinterpret_cast<std::uint64_t>(view), kTypes, 2, 1);
}

void VKProgramResources::OnBufferViewDestroyed(VkBufferView view)
{
    static const std::uint8_t kTypes[] = {VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,
                                          VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER};
    DropSetsReferring(reinterpret_cast<std::uint64_t>(view), kTypes, 2, 0);
}
