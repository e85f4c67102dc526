#include "Runtime/Assets/AssetBundle.h"

#include "Runtime/Serialize/PersistentManager.h"
#include <atomic>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ClassID kAssetBundleClassID = 142;
constexpr int kAssetBundleVersion = 3;
constexpr std::int32_t kDefaultPathFlags = AssetBundle::kBuildStemLookup | AssetBundle::kBuildFileNameLookup;
constexpr int kAssetBundleHideFlags = 0x3D;
constexpr size_t kInitialBucketCount = 32;

std::atomic<AssetStoredTypeQuery*> s_StoredTypeQuery{nullptr};

// A dynamic array stored as a "vector" whose "Array" is followed by alignment to 4.
template <typename Container>
struct AlignedVectorField
{
    Container& elements;
};

// One name of the dependency list as it travels: a "string".
struct BundleNameText
{
    core::string text;
};

// One container entry as it travels: a "pair" of the path and its asset.
struct ContainerRecord
{
    core::string key;
    AssetInfo info;
};

// A container entry of the version-1 layout: the path and a bare reference.
struct LegacyContainerRecord
{
    core::string key;
    PPtr<Object> reference;
};

} // namespace

template <typename Container>
struct SerializeTraits<AlignedVectorField<Container>>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    static void Transfer(AlignedVectorField<Container>& data, TransferFunction& transfer)
    {
        transfer.TransferArray(data.elements, kNoMetaFlags);
        transfer.Align();
    }
};

template <>
struct SerializeTraits<BundleNameText>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction>
    static void Transfer(BundleNameText& data, TransferFunction& transfer)
    {
        SerializeTraits<core::string>::Transfer(data.text, transfer);
    }
};

template <>
struct SerializeTraits<ContainerRecord>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    static void Transfer(ContainerRecord& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.key, "first");
        transfer.Transfer(data.info, "second");
    }
};

template <>
struct SerializeTraits<LegacyContainerRecord>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    static void Transfer(LegacyContainerRecord& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.key, "first");
        transfer.Transfer(data.reference, "second");
    }
};

// The fewest stored bytes of one element, which bound the counts the readers accept: a string is
// at least its length word, a reference 12 bytes, an asset entry two ints and a reference.
template <>
constexpr std::uint64_t MinimalSerializedSize<BundleNameText>()
{
    return 4;
}
template <>
constexpr std::uint64_t MinimalSerializedSize<ContainerRecord>()
{
    return 4 + 20;
}
template <>
constexpr std::uint64_t MinimalSerializedSize<LegacyContainerRecord>()
{
    return 4 + 12;
}

void SetAssetStoredTypeQuery(AssetStoredTypeQuery* query)
{
    s_StoredTypeQuery.store(query);
}

void StoredTypesFromPersistentManager(const InstanceID* ids, size_t count, const TypeInfo** outTypes)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    for (size_t i = 0; i < count; ++i)
        outTypes[i] = manager != nullptr ? manager->GetSerializedType(ids[i]) : nullptr;
}

bool AssetPathLess::operator()(const core::string& a, const core::string& b) const
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    if (order != 0)
        return order < 0;
    return a.size() < b.size();
}

SharedBundleName& SharedBundleName::operator=(const SharedBundleName& other)
{
    // Assign releases first, so a self-assignment would lose the text.
    if (this != &other)
        m_Text.Assign(other.m_Text);
    return *this;
}

AssetBundle::AssetBundle(MemLabelIdentifier label)
    : NamedObject(label), m_RuntimeCompatibility(1), m_PreloadTable(kMemDynamicArray),
      m_ArchiveStorage(nullptr), m_DataFolder(kMemString), m_DataFolderIsCached(false), m_Dependencies(label),
      m_IsStreamedSceneAssetBundle(false), m_PathFlags(kDefaultPathFlags)
{
    m_AssetInfoByInstanceID.reserve(kInitialBucketCount);
    m_StoredTypeByInstanceID.reserve(kInitialBucketCount);
    Object::SetHideFlags(kAssetBundleHideFlags);
}

AssetBundle::~AssetBundle()
{
    // The remaining members go in reverse order of declaration: data folder, both ID tables, the
    // lookups, the container and the preload table.
    m_Dependencies.clear();
    m_AssetBundleName.Release();
}

const char* AssetBundle::GetAssetBundleName() const
{
    const char* name = m_AssetBundleName.c_str();
    return name != nullptr ? name : "";
}

const AssetInfo* AssetBundle::GetAssetInfo(InstanceID id) const
{
    if (id == 0)
        return nullptr;
    const AssetInfoByID::const_iterator found = m_AssetInfoByInstanceID.find(id);
    return found != m_AssetInfoByInstanceID.end() ? found->second : nullptr;
}

void AssetBundle::SetDataFolder(const core::string& folder, bool cached)
{
    m_DataFolder.assign(folder.data(), folder.size());
    m_DataFolderIsCached = cached;
}

template <class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kAssetBundleVersion);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        TransferReferences(transfer);
    }
    else
    {
        if constexpr (TransferFunction::IsReading())
        {
            // Data that lacks these fields leaves the stamp at 0 and both lookups on.
            m_RuntimeCompatibility = 0;
            m_PathFlags = kDefaultPathFlags;
        }
        bool oldestLayout = false;
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        {
            oldestLayout = transfer.IsVersion(1);
            if (oldestLayout)
                TransferVersion1(transfer);
        }
        if (!oldestLayout)
        {
            AlignedVectorField<dynamic_array<PPtr<Object>>> preloadTable{m_PreloadTable};
            transfer.Transfer(preloadTable, "m_PreloadTable");
            TransferContainer(transfer);
            transfer.Transfer(m_MainAsset, "m_MainAsset");
            // Version 2 had no stamp.
            if (!transfer.IsVersion(2))
                transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
            TransferNames(transfer);
            transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
            transfer.Align();
            std::int32_t pathFlags = m_PathFlags;
            transfer.Transfer(pathFlags, "m_PathFlags");
            m_PathFlags = pathFlags;
        }
    }
    RebuildLookupTables();
}

template <class TransferFunction>
void AssetBundle::TransferContainer(TransferFunction& transfer)
{
    dynamic_array<ContainerRecord> records(kMemTempAlloc);
    if constexpr (!std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        // Writers write these; readers start from them, so that stored data without the field
        // leaves the container as it was.
        if (records.reserve(m_Container.size()))
        {
            for (const AssetContainer::value_type& entry : m_Container)
                records.push_back(ContainerRecord{entry.first, entry.second});
        }
    }
    transfer.TransferWithTypeString(records, "m_Container", "map");
    if constexpr (TransferFunction::IsReading())
    {
        m_Container.clear();
        // A multimap places an entry after those with an equal key: equal keys keep the read order.
        for (ContainerRecord& record : records)
            m_Container.emplace(std::move(record.key), record.info);
    }
}

template <class TransferFunction>
void AssetBundle::TransferNames(TransferFunction& transfer)
{
    core::string bundleName(GetAssetBundleName());
    transfer.Transfer(bundleName, "m_AssetBundleName");

    dynamic_array<BundleNameText> names(kMemTempAlloc);
    if constexpr (!std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        if (names.resize(m_Dependencies.size()))
        {
            for (size_t i = 0; i < names.size(); ++i)
                names[i].text = m_Dependencies[i].c_str();
        }
    }
    AlignedVectorField<dynamic_array<BundleNameText>> dependencies{names};
    transfer.Transfer(dependencies, "m_Dependencies");

    if constexpr (TransferFunction::IsReading())
    {
        m_AssetBundleName.AssignWithLabel(bundleName.c_str(), kMemString);
        m_Dependencies.clear();
        if (m_Dependencies.resize(names.size()))
        {
            for (size_t i = 0; i < names.size(); ++i)
                m_Dependencies[i].Assign(names[i].text.c_str());
        }
    }
}

void AssetBundle::TransferVersion1(SafeReadTransfer& transfer)
{
    dynamic_array<LegacyContainerRecord> records(kMemTempAlloc);
    transfer.TransferWithTypeString(records, "m_Container", "map");
    PPtr<Object> mainAsset;
    transfer.Transfer(mainAsset, "m_MainAsset");

    m_Container.clear();
    for (LegacyContainerRecord& record : records)
    {
        AssetInfo info;
        info.asset = record.reference;
        m_Container.emplace(std::move(record.key), info);
    }
    m_MainAsset = AssetInfo();
    m_MainAsset.asset = mainAsset;
}

void AssetBundle::TransferReferences(PPtrRemapTransfer& transfer)
{
    for (PPtr<Object>& reference : m_PreloadTable)
        transfer.Transfer(reference, "data");
    for (AssetContainer::value_type& entry : m_Container)
        transfer.Transfer(entry.second.asset, "asset");
    transfer.Transfer(m_MainAsset.asset, "asset");
}

void AssetBundle::RebuildLookupTables()
{
    m_StemLookup.clear();
    m_FileNameLookup.clear();
    m_AssetInfoByInstanceID = AssetInfoByID();
    m_AssetInfoByInstanceID.reserve(kInitialBucketCount);
    m_StoredTypeByInstanceID = TypeByID();
    m_StoredTypeByInstanceID.reserve(kInitialBucketCount);

    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ids.reserve(m_Container.size());
    for (const AssetContainer::value_type& entry : m_Container)
    {
        const InstanceID id = entry.second.asset.GetInstanceID();
        ids.push_back(id);
        if ((m_PathFlags & (kBuildStemLookup | kBuildFileNameLookup)) != 0)
        {
            const core::string fileName = GetLastPathNameComponent(entry.first);
            if ((m_PathFlags & kBuildStemLookup) != 0)
                m_StemLookup.emplace(DeletePathNameExtension(fileName), entry.second);
            if ((m_PathFlags & kBuildFileNameLookup) != 0)
                m_FileNameLookup.emplace(fileName, entry.second);
        }
        // The first entry of an asset listed under several keys wins; a null asset is never entered.
        if (id != 0)
            m_AssetInfoByInstanceID.emplace(id, &entry.second);
    }

    if (ids.empty())
        return;
    dynamic_array<const TypeInfo*> types(kMemTempAlloc);
    if (!types.resize(ids.size()))
        return;
    for (const TypeInfo*& type : types)
        type = nullptr;
    if (AssetStoredTypeQuery* query = s_StoredTypeQuery.load())
        query(ids.data(), ids.size(), types.data());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (ids[i] != 0)
            m_StoredTypeByInstanceID.emplace(ids[i], types[i]);
    }
}

AssetEntryRange AssetBundle::GetPathRange(const core::string& name) const
{
    core::string key(name.data(), name.size(), kMemTempAlloc);
    bool hasSeparator = false;
    char* text = key.data();
    for (size_t i = 0; i < key.size(); ++i)
    {
        char& c = text[i];
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
        hasSeparator = hasSeparator || c == '/';
    }

    const AssetEntryRange fullPath = m_Container.equal_range(key);
    if (fullPath.first != fullPath.second || hasSeparator)
        return fullPath;
    const AssetEntryRange stem = m_StemLookup.equal_range(key);
    if (stem.first != stem.second)
        return stem;
    const AssetEntryRange fileName = m_FileNameLookup.equal_range(key);
    if (fileName.first != fileName.second)
        return fileName;
    return fullPath;
}

bool AssetBundle::AppendPreloadSliceOfAsset(InstanceID id, dynamic_array<InstanceID>& list) const
{
    const AssetInfo* info = GetAssetInfo(id);
    if (info == nullptr)
        return false;
    AppendPreloadSlice(info->preloadIndex, info->preloadSize, list);
    return true;
}

void AssetBundle::AppendPreloadSlice(std::int32_t first, std::int32_t count,
                                     dynamic_array<InstanceID>& list) const
{
    if (count <= 0)
        return;
    if (first < 0 ||
        static_cast<std::uint64_t>(first) + static_cast<std::uint64_t>(count) > m_PreloadTable.size())
    {
        ErrorStringObject(
            FormatString("The preload slice [%d, %d + %d) of asset bundle '%s' lies outside its "
                         "preload table of %zu entries; nothing of it is loaded.",
                         first, first, count, GetAssetBundleName(), m_PreloadTable.size())
                .c_str(),
            GetInstanceID());
        return;
    }
    if (!list.reserve(list.size() + static_cast<size_t>(count)))
        return;
    for (std::int32_t i = 0; i < count; ++i)
        list.push_back(m_PreloadTable[static_cast<size_t>(first + i)].GetInstanceID());
}

InstanceID AssetBundle::CollectMainAssetPreload(dynamic_array<InstanceID>& list) const
{
    const InstanceID mainAsset = m_MainAsset.asset.GetInstanceID();
    if (mainAsset != 0 || m_MainAsset.preloadSize != 0)
        AppendPreloadSlice(m_MainAsset.preloadIndex, m_MainAsset.preloadSize, list);
    return mainAsset;
}

const TypeInfo* AssetBundle::GetStoredType(InstanceID id) const
{
    if (id == 0)
        return nullptr;
    const TypeByID::const_iterator found = m_StoredTypeByInstanceID.find(id);
    return found != m_StoredTypeByInstanceID.end() ? found->second : nullptr;
}

void AssetBundle::GetAllAssetNames(dynamic_array<core::string>& names) const
{
    if (m_IsStreamedSceneAssetBundle)
        return;
    for (const AssetContainer::value_type& entry : m_Container)
    {
        if (!names.empty() && names.back() == entry.first)
            continue;
        names.push_back(entry.first);
    }
}

void AssetBundle::GetAllScenePaths(dynamic_array<core::string>& paths) const
{
    if (!m_IsStreamedSceneAssetBundle)
        return;
    for (const AssetContainer::value_type& entry : m_Container)
        paths.push_back(entry.first);
}

bool AssetBundle::CheckRuntimeCompatibility(const core::string& bundleName, core::string& error) const
{
    error.clear();
    if (m_RuntimeCompatibility != 0)
        return true;
    error =
        FormatString("The AssetBundle '%s' could not be loaded because it is not compatible with this newer "
                     "version of the Moxel runtime. Rebuild the AssetBundle to fix this error.",
                     bundleName.c_str());
    return false;
}

void AssetBundle::VirtualTransferStreamWrite(StreamWriteTransfer& transfer)
{
    Transfer(transfer);
}

void AssetBundle::VirtualTransferStreamRead(StreamReadTransfer& transfer)
{
    Transfer(transfer);
}

void AssetBundle::VirtualTransferRemap(PPtrRemapTransfer& transfer)
{
    Transfer(transfer);
}

void AssetBundle::VirtualTransferTypeTree(TypeTreeBuilder& transfer)
{
    Transfer(transfer);
}

void AssetBundle::VirtualTransferSwappedRead(SwappedStreamReadTransfer& transfer)
{
    Transfer(transfer);
}

void AssetBundle::VirtualTransferSafeRead(SafeReadTransfer& transfer)
{
    Transfer(transfer);
}

bool RegisterAssetBundleFactory()
{
    return AttachCoreClassFactory(kAssetBundleClassID, &ProduceClassObject<AssetBundle>,
                                  static_cast<std::int32_t>(sizeof(AssetBundle)));
}
