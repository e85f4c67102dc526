// The scene manager's side of loading and unloading scenes: resolving a scene to its files,
// queueing its load operation, the hooks the operation calls while it integrates, completing the
// load, unloading and merging scenes and dropping pending loads at quit.

#include "Runtime/SceneManager/SceneLoading.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/UnloadUnusedAssetsOperation.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneBuildList.h"
#include "Runtime/SceneManager/UnloadSceneOperation.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const SceneBuildList* s_BuildList = nullptr;

bool RemoveFirst(dynamic_array<RuntimeScene*>& list, RuntimeScene* scene)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == scene)
        {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// Steps 1 to 4 of the resolution; false when nothing was found.
bool ResolveScene(const core::string& name, int buildIndex, SceneInfo& info)
{
    info = SceneInfo();
    const SceneBuildList* build = GetSceneBuildList();
    const int sceneCount = build != nullptr ? build->GetSceneCount() : 0;
    int index = -1;
    if (buildIndex == -1)
    {
        core::string scenePath, levelFile;
        PersistentObjectManager* persistent = GetPersistentObjectManager();
        if (IsSceneInLoadedAssetBundle(name, scenePath, levelFile) && persistent != nullptr &&
            persistent->IsStreamLoaded(levelFile))
        {
            info.path = scenePath;
            info.levelFile = levelFile;
            info.sharedAssetsPath = levelFile + ".sharedAssets";
            return true;
        }
        const int found = build != nullptr ? build->GetSceneIndex(name) : -1;
        if (found >= 0 && found < sceneCount)
        {
            info.path = build->GetScenePathAt(found);
            info.levelFile = build->GetLevelFileAt(found);
            index = found;
        }
    }
    else
    {
        index = buildIndex;
        info.buildIndex = buildIndex;
        // Compared unsigned: every negative index is out of range.
        if (static_cast<unsigned>(buildIndex) < static_cast<unsigned>(sceneCount))
        {
            info.path = build->GetScenePathAt(buildIndex);
            info.levelFile = build->GetLevelFileAt(buildIndex);
        }
    }
    if (info.path.empty() && info.levelFile.empty())
        return false;
    info.buildIndex = index;
    info.sharedAssetsPath = FormatString("sharedassets%d.assets", index);
    return true;
}
} // namespace

const SceneBuildList* SetSceneBuildList(const SceneBuildList* list)
{
    const SceneBuildList* previous = s_BuildList;
    s_BuildList = list;
    return previous;
}

const SceneBuildList* GetSceneBuildList()
{
    return s_BuildList;
}

bool IsSceneInLoadedAssetBundle(const core::string& name, core::string& scenePath, core::string& levelFile)
{
    // The bundle manager completes a name holding '/' into an "Assets/....moxel" path itself.
    AssetBundleManager* bundles = GetAssetBundleManager();
    return bundles != nullptr && !name.empty() && bundles->ResolveSceneFile(name, scenePath, levelFile);
}

bool GetSceneInfo(const core::string& name, int buildIndex, SceneInfo& out)
{
    return ResolveScene(name, buildIndex, out);
}

LoadSceneOperation* LoadSceneByNameOrIndex(RuntimeSceneManager& manager, const core::string& name, int buildIndex,
                                           SceneLoadMode mode, bool mustCompleteNextFrame)
{
    SceneInfo info;
    if (ResolveScene(name, buildIndex, info))
        return manager.LoadSceneAsync(info.path, info.levelFile, info.sharedAssetsPath, GUID(), info.buildIndex, mode,
                                      mustCompleteNextFrame, nullptr);
    if (buildIndex >= 0)
        ErrorString(FormatString("Scene with build index: %d couldn't be loaded because it has not been added to "
                                 "the build settings.\nTo add a scene to the build settings use the menu File->Build "
                                 "Settings...",
                                 buildIndex)
                        .c_str());
    else if (!name.empty())
        ErrorString(FormatString("Scene '%s' couldn't be loaded because it has not been added to the build "
                                 "settings or the AssetBundle has not been loaded.\nTo add a scene to the build "
                                 "settings use the menu File->Build Settings...",
                                 name.c_str())
                        .c_str());
    else
        ErrorString(
            FormatString("Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex)
                .c_str());
    return nullptr;
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const core::string& path, const core::string& levelFile,
                                                        const core::string& sharedAssetsPath, const GUID& guid,
                                                        int buildIndex, SceneLoadMode mode, bool mustCompleteNextFrame,
                                                        RuntimeScene** outScene)
{
    RuntimeScene* scene =
        RuntimeScene::Create(NextRuntimeInstanceID(), kMemSceneManager, path, sharedAssetsPath, guid, buildIndex);
    if (outScene != nullptr)
        *outScene = scene;
    if (scene == nullptr)
        return nullptr;
    m_Scenes.push_back(scene);
    return QueueSceneLoad(scene, levelFile, mode, mustCompleteNextFrame);
}

RuntimeScene* RuntimeSceneManager::LoadSceneImmediately(const core::string& path, const core::string& levelFile,
                                                        const core::string& sharedAssetsPath, const GUID& guid,
                                                        int buildIndex, SceneLoadMode mode)
{
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation =
        LoadSceneAsync(path, levelFile, sharedAssetsPath, guid, buildIndex, mode, true, &scene);
    GetPreloadManager()->WaitForAllOperations();
    if (operation != nullptr)
        operation->Release();
    return scene;
}

LoadSceneOperation* RuntimeSceneManager::QueueSceneLoad(RuntimeScene* scene, const core::string& levelFile,
                                                        SceneLoadMode mode, bool mustCompleteNextFrame)
{
    LoadSceneOperation* operation = MOXEL_NEW(LoadSceneOperation, kMemFile, kMemFile);
    if (operation == nullptr)
        return nullptr;
    operation->SetScene(scene);
    operation->SetLevelPath(levelFile);
    operation->SetLoadMode(mode);
    operation->SetMustCompleteNextFrame(mustCompleteNextFrame);
    scene->SetLoadingState(SceneLoadingState::Loading);
    scene->Retain();
    m_LoadingScenes.push_back(scene);
    PreloadManager* preload = GetPreloadManager();
    preload->AddToQueue(operation);
    // A single-mode load leaves the old scene's assets behind: they are collected right after it.
    if (mode == SceneLoadMode::Single)
    {
        if (UnloadUnusedAssetsOperation* unload = QueueUnloadUnusedAssets(true))
            unload->Release();
    }
    return operation;
}

void RuntimeSceneManager::PushIntegratingScene(RuntimeScene* scene)
{
    m_IntegratingScenes.push_back(scene);
}

void RuntimeSceneManager::UnloadAllScenes()
{
    for (RuntimeScene* scene : m_Scenes)
    {
        if (scene->IsLoaded())
            GetGlobalCallbackLists().sceneUnloaded.Invoke(scene->GetHandle());
    }
    dynamic_array<RuntimeScene*> kept(kMemDynamicArray);
    for (RuntimeScene* scene : m_Scenes)
    {
        if (scene->GetLoadingState() == SceneLoadingState::Loading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->IsLoaded())
        {
            scene->DestroyLevelManagers();
            scene->DetachAllRoots();
        }
        scene->Release();
    }
    m_Scenes.swap(kept);
    m_ActiveScene = nullptr;
}

void RuntimeSceneManager::CompleteSceneLoad(RuntimeScene* scene, SceneLoadMode mode)
{
    RuntimeScene* popped = GetIntegratingScene();
    if (popped != nullptr)
    {
        popped->SetLoadingState(SceneLoadingState::Loaded);
        m_IntegratingScenes.pop_back();
    }
    RemoveFromLoadingList(scene);
    if (m_ActiveScene == nullptr && popped != nullptr && popped->IsLoaded())
        ActivateScene(popped);
    InvokeSceneLoaded(scene, mode);
}

RuntimeScene* RuntimeSceneManager::CreateEmptyScene()
{
    RuntimeScene* scene =
        RuntimeScene::Create(NextRuntimeInstanceID(), kMemSceneManager, core::string(), core::string(), GUID(), -1);
    if (scene == nullptr)
        return nullptr;
    m_Scenes.push_back(scene);
    scene->CreateLevelManagers();
    scene->SetLoadingState(SceneLoadingState::Loaded);
    return scene;
}

void RuntimeSceneManager::CreateAndActivateEmptyScene()
{
    RuntimeScene* scene = CreateEmptyScene();
    if (scene != nullptr && scene->IsLoaded() && scene != m_ActiveScene)
        ActivateScene(scene);
}

bool RuntimeSceneManager::CanUnloadScene(RuntimeScene* scene) const
{
    if (scene == nullptr || !ListsScene(scene))
        return false;
    switch (scene->GetLoadingState())
    {
    case SceneLoadingState::NotLoaded:
        return true;
    case SceneLoadingState::Loading:
    case SceneLoadingState::Unloading:
        return false;
    case SceneLoadingState::Loaded:
        break;
    }
    if (GetLoadedSceneCount() == 1)
    {
        WarningString(FormatString("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                                   "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another "
                                   "scene.",
                                   scene->GetPath().c_str(), scene->GetBuildIndex())
                          .c_str());
        return false;
    }
    return true;
}

bool RuntimeSceneManager::UnloadScene(RuntimeScene* scene)
{
    if (!CanUnloadScene(scene))
        return false;
    scene->SetLoadingState(SceneLoadingState::Unloading);
    UnloadSceneInternal(scene);
    RemoveScene(scene);
    return true;
}

UnloadSceneOperation* RuntimeSceneManager::UnloadSceneAsync(RuntimeScene* scene)
{
    if (!CanUnloadScene(scene))
        return nullptr;
    UnloadSceneOperation* operation = MOXEL_NEW(UnloadSceneOperation, kMemFile, kMemFile, *scene);
    if (operation == nullptr)
        return nullptr;
    scene->SetLoadingState(SceneLoadingState::Unloading);
    GetPreloadManager()->AddToQueue(operation);
    return operation;
}

void RuntimeSceneManager::UnloadSceneInternal(RuntimeScene* scene)
{
    if (scene == m_ActiveScene)
    {
        for (RuntimeScene* other : m_Scenes)
        {
            if (other != scene && other->IsLoaded())
            {
                ActivateScene(other);
                break;
            }
        }
    }
    scene->DestroyRootGameObjects();
    GetGlobalCallbackLists().sceneUnloaded.Invoke(scene->GetHandle());
    scene->DestroyLevelManagers();
    scene->SetLoadingState(SceneLoadingState::NotLoaded);
}

bool RuntimeSceneManager::RemoveScene(RuntimeScene* scene)
{
    if (!RemoveFirst(m_Scenes, scene))
        return false;
    // The active scene never points at a record the list released.
    if (m_ActiveScene == scene)
        m_ActiveScene = nullptr;
    scene->Release();
    return true;
}

void RuntimeSceneManager::RemoveFromLoadingList(RuntimeScene* scene)
{
    if (RemoveFirst(m_LoadingScenes, scene))
        scene->Release();
}

void RuntimeSceneManager::MergeScenes(RuntimeScene* source, RuntimeScene* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    destination->AppendRootsOf(*source);
    GetGlobalCallbackLists().scenesMerged.Invoke(source, destination);
    if (CanUnloadScene(source))
    {
        source->SetLoadingState(SceneLoadingState::Unloading);
        UnloadSceneInternal(source);
        RemoveScene(source);
    }
}

void RuntimeSceneManager::AbortPendingLoads()
{
    dynamic_array<RuntimeScene*> loading(kMemDynamicArray);
    loading.swap(m_LoadingScenes);
    for (RuntimeScene* scene : loading)
    {
        // The loading list's reference goes last, so the record outlives its own unload.
        UnloadSceneInternal(scene);
        RemoveScene(scene);
        scene->Release();
    }
}
