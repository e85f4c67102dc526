#pragma once
// RuntimeScene: the record of one scene: the root game objects that came from one level file (or
// that scripts put into a scene made at run time), with the scene's handle, path, name,
// shared-assets file, build index, loading state and its four per-scene managers. Records are
// reference counted with an atomic count: the scene manager's lists and the load operations that
// work on a scene each hold one reference, and the release that reaches zero frees the record under
// its memory label. The handle is a run-time instance ID taken when the record is made and never
// reused, so a script's scene value that outlives its record simply resolves to nothing.
// Everything but the reference count is used on the main thread only.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/SceneRootList.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/GUID.h"

class GameObject;
class LoadedObjectAwakeQueue;
class Object;
class UnusedAssetReferenceVisitor;

enum class SceneLoadingState : std::int32_t
{
    NotLoaded = 0, // just made, or unloaded
    Loading = 1,   // a load operation is queued or running
    Loaded = 2,
    Unloading = 3, // an unload has been decided and is in progress
};

class RuntimeScene : public SceneRootList
{
public:
    // The per-scene managers in manager-context order: occlusion-culling settings (24), render
    // settings (25), lightmap settings (26) and nav-mesh settings (27).
    static constexpr int kLevelManagerCount = 4;
    static constexpr int kFirstLevelManagerContextIndex = 24;

    // A new record holding one reference, allocated with label; null when memory ran out.
    static RuntimeScene* Create(InstanceID handle, MemLabelIdentifier label, const core::string& path,
                                const core::string& sharedAssetsPath, const GUID& guid, int buildIndex);
    // Also for records that live elsewhere (the permanent DontDestroyOnLoad scene), which are never
    // released to zero.
    RuntimeScene(InstanceID handle, MemLabelIdentifier label, const core::string& path,
                 const core::string& sharedAssetsPath, const GUID& guid, int buildIndex);
    ~RuntimeScene() override = default;

    // Any thread.
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release frees the strings and then the record with its label.
    void Release();
    int GetReferenceCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // The name becomes the path's last component without its extension.
    void SetPathAndGUID(const core::string& path, const GUID& guid);
    // The name alone (scenes made at run time).
    void SetName(const core::string& name);
    void SetLoadingState(SceneLoadingState state) { m_LoadingState = state; }
    SceneLoadingState GetLoadingState() const { return m_LoadingState; }
    bool IsLoaded() const { return m_LoadingState == SceneLoadingState::Loaded; }
    int GetBuildIndex() const { return m_BuildIndex; }
    InstanceID GetHandle() const { return m_Handle; }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const GUID& GetGUID() const { return m_GUID; }

    // The game object of each root, earliest first; roots without one are skipped.
    void GetRootGameObjects(dynamic_array<GameObject*>& out) const;
    // Destroys the root game objects at once, earliest first. A root whose destruction the object
    // model refuses is taken off the list instead, so the loop always ends.
    void DestroyRootGameObjects();

    // The per-scene managers among the objects read from the scene's level file: the first object
    // of exactly each slot's class that is a level manager ("Multiple managers are loaded of type:
    // %s" for a second one, which is left alone); a slot without one gets a new manager with
    // default values, named after its class.
    void FindLevelManagers(const LoadedObjectAwakeQueue& loadedObjects);
    // Four new managers with default values (scenes made at run time).
    void CreateLevelManagers();
    // Stores each manager that resolves into its manager-context slot; the others leave their slot.
    void InstallLevelManagers();
    // Destroys each manager that resolves and clears the slots.
    void DestroyLevelManagers();
    // The manager of contextIndex 24 to 27, or null.
    Object* GetLevelManager(int contextIndex) const;
    InstanceID GetLevelManagerID(int slot) const { return m_LevelManagers[slot]; }
    bool IsLevelManager(const Object* object) const;
    // Keeps the four managers (and what they reference) from the collection of unused assets.
    void MarkLevelManagersReachable(UnusedAssetReferenceVisitor& visitor) const;

private:
    // Steps 1 and 3 of the search: clears the slots, or fills the slots that do not resolve.
    void ClearLevelManagerSlots();
    void CreateMissingLevelManagers();

    MemLabelIdentifier m_Label;
    std::atomic<std::int32_t> m_RefCount;
    InstanceID m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    GUID m_GUID;
    int m_BuildIndex;
    SceneLoadingState m_LoadingState;
    InstanceID m_LevelManagers[kLevelManagerCount];
};

// The scene record whose root list holds the transform's hierarchy, or null.
RuntimeScene* GetSceneOfTransform(const Transform& transform);
