#pragma once
// AssetBundleManager: the process-wide registry of loaded asset bundles. It keeps the loaded
// bundles by name (so a bundle's dependencies can be found among them), the scenes of
// streamed-scene bundles by path and by name, and the walk that closes a set of objects over the
// preload lists of the loaded bundles and puts it into load order. Every table is guarded by one
// reader-writer lock, which is not recursive: code holding it calls the lockHeld forms. The lock
// is always taken before the instance-ID lock and before the persistent manager's stream lock.
// One manager exists from the runtime initialisation (order 1) to the matching clean-up.

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/VirtualFileSystem/ReadWriteLock.h"

// A registered bundle under the name it was registered with.
struct LoadedAssetBundle
{
    SharedBundleName name;
    AssetBundle* bundle = nullptr;
};

// What the registry needs of a pending asset-load request: whether it is done and the objects it
// hands out (both its lists). A request adds itself when it is created and removes itself before
// it is destroyed, so the unloading of unused assets spares what it is about to return.
class PendingAssetLoadRequest
{
public:
    virtual bool IsRequestDone() const = 0;
    virtual void AppendRequestedObjects(dynamic_array<InstanceID>& out) const = 0;

protected:
    ~PendingAssetLoadRequest() = default;
};

// Request pointers hash as their value times 0x106689D45497FDB5.
struct LoadRequestHash
{
    size_t operator()(const PendingAssetLoadRequest* request) const;
};

// Scene keys hash with xxHash32 (seed 0x8F37154B) over their bytes and compare byte for byte.
struct SceneKeyHash
{
    size_t operator()(const core::string& key) const;
};

class AssetBundleManager
{
public:
    typedef dynamic_array<SharedBundleName> DependencyNames;

    AssetBundleManager();
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    // A bundle that is not a streamed-scene bundle enters the name list, replacing one registered
    // under the same name; a streamed-scene bundle's scene paths and names are registered, and a
    // path already registered keeps its bundle with a warning.
    void RegisterAssetBundle(AssetBundle* bundle);
    // Removes the bundle's name entry and its scene entries, each only while it still points to
    // this bundle. Null and unregistered bundles change nothing.
    void UnregisterAssetBundle(AssetBundle* bundle);
    // A copy of the name list, ascending by strcmp of the names.
    void GetLoadedAssetBundles(dynamic_array<LoadedAssetBundle>& out);
    // The loaded bundle registered under exactly this name; null when none. The caller holds the
    // lock.
    AssetBundle* FindLoadedAssetBundleNoLock(const char* name) const;

    // A scene by path (input holding '/', completed to "Assets/....moxel" unless it already has
    // that form) or by name. bundle is null when nothing is found; scenePath is then unchanged.
    // The caller holds the lock.
    void FindSceneAssetBundle(const core::string& input, AssetBundle*& bundle, core::string& scenePath) const;
    // The scene's path and the file its data is stored under in the bundle's archive
    // ("archive:/<directory>/BuildPlayer-<name of input>"); false when no bundle with a read,
    // non-empty archive directory holds the scene.
    bool ResolveSceneFile(const core::string& input, core::string& scenePath, core::string& sceneFile);

    // Null requests are ignored; a request is held once however often it is added.
    void AddLoadRequest(PendingAssetLoadRequest* request);
    void RemoveLoadRequest(PendingAssetLoadRequest* request);
    // The objects of every request that is done, ascending and each once, appended to out.
    // Returns without the lock while no request is pending.
    void CollectRequestedObjects(dynamic_array<InstanceID>& out);

    // Replaces list (the start IDs) with every ID reachable from them through the preload lists
    // of bundle and of the loaded bundles that deps names, ascending. Objects in memory are kept
    // but not followed; a found asset's list is searched in its own bundle and that bundle's
    // dependencies. Without lockHeld the read lock is taken for the walk, so no bundle met
    // during it can be unregistered meanwhile.
    void CollectPreloadDependencies(const AssetBundle* bundle, const DependencyNames* deps,
                                    dynamic_array<InstanceID>& list, bool lockHeld);
    // Load order: script objects first, then by file index, then by local file ID; with
    // scriptsOnly only the script objects remain.
    void SortForLoading(dynamic_array<InstanceID>& list, bool scriptsOnly);
    void CollectAndSort(const AssetBundle* bundle, const DependencyNames* deps,
                        dynamic_array<InstanceID>& list, bool scriptsOnly, bool lockHeld);
    // Both steps under one read lock for the bundle with this ID and its own dependencies; a
    // bundle no longer in memory gives the warning "Asset bundle was already unloaded." and
    // leaves list unchanged.
    void CollectDependenciesOfBundle(InstanceID bundleID, dynamic_array<InstanceID>& list, bool scriptsOnly);
    // CollectAndSort with the bundle's dependencies, then loads each listed object not yet in
    // memory, in order, without the manager's lock.
    void LoadAssetsWithDependencies(const AssetBundle& bundle, dynamic_array<InstanceID>& list,
                                    bool scriptsOnly);

    ReadWriteLock& GetLock() { return m_Lock; }

private:
    using SceneTable =
        std::unordered_map<core::string, AssetBundle*, SceneKeyHash, std::equal_to<core::string>,
                           stl_allocator<std::pair<const core::string, AssetBundle*>, kMemSTL>>;

    // The index of the first entry whose name is not below name by strcmp.
    size_t LowerBound(const char* name) const;

    dynamic_array<LoadedAssetBundle> m_LoadedBundles;
    std::unordered_set<PendingAssetLoadRequest*, LoadRequestHash, std::equal_to<PendingAssetLoadRequest*>,
                       stl_allocator<PendingAssetLoadRequest*, kMemSTL>>
        m_LoadRequests;
    // Read without the lock by the collection's quick test, so it is atomic.
    std::atomic<size_t> m_LoadRequestCount{0};
    SceneTable m_ScenePaths;
    SceneTable m_SceneNames;
    ReadWriteLock m_Lock;
};

// Null outside the runtime's initialisation and clean-up.
AssetBundleManager* GetAssetBundleManager();
// The runtime callbacks; tests call them to bring the manager up and down.
void CreateAssetBundleManager();
void DestroyAssetBundleManager();
