#pragma once
// Unloading loaded asset bundles (the scripts' Unload and UnloadAllAssetBundles). The bundle leaves
// the asset bundle manager, its serialized files are closed and its archive unmounted and
// released; with unloadAllLoadedObjects every object loaded from its files is destroyed as well,
// without it those objects stay alive, cut off from their files. A temporary data folder the
// loader made in the in-memory file system is deleted; a version folder of the cache stays and is
// unlocked there. Main thread only.
//
// Asset requests still pending on the bundle complete without the objects they could no longer
// read: they look the bundle up again by InstanceID, under the manager's lock.

#include "Runtime/Assets/AssetBundle.h"

void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects);
// Every bundle in the manager's name list, in its order.
void UnloadAllAssetBundles(bool unloadAllLoadedObjects);
