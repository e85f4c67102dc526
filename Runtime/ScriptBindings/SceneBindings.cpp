#include "Runtime/ScriptBindings/SceneBindings.h"

#include <cstdint>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingListFields.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/ScriptBindings/SceneHandles.h"
#include "Runtime/ScriptBindings/ScriptingTexts.h"
#include "Runtime/Utilities/GUID.h"

namespace
{
bool Scene_IsValidInternal(int handle)
{
    return FindScriptScene(handle) != nullptr;
}

ScriptingStringPtr Scene_GetPathInternal(int handle)
{
    const RuntimeScene* scene = FindScriptScene(handle);
    return scene != nullptr ? ScriptingTextOf(scene->GetPath()) : nullptr;
}

ScriptingStringPtr Scene_GetNameInternal(int handle)
{
    const RuntimeScene* scene = FindScriptScene(handle);
    return scene != nullptr ? ScriptingTextOf(scene->GetName()) : nullptr;
}

// Only scenes made at run time take a name; a scene from a file is named after it.
void Scene_SetNameInternal(int handle, ScriptingStringPtr name)
{
    RuntimeScene* scene = FindScriptScene(handle);
    if (scene == nullptr)
        return;
    if (!scene->GetPath().empty())
        RaiseInvalidOperationException(
            "Setting a name on a saved scene is not allowed (the filename is used as name). Scene: '%s'",
            scene->GetPath().c_str());
    core::string text;
    ScriptingStringToEngineString(text, name);
    scene->SetName(text);
}

ScriptingStringPtr Scene_GetGUIDInternal(int handle)
{
    const RuntimeScene* scene = FindScriptScene(handle);
    return ScriptingTextOf(GUIDToString(scene != nullptr ? scene->GetGUID() : GUID()));
}

bool Scene_GetIsLoadedInternal(int handle)
{
    const RuntimeScene* scene = FindScriptScene(handle);
    return scene != nullptr && scene->IsLoaded();
}

int Scene_GetLoadingStateInternal(int handle)
{
    const RuntimeScene* scene = FindScriptScene(handle);
    return static_cast<int>(scene != nullptr ? scene->GetLoadingState() : SceneLoadingState::NotLoaded);
}

// Scenes are never edited in the player.
bool Scene_GetIsDirtyInternal(int)
{
    return false;
}

int Scene_GetBuildIndexInternal(int handle)
{
    const RuntimeScene* scene = FindScriptScene(handle);
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

int Scene_GetRootCountInternal(int handle)
{
    const RuntimeScene* scene = FindScriptScene(handle);
    return scene != nullptr ? static_cast<int>(scene->GetRootCount()) : 0;
}

// Fills the caller's List<GameObject> in place: the managed side gives it room for every root
// first. The list is never grown here, so a list without that room is refused rather than
// written past; a scene that is gone leaves it unchanged.
void Scene_GetRootGameObjectsInternal(int handle, MonoObject* list)
{
    if (list == nullptr)
        RaiseArgumentNullException("rootGameObjects");
    const RuntimeScene* scene = FindScriptScene(handle);
    if (scene == nullptr)
        return;
    CorlibListFields fields;
    if (!FindCorlibListFields(list, fields))
        RaiseArgumentException("The root game objects go into a List<GameObject>");
    MonoArray* items = nullptr;
    mono_field_get_value(list, fields.items, &items);
    const std::uint32_t room = items != nullptr ? GetArrayLength(items) : 0;
    if (room < scene->GetRootCount())
        RaiseArgumentException("The list has room for %u of the scene's %u root game objects", room,
                               static_cast<unsigned>(scene->GetRootCount()));
    int count = 0;
    for (Transform* root = scene->FirstRoot(); root != nullptr; root = scene->NextRoot(*root))
    {
        if (GameObject* gameObject = root->GetGameObjectPtr())
            SetScriptingArrayObjectElement(items, count++, ScriptingWrapperForObject(gameObject));
    }
    SetCorlibListCountAndBumpVersion(list, fields, count);
}

ScriptingStringPtr SceneUtility_GetScenePathByBuildIndex(int buildIndex)
{
    SceneInfo info;
    if (!GetSceneInfo(core::string(), buildIndex, info))
        return EngineStringToScriptingString("");
    return ScriptingTextOf(info.path);
}

int SceneUtility_GetBuildIndexByScenePath(ScriptingStringPtr path)
{
    core::string text;
    ScriptingStringToEngineString(text, path);
    SceneInfo info;
    return GetSceneInfo(text, -1, info) ? info.buildIndex : -1;
}

const ScriptingInternalCall kSceneCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.Scene::IsValidInternal", Scene_IsValidInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.Scene::GetPathInternal", Scene_GetPathInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.Scene::GetNameInternal", Scene_GetNameInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.Scene::SetNameInternal", Scene_SetNameInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.Scene::GetGUIDInternal", Scene_GetGUIDInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.Scene::GetIsLoadedInternal", Scene_GetIsLoadedInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.Scene::GetLoadingStateInternal",
                            Scene_GetLoadingStateInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.Scene::GetIsDirtyInternal", Scene_GetIsDirtyInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.Scene::GetBuildIndexInternal", Scene_GetBuildIndexInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.Scene::GetRootCountInternal", Scene_GetRootCountInternal),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.Scene::GetRootGameObjectsInternal",
                            Scene_GetRootGameObjectsInternal),
};

const ScriptingInternalCall kSceneUtilityCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneUtility::GetScenePathByBuildIndex",
                            SceneUtility_GetScenePathByBuildIndex),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SceneManagement.SceneUtility::GetBuildIndexByScenePath",
                            SceneUtility_GetBuildIndexByScenePath),
};
} // namespace

void RegisterSceneBindings()
{
    RegisterScriptingInternalCalls(kSceneCalls);
}

void RegisterSceneUtilityBindings()
{
    RegisterScriptingInternalCalls(kSceneUtilityCalls);
}
