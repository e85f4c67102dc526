#pragma once
// TagManager: the global manager of manager slot 2 that names the game's tags, its 32 layers and its
// ordered sorting layers, and converts between names and numbers. Tags 0 to 7 and layers 0 to 5
// are built in; user tags are numbered 20000 + i in stored order, user layers are 8 to 31. A
// sorting layer's value is its position minus that of the default sorting layer (the first entry
// with unique ID 0). Names compare byte for byte. The tables change only through construction,
// Reset and the read paths of the global-manager load; main thread only, no locks.

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

// One sorting layer. The flag is made false, copied with the entry and never stored.
struct SortingLayerEntry
{
    MOXEL_DECLARE_SERIALIZE(SortingLayerEntry)

    core::string name;
    std::uint32_t uniqueID = 0;
    bool flag = false;
};

template <class TransferFunction>
void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(uniqueID, "uniqueID");
    transfer.Align();
}

// Names ordered as unsigned bytes over their common length, the shorter name first.
struct TagNameLess
{
    bool operator()(const core::string& a, const core::string& b) const;
};

class TagManager : public GlobalGameManager
{
    MOXEL_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)

    static constexpr std::uint32_t kLayerCount = 32;
    static constexpr std::uint32_t kFirstUserLayer = 8;
    static constexpr std::uint32_t kFirstUserTag = 20000;
    static constexpr std::uint32_t kLastWrittenUserTag = 30000;

    using NameToNumberMap =
        std::map<core::string, std::uint32_t, TagNameLess,
                 stl_allocator<std::pair<const core::string, std::uint32_t>, kMemManager>>;
    using NumberToNameMap =
        std::map<std::uint32_t, core::string, std::less<std::uint32_t>,
                 stl_allocator<std::pair<const std::uint32_t, core::string>, kMemManager>>;

    explicit TagManager(MemLabelIdentifier label);
    ~TagManager() override = default;

    static Object* Produce(MemLabelIdentifier label, ObjectCreationMode mode);
    // The attribute list of the registration: one entry, no reference traversal.
    static const TypeAttribute* GetClassAttributes(std::uint64_t* count);

    // Built-in tags and layers, the single "Default" sorting layer.
    void Reset() override;
    bool IgnoresReferenceTracking() const override { return true; }

    // The shared empty string when the number is not registered.
    const core::string& TagToName(std::uint32_t tag) const;
    // -1 when the name is not registered.
    int NameToTag(const core::string& name) const;
    // Layers 0 to 31 (empty when unnamed); any other value is reported as out of bounds and gives
    // the shared empty string.
    const core::string& LayerToName(std::uint32_t layer) const;
    int NameToLayer(const core::string& name) const;
    // The first registration of a name or number stays in force; a repeated one is logged.
    void RegisterDefaultTag(std::uint32_t tag, const core::string& name);
    // layer is 0 to 31; others are refused with an error.
    void RegisterDefaultLayer(std::uint32_t layer, const core::string& name);
    // The registered tags whose name is not empty.
    void GetDefinedTags(NumberToNameMap& out) const;

    // Sorting layers by raw position: a position outside the list gives 0 / "<unknown layer>".
    int GetSortingLayerCount() const { return static_cast<int>(m_SortingLayers.size()); }
    std::uint32_t GetSortingLayerUniqueID(int position) const;
    core::string GetSortingLayerName(int position) const;
    // By value (position minus the default index).
    std::uint32_t GetSortingLayerUniqueIDFromValue(int value) const;
    int GetSortingLayerIndexFromValue(int value) const;
    core::string GetSortingLayerNameFromValue(int value) const;
    // By name and by unique ID; the first match in list order counts.
    std::uint32_t GetSortingLayerUniqueIDFromName(const core::string& name) const;
    int GetSortingLayerValueFromName(const core::string& name) const;
    int GetSortingLayerValueFromUniqueID(std::uint32_t uniqueID) const;
    core::string GetSortingLayerNameFromUniqueID(std::uint32_t uniqueID) const;
    bool IsSortingLayerUniqueIDValid(std::uint32_t uniqueID) const;
    // Puts a "Default" entry with unique ID 0 at the front when none has unique ID 0, then finds the
    // default index.
    void EnsureDefaultSortingLayer();
    int FindDefaultSortingLayerIndex();
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }
    const dynamic_array<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }

    // Stored form, version 2: "tags" (user tags 20000 to 30000; empty names left out in files),
    // "layers" (all 32), "m_SortingLayers". Reading replaces the tables; the remapper has nothing to
    // visit.
    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    // The stored form by visitor, which Transfer picks from: the writer and the type-tree builder
    // share one body, as do both stream readers (either byte order).
    template <class TransferFunction>
    void TransferWritten(TransferFunction& transfer);
    template <class Reader>
    void TransferStreamReadAny(Reader& transfer);
    void TransferSafeRead(SafeReadTransfer& transfer);
    void RegisterStoredTags(const dynamic_array<core::string>& tags);
    void RegisterStoredLayers(const dynamic_array<core::string>& layers);
    void LogRegistration(const char* prefix, const core::string& name) const;

    NameToNumberMap m_NameToTag;
    NumberToNameMap m_TagToName;
    NameToNumberMap m_NameToLayer;
    core::string m_LayerNames[kLayerCount];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
    std::int32_t m_DefaultSortingLayerIndex;
};

// The manager of slot 2; null, reported, when the slot holds none.
TagManager* GetTagManager();
// The same without a report, for callers that test for null.
TagManager* GetTagManagerPtr();
