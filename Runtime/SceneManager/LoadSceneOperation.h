#pragma once
// LoadSceneOperation: the preload operation that loads one scene. On the preload thread it reads
// what the scene's shared-assets file lists for preloading, the shared assets themselves and the
// objects of its level file (global managers stored there are never loaded by a scene). On the main
// thread the assets are integrated in time slices while the scene's own objects (game objects,
// components and the like) wait to be woken together, in type order, when the scene activates. The
// operation holds at progress 0.9 while scripts keep allowSceneActivation false; a single-mode or
// first-scene load then destroys every other scene's game objects except those kept with
// DontDestroyOnLoad, and the scene manager completes the load.
//
// The scene manager fills the scene, the level path, the mode and mustCompleteNextFrame before it
// queues the operation; the operation holds a reference on the scene record. Main-thread steps
// reach the player and the modules above this layer through SceneLoadServices.

#include <cstdint>

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Assets/LoadObjectsOperation.h"
#include "Runtime/Serialize/LoadedObjectAwakeQueue.h"

// What a scene load reports once it is done: the scene's build index and the four durations of
// the preload manager in milliseconds.
struct SceneLoadTimings
{
    std::int32_t buildIndex;
    float performMs;
    float completionMs;
    float incrementalMs;
    float totalMs;
};

// Called after every scene load with its timings and the scene's name; the performance-reporting
// service registers here.
CallbackArray<const SceneLoadTimings&, const core::string&>& GetSceneLoadTimingCallbacks();

// The steps of a scene's integration that belong to the player and to modules above this layer.
// The player installs the table at start-up; a missing entry does nothing.
struct SceneLoadServices
{
    // Destroys every game object that is neither persistent nor carries hide flag 4, then drops the
    // other scenes (RuntimeSceneManager::UnloadAllScenes).
    void (*unloadGameScene)();
    // The player's clean-up after a scene's objects are awake.
    void (*postLoadLevelCleanup)();
    void (*resetInputAxes)();
    // The time manager restarts its time since the level loaded.
    void (*levelWasLoaded)();
    // The run-time initialise-on-load methods after the first scene loaded.
    void (*runAfterFirstSceneLoadMethods)();
};
const SceneLoadServices* SetSceneLoadServices(const SceneLoadServices* services);
const SceneLoadServices* GetSceneLoadServices();

class LoadSceneOperation : public LoadObjectsOperation
{
public:
    explicit LoadSceneOperation(MemLabelIdentifier label);

    // The scene manager's set-up before queueing: the operation takes a reference on scene.
    void SetScene(RuntimeScene* scene);
    RuntimeScene* GetScene() const { return m_Scene; }
    void SetLevelPath(const core::string& path) { m_LevelPath.assign(path.data(), path.size()); }
    const core::string& GetLevelPath() const { return m_LevelPath; }
    void SetLoadMode(SceneLoadMode mode) { m_Mode = mode; }
    SceneLoadMode GetLoadMode() const { return m_Mode; }
    void SetMustCompleteNextFrame(bool mustComplete) { m_MustCompleteNextFrame = mustComplete; }

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    void ReportTimings(float performMs, float completionMs, float incrementalMs, float totalMs) override;
    void RunOnPreloadThread() override;
    bool IntegrateIncrementally(int budgetMs) override;
    void CompleteOnMainThread() override;
    bool DemandsImmediateCompletion() const override { return m_MustCompleteNextFrame; }

    // The scene's own objects, woken at completion.
    const LoadedObjectAwakeQueue& GetAwakeQueue() const { return m_AwakeQueue; }
    // Once the preload thread ran it: the level file could not be read (the error was logged) and
    // the scene loaded empty.
    bool IsLevelFileUnreadable() const { return m_LevelFileUnreadable; }

protected:
    ~LoadSceneOperation() override;

private:
    // Preload thread steps.
    void CollectPreloadDependencies(dynamic_array<InstanceID>& dependencies);
    bool CheckLevelFile();
    void ListLevelObjects(dynamic_array<std::int64_t>& levelLocalIDs, dynamic_array<std::int32_t>& sceneObjectPositions);
    void LoadLevelObjects(const dynamic_array<std::int64_t>& levelLocalIDs,
                          const dynamic_array<std::int32_t>& sceneObjectPositions, LoadProgress& progress);
    void ReleaseStreams();

    // Main-thread steps.
    void IntegrateSingleMode();
    void AwakeLevelObjects();
    void ClearQueues();

    RuntimeScene* m_Scene;
    core::string m_LevelPath;
    LoadedObjectAwakeQueue m_AwakeQueue;
    SceneLoadMode m_Mode;
    bool m_AllowSceneActivation;
    bool m_ActivationDeferred;
    bool m_MustCompleteNextFrame;
    bool m_LevelFileUnreadable = false;
};
