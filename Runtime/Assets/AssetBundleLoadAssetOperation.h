#pragma once
// AssetBundleLoadAssetOperation: an asynchronous load of assets from a loaded bundle by name and
// managed class (LoadAssetAsync, LoadAssetWithSubAssetsAsync). At creation, on the main thread,
// it decides which objects must be read (the preload slices of the matching assets that are not
// in memory); the preload thread grows that list by its dependencies within the bundle and reads
// it, and the main thread integrates what was read. A request whose objects are all in memory is
// done at once and never queued.
//
// Contract: Create, the result getters and the last Release run on the main thread. The request is
// in the asset bundle manager's set of pending requests for its whole life, so once it is done the
// unloading of unused assets spares every object it may hand out. The result getters block until
// the preload queue has drained when the request is not done yet.

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/LoadObjectsOperation.h"
#include "Runtime/BaseClasses/ComponentScripting.h"

class AssetBundleLoadAssetOperation : public LoadObjectsOperation, public PendingAssetLoadRequest
{
public:
    // Queues the load (or completes it at once) and returns it with the creator's reference. An
    // empty name means every asset of the bundle; withSubAssets keeps every match instead of the
    // first. A bundle already unloaded gives a warning and a request that is done and empty.
    static AssetBundleLoadAssetOperation* Create(AssetBundle* bundle, const core::string& assetName,
                                                 ScriptingClassPtr type, bool withSubAssets);

    void RunOnPreloadThread() override;

    // The assets whose managed class is the requested one or derives from it, in container order.
    void GetLoadedAssets(dynamic_array<Object*>& out, bool firstOnly);
    void GetAllLoadedAssets(dynamic_array<Object*>& out) { GetLoadedAssets(out, false); }
    // The first match; null when none.
    Object* GetLoadedAsset();

    bool IsRequestDone() const override { return IsDone(); }
    void AppendRequestedObjects(dynamic_array<InstanceID>& out) const override;

    const dynamic_array<InstanceID>& GetAssets() const { return m_Assets; }

    // Through Create: the object is allocated under the label File.
    AssetBundleLoadAssetOperation(AssetBundle* bundle, const core::string& assetName, ScriptingClassPtr type,
                                  bool withSubAssets);

private:
    ~AssetBundleLoadAssetOperation() override;

    InstanceID m_BundleInstanceID;
    SharedBundleName m_BundleName;
    core::string m_AssetName;
    ScriptingClassPtr m_Type;
    // Candidates in container order.
    dynamic_array<InstanceID> m_Assets;
    // Preload slices of the candidates not in memory (sorted, without repeats), then everything
    // they depend on; read by the preload thread.
    dynamic_array<InstanceID> m_ToLoad;
    // Preload slices of the candidates already in memory, then their dependencies.
    dynamic_array<InstanceID> m_AlreadyLoaded;
};
