#include "Runtime/Assets/AssetBundleManager.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Assets/AssetBundleArchivePaths.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::uint32_t kSceneKeyHashSeed = 0x8F37154Bu;
constexpr ClassID kMonoScriptClassID = 115;

AssetBundleManager* s_AssetBundleManager = nullptr;

void CreateAssetBundleManagerCallback(void*)
{
    CreateAssetBundleManager();
}

void DestroyAssetBundleManagerCallback(void*)
{
    DestroyAssetBundleManager();
}

RegisterRuntimeInitializeAndCleanup s_AssetBundleManagerCallbacks(&CreateAssetBundleManagerCallback,
                                                                  &DestroyAssetBundleManagerCallback, 1);

core::string SceneNameOfPath(const core::string& path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}

bool IsObjectInMemory(InstanceID id)
{
    InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr)
        return false;
    InstanceIdMap::AutoLock lock;
    const InstanceIdMap::iterator found = map->Find(id);
    return found != map->end() && found->value != nullptr;
}

// A work item of the dependency walk: an ID whose preload list is searched in bundle first, then
// in the loaded bundles deps names.
struct DependencyWork
{
    InstanceID id;
    const AssetBundle* bundle;
    const AssetBundleManager::DependencyNames* deps;
};

struct LoadOrderRecord
{
    InstanceID id;
    std::int32_t fileIndex;
    std::int64_t localIdentifier;
    std::int32_t scriptFlag; // -1 for a script object
};
} // namespace

size_t SceneKeyHash::operator()(const core::string& key) const
{
    return XXH32(key.data(), key.size(), kSceneKeyHashSeed);
}

size_t LoadRequestHash::operator()(const PendingAssetLoadRequest* request) const
{
    return static_cast<size_t>(reinterpret_cast<std::uintptr_t>(request) * 0x106689D45497FDB5ull);
}

AssetBundleManager::AssetBundleManager()
    : m_LoadedBundles(kMemResource), m_LoadRequests(32), m_ScenePaths(32), m_SceneNames(32)
{
}

void AssetBundleManager::AddLoadRequest(PendingAssetLoadRequest* request)
{
    if (request == nullptr)
        return;
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_LoadRequests.insert(request);
    m_LoadRequestCount.store(m_LoadRequests.size(), std::memory_order_release);
}

void AssetBundleManager::RemoveLoadRequest(PendingAssetLoadRequest* request)
{
    if (request == nullptr)
        return;
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_LoadRequests.erase(request);
    m_LoadRequestCount.store(m_LoadRequests.size(), std::memory_order_release);
}

void AssetBundleManager::CollectRequestedObjects(dynamic_array<InstanceID>& out)
{
    // A request added meanwhile is picked up by the next collection.
    if (m_LoadRequestCount.load(std::memory_order_acquire) == 0)
        return;
    std::set<InstanceID, std::less<InstanceID>, stl_allocator<InstanceID, kMemTempAlloc>> requested;
    dynamic_array<InstanceID> objects(kMemTempAlloc);
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        for (const PendingAssetLoadRequest* request : m_LoadRequests)
        {
            if (!request->IsRequestDone())
                continue;
            objects.clear();
            request->AppendRequestedObjects(objects);
            requested.insert(objects.begin(), objects.end());
        }
    }
    for (InstanceID id : requested)
        out.push_back(id);
}

size_t AssetBundleManager::LowerBound(const char* name) const
{
    const LoadedAssetBundle* found = std::lower_bound(m_LoadedBundles.begin(), m_LoadedBundles.end(), name,
                                                      [](const LoadedAssetBundle& entry, const char* key)
                                                      { return std::strcmp(entry.name.c_str(), key) < 0; });
    return static_cast<size_t>(found - m_LoadedBundles.begin());
}

AssetBundle* AssetBundleManager::FindLoadedAssetBundleNoLock(const char* name) const
{
    const size_t index = LowerBound(name);
    if (index < m_LoadedBundles.size() && std::strcmp(m_LoadedBundles[index].name.c_str(), name) == 0)
        return m_LoadedBundles[index].bundle;
    return nullptr;
}

void AssetBundleManager::RegisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    dynamic_array<core::string> scenes(kMemTempAlloc);
    bundle->GetAllScenePaths(scenes);

    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (!bundle->IsStreamedSceneAssetBundle())
    {
        const char* name = bundle->GetAssetBundleName();
        const size_t index = LowerBound(name);
        if (index < m_LoadedBundles.size() && std::strcmp(m_LoadedBundles[index].name.c_str(), name) == 0)
        {
            m_LoadedBundles[index].bundle = bundle;
        }
        else
        {
            LoadedAssetBundle entry;
            entry.name.Assign(name);
            entry.bundle = bundle;
            m_LoadedBundles.insert(m_LoadedBundles.begin() + index, entry);
        }
    }
    for (const core::string& path : scenes)
    {
        const std::pair<SceneTable::iterator, bool> inserted = m_ScenePaths.emplace(path, bundle);
        if (inserted.second)
        {
            m_SceneNames.emplace(SceneNameOfPath(path), bundle);
            continue;
        }
        WarningString(FormatString("Scene '%s' from AssetBundle '%s' is already registered with another "
                                   "AssetBundle '%s'.",
                                   path.c_str(), bundle->GetName(), inserted.first->second->GetName())
                          .c_str());
    }
}

void AssetBundleManager::UnregisterAssetBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    dynamic_array<core::string> scenes(kMemTempAlloc);
    bundle->GetAllScenePaths(scenes);

    ReadWriteLock::AutoWriteLock lock(m_Lock);
    if (!bundle->IsStreamedSceneAssetBundle())
    {
        // Only this bundle's own entry leaves: a newer bundle that took the name over stays
        // findable by its dependents while it is loaded.
        const char* name = bundle->GetAssetBundleName();
        const size_t index = LowerBound(name);
        if (index < m_LoadedBundles.size() && m_LoadedBundles[index].bundle == bundle &&
            std::strcmp(m_LoadedBundles[index].name.c_str(), name) == 0)
            m_LoadedBundles.erase(m_LoadedBundles.begin() + index);
    }
    for (const core::string& path : scenes)
    {
        const SceneTable::iterator byPath = m_ScenePaths.find(path);
        if (byPath != m_ScenePaths.end() && byPath->second == bundle)
            m_ScenePaths.erase(byPath);
        const SceneTable::iterator byName = m_SceneNames.find(SceneNameOfPath(path));
        if (byName != m_SceneNames.end() && byName->second == bundle)
            m_SceneNames.erase(byName);
    }
}

void AssetBundleManager::GetLoadedAssetBundles(dynamic_array<LoadedAssetBundle>& out)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    out.clear();
    out.reserve(m_LoadedBundles.size());
    for (const LoadedAssetBundle& entry : m_LoadedBundles)
        out.push_back(entry);
}

void AssetBundleManager::FindSceneAssetBundle(const core::string& input, AssetBundle*& bundle,
                                              core::string& scenePath) const
{
    bundle = nullptr;
    static const char kAssetsPrefix[] = "Assets/";
    static const char kSceneExtension[] = ".moxel";
    const size_t prefixLength = sizeof(kAssetsPrefix) - 1;
    const size_t extensionLength = sizeof(kSceneExtension) - 1;

    if (std::strchr(input.c_str(), '/') != nullptr)
    {
        const bool hasPrefix = BeginsWithCaseInsensitive(input.c_str(), kAssetsPrefix);
        const bool hasExtension =
            EndsWithCaseInsensitive(input.c_str(), input.size(), kSceneExtension, extensionLength);
        core::string key(kMemTempAlloc);
        if (!hasPrefix)
            key.append(kAssetsPrefix, prefixLength);
        key.append(input.data(), input.size());
        if (!hasExtension)
            key.append(kSceneExtension, extensionLength);
        const SceneTable::const_iterator found = m_ScenePaths.find(key);
        if (found != m_ScenePaths.end())
        {
            scenePath = found->first;
            bundle = found->second;
        }
        return;
    }

    const SceneTable::const_iterator found = m_SceneNames.find(input);
    if (found == m_SceneNames.end())
        return;
    for (const AssetContainer::value_type& entry : found->second->GetContainer())
    {
        const core::string name = SceneNameOfPath(entry.first);
        if (name.size() == input.size() && StrICmp(name.c_str(), input.c_str()) == 0)
        {
            scenePath = entry.first;
            break;
        }
    }
    bundle = found->second;
}

bool AssetBundleManager::ResolveSceneFile(const core::string& input, core::string& scenePath,
                                          core::string& sceneFile)
{
    m_Lock.ReadLock();
    AssetBundle* bundle = nullptr;
    FindSceneAssetBundle(input, bundle, scenePath);
    ArchiveStorageReader* archive = bundle != nullptr ? bundle->GetArchiveStorage() : nullptr;
    if (archive == nullptr || !archive->IsDirectoryRead() || archive->GetDirectory().empty())
    {
        m_Lock.ReadUnlock();
        return false;
    }
    // The first node's path does not change while the bundle is loaded.
    const core::string firstNode = archive->GetDirectory()[0].path;
    m_Lock.ReadUnlock();

    // Named after the scene the bundle lists, not after the caller's spelling of it; a scene name
    // is one path component, so the file stays inside the bundle's folder.
    sceneFile = AppendPathName(GetAssetBundleArchivePathPrefix(firstNode),
                               core::string("BuildPlayer-") + SceneNameOfPath(scenePath));
    return true;
}

void AssetBundleManager::CollectPreloadDependencies(const AssetBundle* bundle, const DependencyNames* deps,
                                                    dynamic_array<InstanceID>& list, bool lockHeld)
{
    std::set<InstanceID, std::less<InstanceID>, stl_allocator<InstanceID, kMemTempAlloc>> visited;
    dynamic_array<DependencyWork> work(kMemTempAlloc);
    const auto push = [&](const AssetBundle* from, const DependencyNames* names, InstanceID id)
    {
        if (!visited.insert(id).second)
            return;
        if (!IsObjectInMemory(id))
            work.push_back({id, from, names});
    };

    // The read lock is held across the whole walk: work items keep pointers to the bundles they
    // were found in, and an unregistration between two steps could free one of them.
    if (!lockHeld)
        m_Lock.ReadLock();
    for (InstanceID id : list)
        push(bundle, deps, id);

    dynamic_array<InstanceID> slice(kMemTempAlloc);
    while (!work.empty())
    {
        const DependencyWork item = work.back();
        work.pop_back();

        const AssetBundle* found = nullptr;
        if (item.bundle != nullptr && item.bundle->AppendPreloadSliceOfAsset(item.id, slice))
            found = item.bundle;
        else if (item.deps != nullptr)
        {
            for (const SharedBundleName& name : *item.deps)
            {
                const AssetBundle* candidate = FindLoadedAssetBundleNoLock(name.c_str());
                if (candidate != nullptr && candidate->AppendPreloadSliceOfAsset(item.id, slice))
                {
                    found = candidate;
                    break;
                }
            }
        }
        if (found != nullptr)
        {
            for (InstanceID id : slice)
                push(found, &found->GetDependencies(), id);
        }
        slice.clear();
    }
    if (!lockHeld)
        m_Lock.ReadUnlock();

    list.clear();
    list.reserve(visited.size());
    for (InstanceID id : visited)
        list.push_back(id);
}

void AssetBundleManager::SortForLoading(dynamic_array<InstanceID>& list, bool scriptsOnly)
{
    if (list.empty())
        return;
    dynamic_array<const TypeInfo*> types(kMemTempAlloc);
    dynamic_array<SerializedObjectIdentifier> identifiers(kMemTempAlloc);
    if (PersistentObjectManager* persistent = GetPersistentObjectManager())
        persistent->GetSerializedTypesAndIdentifiers(list, types, identifiers);
    // Without a persistent manager no object has a stored class or identity.
    types.resize(list.size(), nullptr);
    identifiers.resize(list.size(), SerializedObjectIdentifier());

    dynamic_array<LoadOrderRecord> records(kMemTempAlloc);
    records.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        const bool isScript = types[i] != nullptr && types[i]->classID == kMonoScriptClassID;
        if (scriptsOnly && !isScript)
            continue;
        records.push_back({list[i], identifiers[i].serializedFileIndex, identifiers[i].localIdentifierInFile,
                           isScript ? -1 : 0});
    }
    std::sort(records.begin(), records.end(),
              [](const LoadOrderRecord& a, const LoadOrderRecord& b)
              {
                  if (a.scriptFlag != b.scriptFlag)
                      return a.scriptFlag < b.scriptFlag;
                  if (a.fileIndex != b.fileIndex)
                      return a.fileIndex < b.fileIndex;
                  return a.localIdentifier < b.localIdentifier;
              });
    list.clear();
    for (const LoadOrderRecord& record : records)
        list.push_back(record.id);
}

void AssetBundleManager::CollectAndSort(const AssetBundle* bundle, const DependencyNames* deps,
                                        dynamic_array<InstanceID>& list, bool scriptsOnly, bool lockHeld)
{
    CollectPreloadDependencies(bundle, deps, list, lockHeld);
    SortForLoading(list, scriptsOnly);
}

void AssetBundleManager::CollectDependenciesOfBundle(InstanceID bundleID, dynamic_array<InstanceID>& list,
                                                     bool scriptsOnly)
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    Object* object = nullptr;
    if (bundleID != 0 && GetInstanceIdMap() != nullptr)
    {
        InstanceIdMap::AutoLock mapLock;
        const InstanceIdMap::iterator found = GetInstanceIdMap()->Find(bundleID);
        if (found != GetInstanceIdMap()->end())
            object = found->value;
    }
    if (object == nullptr || !object->IsDerivedFrom<AssetBundle>())
    {
        WarningString("Asset bundle was already unloaded.");
        return;
    }
    const AssetBundle* bundle = static_cast<const AssetBundle*>(object);
    CollectPreloadDependencies(bundle, &bundle->GetDependencies(), list, true);
    SortForLoading(list, scriptsOnly);
}

void AssetBundleManager::LoadAssetsWithDependencies(const AssetBundle& bundle,
                                                    dynamic_array<InstanceID>& list, bool scriptsOnly)
{
    CollectAndSort(&bundle, &bundle.GetDependencies(), list, scriptsOnly, false);
    for (InstanceID id : list)
    {
        if (id != 0 && !IsObjectInMemory(id))
            LoadPersistentObject(id);
    }
}

AssetBundleManager* GetAssetBundleManager()
{
    return s_AssetBundleManager;
}

void CreateAssetBundleManager()
{
    if (s_AssetBundleManager == nullptr)
        s_AssetBundleManager = MOXEL_NEW(AssetBundleManager, kMemResource);
}

void DestroyAssetBundleManager()
{
    MOXEL_DELETE(s_AssetBundleManager, kMemResource);
    s_AssetBundleManager = nullptr;
}
