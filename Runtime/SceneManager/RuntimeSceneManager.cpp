#include "Runtime/SceneManager/RuntimeSceneManager.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/SceneManager/SceneScriptCallbacks.h"
#include "Runtime/Utilities/Word.h"

namespace
{
RuntimeSceneManager* s_SceneManager = nullptr;
const SceneScriptCallbacks* s_ScriptCallbacks = nullptr;

void CreateSceneManagerEntry(void*)
{
    CreateSceneManager();
}

void DestroySceneManagerEntry(void*)
{
    DestroySceneManager();
}

RegisterRuntimeInitializeAndCleanup s_SceneManagerEntry(&CreateSceneManagerEntry, &DestroySceneManagerEntry, 0);

// The text after the last '/', or all of it.
core::string LastPathComponent(const core::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == core::string::npos)
        return path;
    return core::string(path.data() + slash + 1, path.size() - slash - 1, kMemTempAlloc);
}

bool EqualIgnoringCase(const core::string& a, const core::string& b)
{
    return a.size() == b.size() && StrICmp(a.c_str(), b.c_str()) == 0;
}

// Loaded roots join the scene being integrated, roots made at run time the active scene.
SceneRootList* SceneForNewRoot(bool loadedFromFile)
{
    RuntimeSceneManager* manager = GetSceneManagerPtr();
    if (manager == nullptr)
        return nullptr;
    if (loadedFromFile)
    {
        if (RuntimeScene* integrating = manager->GetIntegratingScene())
            return integrating;
    }
    return manager->GetActiveScene();
}

void InvokeSceneUnloadedEntry(int handle)
{
    InvokeSceneUnloaded(handle);
}

void InvokeActiveSceneChangedEntry(RuntimeScene* previous, RuntimeScene* next)
{
    InvokeActiveSceneChanged(previous, next);
}
} // namespace

const SceneScriptCallbacks* SetSceneScriptCallbacks(const SceneScriptCallbacks* callbacks)
{
    const SceneScriptCallbacks* previous = s_ScriptCallbacks;
    s_ScriptCallbacks = callbacks;
    return previous;
}

const SceneScriptCallbacks* GetSceneScriptCallbacks()
{
    return s_ScriptCallbacks;
}

void InvokeSceneLoaded(RuntimeScene* scene, SceneLoadMode mode)
{
    if (scene != nullptr && s_ScriptCallbacks != nullptr && s_ScriptCallbacks->sceneLoaded != nullptr)
        s_ScriptCallbacks->sceneLoaded(scene->GetHandle(), static_cast<std::int32_t>(mode));
}

void InvokeSceneUnloaded(int sceneHandle)
{
    if (s_ScriptCallbacks != nullptr && s_ScriptCallbacks->sceneUnloaded != nullptr)
        s_ScriptCallbacks->sceneUnloaded(sceneHandle);
}

void InvokeActiveSceneChanged(RuntimeScene* previous, RuntimeScene* next)
{
    if (s_ScriptCallbacks != nullptr && s_ScriptCallbacks->activeSceneChanged != nullptr)
        s_ScriptCallbacks->activeSceneChanged(previous != nullptr ? previous->GetHandle() : 0,
                                              next != nullptr ? next->GetHandle() : 0);
}

RuntimeSceneManager::RuntimeSceneManager()
    : m_Scenes(kMemDynamicArray), m_LoadingScenes(kMemDynamicArray), m_ActiveScene(nullptr),
      m_IntegratingScenes(kMemDynamicArray),
      m_DontDestroyOnLoadScene(NextRuntimeInstanceID(), kMemSceneManager, core::string("DontDestroyOnLoad"),
                               core::string(), GUID(), -1)
{
    m_DontDestroyOnLoadScene.SetLoadingState(SceneLoadingState::Loaded);
    GlobalCallbackLists& lists = GetGlobalCallbackLists();
    lists.unusedAssetsFound.Register(&MarkAllLevelManagersReachable);
    lists.sceneUnloaded.Register(&InvokeSceneUnloadedEntry);
    lists.activeSceneChanged.Register(&InvokeActiveSceneChangedEntry);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    GlobalCallbackLists& lists = GetGlobalCallbackLists();
    lists.unusedAssetsFound.Unregister(&MarkAllLevelManagersReachable);
    lists.sceneUnloaded.Unregister(&InvokeSceneUnloadedEntry);
    lists.activeSceneChanged.Unregister(&InvokeActiveSceneChangedEntry);
    for (RuntimeScene* scene : m_LoadingScenes)
        scene->Release();
    for (RuntimeScene* scene : m_Scenes)
        scene->Release();
    m_LoadingScenes.clear();
    m_Scenes.clear();
    m_IntegratingScenes.clear();
    m_ActiveScene = nullptr;
}

RuntimeScene* RuntimeSceneManager::GetSceneByHandle(int handle) const
{
    for (RuntimeScene* scene : m_Scenes)
    {
        if (scene->GetHandle() == handle)
            return scene;
    }
    if (handle == m_DontDestroyOnLoadScene.GetHandle())
        return const_cast<RuntimeScene*>(&m_DontDestroyOnLoadScene);
    return nullptr;
}

RuntimeScene* RuntimeSceneManager::GetSceneByName(const core::string& name) const
{
    const bool hasSlash = name.find('/') != core::string::npos;
    const core::string last = LastPathComponent(name);
    for (RuntimeScene* scene : m_Scenes)
    {
        // The scene's path is never consulted: lookups by path are GetSceneByPath's.
        if (hasSlash ? EqualIgnoringCase(scene->GetName(), name)
                     : EqualIgnoringCase(LastPathComponent(scene->GetName()), last))
            return scene;
    }
    return nullptr;
}

RuntimeScene* RuntimeSceneManager::GetSceneByPath(const core::string& path) const
{
    for (RuntimeScene* scene : m_Scenes)
    {
        if (scene->GetPath() == path)
            return scene;
    }
    return nullptr;
}

RuntimeScene* RuntimeSceneManager::GetSceneByBuildIndex(int buildIndex) const
{
    for (RuntimeScene* scene : m_Scenes)
    {
        if (scene->GetBuildIndex() == buildIndex)
            return scene;
    }
    return nullptr;
}

RuntimeScene* RuntimeSceneManager::GetSceneAt(int index) const
{
    if (index < 0 || index >= GetSceneCount())
        return nullptr;
    return m_Scenes[static_cast<size_t>(index)];
}

int RuntimeSceneManager::GetLoadedSceneCount() const
{
    int count = 0;
    for (const RuntimeScene* scene : m_Scenes)
        count += scene->IsLoaded() ? 1 : 0;
    return count;
}

void RuntimeSceneManager::CollectScenesInUse(dynamic_array<RuntimeScene*>& out) const
{
    out.reserve(out.size() + m_Scenes.size());
    for (RuntimeScene* scene : m_Scenes)
    {
        if (scene->GetLoadingState() != SceneLoadingState::NotLoaded)
            out.push_back(scene);
    }
}

void RuntimeSceneManager::GetScenesFromHandles(const dynamic_array<int>& handles,
                                               dynamic_array<RuntimeScene*>& out) const
{
    for (const int handle : handles)
    {
        if (RuntimeScene* scene = GetSceneByHandle(handle))
            out.push_back(scene);
    }
}

bool RuntimeSceneManager::IsLevelManagerOfAnyScene(const Object* object) const
{
    for (const RuntimeScene* scene : m_Scenes)
    {
        if (scene->IsLevelManager(object))
            return true;
    }
    return false;
}

bool RuntimeSceneManager::ListsScene(const RuntimeScene* scene) const
{
    for (const RuntimeScene* listed : m_Scenes)
    {
        if (listed == scene)
            return true;
    }
    return false;
}

RuntimeScene* RuntimeSceneManager::GetIntegratingScene() const
{
    return m_IntegratingScenes.empty() ? nullptr : m_IntegratingScenes.back();
}

RuntimeScene* RuntimeSceneManager::GetActiveScene() const
{
    return m_ActiveScene != nullptr ? m_ActiveScene : GetIntegratingScene();
}

void RuntimeSceneManager::ActivateScene(RuntimeScene* scene)
{
    RuntimeScene* previous = m_ActiveScene;
    m_ActiveScene = scene;
    scene->InstallLevelManagers();
    GetGlobalCallbackLists().activeSceneChanged.Invoke(previous, scene);
}

bool RuntimeSceneManager::SetActiveScene(RuntimeScene* scene)
{
    if (scene == nullptr || !scene->IsLoaded() || scene == m_ActiveScene)
        return false;
    ActivateScene(scene);
    return true;
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    if (object == nullptr)
        return false;
    GameObject* go = nullptr;
    if (object->IsDerivedFrom(TypeOf<Component>()))
        go = static_cast<Component*>(object)->GetGameObjectPtr();
    else if (object->IsDerivedFrom(TypeOf<GameObject>()))
        go = static_cast<GameObject*>(object);
    if (go == nullptr)
        return false;
    Transform* transform = static_cast<Transform*>(go->FindComponentOfType(TypeOf<Transform>()));
    if (transform == nullptr || transform->GetParent() != nullptr)
    {
        WarningString("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    SceneRootList::RemoveRootTransform(*transform);
    m_DontDestroyOnLoadScene.AddRootTransform(*transform);
    return true;
}

void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(InstanceIDOrderedSet<kMemSceneManager>& out) const
{
    out.clear();
    for (Transform* root = m_DontDestroyOnLoadScene.FirstRoot(); root != nullptr;
         root = m_DontDestroyOnLoadScene.NextRoot(*root))
    {
        if (GameObject* go = root->GetGameObjectPtr())
            CollectReferencedObjects(*go, out);
    }
}

void RuntimeSceneManager::MarkAllLevelManagersReachable(UnusedAssetReferenceVisitor& visitor)
{
    if (RuntimeSceneManager* manager = GetSceneManagerPtr())
    {
        for (const RuntimeScene* scene : manager->m_Scenes)
            scene->MarkLevelManagersReachable(visitor);
    }
}

RuntimeSceneManager& GetSceneManager()
{
    return *s_SceneManager;
}

RuntimeSceneManager* GetSceneManagerPtr()
{
    return s_SceneManager;
}

void CreateSceneManager()
{
    if (s_SceneManager != nullptr)
        return;
    s_SceneManager = MOXEL_NEW(RuntimeSceneManager, kMemSceneManager);
    SetNewRootSceneFunction(&SceneForNewRoot);
}

void DestroySceneManager()
{
    if (s_SceneManager == nullptr)
        return;
    SetNewRootSceneFunction(nullptr);
    MOXEL_DELETE(s_SceneManager, kMemSceneManager);
    s_SceneManager = nullptr;
}
