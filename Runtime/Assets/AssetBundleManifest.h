#pragma once
// AssetBundleManifest (ClassID 290): the description of a set of asset bundles built together:
// bundle names under integer indices, the bundles that have variants, and for each bundle its
// content hash and direct dependencies. It is filled by a read transfer when its file loads and
// then only queried. Names are found by a lower-cased, slash-normalized query compared exactly
// with the stored names, so only names stored in that form can be found. Some queries insert a
// default entry for an index that a list names but the maps lack (a zero hash and no
// dependencies, or an empty name), so even the queries must not run on two threads at once.
// Every list query clears its output first and returns the names sorted byte-wise.
//
// The record is the core record of ClassID 290; RegisterAssetBundleManifestFactory gives it its
// factory at start-up.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/ConstantString.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/Hash128Transfer.h"

// One bundle's stored record: its hash and the indices of the bundles it depends on, in stored
// order (serialized as a "set" but held as the plain list it is).
struct AssetBundleInfo
{
    MOXEL_DECLARE_SERIALIZE(AssetBundleInfo)

    Hash128 AssetBundleHash;
    dynamic_array<std::int32_t> AssetBundleDependencies;
};

template <class TransferFunction>
void AssetBundleInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(AssetBundleHash, "AssetBundleHash");
    transfer.TransferWithTypeString(AssetBundleDependencies, "AssetBundleDependencies", "set");
}

// One entry of the name map: an index and its name, interned under the String label. Stored as a
// "pair" of "first" (int) and "second" (string).
struct AssetBundleNameEntry
{
    static const char* GetTypeString() { return "pair"; }

    AssetBundleNameEntry() = default;
    AssetBundleNameEntry(const AssetBundleNameEntry& other) : first(other.first)
    {
        second.Assign(other.second);
    }
    AssetBundleNameEntry& operator=(const AssetBundleNameEntry& other)
    {
        first = other.first;
        second.Assign(other.second);
        return *this;
    }
    ~AssetBundleNameEntry() { second.Release(); }

    // Never null: a name whose copy could not be made reads as empty.
    const char* GetName() const { return second.c_str() != nullptr ? second.c_str() : ""; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        core::string name(GetName());
        transfer.Transfer(name, "second");
        if constexpr (TransferFunction::IsReading())
            second.AssignWithLabel(name.c_str(), kMemString);
    }

    std::int32_t first = 0;
    ConstantString second;
};

typedef std::pair<std::int32_t, AssetBundleInfo> AssetBundleInfoEntry;

// The fewest stored bytes of an entry, the bound on entry counts read: index and name length;
// index, hash and dependency count.
template <>
constexpr std::uint64_t MinimalSerializedSize<AssetBundleNameEntry>()
{
    return 8;
}
template <>
constexpr std::uint64_t MinimalSerializedSize<AssetBundleInfoEntry>()
{
    return 24;
}

class AssetBundleManifest : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(AssetBundleManifest, NamedObject, 290)

    typedef dynamic_array<core::string> NameList;

    explicit AssetBundleManifest(MemLabelIdentifier label);
    ~AssetBundleManifest() override = default;

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // The index of the first stored name equal to name with A-Z lowered and '\' turned into '/';
    // -1 when none is.
    std::int32_t GetAssetBundleIndex(const core::string& name) const;
    // Every stored name, repeats included.
    void GetAllAssetBundles(NameList& out) const;
    // The names of the bundles that have variants (an index without a name gives "").
    void GetAllAssetBundlesWithVariant(NameList& out);
    // The zero hash, with a warning, for a name that is not listed.
    Hash128 GetAssetBundleHash(const core::string& name);
    // Every bundle reachable through dependencies, each once, the bundle itself never.
    void GetAllDependencies(const core::string& name, NameList& out);
    // The bundle's own dependency list, repeats included.
    void GetDirectDependencies(const core::string& name, NameList& out);

    // The stored members, ascending by index.
    const dynamic_array<AssetBundleNameEntry>& GetAssetBundleNames() const { return m_AssetBundleNames; }
    const dynamic_array<std::int32_t>& GetAssetBundlesWithVariant() const
    {
        return m_AssetBundlesWithVariant;
    }
    const dynamic_array<AssetBundleInfoEntry>& GetAssetBundleInfos() const { return m_AssetBundleInfos; }

private:
    // Lookups by binary search rely on ascending indices: entries read out of order are put in
    // order (equal indices keep their stored order), with a warning.
    void SortEntriesReadOutOfOrder();
    const AssetBundleInfo* FindInfo(std::int32_t index) const;
    AssetBundleInfo& FindOrCreateInfo(std::int32_t index);
    const char* FindOrCreateName(std::int32_t index);

    dynamic_array<AssetBundleInfoEntry> m_AssetBundleInfos;
    dynamic_array<AssetBundleNameEntry> m_AssetBundleNames;
    dynamic_array<std::int32_t> m_AssetBundlesWithVariant;
};

template <class TransferFunction>
void AssetBundleManifest::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The manifest refers to no object.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return;
    transfer.TransferWithTypeString(m_AssetBundleNames, "AssetBundleNames", "map");
    transfer.TransferWithTypeString(m_AssetBundlesWithVariant, "AssetBundlesWithVariant", "set");
    transfer.TransferWithTypeString(m_AssetBundleInfos, "AssetBundleInfos", "map");
    if constexpr (TransferFunction::IsReading())
        SortEntriesReadOutOfOrder();
}

// Attaches the factory (alignment 16, the requested label) to the record of ClassID 290.
bool RegisterAssetBundleManifestFactory();
