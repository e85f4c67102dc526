#include "Runtime/Assets/AssetBundleLoadAssetOperation.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/AssetBundleLookup.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

AssetBundleLoadAssetOperation* AssetBundleLoadAssetOperation::Create(AssetBundle* bundle,
                                                                     const core::string& assetName,
                                                                     ScriptingClassPtr type,
                                                                     bool withSubAssets)
{
    return MOXEL_NEW(AssetBundleLoadAssetOperation, kMemFile, bundle, assetName, type, withSubAssets);
}

AssetBundleLoadAssetOperation::AssetBundleLoadAssetOperation(AssetBundle* bundle,
                                                             const core::string& assetName,
                                                             ScriptingClassPtr type, bool withSubAssets)
    : LoadObjectsOperation(kMemFile), m_BundleInstanceID(bundle != nullptr ? bundle->GetInstanceID() : 0),
      m_BundleName(), m_AssetName(assetName), m_Type(type), m_Assets(kMemDynamicArray), m_ToLoad(kMemThread),
      m_AlreadyLoaded(kMemDynamicArray)
{
    if (bundle != nullptr)
        m_BundleName.Assign(bundle->GetAssetBundleName());
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->AddLoadRequest(this);

    Object* found = nullptr;
    if (m_BundleInstanceID != 0 && GetInstanceIdMap() != nullptr)
    {
        InstanceIdMap::AutoLock lock;
        const InstanceIdMap::iterator entry = GetInstanceIdMap()->Find(m_BundleInstanceID);
        if (entry != GetInstanceIdMap()->end())
            found = entry->value;
    }
    if (found != nullptr && found->IsDerivedFrom<AssetBundle>())
    {
        const AssetBundle& live = static_cast<const AssetBundle&>(*found);
        const AssetEntryRange range =
            m_AssetName.empty() ? live.GetAllAssetsRange() : live.GetPathRange(m_AssetName);
        CollectAssetsOfType(live, range, m_Type, !withSubAssets, m_ToLoad, m_AlreadyLoaded, m_Assets);
    }
    else
    {
        WarningString(FormatString("AssetBundleRequest won't complete. Asset bundle %s was already unloaded.",
                                   m_BundleName.c_str())
                          .c_str());
    }

    if (m_ToLoad.empty())
        FinishWithoutLoading();
    else
        GetPreloadManager()->AddToQueue(this);
}

AssetBundleLoadAssetOperation::~AssetBundleLoadAssetOperation()
{
    if (AssetBundleManager* manager = GetAssetBundleManager())
        manager->RemoveLoadRequest(this);
}

void AssetBundleLoadAssetOperation::RunOnPreloadThread()
{
    // The bundle is looked up again under the manager's lock: it may have been unloaded meanwhile.
    if (AssetBundleManager* manager = GetAssetBundleManager())
    {
        manager->CollectDependenciesOfBundle(m_BundleInstanceID, m_ToLoad, false);
        if (!m_AlreadyLoaded.empty())
            manager->CollectDependenciesOfBundle(m_BundleInstanceID, m_AlreadyLoaded, false);
    }
    m_InstanceIDs.assign(m_ToLoad.begin(), m_ToLoad.end());
    LoadObjectsOperation::RunOnPreloadThread();
}

void AssetBundleLoadAssetOperation::GetLoadedAssets(dynamic_array<Object*>& out, bool firstOnly)
{
    out.clear();
    if (!IsDone())
        GetPreloadManager()->WaitForAllOperations();
    for (const InstanceID id : m_Assets)
    {
        if (id == 0)
            continue;
        Object* object = InstanceIDToObject(id, false);
        if (object == nullptr)
            object = LoadPersistentObject(id);
        if (object == nullptr)
            continue;
        ScriptingClassPtr klass = GetScriptingClassOfObject(*object);
        if (klass == nullptr || !ScriptingClassIsSubclassOf(klass, m_Type))
            continue;
        out.push_back(object);
        if (firstOnly)
            break;
    }
}

Object* AssetBundleLoadAssetOperation::GetLoadedAsset()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    GetLoadedAssets(objects, true);
    return objects.empty() ? nullptr : objects[0];
}

void AssetBundleLoadAssetOperation::AppendRequestedObjects(dynamic_array<InstanceID>& out) const
{
    out.insert(out.end(), m_ToLoad.begin(), m_ToLoad.end());
    out.insert(out.end(), m_AlreadyLoaded.begin(), m_AlreadyLoaded.end());
}
