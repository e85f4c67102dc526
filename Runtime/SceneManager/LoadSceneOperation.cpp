#include "Runtime/SceneManager/LoadSceneOperation.h"

#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/PreloadModuleHooks.h"
#include "Runtime/Audio/AudioModuleInterface.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Assets/SceneMessages.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
// The hide flag that the unloading of a scene's game objects spares.
constexpr int kHideFlagDontUnload = 4;
// The class ID of the non-object type "int", the parameter of "OnLevelWasLoaded".
constexpr ClassID kIntTypeClassID = 100000;
// The local identifier of a shared-assets file's PreloadData.
constexpr std::int64_t kPreloadDataLocalID = 1;

const SceneLoadServices* s_Services = nullptr;

// Classes whose objects are assets of the level file, integrated in time slices; the rest are the
// scene's own objects, woken together at completion. Derived classes count.
constexpr ClassID kIncrementallyIntegratedClasses[] = {21, 213, 74, 27, 83, 43};

bool IsIncrementallyIntegratedClass(const TypeInfo* type)
{
    if (type == nullptr)
        return false;
    for (const ClassID classID : kIncrementallyIntegratedClasses)
    {
        const TypeInfo* base = GetCoreClassType(classID);
        if (base != nullptr && type->IsDerivedFrom(base))
            return true;
    }
    return false;
}

void CallService(void (*const SceneLoadServices::*entry)())
{
    if (s_Services != nullptr && s_Services->*entry != nullptr)
        (s_Services->*entry)();
}

void ReportStepCompleted()
{
    GetGlobalCallbackLists().loadingProgressed.Invoke(true);
}
} // namespace

CallbackArray<const SceneLoadTimings&, const core::string&>& GetSceneLoadTimingCallbacks()
{
    static CallbackArray<const SceneLoadTimings&, const core::string&> s_Callbacks;
    return s_Callbacks;
}

const SceneLoadServices* SetSceneLoadServices(const SceneLoadServices* services)
{
    const SceneLoadServices* previous = s_Services;
    s_Services = services;
    return previous;
}

const SceneLoadServices* GetSceneLoadServices()
{
    return s_Services;
}

LoadSceneOperation::LoadSceneOperation(MemLabelIdentifier label)
    : LoadObjectsOperation(label), m_Scene(nullptr), m_LevelPath(kMemString), m_AwakeQueue(label),
      m_Mode(SceneLoadMode::Single), m_AllowSceneActivation(true), m_ActivationDeferred(false),
      m_MustCompleteNextFrame(false)
{
}

LoadSceneOperation::~LoadSceneOperation()
{
    if (m_Scene != nullptr)
        m_Scene->Release();
}

void LoadSceneOperation::SetScene(RuntimeScene* scene)
{
    if (scene != nullptr)
        scene->Retain();
    if (m_Scene != nullptr)
        m_Scene->Release();
    m_Scene = scene;
}

void LoadSceneOperation::ReportTimings(float performMs, float completionMs, float incrementalMs, float totalMs)
{
    const SceneLoadTimings timings{m_Scene != nullptr ? m_Scene->GetBuildIndex() : -1, performMs, completionMs,
                                   incrementalMs, totalMs};
    const core::string name = m_Scene != nullptr ? m_Scene->GetName() : core::string(kMemString);
    GetSceneLoadTimingCallbacks().Invoke(timings, name);
}

void LoadSceneOperation::CollectPreloadDependencies(dynamic_array<InstanceID>& dependencies)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    const core::string& sharedAssets = m_Scene->GetSharedAssetsPath();
    if (manager == nullptr || sharedAssets.empty())
        return;
    const InstanceID id = manager->PathAndLocalIDToInstanceID(sharedAssets, kPreloadDataLocalID);
    Object* object = InstanceIDToObjectThreadSafe(id, true);
    if (object == nullptr)
        object = manager->ReadPersistentObject(id);
    // A shared-assets file without a PreloadData adds nothing.
    if (object == nullptr || !object->IsDerivedFrom(TypeOf<PreloadData>()))
        return;
    const PreloadData& preload = *static_cast<PreloadData*>(object);
    for (const PPtr<Object>& asset : preload.m_Assets)
        dependencies.push_back(asset.GetInstanceID());
    AssetBundleManager* bundles = GetAssetBundleManager();
    if (bundles == nullptr)
        return;
    AssetBundleManager::DependencyNames names(kMemTempAlloc);
    for (const core::string& dependency : preload.m_Dependencies)
    {
        names.push_back(SharedBundleName());
        names.back().Assign(dependency.c_str());
    }
    bundles->CollectAndSort(nullptr, &names, dependencies, false, false);
}

bool LoadSceneOperation::CheckLevelFile()
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager == nullptr)
        return false;
    const core::string error = GetLoadErrorText(*manager, m_LevelPath);
    if (error.empty())
        return true;
    // A file the check refuses is not parsed: the scene loads empty.
    ErrorString(error.c_str());
    return false;
}

void LoadSceneOperation::ListLevelObjects(dynamic_array<std::int64_t>& levelLocalIDs,
                                          dynamic_array<std::int32_t>& sceneObjectPositions)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    dynamic_array<std::int64_t> localIDs(kMemTempAlloc);
    dynamic_array<const TypeInfo*> types(kMemTempAlloc);
    manager->GetLocalIDsAndTypesOfFile(m_LevelPath, localIDs, types);
    const TypeInfo* globalManager = TypeOf<GlobalGameManager>();
    for (size_t i = 0; i < localIDs.size(); ++i)
    {
        // Global managers stored in a level file are never loaded by a scene.
        if (types[i] == nullptr || types[i]->IsDerivedFrom(globalManager))
            continue;
        if (!IsIncrementallyIntegratedClass(types[i]))
            sceneObjectPositions.push_back(static_cast<std::int32_t>(levelLocalIDs.size()));
        levelLocalIDs.push_back(localIDs[i]);
    }
}

void LoadSceneOperation::LoadLevelObjects(const dynamic_array<std::int64_t>& levelLocalIDs,
                                          const dynamic_array<std::int32_t>& sceneObjectPositions,
                                          LoadProgress& progress)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    manager->Lock();
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ids.resize(levelLocalIDs.size(), 0);
    if (!levelLocalIDs.empty())
        manager->LoadFileThreaded(m_LevelPath, levelLocalIDs.data(), ids.data(),
                                  static_cast<int>(levelLocalIDs.size()), true, progress);
    dynamic_array<InstanceID> sceneObjects(kMemTempAlloc);
    sceneObjects.reserve(sceneObjectPositions.size());
    for (const std::int32_t position : sceneObjectPositions)
        sceneObjects.push_back(ids[static_cast<size_t>(position)]);
    manager->ExtractActivations(sceneObjects.data(), static_cast<int>(sceneObjects.size()), m_AwakeQueue);
    // What is left waiting are the level file's assets and the shared assets.
    QueuePendingActivations();
    ReleaseStreams();
    manager->Unlock();
}

void LoadSceneOperation::ReleaseStreams()
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager == nullptr)
        return;
    // Files of a mounted bundle stay open while it is loaded.
    if (!manager->IsExternalStream(m_LevelPath))
        manager->UnloadStream(m_LevelPath, false);
    const core::string& sharedAssets = m_Scene->GetSharedAssetsPath();
    if (!sharedAssets.empty() && !manager->IsExternalStream(sharedAssets))
        manager->UnloadStream(sharedAssets, false);
}

void LoadSceneOperation::RunOnPreloadThread()
{
    if (const ProceduralLoadHooks* procedural = GetProceduralLoadHooks())
    {
        if (procedural->loadStarted != nullptr)
            procedural->loadStarted();
    }
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager == nullptr || m_Scene == nullptr)
    {
        SetProgress(0.9f);
        return;
    }

    dynamic_array<InstanceID> dependencies(kMemSerialization);
    CollectPreloadDependencies(dependencies);

    dynamic_array<std::int64_t> levelLocalIDs(kMemTempAlloc);
    dynamic_array<std::int32_t> sceneObjectPositions(kMemTempAlloc);
    if (CheckLevelFile())
        ListLevelObjects(levelLocalIDs, sceneObjectPositions);
    else
        m_LevelFileUnreadable = true;

    LoadProgress progress = MakeLoadProgress(static_cast<float>(dependencies.size() + levelLocalIDs.size()));
    manager->LoadObjectsThreaded(dependencies.data(), static_cast<int>(dependencies.size()), progress);
    dependencies.clear();
    dependencies.shrink_to_fit();

    const core::string& sharedAssets = m_Scene->GetSharedAssetsPath();
    if (!sharedAssets.empty())
        manager->LoadFileThreaded(sharedAssets, nullptr, nullptr, -1, false, progress);
    QueuePendingActivations();

    LoadLevelObjects(levelLocalIDs, sceneObjectPositions, progress);
    SetProgress(0.9f);
}

bool LoadSceneOperation::IntegrateIncrementally(int budgetMs)
{
    if (!LoadObjectsOperation::IntegrateIncrementally(budgetMs))
        return false;
    if (m_ActivationDeferred)
        return true;
    if (GetState() != kStatePerformed)
        return true;
    // At least one more step of the preload manager before the activation (normally a frame).
    m_ActivationDeferred = true;
    return false;
}

void LoadSceneOperation::ClearQueues()
{
    for (int bucket = 0; bucket < LoadedObjectAwakeQueue::kBucketCount; ++bucket)
        m_AwakeQueue.ClearBucket(bucket);
    FreeQueues();
}

void LoadSceneOperation::AwakeLevelObjects()
{
    m_Scene->FindLevelManagers(m_AwakeQueue);
    if (m_Mode != SceneLoadMode::Additive)
        m_Scene->InstallLevelManagers();
    GlobalCallbackLists& lists = GetGlobalCallbackLists();
    const int handle = m_Scene->GetHandle();
    const int mode = static_cast<int>(m_Mode);
    lists.sceneObjectsLoaded.Invoke(handle, m_AwakeQueue, mode);
    m_AwakeQueue.AwakeFromLoad(kDefaultAwakeFromLoad, true);
    lists.sceneObjectsAwakened.Invoke(handle, m_AwakeQueue, mode);
}

void LoadSceneOperation::IntegrateSingleMode()
{
    // The objects kept across the change carry hide flag 4 while the other scenes go; those that
    // carried it before keep it afterwards.
    InstanceIDOrderedSet<kMemSceneManager> kept;
    GetSceneManager().CollectDontDestroyOnLoadObjects(kept);
    dynamic_array<InstanceID> flagged(kMemTempAlloc);
    for (const InstanceID id : kept)
    {
        Object* object = InstanceIDToObject(id, false);
        if (object == nullptr || (object->GetHideFlags() & kHideFlagDontUnload) != 0)
            continue;
        object->SetHideFlags(object->GetHideFlags() | kHideFlagDontUnload);
        flagged.push_back(id);
    }
    ReportStepCompleted();

    if (AudioModuleInterface* audio = GetAudioModuleInterface())
        audio->PauseVideoTextures();
    CallService(&SceneLoadServices::unloadGameScene);

    for (const InstanceID id : flagged)
    {
        if (Object* object = InstanceIDToObject(id, false))
            object->SetHideFlags(object->GetHideFlags() & ~kHideFlagDontUnload);
    }
    CallService(&SceneLoadServices::resetInputAxes);

    m_AwakeQueue.RegisterInstanceIDs();
    AwakeLevelObjects();
    CallService(&SceneLoadServices::postLoadLevelCleanup);
    ReportStepCompleted();

    if (m_Mode != SceneLoadMode::FirstScene)
    {
        const MessageData buildIndex{GetNonObjectType(kIntTypeClassID),
                                     static_cast<std::uint64_t>(static_cast<std::uint32_t>(m_Scene->GetBuildIndex())),
                                     nullptr};
        SendMessageToEveryone(kOnLevelWasLoaded, buildIndex);
    }
    GetGlobalCallbackLists().sceneLoadCompleted.Invoke();
    CallService(&SceneLoadServices::levelWasLoaded);
}

void LoadSceneOperation::CompleteOnMainThread()
{
    if (m_Scene == nullptr)
    {
        ClearQueues();
        SetProgress(1.0f);
        return;
    }
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.PushIntegratingScene(m_Scene);
    FreeQueues();
    ReportStepCompleted();
    switch (m_Mode)
    {
    case SceneLoadMode::Additive:
        m_AwakeQueue.RegisterInstanceIDs();
        AwakeLevelObjects();
        ReportStepCompleted();
        break;
    case SceneLoadMode::FirstScene:
        IntegrateSingleMode();
        ReportStepCompleted();
        if (Object* physics = GetManagerPtrFromContext(kPhysicsManagerIndex))
            physics->AwakeFromLoad(kDefaultAwakeFromLoad);
        break;
    case SceneLoadMode::Single:
    default:
        IntegrateSingleMode();
        break;
    }
    ReportStepCompleted();
    scenes.CompleteSceneLoad(m_Scene, m_Mode);
    if (m_Mode == SceneLoadMode::FirstScene)
        CallService(&SceneLoadServices::runAfterFirstSceneLoadMethods);
    ClearQueues();
    SetProgress(1.0f);
}
