#include "Runtime/Assets/AssetBundleLookup.h"

#include <algorithm>

#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ObjectLookup.h"

namespace
{
Object* FindInMemory(InstanceID id)
{
    InstanceIdMap* map = GetInstanceIdMap();
    if (map == nullptr || id == 0)
        return nullptr;
    const InstanceIdMap::iterator found = map->Find(id);
    return found != map->end() ? found->value : nullptr;
}

Object* FindOrLoad(InstanceID id)
{
    Object* object = FindInMemory(id);
    return object != nullptr ? object : LoadPersistentObject(id);
}

// The two passes every load of a preload list makes: its scripts first, so that objects
// referring to them find them loaded, then all of it. Without a manager nothing is loaded.
void LoadInTwoPasses(const AssetBundle& bundle, const dynamic_array<InstanceID>& list, AssetEntryRange range)
{
    AssetBundleManager* manager = GetAssetBundleManager();
    if (manager == nullptr)
        return;
    dynamic_array<InstanceID> scripts(list);
    manager->LoadAssetsWithDependencies(bundle, scripts, true);
    for (AssetContainer::const_iterator it = range.first; it != range.second; ++it)
    {
        const InstanceID id = it->second.asset.GetInstanceID();
        if (id != 0 && FindInMemory(id) == nullptr)
            LoadPersistentObject(id);
    }
    dynamic_array<InstanceID> everything(list);
    manager->LoadAssetsWithDependencies(bundle, everything, false);
}
} // namespace

ScriptingClassPtr GetScriptingClassOfObject(Object& object)
{
    if (object.IsDerivedFrom<Component>() && IsScriptBehaviour(static_cast<Component&>(object)))
        return GetScriptBehaviourClass(static_cast<Component&>(object));
    return GetScriptingClassForType(object.GetTypeInfo());
}

void CollectAssetsOfType(const AssetBundle& bundle, AssetEntryRange range, ScriptingClassPtr klass,
                         bool firstOnly, dynamic_array<InstanceID>& toLoad,
                         dynamic_array<InstanceID>& alreadyLoaded, dynamic_array<InstanceID>& assets)
{
    const TypeInfo* behaviourType = GetScriptBehaviourType();
    for (AssetContainer::const_iterator it = range.first; it != range.second; ++it)
    {
        const AssetInfo& info = it->second;
        const InstanceID id = info.asset.GetInstanceID();
        const TypeInfo* type = bundle.GetStoredType(id);
        if (type == nullptr || type->factory == nullptr)
            continue;
        const bool matches = ScriptingClassIsSubclassOf(GetScriptingClassForType(type), klass);
        if (!matches && type != behaviourType)
            continue;
        assets.push_back(id);
        bundle.AppendPreloadSlice(info.preloadIndex, info.preloadSize,
                                  FindInMemory(id) != nullptr ? alreadyLoaded : toLoad);
        if (matches && firstOnly)
            break;
    }
    std::sort(toLoad.begin(), toLoad.end());
    toLoad.erase(std::unique(toLoad.begin(), toLoad.end()), toLoad.end());
}

void LoadAssetsOfType(const AssetBundle& bundle, AssetEntryRange range, ScriptingClassPtr klass,
                      dynamic_array<Object*>& out, bool firstOnly)
{
    dynamic_array<InstanceID> toLoad(kMemTempAlloc);
    dynamic_array<InstanceID> alreadyLoaded(kMemTempAlloc);
    dynamic_array<InstanceID> assets(kMemDynamicArray);
    CollectAssetsOfType(bundle, range, klass, firstOnly, toLoad, alreadyLoaded, assets);
    LoadInTwoPasses(bundle, toLoad, range);
    for (InstanceID id : assets)
    {
        if (id == 0)
            continue;
        Object* object = FindOrLoad(id);
        if (object == nullptr)
            continue;
        ScriptingClassPtr objectClass = GetScriptingClassOfObject(*object);
        if (objectClass == nullptr || !ScriptingClassIsSubclassOf(objectClass, klass))
            continue;
        out.push_back(object);
    }
}

Object* LoadAsset(const AssetBundle& bundle, const core::string& name, ScriptingClassPtr klass)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    LoadAssetsOfType(bundle, bundle.GetPathRange(name), klass, objects, true);
    return objects.empty() ? nullptr : objects[0];
}

void LoadAssetWithSubAssets(const AssetBundle& bundle, const core::string& name, ScriptingClassPtr klass,
                            dynamic_array<Object*>& out)
{
    const AssetEntryRange range = name.empty() ? bundle.GetAllAssetsRange() : bundle.GetPathRange(name);
    LoadAssetsOfType(bundle, range, klass, out, false);
}

Object* GetMainAsset(const AssetBundle& bundle)
{
    const InstanceID mainID = bundle.GetMainAssetInfo().asset.GetInstanceID();
    if (Object* object = FindInMemory(mainID))
        return object;
    dynamic_array<InstanceID> preload(kMemTempAlloc);
    bundle.CollectMainAssetPreload(preload);
    // The main asset's own range is empty: only its preload list loads in the passes.
    const AssetEntryRange none(bundle.GetContainer().end(), bundle.GetContainer().end());
    LoadInTwoPasses(bundle, preload, none);
    return mainID == 0 ? nullptr : FindOrLoad(mainID);
}

Object* GetFirstObjectDerivedFrom(const AssetBundle& bundle, const core::string& name, const TypeInfo* type)
{
    const AssetEntryRange range = bundle.GetPathRange(name);
    for (AssetContainer::const_iterator it = range.first; it != range.second; ++it)
    {
        const InstanceID id = it->second.asset.GetInstanceID();
        if (id == 0)
            continue;
        Object* object = FindOrLoad(id);
        if (object != nullptr && object->IsDerivedFrom(type))
            return object;
    }
    return nullptr;
}
