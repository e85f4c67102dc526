#pragma once
// Turning a scene name or build index into the files to load: a scene of a loaded asset bundle
// (its "BuildPlayer-" level file inside the bundle, with the level file name plus ".sharedAssets"
// as its shared assets) wins over a build-settings scene of the same name; build-settings scene i
// loads from "level<i>" with the shared assets "sharedassets<i>.assets". Main thread.

#include "Runtime/Core/Containers/String.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"

struct SceneInfo
{
    core::string path;
    core::string levelFile;
    core::string sharedAssetsPath;
    int buildIndex = -1; // -1 when the scene does not come from the build settings
};

// A build index other than -1 selects the build-settings scene at that index whatever the name;
// -1 looks the name up. Unknown scenes, out-of-range indices and an empty name are reported with
// an error and give null; otherwise the queued load with the caller's reference.
LoadSceneOperation* LoadSceneByNameOrIndex(RuntimeSceneManager& manager, const core::string& name, int buildIndex,
                                           SceneLoadMode mode, bool mustCompleteNextFrame);
// The same resolution without loading and without messages; false when nothing was found. With a
// given index the info's build index holds it even when it is out of range.
bool GetSceneInfo(const core::string& name, int buildIndex, SceneInfo& out);
// Whether a loaded asset bundle holds the scene; its path and level file when it does.
bool IsSceneInLoadedAssetBundle(const core::string& name, core::string& scenePath, core::string& levelFile);
