#include "Runtime/Assets/AssetBundleManifest.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ClassID kAssetBundleManifestClassID = 290;
constexpr int kAssetBundleManifestHideFlags = 0x3D;

void RegisterAssetBundleManifestFactoryEntry(void*)
{
    RegisterAssetBundleManifestFactory();
}

void RemoveAssetBundleManifestFactoryEntry(void*)
{
    AttachCoreClassFactory(kAssetBundleManifestClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup
    s_AssetBundleManifestFactoryEntry(&RegisterAssetBundleManifestFactoryEntry,
                                      &RemoveAssetBundleManifestFactoryEntry);

std::int32_t IndexOf(const AssetBundleNameEntry& entry)
{
    return entry.first;
}
std::int32_t IndexOf(const AssetBundleInfoEntry& entry)
{
    return entry.first;
}

// First entry whose index is not below index (signed comparison).
template <typename Entry>
size_t LowerBound(const dynamic_array<Entry>& entries, std::int32_t index)
{
    const Entry* position =
        std::lower_bound(entries.begin(), entries.end(), index,
                         [](const Entry& entry, std::int32_t key) { return IndexOf(entry) < key; });
    return static_cast<size_t>(position - entries.begin());
}

// Sorts by index keeping the stored order of equal indices. False when they were in order already.
template <typename Entry>
bool SortByIndex(dynamic_array<Entry>& entries)
{
    const size_t count = entries.size();
    bool ordered = true;
    for (size_t i = 1; i < count && ordered; ++i)
        ordered = IndexOf(entries[i - 1]) <= IndexOf(entries[i]);
    if (ordered)
        return false;

    dynamic_array<std::uint32_t> order(kMemTempAlloc);
    if (!order.resize(count))
        return false;
    for (size_t i = 0; i < count; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(),
              [&entries](std::uint32_t a, std::uint32_t b)
              {
                  const std::int32_t left = IndexOf(entries[a]);
                  const std::int32_t right = IndexOf(entries[b]);
                  return left < right || (left == right && a < b);
              });
    dynamic_array<Entry> sorted(entries.get_memory_label());
    if (!sorted.reserve(count))
        return false;
    for (std::uint32_t i : order)
        sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
    return true;
}

bool NameComesBefore(const core::string& a, const core::string& b)
{
    const size_t common = std::min(a.size(), b.size());
    const int order = std::memcmp(a.data(), b.data(), common);
    return order != 0 ? order < 0 : a.size() < b.size();
}

void SortNames(AssetBundleManifest::NameList& names)
{
    std::sort(names.begin(), names.end(), &NameComesBefore);
}

// Inserts value into the ascending list unless it is there; true when it was inserted.
bool InsertIntoSet(dynamic_array<std::int32_t>& set, std::int32_t value)
{
    const std::int32_t* position = std::lower_bound(set.begin(), set.end(), value);
    if (position != set.end() && *position == value)
        return false;
    set.insert(position, value);
    return true;
}
} // namespace

AssetBundleManifest::AssetBundleManifest(MemLabelIdentifier label)
    : NamedObject(label), m_AssetBundleInfos(label), m_AssetBundleNames(label),
      m_AssetBundlesWithVariant(label)
{
    Object::SetHideFlags(kAssetBundleManifestHideFlags);
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(AssetBundleManifest)

void AssetBundleManifest::SortEntriesReadOutOfOrder()
{
    const bool namesSorted = SortByIndex(m_AssetBundleNames);
    const bool infosSorted = SortByIndex(m_AssetBundleInfos);
    if (namesSorted || infosSorted)
    {
        WarningString(FormatString("The AssetBundleManifest '%s' lists its bundles out of index order; "
                                   "they were put in order.",
                                   GetName())
                          .c_str());
    }
}

const AssetBundleInfo* AssetBundleManifest::FindInfo(std::int32_t index) const
{
    const size_t position = LowerBound(m_AssetBundleInfos, index);
    if (position == m_AssetBundleInfos.size() || m_AssetBundleInfos[position].first != index)
        return nullptr;
    return &m_AssetBundleInfos[position].second;
}

AssetBundleInfo& AssetBundleManifest::FindOrCreateInfo(std::int32_t index)
{
    const size_t position = LowerBound(m_AssetBundleInfos, index);
    if (position == m_AssetBundleInfos.size() || m_AssetBundleInfos[position].first != index)
    {
        AssetBundleInfoEntry entry;
        entry.first = index;
        entry.second.AssetBundleDependencies.set_memory_label(GetMemoryLabel());
        m_AssetBundleInfos.insert(m_AssetBundleInfos.begin() + position, std::move(entry));
    }
    return m_AssetBundleInfos[position].second;
}

const char* AssetBundleManifest::FindOrCreateName(std::int32_t index)
{
    const size_t position = LowerBound(m_AssetBundleNames, index);
    if (position == m_AssetBundleNames.size() || m_AssetBundleNames[position].first != index)
    {
        AssetBundleNameEntry entry;
        entry.first = index;
        m_AssetBundleNames.insert(m_AssetBundleNames.begin() + position, entry);
    }
    return m_AssetBundleNames[position].GetName();
}

std::int32_t AssetBundleManifest::GetAssetBundleIndex(const core::string& name) const
{
    core::string normalized(name.c_str(), name.size(), kMemTempAlloc);
    for (size_t i = 0; i < normalized.size(); ++i)
    {
        char& c = normalized[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    }
    for (const AssetBundleNameEntry& entry : m_AssetBundleNames)
    {
        if (std::strcmp(normalized.c_str(), entry.GetName()) == 0)
            return entry.first;
    }
    return -1;
}

void AssetBundleManifest::GetAllAssetBundles(NameList& out) const
{
    out.clear();
    for (const AssetBundleNameEntry& entry : m_AssetBundleNames)
        out.push_back(core::string(entry.GetName()));
    SortNames(out);
}

void AssetBundleManifest::GetAllAssetBundlesWithVariant(NameList& out)
{
    out.clear();
    for (std::int32_t index : m_AssetBundlesWithVariant)
        out.push_back(core::string(FindOrCreateName(index)));
    SortNames(out);
}

Hash128 AssetBundleManifest::GetAssetBundleHash(const core::string& name)
{
    const std::int32_t index = GetAssetBundleIndex(name);
    if (index == -1)
    {
        WarningString(FormatString("AssetBundle with name \"%s\" doesn't exist in the AssetBundleManifest.",
                                   name.c_str())
                          .c_str());
        return Hash128();
    }
    return FindOrCreateInfo(index).AssetBundleHash;
}

void AssetBundleManifest::GetAllDependencies(const core::string& name, NameList& out)
{
    out.clear();
    const std::int32_t start = GetAssetBundleIndex(name);
    if (start == -1)
        return;

    // Every index enters the set once and is expanded once, so cycles end. The set is the result
    // whatever the visiting order, so a list of indices still to expand replaces recursion and a
    // long dependency chain needs no deep call stack.
    dynamic_array<std::int32_t> reached(kMemTempAlloc);
    dynamic_array<std::int32_t> toExpand(kMemTempAlloc);
    toExpand.push_back(start);
    while (!toExpand.empty())
    {
        const std::int32_t index = toExpand.back();
        toExpand.pop_back();
        const AssetBundleInfo* info = FindInfo(index);
        if (info == nullptr)
            continue;
        for (std::int32_t dependency : info->AssetBundleDependencies)
        {
            if (InsertIntoSet(reached, dependency))
                toExpand.push_back(dependency);
        }
    }

    const std::int32_t* self = std::lower_bound(reached.begin(), reached.end(), start);
    if (self != reached.end() && *self == start)
        reached.erase(self);
    for (std::int32_t index : reached)
        out.push_back(core::string(FindOrCreateName(index)));
    SortNames(out);
}

void AssetBundleManifest::GetDirectDependencies(const core::string& name, NameList& out)
{
    out.clear();
    const std::int32_t index = GetAssetBundleIndex(name);
    if (index == -1)
        return;
    // Creating a missing name changes only the name map, never the list walked here.
    const AssetBundleInfo& info = FindOrCreateInfo(index);
    for (std::int32_t dependency : info.AssetBundleDependencies)
        out.push_back(core::string(FindOrCreateName(dependency)));
    SortNames(out);
}

bool RegisterAssetBundleManifestFactory()
{
    return AttachCoreClassFactory(kAssetBundleManifestClassID, &ProduceClassObject<AssetBundleManifest>,
                                  static_cast<std::int32_t>(sizeof(AssetBundleManifest)));
}
