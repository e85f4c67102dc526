#include "Runtime/Assets/AssetReferenceStorage.h"

#include "Runtime/Allocator/InstanceIdMap.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/UnusedAssetReachability.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The storage object, made by the run-time initialiser under its label and alignment.
struct StorageRecord
{
    AssetReferenceStorage* object;
    MemLabelIdentifier label;
    std::size_t alignment;
    const char* name;
};

StorageRecord s_Storage = {nullptr, kMemAssetReference, 16, "AssetReferenceStorage"};
RegisterRuntimeInitializeAndCleanup s_StorageLifetime(&InitializeAssetReferenceStorage,
                                                      &CleanupAssetReferenceStorage, 0, &s_Storage);

StorageRecord& RecordOf(void* userData)
{
    return userData != nullptr ? *static_cast<StorageRecord*>(userData) : s_Storage;
}

// The array grows beyond half full and shrinks below a fifth.
std::size_t GrowThreshold(std::size_t slotCount)
{
    return slotCount / 2;
}
std::size_t ShrinkThreshold(std::size_t slotCount)
{
    return slotCount / 5;
}
} // namespace

AssetReferenceStorage::AssetReferenceStorage()
    : m_Slots(nullptr), m_SlotCount(0), m_LiveCount(0), m_UsedCount(0), m_ShrinkPending(false)
{
    Rebuild(kMinimumSlotCount);
}

AssetReferenceStorage::~AssetReferenceStorage()
{
    MOXEL_FREE(kMemAssetReference, m_Slots);
}

std::uint32_t AssetReferenceStorage::HashKey(InstanceID id)
{
    return InstanceIdHash(static_cast<std::uint32_t>(id));
}

std::ptrdiff_t AssetReferenceStorage::FindSlot(InstanceID id) const
{
    if (m_SlotCount == 0)
        return -1;
    const std::size_t mask = m_SlotCount - 1;
    std::size_t slot = HashKey(id) & mask;
    // Triangular steps visit every slot of a power-of-two array once.
    for (std::size_t step = 1; step <= m_SlotCount; ++step)
    {
        const InstanceID key = m_Slots[slot].key;
        if (key == id)
            return static_cast<std::ptrdiff_t>(slot);
        if (key == kEmptyKey)
            return -1;
        slot = (slot + step) & mask;
    }
    return -1;
}

bool AssetReferenceStorage::Rebuild(std::size_t slotCount)
{
    Slot* slots = static_cast<Slot*>(MOXEL_MALLOC_NULL(kMemAssetReference, slotCount * sizeof(Slot)));
    if (slots == nullptr)
    {
        ErrorString(FormatString("Asset references: no memory for %zu slots", slotCount).c_str());
        return false;
    }
    for (std::size_t i = 0; i < slotCount; ++i)
        slots[i] = Slot{kEmptyKey, 0};

    const std::size_t mask = slotCount - 1;
    for (std::size_t i = 0; i < m_SlotCount; ++i)
    {
        const Slot& old = m_Slots[i];
        if (old.key == kEmptyKey || old.key == kRemovedKey)
            continue;
        std::size_t slot = HashKey(old.key) & mask;
        for (std::size_t step = 1; slots[slot].key != kEmptyKey; ++step)
            slot = (slot + step) & mask;
        slots[slot] = old;
    }
    MOXEL_FREE(kMemAssetReference, m_Slots);
    m_Slots = slots;
    m_SlotCount = slotCount;
    m_UsedCount = m_LiveCount;
    return true;
}

void AssetReferenceStorage::ShrinkIfMostlyEmpty()
{
    if (!m_ShrinkPending)
        return;
    m_ShrinkPending = false;
    if (m_SlotCount <= kMinimumSlotCount || m_LiveCount >= ShrinkThreshold(m_SlotCount))
        return;
    std::size_t slotCount = m_SlotCount / 2;
    while (slotCount > kMinimumSlotCount && m_LiveCount * 5 < slotCount)
        slotCount /= 2;
    Rebuild(slotCount);
}

bool AssetReferenceStorage::MakeRoomForOneMore()
{
    if (m_UsedCount + 1 <= GrowThreshold(m_SlotCount))
        return true;
    // Doubled until the live entries and the new one fill at most half; removed slots go.
    std::size_t slotCount = m_SlotCount != 0 ? m_SlotCount : kMinimumSlotCount;
    while (m_LiveCount + 1 > GrowThreshold(slotCount))
        slotCount *= 2;
    return Rebuild(slotCount);
}

void AssetReferenceStorage::Insert(InstanceID id)
{
    ShrinkIfMostlyEmpty();
    if (!MakeRoomForOneMore())
    {
        ErrorString(FormatString("Asset reference to %d not counted: no memory", id).c_str());
        return;
    }
    const std::size_t mask = m_SlotCount - 1;
    std::size_t slot = HashKey(id) & mask;
    std::ptrdiff_t firstRemoved = -1;
    for (std::size_t step = 1; m_Slots[slot].key != kEmptyKey; ++step)
    {
        if (m_Slots[slot].key == kRemovedKey && firstRemoved < 0)
            firstRemoved = static_cast<std::ptrdiff_t>(slot);
        slot = (slot + step) & mask;
    }
    if (firstRemoved >= 0)
        slot = static_cast<std::size_t>(firstRemoved);
    else
        ++m_UsedCount;
    m_Slots[slot] = Slot{id, 1};
    ++m_LiveCount;
}

void AssetReferenceStorage::Retain(InstanceID id)
{
    if (id == kEmptyKey || id == kRemovedKey)
    {
        ErrorString(FormatString("Asset reference to the instance ID %d cannot be counted", id).c_str());
        return;
    }
    const std::ptrdiff_t slot = FindSlot(id);
    if (slot >= 0)
        ++m_Slots[slot].count;
    else
        Insert(id);
}

void AssetReferenceStorage::Release(InstanceID id)
{
    const std::ptrdiff_t slot = id == kEmptyKey || id == kRemovedKey ? -1 : FindSlot(id);
    if (slot < 0)
    {
        ErrorString(FormatString("Asset reference to %d released but not held", id).c_str());
        return;
    }
    if (--m_Slots[slot].count > 0)
        return;
    m_Slots[slot] = Slot{kRemovedKey, 0};
    --m_LiveCount;
    m_ShrinkPending = true;
}

std::int32_t AssetReferenceStorage::GetCount(InstanceID id) const
{
    const std::ptrdiff_t slot = id == kEmptyKey || id == kRemovedKey ? -1 : FindSlot(id);
    return slot >= 0 ? m_Slots[slot].count : 0;
}

void AssetReferenceStorage::ReportReachable(UnusedAssetReferenceVisitor& visitor) const
{
    for (std::size_t i = 0; i < m_SlotCount; ++i)
    {
        const InstanceID key = m_Slots[i].key;
        if (key != kEmptyKey && key != kRemovedKey)
            MarkInstanceIDReachable(key, visitor);
    }
}

void ReportAssetReferencesReachable(void* storage, UnusedAssetReferenceVisitor& visitor)
{
    static_cast<const AssetReferenceStorage*>(storage)->ReportReachable(visitor);
}

AssetReferenceStorage* GetAssetReferenceStorage()
{
    return s_Storage.object;
}

void InitializeAssetReferenceStorage(void* userData)
{
    StorageRecord& record = RecordOf(userData);
    if (record.object != nullptr)
        return;
    // The record's name stands for the source in the allocation's records.
    void* memory =
        NewWithLabel(sizeof(AssetReferenceStorage), record.label, record.alignment, record.name, 0);
    if (memory == nullptr)
        return;
    AssetReferenceStorage* storage = new (memory) AssetReferenceStorage();
    GetGlobalCallbackLists().unusedAssetsFound.Register(&ReportAssetReferencesReachable, storage);
    record.object = storage;
}

void CleanupAssetReferenceStorage(void* userData)
{
    StorageRecord& record = RecordOf(userData);
    AssetReferenceStorage* storage = record.object;
    if (storage == nullptr)
        return;
    GetGlobalCallbackLists().unusedAssetsFound.Unregister(&ReportAssetReferencesReachable, storage);
    storage->~AssetReferenceStorage();
    FreeWithLabel(storage, record.label);
    record.object = nullptr;
}

AssetReference::AssetReference(InstanceID id) : m_InstanceID(id)
{
    if (id == 0)
        return;
    if (AssetReferenceStorage* storage = GetAssetReferenceStorage())
        storage->Retain(id);
}

AssetReference::AssetReference(const AssetReference& other) : m_InstanceID(other.m_InstanceID)
{
    if (m_InstanceID == 0)
        return;
    if (AssetReferenceStorage* storage = GetAssetReferenceStorage())
        storage->Retain(m_InstanceID);
}

AssetReference& AssetReference::operator=(const AssetReference& other)
{
    if (this == &other || m_InstanceID == other.m_InstanceID)
        return *this;
    AssetReferenceStorage* storage = GetAssetReferenceStorage();
    if (m_InstanceID != 0 && storage != nullptr)
        storage->Release(m_InstanceID);
    m_InstanceID = other.m_InstanceID;
    if (m_InstanceID != 0 && storage != nullptr)
        storage->Retain(m_InstanceID);
    return *this;
}

AssetReference::~AssetReference()
{
    if (m_InstanceID == 0)
        return;
    if (AssetReferenceStorage* storage = GetAssetReferenceStorage())
        storage->Release(m_InstanceID);
}
