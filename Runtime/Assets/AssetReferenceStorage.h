#pragma once
// Counted asset references. An engine object that refers to another by InstanceID and needs it to
// survive the collection of unused assets, even when nothing else refers to it, holds an
// AssetReference. One process-wide AssetReferenceStorage counts the live handles per InstanceID;
// while the collection gathers its roots, every counted ID is reported reachable, so the objects
// are kept.
//
// Contract: handles are made, copied and destroyed on the main thread, never while the collection
// runs; nothing locks the storage. The storage exists between the run-time initialisation and
// clean-up of this module (order 0); handles used outside that span count nothing. The IDs 0 (no
// object) and -1 are never counted.

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"

class UnusedAssetReferenceVisitor;

// A map from InstanceID to count with an entry exactly for the IDs whose count is at least 1:
// open addressing over a power-of-two array (at least 32 slots) of key and count pairs, the key 0
// marking an empty slot and -1 a removed one, triangular probing from the instance-ID hash of the
// key. An insertion that would fill more than half the array doubles it; the next insertion after
// removals that left fewer than a fifth of the slots in use shrinks it first.
class AssetReferenceStorage
{
public:
    static constexpr std::size_t kMinimumSlotCount = 32;

    AssetReferenceStorage();
    ~AssetReferenceStorage();
    AssetReferenceStorage(const AssetReferenceStorage&) = delete;
    AssetReferenceStorage& operator=(const AssetReferenceStorage&) = delete;

    // Counts one more reference; the IDs 0 and -1 are reported and ignored, as is an ID that finds
    // no room because memory ran out.
    void Retain(InstanceID id);
    // Counts one reference less and forgets the ID at 0; an ID that is not held is reported.
    void Release(InstanceID id);

    // 0 when the ID is not held.
    std::int32_t GetCount(InstanceID id) const;
    std::size_t GetEntryCount() const { return m_LiveCount; }
    std::size_t GetSlotCount() const { return m_SlotCount; }

    // Reports every held ID reachable, in slot order.
    void ReportReachable(UnusedAssetReferenceVisitor& visitor) const;

private:
    struct Slot
    {
        InstanceID key;
        std::int32_t count;
    };
    static constexpr InstanceID kEmptyKey = 0;
    static constexpr InstanceID kRemovedKey = -1;

    static std::uint32_t HashKey(InstanceID id);
    // The slot holding id, or -1.
    std::ptrdiff_t FindSlot(InstanceID id) const;
    // Rebuilds the array with slotCount slots, dropping removed slots; false when memory ran out
    // (the array is left as it was).
    bool Rebuild(std::size_t slotCount);
    void ShrinkIfMostlyEmpty();
    bool MakeRoomForOneMore();
    void Insert(InstanceID id);

    Slot* m_Slots;
    std::size_t m_SlotCount;
    // Live entries, and slots that are not empty (live or removed).
    std::size_t m_LiveCount;
    std::size_t m_UsedCount;
    // Set by a removal, looked at by the next insertion.
    bool m_ShrinkPending;
};

// The process-wide storage; null before the module's run-time initialisation and after its
// clean-up.
AssetReferenceStorage* GetAssetReferenceStorage();
// The module's run-time initialiser and clean-up (order 0): the initialiser makes the empty
// storage and registers ReportAssetReferencesReachable with it in the collection's list (list 8 of
// the global callback lists); the clean-up unregisters it and frees the storage.
void InitializeAssetReferenceStorage(void* userData = nullptr);
void CleanupAssetReferenceStorage(void* userData = nullptr);

// The list-8 callback of the collection of unused assets: storage is the AssetReferenceStorage.
void ReportAssetReferencesReachable(void* storage, UnusedAssetReferenceVisitor& visitor);

// A counted handle to an object by InstanceID (0 for none).
class AssetReference
{
public:
    AssetReference() : m_InstanceID(0) {}
    explicit AssetReference(InstanceID id);
    AssetReference(const AssetReference& other);
    AssetReference& operator=(const AssetReference& other);
    ~AssetReference();

    InstanceID GetInstanceID() const { return m_InstanceID; }

private:
    InstanceID m_InstanceID;
};
