// The scene manager's records over the started engine, with scenes made at run time: root order
// and membership, the active scene, DontDestroyOnLoad, the scene being integrated, the per-scene
// managers (a test body for the render settings) and their installation and destruction.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Scenes/SceneTestEngine.h"

namespace
{
using namespace scenetest;
typedef std::vector<std::string> Strings;

std::vector<std::string> s_AttachedRoots;
void RecordAttachedRoot(GameObject& go)
{
    s_AttachedRoots.push_back(go.GetName());
}

Transform* TransformOf(GameObject* go)
{
    return go->QueryComponent<Transform>();
}

class SceneManagerTest : public SceneTest
{
protected:
    GameObject* Make(const char* name) { return CreateGameObject(core::string(name), "Transform", nullptr); }
};

TEST_F(SceneManagerTest, RootsComeBackInTheOrderTheyJoinedAndJoiningTwiceChangesNothing)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    RuntimeScene* active = scenes.GetActiveScene();
    ASSERT_NE(active, nullptr);
    s_AttachedRoots.clear();
    ASSERT_TRUE(GetGlobalCallbackLists().rootAttachedToScene.Register(&RecordAttachedRoot));
    GameObject* a = Make("A");
    GameObject* b = Make("B");
    GameObject* c = Make("C");
    EXPECT_EQ(RootNames(*active), (Strings{"A", "B", "C"}));
    EXPECT_EQ(s_AttachedRoots, (Strings{"A", "B", "C"}));

    RuntimeScene* other = scenes.CreateEmptyScene();
    ASSERT_NE(other, nullptr);
    other->AddRootTransform(*TransformOf(b));
    EXPECT_EQ(RootNames(*active), (Strings{"A", "B", "C"})) << "a linked root stays where it is";
    EXPECT_EQ(s_AttachedRoots.size(), 3u) << "and nothing is told";

    // A root that gets a parent leaves the list; one that loses it joins its old tree's scene.
    TransformOf(c)->SetParent(TransformOf(a));
    EXPECT_EQ(RootNames(*active), (Strings{"A", "B"}));
    TransformOf(c)->SetParent(nullptr);
    EXPECT_EQ(RootNames(*active), (Strings{"A", "B", "C"}));
    EXPECT_EQ(GetSceneOfTransform(*TransformOf(c)), active);
    GetGlobalCallbackLists().rootAttachedToScene.Unregister(&RecordAttachedRoot);
}

TEST_F(SceneManagerTest, TheActiveSceneChangesOnlyToLoadedScenesThatAreNotActive)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    RuntimeScene* active = scenes.GetActiveScene();
    active->SetName(core::string("Start"));
    RuntimeScene* other = scenes.CreateEmptyScene();
    other->SetName(core::string("Other"));
    Events().clear();
    EXPECT_FALSE(scenes.SetActiveScene(active));
    EXPECT_TRUE(Events().empty()) << "the active scene again calls nothing";
    EXPECT_TRUE(scenes.SetActiveScene(other));
    EXPECT_EQ(Events(), (Strings{"active Start Other"}));
    EXPECT_EQ(scenes.GetActiveScene(), other);

    active->SetLoadingState(SceneLoadingState::Loading);
    EXPECT_FALSE(scenes.SetActiveScene(active)) << "a scene that is not loaded";
    EXPECT_EQ(scenes.GetActiveScene(), other);
    active->SetLoadingState(SceneLoadingState::Loaded);
}

TEST_F(SceneManagerTest, DontDestroyOnLoadTakesRootGameObjectsOnly)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    RuntimeScene& kept = scenes.GetDontDestroyOnLoadScene();
    GameObject* first = Make("First");
    GameObject* second = Make("Second");
    GameObject* child = Make("Child");
    TransformOf(child)->SetParent(TransformOf(second));
    Mesh* asset = static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));

    LogCapture log;
    EXPECT_TRUE(scenes.DontDestroyOnLoad(TransformOf(first))) << "through a component of the root";
    EXPECT_TRUE(scenes.DontDestroyOnLoad(second));
    EXPECT_EQ(RootNames(kept), (Strings{"First", "Second"}));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(scenes.DontDestroyOnLoad(asset));
    EXPECT_TRUE(log.Entries().empty()) << "an asset is refused silently";
    EXPECT_FALSE(scenes.DontDestroyOnLoad(child));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
    EXPECT_EQ(log.Entries()[0].mode & kLogModeWarning, kLogModeWarning);
    EXPECT_TRUE(scenes.DontDestroyOnLoad(first)) << "a second call moves it to the end";
    EXPECT_EQ(RootNames(kept), (Strings{"Second", "First"}));
    DestroyObjectChecked(asset, false);
}

TEST_F(SceneManagerTest, WithoutAnActiveSceneTheSceneBeingIntegratedIsAnswered)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.UnloadAllScenes();
    EXPECT_EQ(scenes.GetActiveScene(), nullptr);
    RuntimeScene* loading = scenes.CreateEmptyScene();
    ASSERT_NE(loading, nullptr);
    loading->SetLoadingState(SceneLoadingState::Loading);
    scenes.PushIntegratingScene(loading);
    EXPECT_EQ(scenes.GetActiveScene(), loading);
    GameObject* made = Make("MadeWhileLoading");
    EXPECT_EQ(GetSceneOfTransform(*TransformOf(made)), loading) << "objects made meanwhile land in it";
    scenes.CompleteSceneLoad(loading, SceneLoadMode::Additive);
    EXPECT_TRUE(loading->IsLoaded());
    EXPECT_EQ(scenes.GetActiveScene(), loading) << "a completed load with no active scene becomes active";
    EXPECT_EQ(scenes.GetIntegratingScene(), nullptr);
}

// The render settings' body for the test: a per-scene manager with nothing of its own.
class TestRenderSettings : public LevelGameManager
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(TestRenderSettings, LevelGameManager, 104)
    explicit TestRenderSettings(MemLabelIdentifier label) : LevelGameManager(label) {}
};

TEST_F(SceneManagerTest, ScenesMadeAtRunTimeGetTheirManagersWhichGoWithThem)
{
    ASSERT_TRUE(AttachCoreClassFactory(104, &ProduceClassObject<TestRenderSettings>, sizeof(TestRenderSettings)));
    RuntimeSceneManager& scenes = GetSceneManager();
    RuntimeScene* made = scenes.CreateEmptyScene();
    ASSERT_NE(made, nullptr);
    Object* settings = made->GetLevelManager(kRenderSettingsIndex);
    ASSERT_NE(settings, nullptr);
    EXPECT_STREQ(settings->GetName(), "RenderSettings");
    EXPECT_TRUE(made->IsLevelManager(settings));
    EXPECT_TRUE(scenes.IsLevelManagerOfAnyScene(settings));
    EXPECT_EQ(made->GetLevelManager(kOcclusionCullingSettingsIndex), nullptr) << "no class in this build";
    EXPECT_EQ(made->GetLevelManager(kPlayerSettingsIndex), nullptr);

    // Activation installs them; the DontDestroyOnLoad scene has none and changes no slot.
    ASSERT_TRUE(scenes.SetActiveScene(made));
    EXPECT_EQ(GetManagerPtrFromContext(kRenderSettingsIndex), settings);
    scenes.GetDontDestroyOnLoadScene().InstallLevelManagers();
    EXPECT_EQ(GetManagerPtrFromContext(kRenderSettingsIndex), settings);

    const InstanceID settingsID = settings->GetInstanceID();
    ASSERT_TRUE(scenes.UnloadScene(made));
    EXPECT_EQ(InstanceIDToObjectThreadSafe(settingsID, false), nullptr) << "destroyed with its scene";
    SetManagerPtrInContext(kRenderSettingsIndex, nullptr);
    ResetScenes();
    AttachCoreClassFactory(104, nullptr, 0);
}
} // namespace
