#include "Runtime/Graphics/RenderSurfaceOwnerMap.h"

#include <atomic>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<RenderSurfaceOwnerMap*> s_OwnerMap{nullptr};

std::uint64_t KeyOf(RenderSurfaceHandle surface)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(surface.object));
}

using ReadScope = ReadWriteSpinLockReadScope;
using WriteScope = ReadWriteSpinLockWriteScope;
} // namespace

RenderSurfaceOwnerMap::RenderSurfaceOwnerMap()
{
    Rebuild(kMinimumBuckets);
}

RenderSurfaceOwnerMap::~RenderSurfaceOwnerMap()
{
    if (m_Slots != nullptr)
        FreeWithLabel(m_Slots, kMemSTL);
}

std::uint64_t RenderSurfaceOwnerMap::HomeSlot(std::uint64_t key, std::uint64_t bucketCount)
{
    return (key * 0x106689D45497FDB5ull) & (bucketCount - 1);
}

const RenderSurfaceOwnerMap::Slot* RenderSurfaceOwnerMap::FindSlot(std::uint64_t key) const
{
    if (m_ElementCount == m_DeletedCount)
        return nullptr;
    const std::uint64_t mask = m_BucketCount - 1;
    std::uint64_t index = HomeSlot(key, m_BucketCount);
    for (std::uint64_t probe = 1; probe <= m_BucketCount; ++probe)
    {
        const Slot& slot = m_Slots[index];
        if (slot.key == key)
            return &slot;
        if (slot.key == kEmptyKey)
            return nullptr;
        index = (index + probe) & mask;
    }
    return nullptr;
}

void RenderSurfaceOwnerMap::Rebuild(std::uint64_t bucketCount)
{
    Slot* slots = static_cast<Slot*>(MOXEL_MALLOC_ALIGNED(kMemSTL, bucketCount * sizeof(Slot), 16));
    for (std::uint64_t i = 0; i < bucketCount; ++i)
        slots[i] = m_EmptySlot;
    const std::uint64_t mask = bucketCount - 1;
    std::uint64_t live = 0;
    for (std::uint64_t i = 0; i < m_BucketCount; ++i)
    {
        const Slot& slot = m_Slots[i];
        if (slot.key == kEmptyKey || slot.key == kDeletedKey)
            continue;
        std::uint64_t index = HomeSlot(slot.key, bucketCount);
        for (std::uint64_t probe = 1; slots[index].key != kEmptyKey; ++probe)
            index = (index + probe) & mask;
        slots[index] = slot;
        ++live;
    }
    if (m_Slots != nullptr)
        FreeWithLabel(m_Slots, kMemSTL);
    m_Slots = slots;
    m_BucketCount = bucketCount;
    m_ElementCount = live;
    m_DeletedCount = 0;
    m_GrowThreshold = bucketCount / 2;
    m_ShrinkThreshold = bucketCount / 5;
}

void RenderSurfaceOwnerMap::ResizeBeforeInsert(bool newKey)
{
    const std::uint64_t live = m_ElementCount - m_DeletedCount;
    if (m_ConsiderShrink)
    {
        m_ConsiderShrink = false;
        if (live < m_ShrinkThreshold && m_BucketCount > kMinimumBuckets)
        {
            std::uint64_t buckets = m_BucketCount / 2;
            while (buckets > kMinimumBuckets && live < buckets / 5)
                buckets /= 2;
            Rebuild(buckets);
        }
    }
    if (!newKey || m_ElementCount + 1 <= m_GrowThreshold)
        return;
    std::uint64_t buckets = kMinimumBuckets;
    while (live + 1 >= buckets / 2)
        buckets *= 2;
    Rebuild(buckets);
}

void RenderSurfaceOwnerMap::Insert(RenderSurfaceHandle surface, RenderTexture* owner)
{
    const std::uint64_t key = KeyOf(surface);
    if (key == 0)
        return;
    if (key == kEmptyKey || key == kDeletedKey)
    {
        ErrorString("RenderSurfaceOwnerMap: a render surface handle cannot take a reserved key");
        return;
    }
    WriteScope lock(m_Lock);
    Slot* existing = const_cast<Slot*>(FindSlot(key));
    ResizeBeforeInsert(existing == nullptr);
    if (existing != nullptr)
    {
        // A rebuild moved the slots.
        const_cast<Slot*>(FindSlot(key))->owner = owner;
        return;
    }
    const std::uint64_t mask = m_BucketCount - 1;
    std::uint64_t index = HomeSlot(key, m_BucketCount);
    Slot* firstDeleted = nullptr;
    for (std::uint64_t probe = 1; m_Slots[index].key != kEmptyKey; ++probe)
    {
        if (m_Slots[index].key == kDeletedKey && firstDeleted == nullptr)
            firstDeleted = &m_Slots[index];
        index = (index + probe) & mask;
    }
    if (firstDeleted != nullptr)
    {
        *firstDeleted = Slot{key, owner};
        --m_DeletedCount;
        return;
    }
    m_Slots[index] = Slot{key, owner};
    ++m_ElementCount;
}

void RenderSurfaceOwnerMap::Erase(RenderSurfaceHandle surface)
{
    const std::uint64_t key = KeyOf(surface);
    if (key == 0 || key == kEmptyKey || key == kDeletedKey)
        return;
    WriteScope lock(m_Lock);
    Slot* slot = const_cast<Slot*>(FindSlot(key));
    if (slot == nullptr)
        return;
    *slot = m_DeletedSlot;
    ++m_DeletedCount;
    m_ConsiderShrink = true;
}

RenderTexture* RenderSurfaceOwnerMap::Find(RenderSurfaceHandle surface) const
{
    const std::uint64_t key = KeyOf(surface);
    if (key == kEmptyKey || key == kDeletedKey)
        return nullptr;
    ReadScope lock(m_Lock);
    const Slot* slot = FindSlot(key);
    return slot != nullptr ? slot->owner : nullptr;
}

void CreateRenderSurfaceOwnerMap()
{
    DestroyRenderSurfaceOwnerMap();
    s_OwnerMap.store(MOXEL_NEW(RenderSurfaceOwnerMap, kMemRenderer), std::memory_order_release);
}

void DestroyRenderSurfaceOwnerMap()
{
    MOXEL_DELETE(s_OwnerMap.exchange(nullptr, std::memory_order_acq_rel), kMemRenderer);
}

RenderSurfaceOwnerMap* GetRenderSurfaceOwnerMap()
{
    return s_OwnerMap.load(std::memory_order_acquire);
}
