#include "Runtime/ScriptBindings/SceneManagerBindings.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/AsyncOperationBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneBuildList.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/SceneManager/UnloadSceneOperation.h"
#include "Runtime/ScriptBindings/SceneHandles.h"
#include "Runtime/ScriptBindings/ScriptingTexts.h"

namespace
{
int BuildSceneCount()
{
    const SceneBuildList* build = GetSceneBuildList();
    return build != nullptr ? build->GetSceneCount() : 0;
}

// Scripts reach the scene API only once the player runs, which makes the manager first; without
// one nothing is listed, and calls that need a scene find none.
RuntimeSceneManager* Manager()
{
    return GetSceneManagerPtr();
}

int SceneManager_get_sceneCount()
{
    RuntimeSceneManager* manager = Manager();
    return manager != nullptr ? manager->GetSceneCount() : 0;
}

int SceneManager_get_sceneCountInBuildSettings()
{
    return BuildSceneCount();
}

void SceneManager_GetActiveScene(int* out)
{
    RuntimeSceneManager* manager = Manager();
    *out = ScriptSceneHandle(manager != nullptr ? manager->GetActiveScene() : nullptr);
}

bool SceneManager_SetActiveScene(const int* handle)
{
    RuntimeScene* scene = FindScriptScene(*handle);
    if (scene == nullptr)
        RaiseArgumentException("SceneManager.SetActiveScene failed; invalid scene");
    if (scene->GetLoadingState() == SceneLoadingState::NotLoaded)
        RaiseArgumentException(
            "SceneManager.SetActiveScene failed; scene '%s' is not loaded and therefore cannot be set active",
            scene->GetName().c_str());
    return Manager()->SetActiveScene(scene);
}

void SceneManager_GetSceneByPath(ScriptingStringPtr path, int* out)
{
    RuntimeSceneManager* manager = Manager();
    *out = ScriptSceneHandle(manager != nullptr ? manager->GetSceneByPath(EngineTextOf(path)) : nullptr);
}

void SceneManager_GetSceneByName(ScriptingStringPtr name, int* out)
{
    RuntimeSceneManager* manager = Manager();
    *out = ScriptSceneHandle(manager != nullptr ? manager->GetSceneByName(EngineTextOf(name)) : nullptr);
}

void SceneManager_GetSceneByBuildIndex(int buildIndex, int* out)
{
    if (buildIndex < 0 || buildIndex >= BuildSceneCount())
        RaiseArgumentException("GetSceneByBuildIndex: Invalid build index: %d\nTo add a scene to the build settings "
                               "use the menu File->Build Settings...",
                               buildIndex);
    RuntimeSceneManager* manager = Manager();
    *out = ScriptSceneHandle(manager != nullptr ? manager->GetSceneByBuildIndex(buildIndex) : nullptr);
}

void SceneManager_GetSceneAt(int index, int* out)
{
    if (index < 0 || index >= SceneManager_get_sceneCount())
        RaiseIndexOutOfRangeException("Scene index \"%d\" is out of range.", index);
    *out = ScriptSceneHandle(Manager()->GetSceneAt(index));
}

ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr name, int buildIndex,
                                                                 bool additive, bool mustCompleteNextFrame)
{
    RuntimeSceneManager* manager = Manager();
    if (manager == nullptr)
        return nullptr;
    const SceneLoadMode mode = additive ? SceneLoadMode::Additive : SceneLoadMode::Single;
    LoadSceneOperation* operation =
        LoadSceneByNameOrIndex(*manager, EngineTextOf(name), buildIndex, mode, mustCompleteNextFrame);
    return WrapAsyncOperationForScripts(operation);
}

void SceneManager_CreateScene(ScriptingStringPtr name, int* out)
{
    if (name == nullptr)
        RaiseArgumentNullException("The input scene name cannot be null");
    const core::string text = EngineTextOf(name);
    if (text.empty())
        RaiseArgumentException("The input scene name cannot be empty");
    RuntimeSceneManager* manager = Manager();
    if (manager == nullptr)
        RaiseInvalidOperationException("Scenes cannot be created before the scene manager exists");
    if (manager->GetSceneByName(text) != nullptr)
        RaiseArgumentException("Scene with name \"%s\" already exists", text.c_str());
    RuntimeScene* scene = manager->CreateEmptyScene();
    if (scene == nullptr)
        RaiseInvalidOperationException("The scene \"%s\" could not be created", text.c_str());
    scene->SetName(text);
    *out = scene->GetHandle();
}

// Unloading at once destroys game objects, which physics and similar callbacks forbid.
void RefuseImmediateUnloadWhenForbidden()
{
    if ((GetDisallowFlags() & kDisallowImmediateDestruction) != 0)
        RaiseInvalidOperationException(
            "Scene cannot be unloaded synchronous during physics callbacks, use UnloadSceneAsync(...)");
}

RuntimeScene* SceneToUnload(int handle)
{
    RuntimeScene* scene = FindScriptScene(handle);
    if (scene == nullptr)
        RaiseArgumentException("Scene to unload is invalid");
    return scene;
}

bool SceneManager_UnloadSceneInternal(const int* handle)
{
    RefuseImmediateUnloadWhenForbidden();
    RuntimeScene* scene = SceneToUnload(*handle);
    return Manager()->UnloadScene(scene);
}

ScriptingObjectPtr SceneManager_UnloadSceneAsyncInternal(const int* handle)
{
    RuntimeScene* scene = SceneToUnload(*handle);
    return WrapAsyncOperationForScripts(Manager()->UnloadSceneAsync(scene));
}

// By build index without a range check, else by path for a text with '/' (completed into the
// build's "Assets/....moxel" form), else by name.
RuntimeScene* FindSceneByNameOrIndex(RuntimeSceneManager& manager, const core::string& name, int buildIndex)
{
    if (buildIndex != -1)
        return manager.GetSceneByBuildIndex(buildIndex);
    if (name.find('/') != core::string::npos)
    {
        const SceneBuildList* build = GetSceneBuildList();
        return manager.GetSceneByPath(build != nullptr ? build->ConvertSceneNameToPath(name) : name);
    }
    return manager.GetSceneByName(name);
}

ScriptingObjectPtr SceneManager_UnloadSceneNameIndexInternal(ScriptingStringPtr name, int buildIndex,
                                                              bool immediately, bool* success)
{
    if (immediately)
        RefuseImmediateUnloadWhenForbidden();
    RuntimeSceneManager* manager = Manager();
    RuntimeScene* scene = manager != nullptr ? FindSceneByNameOrIndex(*manager, EngineTextOf(name), buildIndex)
                                             : nullptr;
    if (scene == nullptr)
        RaiseArgumentException("Scene to unload is invalid");
    if (immediately)
    {
        *success = manager->UnloadScene(scene);
        return nullptr;
    }
    *success = false;
    UnloadSceneOperation* operation = manager->UnloadSceneAsync(scene);
    if (operation == nullptr)
        return nullptr;
    *success = true;
    return WrapAsyncOperationForScripts(operation);
}

void SceneManager_MergeScenes(const int* sourceHandle, const int* destinationHandle)
{
    RuntimeScene* destination = FindScriptScene(*destinationHandle);
    if (destination == nullptr)
        RaiseArgumentException("DestinationScene is invalid");
    if (!destination->IsLoaded())
        RaiseArgumentException("Destination scene is not loaded");
    RuntimeScene* source = FindScriptScene(*sourceHandle);
    if (source == nullptr)
        RaiseArgumentException("Source scene is invalid");
    if (!source->IsLoaded())
        RaiseArgumentException("Source scene is not loaded");
    if (source == destination)
        return;
    Manager()->MergeScenes(source, destination);
}

void SceneManager_MoveGameObjectToScene(ScriptingObjectPtr gameObject, const int* destinationHandle)
{
    RuntimeScene* destination = FindScriptScene(*destinationHandle);
    if (destination == nullptr)
        RaiseArgumentException("Destination scene is not valid");
    if (destination->GetLoadingState() == SceneLoadingState::NotLoaded)
        RaiseArgumentException("Destination scene is not loaded");
    auto* object = static_cast<Object*>(GetScriptingWrapperNativePointer(gameObject));
    if (object == nullptr || !object->IsDerivedFrom<GameObject>())
        RaiseNullReferenceForSelf();
    Transform* transform = static_cast<GameObject*>(object)->QueryComponent<Transform>();
    if (transform == nullptr || transform->GetParent() != nullptr)
        RaiseArgumentException("Gameobject is not a root in a scene");
    SceneRootList::RemoveRootTransform(*transform);
    destination->AddRootTransform(*transform);
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::get_sceneCount", SceneManager_get_sceneCount),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::get_sceneCountInBuildSettings",
                            SceneManager_get_sceneCountInBuildSettings),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene",
                            SceneManager_GetActiveScene),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::INTERNAL_CALL_SetActiveScene",
                            SceneManager_SetActiveScene),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetSceneByPath",
                            SceneManager_GetSceneByPath),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetSceneByName",
                            SceneManager_GetSceneByName),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetSceneByBuildIndex",
                            SceneManager_GetSceneByBuildIndex),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetSceneAt",
                            SceneManager_GetSceneAt),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                            SceneManager_LoadSceneAsyncNameIndexInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::INTERNAL_CALL_CreateScene",
                            SceneManager_CreateScene),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::INTERNAL_CALL_UnloadSceneInternal",
                            SceneManager_UnloadSceneInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::INTERNAL_CALL_UnloadSceneAsyncInternal",
                            SceneManager_UnloadSceneAsyncInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::UnloadSceneNameIndexInternal",
                            SceneManager_UnloadSceneNameIndexInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::INTERNAL_CALL_MergeScenes",
                            SceneManager_MergeScenes),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneManager::INTERNAL_CALL_MoveGameObjectToScene",
                            SceneManager_MoveGameObjectToScene),
};
} // namespace

void RegisterSceneManagerBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
