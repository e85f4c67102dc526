#pragma once
// AssetBundle (ClassID 142): the object that describes one loaded asset bundle. It lists the
// bundle's assets under their paths (the container, an ordered multimap whose equal keys keep the
// order they were read in), the preload table whose slices name what must load with each asset,
// the main asset, the bundle's own name and the names of the bundles it depends on, whether it is
// a streamed-scene bundle, and a compatibility stamp. Every transfer ends by rebuilding the
// derived tables (lookups by file name and by stem, assets and stored classes by instance ID);
// nothing else changes them, and queries read them without a lock, so a bundle must not be
// queried while it is being transferred. The class's record is the core record of ClassID 142;
// RegisterAssetBundleFactory gives it its factory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/ConstantString.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

class ArchiveStorageReader;

// One asset of a bundle: its object and the slice of the preload table that loads with it.
struct AssetInfo
{
    MOXEL_DECLARE_SERIALIZE(AssetInfo)

    std::int32_t preloadIndex = 0;
    std::int32_t preloadSize = 0; // 0: nothing to preload
    PPtr<Object> asset;
};

template <class TransferFunction>
void AssetInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(preloadIndex, "preloadIndex");
    transfer.Transfer(preloadSize, "preloadSize");
    transfer.Transfer(asset, "asset");
}

// Asset paths ordered by their bytes as unsigned values; a key that is a prefix of another sorts
// first.
struct AssetPathLess
{
    bool operator()(const core::string& a, const core::string& b) const;
};

using AssetContainer = std::multimap<core::string, AssetInfo, AssetPathLess,
                                     stl_allocator<std::pair<const core::string, AssetInfo>, kMemSTL>>;
// [first, last) over one of the bundle's three multimaps; entries with equal keys in read order.
using AssetEntryRange = std::pair<AssetContainer::const_iterator, AssetContainer::const_iterator>;

// A bundle name held as a shared constant string; copies share the text.
class SharedBundleName
{
public:
    SharedBundleName() = default;
    SharedBundleName(const SharedBundleName& other) { m_Text.Assign(other.m_Text); }
    SharedBundleName& operator=(const SharedBundleName& other);
    ~SharedBundleName() { m_Text.Release(); }

    // Never null.
    const char* c_str() const { return m_Text.c_str() != nullptr ? m_Text.c_str() : ""; }
    void Assign(const char* text) { m_Text.AssignWithLabel(text, kMemString); }

private:
    ConstantString m_Text;
};

// How a bundle learns the class each container asset has in its serialized file without loading
// it: for count instance IDs, the stored class or null. The persistent manager installs it; until
// it does every stored class is null. The query is called from transfers, on the loading thread
// as well as on the main thread.
typedef void AssetStoredTypeQuery(const InstanceID* ids, size_t count, const TypeInfo** outTypes);
void SetAssetStoredTypeQuery(AssetStoredTypeQuery* query);
// The query the engine installs: the class each ID's file records, through the persistent manager
// (null entries without one).
void StoredTypesFromPersistentManager(const InstanceID* ids, size_t count, const TypeInfo** outTypes);

class AssetBundle : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(AssetBundle, NamedObject, 142)

    // Bits of m_PathFlags.
    static constexpr std::int32_t kBuildStemLookup = 1;
    static constexpr std::int32_t kBuildFileNameLookup = 2;

    explicit AssetBundle(MemLabelIdentifier label);
    // Leaves the archive storage alone: the unloading of the bundle releases it.
    ~AssetBundle() override;

    bool IgnoresReferenceTracking() const override { return true; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // Rebuilds the name lookups and both instance-ID tables from the container and the path
    // flags; every transfer ends with it.
    void RebuildLookupTables();

    // The entries a name denotes: the name with '\' turned into '/' and ASCII upper case into
    // lower case, as a full key; failing that, when it holds no '/', as a stem, then as a file
    // name. Empty when nothing matches.
    AssetEntryRange GetPathRange(const core::string& name) const;
    AssetEntryRange GetAllAssetsRange() const { return {m_Container.begin(), m_Container.end()}; }

    // The preload slice of a container asset appended to list; false (list unchanged) for an ID
    // that is no container asset.
    bool AppendPreloadSliceOfAsset(InstanceID id, dynamic_array<InstanceID>& list) const;
    // Preload table entries first to first + count - 1, duplicates included; nothing for count 0 or
    // less. A slice that reaches outside the table is corrupted data: reported, nothing appended.
    void AppendPreloadSlice(std::int32_t first, std::int32_t count, dynamic_array<InstanceID>& list) const;
    // The main asset's slice (when its asset or its size is not 0); returns the main asset's ID.
    InstanceID CollectMainAssetPreload(dynamic_array<InstanceID>& list) const;
    // The stored class of a container asset; null for other IDs and for assets of unknown class.
    const TypeInfo* GetStoredType(InstanceID id) const;
    // The container's distinct keys in key order (nothing for a streamed-scene bundle).
    void GetAllAssetNames(dynamic_array<core::string>& names) const;
    // Every key, repeats included, of a streamed-scene bundle; nothing for any other bundle.
    void GetAllScenePaths(dynamic_array<core::string>& paths) const;

    // True when the stamp is not 0; otherwise false with the message naming the bundle. error is
    // emptied either way first.
    bool CheckRuntimeCompatibility(const core::string& bundleName, core::string& error) const;

    const AssetContainer& GetContainer() const { return m_Container; }
    const AssetContainer& GetStemLookup() const { return m_StemLookup; }
    const AssetContainer& GetFileNameLookup() const { return m_FileNameLookup; }
    const dynamic_array<PPtr<Object>>& GetPreloadTable() const { return m_PreloadTable; }
    const AssetInfo& GetMainAssetInfo() const { return m_MainAsset; }
    const char* GetAssetBundleName() const;
    const dynamic_array<SharedBundleName>& GetDependencies() const { return m_Dependencies; }
    bool IsStreamedSceneAssetBundle() const { return m_IsStreamedSceneAssetBundle; }
    std::uint32_t GetRuntimeCompatibility() const { return m_RuntimeCompatibility; }
    std::int32_t GetPathFlags() const { return m_PathFlags; }
    // The container entry of an asset; null for IDs that are no container asset (0 included).
    const AssetInfo* GetAssetInfo(InstanceID id) const;

    // What the loader hands over.
    void SetRuntimeCompatibility(std::uint32_t stamp) { m_RuntimeCompatibility = stamp; }
    ArchiveStorageReader* GetArchiveStorage() const { return m_ArchiveStorage; }
    void SetArchiveStorage(ArchiveStorageReader* storage) { m_ArchiveStorage = storage; }
    const core::string& GetDataFolder() const { return m_DataFolder; }
    bool IsDataFolderCached() const { return m_DataFolderIsCached; }
    void SetDataFolder(const core::string& folder, bool cached);

private:
    using AssetInfoByID =
        std::unordered_map<InstanceID, const AssetInfo*, std::hash<InstanceID>, std::equal_to<InstanceID>,
                           stl_allocator<std::pair<const InstanceID, const AssetInfo*>, kMemSTL>>;
    using TypeByID =
        std::unordered_map<InstanceID, const TypeInfo*, std::hash<InstanceID>, std::equal_to<InstanceID>,
                           stl_allocator<std::pair<const InstanceID, const TypeInfo*>, kMemSTL>>;

    template <class TransferFunction>
    void TransferContainer(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferNames(TransferFunction& transfer);
    // The layout of version 1: the container as paths to references and the main reference.
    void TransferVersion1(SafeReadTransfer& transfer);
    void TransferReferences(PPtrRemapTransfer& transfer);

    std::uint32_t m_RuntimeCompatibility;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable;
    AssetContainer m_Container;
    AssetContainer m_StemLookup;
    AssetContainer m_FileNameLookup;
    AssetInfoByID m_AssetInfoByInstanceID;
    TypeByID m_StoredTypeByInstanceID;
    ArchiveStorageReader* m_ArchiveStorage;
    core::string m_DataFolder;
    bool m_DataFolderIsCached;
    ConstantString m_AssetBundleName;
    dynamic_array<SharedBundleName> m_Dependencies;
    bool m_IsStreamedSceneAssetBundle;
    std::int32_t m_PathFlags;
};

// Attaches the factory (alignment 16, the requested label) to the record of ClassID 142.
bool RegisterAssetBundleFactory();
