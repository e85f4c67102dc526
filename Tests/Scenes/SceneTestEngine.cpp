#include "Tests/Scenes/SceneTestEngine.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/SceneMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/RuntimeStartup.h"
#include "Runtime/SceneManager/SceneBuildList.h"
#include "Runtime/SceneManager/SceneScriptCallbacks.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Support/ScratchFolder.h"
#include "Tools/DataWriter/Writer/LevelWriter.h"

namespace scenetest
{
namespace
{
constexpr int kHideFlagDontUnload = 4;
constexpr ClassID kIntTypeClassID = 100000;

// The scenes of the build: index -> asset path.
class TestSceneList : public SceneBuildList
{
public:
    int GetSceneCount() const override
    {
        return m_Paths.empty() ? 0 : m_Paths.rbegin()->first + 1;
    }
    core::string GetScenePathAt(int index) const override
    {
        const auto found = m_Paths.find(index);
        return found != m_Paths.end() ? core::string(found->second.c_str()) : core::string();
    }
    core::string GetLevelFileAt(int index) const override { return FormatString("level%d", index); }
    int GetSceneIndex(const core::string& nameOrPath) const override
    {
        for (const auto& [index, path] : m_Paths)
        {
            const std::string name = path.substr(path.rfind('/') + 1, path.rfind('.') - path.rfind('/') - 1);
            const std::string& candidate = nameOrPath.find('/') != core::string::npos ? path : name;
            if (candidate.size() == nameOrPath.size() && StrICmp(candidate.c_str(), nameOrPath.c_str()) == 0)
                return index;
        }
        return -1;
    }
    core::string ConvertSceneNameToPath(const core::string& name) const override
    {
        return core::string("Assets/") + name + ".moxel";
    }

    void Add(int index, const std::string& path) { m_Paths[index] = path; }

private:
    std::map<int, std::string> m_Paths;
};

TestSceneList s_SceneList;
std::vector<std::string> s_Events;
std::unique_ptr<ScratchFolder> s_Folder;

std::string SceneName(int handle)
{
    if (handle == 0)
        return "-";
    const RuntimeScene* scene = GetSceneManager().GetSceneByHandle(handle);
    if (scene == nullptr)
        return "?";
    return scene->GetName().empty() ? "<empty>" : scene->GetName().c_str();
}

void RecordLoaded(std::int32_t handle, std::int32_t mode)
{
    s_Events.push_back("loaded " + SceneName(handle) + " " + std::to_string(mode));
}

void RecordUnloaded(std::int32_t handle)
{
    s_Events.push_back("unloaded " + SceneName(handle));
}

void RecordActiveChanged(std::int32_t previous, std::int32_t next)
{
    s_Events.push_back("active " + SceneName(previous) + " " + SceneName(next));
}

const SceneScriptCallbacks kRecorder = {&RecordLoaded, &RecordUnloaded, &RecordActiveChanged};

void RecordLevelWasLoaded(Object* receiver, std::int32_t, MessageData& data)
{
    auto* transform = static_cast<Transform*>(receiver);
    if (transform->GetParent() == nullptr)
        s_Events.push_back("level " + std::to_string(static_cast<std::int32_t>(data.data)));
}

// The player's unloading of the scene's game objects: every game object that is neither
// persistent nor marked to stay goes, roots first, then the scenes.
void UnloadGameScene()
{
    dynamic_array<std::int32_t> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(TypeOf<GameObject>(), ids, false);
    dynamic_array<std::int32_t> doomed(kMemTempAlloc);
    for (const std::int32_t id : ids)
    {
        Object* object = InstanceIDToObjectThreadSafe(id, false);
        if (object != nullptr && !object->IsPersistent() && (object->GetHideFlags() & kHideFlagDontUnload) == 0)
            doomed.push_back(id);
    }
    for (const std::int32_t id : doomed)
    {
        auto* go = static_cast<GameObject*>(InstanceIDToObjectThreadSafe(id, false));
        auto* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
        if (go != nullptr && (transform == nullptr || transform->GetParent() == nullptr))
            DestroyObjectChecked(go, false);
    }
    for (const std::int32_t id : doomed)
        DestroyObjectChecked(InstanceIDToObjectThreadSafe(id, false), false);
    GetSceneManager().UnloadAllScenes();
    GetGlobalCallbackLists().previousScenesUnloaded.Invoke();
}

const SceneLoadServices kServices = {&UnloadGameScene, nullptr, nullptr, nullptr, nullptr};

// A game object with a transform, made at run time.
GameObject* MakeGameObject(const std::string& name, const char* extraComponent = nullptr)
{
    return CreateGameObject(core::string(name.c_str()), "Transform", extraComponent, nullptr);
}
} // namespace

bool EngineFixture::Start()
{
    static bool s_Started = false;
    if (s_Started)
        return true;
    s_Folder = std::make_unique<ScratchFolder>();
    if (!s_Folder->IsValid())
        return false;
    StartRuntimeServices();
    if (!InitializeEngineForDataFolder(core::string(s_Folder->Path().c_str()),
                                       core::string(MOXEL_PLAYER_DATA_FOLDER)))
        return false;
    // The scenes draw nothing: the null device serves them.
    SetForcedGfxRenderer(kGfxRendererNull);
    if (!InitializeEngineGraphics(true))
        return false;
    // The build's scenes are the test's; the player's scene unloading and the script side are
    // played by the test.
    SetSceneBuildList(&s_SceneList);
    SetSceneLoadServices(&kServices);
    SetSceneScriptCallbacks(&kRecorder);
    MessageHandler& messages = GetMessageHandler();
    messages.RegisterMessageCallback(TypeOf<Transform>(), kOnLevelWasLoaded, &RecordLevelWasLoaded,
                                     GetNonObjectType(kIntTypeClassID));
    messages.ResolveCallbacks();
    s_Started = true;
    // The engine lives until the process ends: the run-time initialisers run once per process.
    std::atexit(
        []
        {
            ResetScenes();
            SetSceneScriptCallbacks(nullptr);
            SetSceneLoadServices(nullptr);
            CleanupEngine();
            ShutdownEngineServices();
            StopRuntimeServices();
            s_Folder.reset();
        });
    return true;
}

const std::string& EngineFixture::Folder()
{
    return s_Folder->Path();
}

std::vector<std::string>& Events()
{
    return s_Events;
}

bool WriteScene(int buildIndex, const std::string& name, const std::vector<WrittenObject>& objects)
{
    const std::string level = "level" + std::to_string(buildIndex);
    const std::string shared = "sharedassets" + std::to_string(buildIndex) + ".assets";
    LevelWriter writer{core::string(level.c_str()), core::string(shared.c_str())};
    Mesh* mesh = nullptr;
    std::vector<GameObject*> made;
    for (const WrittenObject& object : objects)
    {
        GameObject* go = MakeGameObject(object.name, object.withMesh ? "MeshFilter" : nullptr);
        if (go == nullptr)
            return false;
        if (object.parent >= 0)
            go->QueryComponent<Transform>()
                ->SetParent(static_cast<Transform*>(made[static_cast<size_t>(object.parent)]->QueryComponent<Transform>()));
        if (object.withMesh)
        {
            if (mesh == nullptr)
            {
                mesh = static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
                mesh->SetName((name + "Mesh").c_str());
                writer.AddSharedAsset(*mesh);
            }
            go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        }
        made.push_back(go);
    }
    bool added = true;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        if (objects[i].parent < 0)
            added = writer.AddGameObjectHierarchy(*made[i]) && added;
    }
    const bool written = added && writer.Write(core::string((s_Folder->Path() + "/" + level).c_str()),
                                               core::string((s_Folder->Path() + "/" + shared).c_str()));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        if (objects[i].parent < 0)
            DestroyObjectChecked(made[i], false);
    }
    if (mesh != nullptr)
        DestroyObjectChecked(mesh, false);
    s_SceneList.Add(buildIndex, "Assets/Scenes/" + name + ".moxel");
    return written;
}

void WriteRawScene(int buildIndex, const std::string& name, const std::vector<std::uint8_t>& levelBytes)
{
    FILE* out = std::fopen((s_Folder->Path() + "/level" + std::to_string(buildIndex)).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(levelBytes.data(), 1, levelBytes.size(), out);
    std::fclose(out);
    s_SceneList.Add(buildIndex, "Assets/Scenes/" + name + ".moxel");
}

std::vector<std::string> RootNames(const RuntimeScene& scene)
{
    dynamic_array<GameObject*> roots(kMemTempAlloc);
    scene.GetRootGameObjects(roots);
    std::vector<std::string> names;
    for (GameObject* go : roots)
        names.push_back(go->GetName());
    return names;
}

bool RunFramesUntil(const std::function<bool()>& condition)
{
    // Frames for up to a minute: a loaded machine may keep the preload thread waiting a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        GetPreloadManager()->UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return condition();
}

void ResetScenes()
{
    GetPreloadManager()->WaitForAllOperations();
    RuntimeSceneManager& scenes = GetSceneManager();
    // The kept roots too: a test's DontDestroyOnLoad objects must not reach the next test.
    dynamic_array<GameObject*> kept(kMemTempAlloc);
    scenes.GetDontDestroyOnLoadScene().GetRootGameObjects(kept);
    for (GameObject* go : kept)
        go->SetHideFlags(go->GetHideFlags() & ~kHideFlagDontUnload);
    UnloadGameScene();
    scenes.CreateAndActivateEmptyScene();
}

void SceneTest::SetUp()
{
    ResetScenes();
    s_Events.clear();
}

void SceneTest::TearDown()
{
    ResetScenes();
    s_Events.clear();
}
} // namespace scenetest
