#pragma once
// Finding and loading a bundle's assets by name and managed class. Names resolve through
// AssetBundle::GetPathRange; entries are filtered by the class their serialized file stores
// before anything loads, so the preload lists of assets of other classes are never loaded. Script
// objects (MonoBehaviour) always pass the filter, since their managed class is only known once
// they are loaded. Loading goes through the asset bundle manager: scripts of the preload lists
// first, then the range's assets, then everything else. Main thread only; the bundle must not be
// transferred or destroyed meanwhile.

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/BaseClasses/ComponentScripting.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

// The managed class of a loaded object: a script behaviour's own class, else the class the host
// keeps for the object's engine class; null when the host knows none.
ScriptingClassPtr GetScriptingClassOfObject(Object& object);

// For each entry of range whose stored class passes the filter, its ID is appended to assets and
// its preload slice to alreadyLoaded (the asset is in memory) or toLoad. With firstOnly the walk
// stops after the first entry whose class matched. toLoad ends sorted without repeats.
void CollectAssetsOfType(const AssetBundle& bundle, AssetEntryRange range, ScriptingClassPtr klass,
                         bool firstOnly, dynamic_array<InstanceID>& toLoad,
                         dynamic_array<InstanceID>& alreadyLoaded, dynamic_array<InstanceID>& assets);
// Loads what CollectAssetsOfType collects and appends the assets whose managed class is klass or
// derives from it, in range order.
void LoadAssetsOfType(const AssetBundle& bundle, AssetEntryRange range, ScriptingClassPtr klass,
                      dynamic_array<Object*>& out, bool firstOnly);
// The first matching asset of the name; null when none.
Object* LoadAsset(const AssetBundle& bundle, const core::string& name, ScriptingClassPtr klass);
// Every matching asset of the name; an empty name means the whole container.
void LoadAssetWithSubAssets(const AssetBundle& bundle, const core::string& name, ScriptingClassPtr klass,
                            dynamic_array<Object*>& out);
// The main asset, its preload list loaded first; null when the bundle has none.
Object* GetMainAsset(const AssetBundle& bundle);
// The first asset of the name whose engine class is type or derives from it; null when none.
Object* GetFirstObjectDerivedFrom(const AssetBundle& bundle, const core::string& name, const TypeInfo* type);
