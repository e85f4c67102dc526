#pragma once
// The run-time scene manager: the player's registry of scenes. It holds one record per scene in the
// order they were made (script scene indices are positions in that list), the scenes whose loads are
// queued, the active scene (whose per-scene managers are installed in the manager context), the
// stack of scenes being integrated on the main thread, and the permanent "DontDestroyOnLoad" scene,
// which holds the roots that survive scene changes and which no lookup but the one by handle finds.
// It loads scenes through the preload manager, completes, unloads and merges them, and tells the
// engine (global callback lists) and the scripts (SceneScriptCallbacks) about scene events.
//
// One manager per process, made by its run-time initialiser and destroyed by the matching
// clean-up. Everything runs on the main thread; load operations share scene records with it only
// through their atomic reference counts.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/SceneManager/RuntimeScene.h"
#include "Runtime/Serialize/CollectReferencedObjects.h"

class LoadSceneOperation;
class Object;
class UnloadSceneOperation;

enum class SceneLoadMode : std::int32_t
{
    Single = 0,     // every other scene goes when the new one integrates
    Additive = 1,   // the other scenes stay
    FirstScene = 2, // the player's first scene
};

class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // Lookups. The first scene of the list with that handle, else the DontDestroyOnLoad scene when
    // it is its handle, else null.
    virtual RuntimeScene* GetSceneByHandle(int handle) const;
    // A name without '/' matches the last path component of a scene's name, one with '/' the
    // whole name, both ignoring ASCII case; the first match in list order wins.
    RuntimeScene* GetSceneByName(const core::string& name) const;
    // Byte for byte.
    RuntimeScene* GetSceneByPath(const core::string& path) const;
    RuntimeScene* GetSceneByBuildIndex(int buildIndex) const;
    int GetSceneCount() const { return static_cast<int>(m_Scenes.size()); }
    // Null outside 0 to count - 1.
    RuntimeScene* GetSceneAt(int index) const;
    int GetLoadedSceneCount() const;
    // Every scene whose state is not NotLoaded, in list order.
    void CollectScenesInUse(dynamic_array<RuntimeScene*>& out) const;
    void GetScenesFromHandles(const dynamic_array<int>& handles, dynamic_array<RuntimeScene*>& out) const;
    bool IsLevelManagerOfAnyScene(const Object* object) const;
    RuntimeScene& GetDontDestroyOnLoadScene() { return m_DontDestroyOnLoadScene; }

    // The active scene; without one, the scene being integrated; else null.
    RuntimeScene* GetActiveScene() const;
    // False for a scene that is not loaded or already active; otherwise it becomes active, its
    // managers are installed and the activeSceneChanged callbacks run.
    bool SetActiveScene(RuntimeScene* scene);

    // Moves a root game object (or the one of a component) into the DontDestroyOnLoad scene as its
    // latest root. False for other objects, silently, and for objects that are not roots, with a
    // warning.
    bool DontDestroyOnLoad(Object* object);
    // The DontDestroyOnLoad roots' game objects and everything they reference, transitively.
    void CollectDontDestroyOnLoadObjects(InstanceIDOrderedSet<kMemSceneManager>& out) const;

    // Queueing loads. The record is made, listed and handed out; the load operation returned holds
    // the caller's reference.
    LoadSceneOperation* LoadSceneAsync(const core::string& path, const core::string& levelFile,
                                       const core::string& sharedAssetsPath, const GUID& guid, int buildIndex,
                                       SceneLoadMode mode, bool mustCompleteNextFrame, RuntimeScene** outScene);
    // The same, then every queued operation is integrated before it returns.
    RuntimeScene* LoadSceneImmediately(const core::string& path, const core::string& levelFile,
                                       const core::string& sharedAssetsPath, const GUID& guid, int buildIndex,
                                       SceneLoadMode mode);
    LoadSceneOperation* QueueSceneLoad(RuntimeScene* scene, const core::string& levelFile, SceneLoadMode mode,
                                       bool mustCompleteNextFrame);

    // The load operation's main-thread hooks, in the order it calls them.
    void PushIntegratingScene(RuntimeScene* scene);
    RuntimeScene* GetIntegratingScene() const;
    // Drops every scene that is not loading (the caller destroyed their game objects); no scene is
    // active afterwards.
    void UnloadAllScenes();
    void CompleteSceneLoad(RuntimeScene* scene, SceneLoadMode mode);

    // Scenes made at run time: loaded, with four new per-scene managers.
    RuntimeScene* CreateEmptyScene();
    void CreateAndActivateEmptyScene();

    // Unloading. The last loaded scene cannot be unloaded (with a warning), nor a scene that is
    // loading or unloading, nor one the manager does not list.
    bool CanUnloadScene(RuntimeScene* scene) const;
    bool UnloadScene(RuntimeScene* scene);
    // Null when the scene cannot be unloaded; the operation holds the caller's reference.
    UnloadSceneOperation* UnloadSceneAsync(RuntimeScene* scene);
    void UnloadSceneInternal(RuntimeScene* scene);
    bool RemoveScene(RuntimeScene* scene);
    void RemoveFromLoadingList(RuntimeScene* scene);
    // Moves source's roots behind destination's, then unloads source when it can be unloaded.
    virtual void MergeScenes(RuntimeScene* source, RuntimeScene* destination);
    // At quit: every scene still loading is unloaded and removed.
    void AbortPendingLoads();

private:
    bool ListsScene(const RuntimeScene* scene) const;
    // Makes scene active with its managers and tells the activeSceneChanged callbacks.
    void ActivateScene(RuntimeScene* scene);

    static void MarkAllLevelManagersReachable(UnusedAssetReferenceVisitor& visitor);

    dynamic_array<RuntimeScene*> m_Scenes;
    dynamic_array<RuntimeScene*> m_LoadingScenes;
    RuntimeScene* m_ActiveScene;
    dynamic_array<RuntimeScene*> m_IntegratingScenes;
    RuntimeScene m_DontDestroyOnLoadScene;
};

// The process-wide manager; GetSceneManager expects it to exist.
RuntimeSceneManager& GetSceneManager();
RuntimeSceneManager* GetSceneManagerPtr();
// The run-time initialiser and clean-up (order 0); tests call them to bring the manager up and down.
void CreateSceneManager();
void DestroySceneManager();

// The notifications the manager sends to the scripts.
void InvokeSceneLoaded(RuntimeScene* scene, SceneLoadMode mode);
void InvokeSceneUnloaded(int sceneHandle);
void InvokeActiveSceneChanged(RuntimeScene* previous, RuntimeScene* next);
