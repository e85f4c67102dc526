#include "Runtime/Player/SceneLoadCleanup.h"

#include <chrono>

#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Mono/MonoRuntimeInitialization.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/Time/TimeManager.h"
#include "Runtime/VR/VRModuleInterface.h"

namespace
{
// Objects with this hide flag survive scene unloads.
constexpr int kHideFlagDontUnload = 4;

bool IsRoot(GameObject& go)
{
    const Transform* transform = go.QueryComponent<Transform>();
    return transform == nullptr || transform->GetParent() == nullptr;
}

// The window layer's reset, which also drops the mouse motion gathered since the last pump.
void ResetInputAxes()
{
    ResetPlatformInputAxes();
}

void NoteLevelLoaded()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->OnLevelLoaded();
}

const SceneLoadServices kPlayerSceneLoadServices = {&UnloadGameScene, &PostLoadLevelCleanup, &ResetInputAxes,
                                                    &NoteLevelLoaded, &RunAfterFirstSceneLoadMethods};
} // namespace

void UnloadGameScene()
{
    // Durations come from the monotonic clock, which no change of the system time moves.
    const auto start = std::chrono::steady_clock::now();
    dynamic_array<std::int32_t> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(TypeOf<GameObject>(), ids, false);
    dynamic_array<std::int32_t> doomed(kMemTempAlloc);
    for (std::int32_t id : ids)
    {
        const Object* object = InstanceIDToObject(id, false);
        if (object != nullptr && !object->IsPersistent() && (object->GetHideFlags() & kHideFlagDontUnload) == 0)
            doomed.push_back(id);
    }
    // Roots take their children with them; whatever a destruction left behind goes after.
    for (std::int32_t id : doomed)
    {
        Object* object = InstanceIDToObject(id, false);
        if (object != nullptr && object->IsDerivedFrom<GameObject>() && IsRoot(*static_cast<GameObject*>(object)))
            DestroyObjectChecked(object, false);
    }
    for (std::int32_t id : doomed)
        if (Object* object = InstanceIDToObject(id, false))
            DestroyObjectChecked(object, false);
    GetSceneManager().UnloadAllScenes();
    GetGlobalCallbackLists().previousScenesUnloaded.Invoke();
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    LogPrintf("UnloadTime: %f ms\n", milliseconds);
}

void PostLoadLevelCleanup()
{
    GetGlobalCallbackLists().levelLoadFinishing.Invoke();
    // The device's cached state may still name resources of the scene that went.
    if (GfxDevice* device = GetCurrentGfxDevice())
        device->InvalidateState();
    ClearLogMessageOnceCache();
    // The old scene's managed objects are collected now, not in the middle of the new scene's
    // frames.
    if (IsMonoRuntimeInitialized())
        CollectScriptingGarbage(GetScriptingGCMaxGeneration());
    if (auto* calls = GetManagerOfTypeFromContext<DelayedCallManager>(kDelayedCallManagerIndex))
        calls->Update(DelayedCallManager::kRunAfterAssetUnload);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings(-1, false);
}

void InstallPlayerSceneLoadServices()
{
    SetSceneLoadServices(&kPlayerSceneLoadServices);
}

void RemovePlayerSceneLoadServices()
{
    if (GetSceneLoadServices() == &kPlayerSceneLoadServices)
        SetSceneLoadServices(nullptr);
}

LoadSceneOperation* BeginFirstSceneLoad(bool async, bool* levelUnreadable)
{
    if (levelUnreadable != nullptr)
        *levelUnreadable = false;
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateAndActivateEmptyScene();
    GetGlobalCallbackLists().beforeFirstSceneLoad.Invoke();
    // A VR device that shows its own splash screen loads the first scene behind it.
    if (VRModuleInterface* vr = GetVRModuleInterface(); vr != nullptr && vr->ShouldShowVRSplashScreen())
    {
        vr->CreateSplashScreen();
        return nullptr;
    }
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build == nullptr || build->GetSceneCount() == 0)
        return nullptr;
    LoadSceneOperation* operation =
        LoadSceneByNameOrIndex(scenes, core::string(), 0, SceneLoadMode::FirstScene, false);
    if (operation == nullptr || async)
        return operation;
    GetPreloadManager()->WaitForAllOperations();
    if (levelUnreadable != nullptr)
        *levelUnreadable = operation->IsLevelFileUnreadable();
    operation->Release();
    return nullptr;
}
