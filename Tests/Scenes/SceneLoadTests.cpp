// Scenes written by the build's level writer, loaded through the scene manager and the preload
// manager of the started engine: the first scene, single and additive loads with the scene events
// in their order, DontDestroyOnLoad across a single load, held activation, merging, lookups,
// unloading, a level file that fails its check, a refused root destruction, a synchronous load
// asked for while the unused-asset collection completes, and the timing report.

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/UnloadUnusedAssetsOperation.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Scenes/SceneTestEngine.h"

namespace
{
using namespace scenetest;
typedef std::vector<std::string> Strings;

// Build indices used by this file; every scene of a process needs its own.
enum Scene : int
{
    kForest = 0,
    kDesert = 1,
    kCaves = 2,
    kSwamp = 3,
    kBroken = 4,
    kCastle = 5,
    kHeld = 6,
    kHeldToo = 7,
    kTimed = 8,
    kFirst = 9,
};

// In memory now; a lookup that may load is no test of that.
bool IsLive(InstanceID id)
{
    return InstanceIDToObjectThreadSafe(id, true) != nullptr;
}

bool HasMessage(const LogCapture& log, const std::string& text, int mode)
{
    for (const LogCapture::Entry& entry : log.Entries())
    {
        if (entry.message.find(text) != std::string::npos && (entry.mode & mode) != 0)
            return true;
    }
    return false;
}

class SceneLoadTest : public SceneTest
{
protected:
    static void SetUpTestSuite()
    {
        SceneTest::SetUpTestSuite();
        static bool s_Written = false;
        if (s_Written)
            return;
        s_Written = true;
        ASSERT_TRUE(WriteScene(kForest, "Forest", {{"Tree"}, {"Leaf", 0}, {"Rock", -1, true}}));
        ASSERT_TRUE(WriteScene(kDesert, "Desert", {{"Dune"}, {"Cactus", -1, true}}));
        ASSERT_TRUE(WriteScene(kCaves, "Caves", {{"Stalagmite"}, {"Bat"}}));
        ASSERT_TRUE(WriteScene(kSwamp, "Swamp", {{"Reed"}}));
        ASSERT_TRUE(WriteScene(kCastle, "Castle", {{"Tower"}}));
        ASSERT_TRUE(WriteScene(kHeld, "Held", {{"Gate"}}));
        ASSERT_TRUE(WriteScene(kHeldToo, "HeldToo", {{"Wall"}}));
        ASSERT_TRUE(WriteScene(kTimed, "Timed", {{"Clock"}}));
        ASSERT_TRUE(WriteScene(kFirst, "First", {{"Start"}}));
    }

    // A load by build index, done by running frames.
    RuntimeScene* Load(int index, SceneLoadMode mode)
    {
        LoadSceneOperation* operation =
            LoadSceneByNameOrIndex(GetSceneManager(), core::string(), index, mode, false);
        EXPECT_NE(operation, nullptr);
        if (operation == nullptr)
            return nullptr;
        RuntimeScene* scene = operation->GetScene();
        EXPECT_TRUE(RunFramesUntil([&] { return operation->IsDone(); }));
        // The unused-asset pass queued behind a single load runs as well.
        GetPreloadManager()->WaitForAllOperations();
        operation->Release();
        return scene;
    }
};

TEST_F(SceneLoadTest, TheFirstSceneReplacesTheStartSceneAndBecomesActiveWithItsObjectsAwake)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    RuntimeScene* first = scenes.LoadSceneImmediately(core::string("Assets/Scenes/First.moxel"),
                                                      core::string("level9"), core::string("sharedassets9.assets"),
                                                      GUID(), kFirst, SceneLoadMode::FirstScene);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsLoaded());
    EXPECT_EQ(scenes.GetActiveScene(), first);
    EXPECT_EQ(scenes.GetSceneCount(), 1) << "the empty start scene went";
    EXPECT_EQ(RootNames(*first), Strings{"Start"});
    EXPECT_EQ(Events(), (Strings{"unloaded <empty>", "active - First", "loaded First 2"}))
        << "no OnLevelWasLoaded after the first scene";
}

TEST_F(SceneLoadTest, ASingleLoadReplacesTheScenesAndScriptsHearTheEventsInOrder)
{
    RuntimeScene* forest = Load(kForest, SceneLoadMode::Single);
    ASSERT_NE(forest, nullptr);
    EXPECT_EQ(RootNames(*forest), (Strings{"Tree", "Rock"}));
    Events().clear();

    LogCapture log;
    LoadSceneOperation* operation =
        LoadSceneByNameOrIndex(GetSceneManager(), core::string("dESERT"), -1, SceneLoadMode::Single, false);
    ASSERT_NE(operation, nullptr) << "names ignore case";
    RuntimeScene* desert = operation->GetScene();
    EXPECT_EQ(desert->GetLoadingState(), SceneLoadingState::Loading);
    EXPECT_EQ(GetSceneManager().GetSceneCount(), 2) << "a queued scene counts at once";
    EXPECT_EQ(GetPreloadManager()->GetQueuedOperationCount(), 2u) << "the load and the unused-asset pass";
    ASSERT_TRUE(RunFramesUntil([&] { return operation->IsDone(); }));
    operation->Release();
    GetPreloadManager()->WaitForAllOperations();
    EXPECT_NE(log.Output().find(" unused Assets to reduce memory usage."), std::string::npos) << "the pass ran";

    EXPECT_EQ(Events(), (Strings{"unloaded Forest", "level 1", "level 1", "active - Desert", "loaded Desert 0"}));
    EXPECT_EQ(GetSceneManager().GetSceneCount(), 1);
    EXPECT_EQ(GetSceneManager().GetActiveScene(), desert);
    EXPECT_EQ(RootNames(*desert), (Strings{"Dune", "Cactus"}));
    EXPECT_EQ(GetSceneManager().GetSceneByName(core::string("Forest")), nullptr);
}

TEST_F(SceneLoadTest, DontDestroyOnLoadObjectsSurviveASingleLoadAndKeepTheirOwnFlags)
{
    ASSERT_NE(Load(kForest, SceneLoadMode::Single), nullptr);
    GameObject* keeper = CreateGameObject(core::string("Keeper"), "Transform", nullptr);
    GameObject* flagged = CreateGameObject(core::string("Flagged"), "Transform", nullptr);
    GameObject* lost = CreateGameObject(core::string("Lost"), "Transform", nullptr);
    const InstanceID keeperID = keeper->GetInstanceID();
    const InstanceID flaggedID = flagged->GetInstanceID();
    const InstanceID lostID = lost->GetInstanceID();
    RuntimeSceneManager& scenes = GetSceneManager();
    ASSERT_TRUE(scenes.DontDestroyOnLoad(keeper->QueryComponent<Transform>()));
    ASSERT_TRUE(scenes.DontDestroyOnLoad(flagged));
    flagged->SetHideFlags(4);

    ASSERT_NE(Load(kDesert, SceneLoadMode::Single), nullptr);
    ASSERT_NE(InstanceIDToObjectThreadSafe(keeperID, false), nullptr);
    ASSERT_NE(InstanceIDToObjectThreadSafe(flaggedID, false), nullptr);
    EXPECT_EQ(InstanceIDToObjectThreadSafe(lostID, false), nullptr);
    EXPECT_EQ(keeper->GetHideFlags() & 4, 0) << "the mark of the change is taken off again";
    EXPECT_EQ(flagged->GetHideFlags() & 4, 4) << "a flag it had before stays";
    EXPECT_EQ(RootNames(scenes.GetDontDestroyOnLoadScene()), (Strings{"Keeper", "Flagged"}));
    EXPECT_EQ(scenes.GetSceneByName(core::string("DontDestroyOnLoad")), nullptr);
}

TEST_F(SceneLoadTest, AdditiveLoadsKeepTheOtherScenesAndMergesKeepEveryRootInOrder)
{
    RuntimeScene* forest = Load(kForest, SceneLoadMode::Single);
    Events().clear();
    LoadSceneOperation* additive =
        LoadSceneByNameOrIndex(GetSceneManager(), core::string(), kCaves, SceneLoadMode::Additive, false);
    ASSERT_NE(additive, nullptr);
    EXPECT_EQ(GetPreloadManager()->GetQueuedOperationCount(), 1u) << "no unused-asset pass behind it";
    ASSERT_TRUE(RunFramesUntil([&] { return additive->IsDone(); }));
    RuntimeScene* caves = additive->GetScene();
    additive->Release();
    RuntimeScene* swamp = Load(kSwamp, SceneLoadMode::Additive);
    ASSERT_NE(caves, nullptr);
    ASSERT_NE(swamp, nullptr);
    RuntimeSceneManager& scenes = GetSceneManager();
    EXPECT_EQ(scenes.GetActiveScene(), forest) << "additive loads leave the active scene";
    EXPECT_EQ(scenes.GetLoadedSceneCount(), 3);
    EXPECT_EQ(Events(), (Strings{"loaded Caves 1", "loaded Swamp 1"}));
    EXPECT_EQ(RootNames(*forest), (Strings{"Tree", "Rock"}));
    EXPECT_EQ(RootNames(*caves), (Strings{"Stalagmite", "Bat"}));

    Events().clear();
    scenes.MergeScenes(caves, forest);
    EXPECT_EQ(RootNames(*forest), (Strings{"Tree", "Rock", "Stalagmite", "Bat"}));
    EXPECT_EQ(Events(), (Strings{"unloaded Caves"}));
    EXPECT_EQ(scenes.GetSceneByName(core::string("Caves")), nullptr);
    EXPECT_EQ(scenes.GetSceneCount(), 2);

    // Unloading the active scene makes the other one active before its roots go.
    Events().clear();
    ASSERT_TRUE(scenes.UnloadScene(forest));
    EXPECT_EQ(Events(), (Strings{"active Forest Swamp", "unloaded Forest"}));
    EXPECT_EQ(scenes.GetActiveScene(), swamp);
}

TEST_F(SceneLoadTest, LookupsByNameIgnoreCaseAndLookupsByPathDoNot)
{
    RuntimeScene* forest = Load(kForest, SceneLoadMode::Single);
    RuntimeSceneManager& scenes = GetSceneManager();
    const struct
    {
        const char* name;
        bool byPath;
        bool found;
    } cases[] = {
        {"Forest", false, true},
        {"FOREST", false, true},
        {"Levels/Forest", false, false}, // a name with '/' is compared with the whole name
        {"Assets/Scenes/Forest.moxel", true, true},
        {"assets/scenes/forest.moxel", true, false},
        {"Assets/Scenes/Forest", true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const core::string text(c.name);
        RuntimeScene* found = c.byPath ? scenes.GetSceneByPath(text) : scenes.GetSceneByName(text);
        EXPECT_EQ(found, c.found ? forest : nullptr);
    }
    EXPECT_EQ(scenes.GetSceneByBuildIndex(kForest), forest);
    RuntimeScene& kept = scenes.GetDontDestroyOnLoadScene();
    EXPECT_EQ(scenes.GetSceneByHandle(kept.GetHandle()), &kept);
    for (int i = 0; i < scenes.GetSceneCount(); ++i)
        EXPECT_NE(scenes.GetSceneAt(i), &kept);
}

TEST_F(SceneLoadTest, UnloadingTheLastSceneWarnsAndALoadingSceneIsRefusedSilently)
{
    RuntimeScene* forest = Load(kForest, SceneLoadMode::Single);
    RuntimeSceneManager& scenes = GetSceneManager();
    LogCapture log;
    EXPECT_FALSE(scenes.UnloadScene(forest));
    EXPECT_TRUE(forest->IsLoaded());
    EXPECT_TRUE(HasMessage(log,
                           "Unloading the last loaded scene Assets/Scenes/Forest.moxel(build index: 0), is not "
                           "supported. Please use SceneManager.LoadScene()/EditorSceneManager.OpenScene() to "
                           "switch to another scene.",
                           kLogModeWarning));

    LoadSceneOperation* operation =
        LoadSceneByNameOrIndex(scenes, core::string(), kSwamp, SceneLoadMode::Additive, false);
    ASSERT_NE(operation, nullptr);
    const size_t entries = log.Entries().size();
    EXPECT_EQ(scenes.UnloadSceneAsync(operation->GetScene()), nullptr);
    EXPECT_EQ(log.Entries().size(), entries) << "no message for a loading scene";
    GetPreloadManager()->WaitForAllOperations();
    operation->Release();
}

TEST_F(SceneLoadTest, UnknownScenesIndicesAndEmptyNamesAreReportedAndNothingIsQueued)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    const int count = scenes.GetSceneCount();
    const struct
    {
        const char* name;
        int index;
        const char* message;
    } cases[] = {
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {"Nowhere", -1,
         "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or the "
         "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build "
         "Settings..."},
        {"Forest", -5,
         "Scene 'Forest' couldn't be loaded because it has not been added to the build settings or the "
         "AssetBundle has not been loaded."},
        {"", 99,
         "Scene with build index: 99 couldn't be loaded because it has not been added to the build settings.\n"
         "To add a scene to the build settings use the menu File->Build Settings..."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        EXPECT_EQ(LoadSceneByNameOrIndex(scenes, core::string(c.name), c.index, SceneLoadMode::Single, false),
                  nullptr);
        EXPECT_TRUE(HasMessage(log, c.message, kLogModeError));
        EXPECT_EQ(scenes.GetSceneCount(), count);
        EXPECT_FALSE(GetPreloadManager()->IsLoadingOrQueued());
    }
    SceneInfo info;
    EXPECT_FALSE(GetSceneInfo(core::string(), 99, info));
    EXPECT_EQ(info.buildIndex, 99);
    EXPECT_TRUE(GetSceneInfo(core::string("caves"), -1, info));
    EXPECT_STREQ(info.levelFile.c_str(), "level2");
    EXPECT_STREQ(info.sharedAssetsPath.c_str(), "sharedassets2.assets");
    EXPECT_EQ(info.buildIndex, kCaves);
}

TEST_F(SceneLoadTest, ALevelFileThatFailsItsCheckIsNotReadAndTheSceneLoadsEmpty)
{
    // A header announcing a file version newer than this runtime reads.
    std::vector<std::uint8_t> bytes(64, 0);
    bytes[3] = 64;
    bytes[7] = 64;
    bytes[11] = 99;
    WriteRawScene(kBroken, "Broken", bytes);
    LogCapture log;
    RuntimeScene* broken = Load(kBroken, SceneLoadMode::Additive);
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->IsLoaded());
    EXPECT_TRUE(broken->HasNoRoots());
    EXPECT_TRUE(HasMessage(log,
                           "Failed to load 'level4' because its serialized file version is higher than what this "
                           "version of Moxel supports.",
                           kLogModeError));
}

TEST_F(SceneLoadTest, ARootWhoseDestructionIsRefusedIsDetachedAndTheUnloadEnds)
{
    Load(kForest, SceneLoadMode::Single);
    RuntimeScene* castle = Load(kCastle, SceneLoadMode::Additive);
    ASSERT_NE(castle, nullptr);
    dynamic_array<GameObject*> roots(kMemTempAlloc);
    castle->GetRootGameObjects(roots);
    ASSERT_EQ(roots.size(), 1u);
    const InstanceID towerID = roots[0]->GetInstanceID();

    LogCapture log;
    const std::uint32_t previous = SetDisallowFlags(kDisallowImmediateDestruction);
    EXPECT_TRUE(GetSceneManager().UnloadScene(castle));
    SetDisallowFlags(previous);
    auto* tower = static_cast<GameObject*>(InstanceIDToObjectThreadSafe(towerID, false));
    ASSERT_NE(tower, nullptr) << "the refused destruction left the object";
    EXPECT_FALSE(tower->QueryComponent<Transform>()->IsInSceneRootList());
    bool refused = false;
    for (const LogCapture::Entry& entry : log.Entries())
        refused = refused || (entry.mode & kLogModeError) != 0;
    EXPECT_TRUE(refused);
    DestroyObjectChecked(tower, false);
}

TEST_F(SceneLoadTest, AHeldActivationStopsAtNineTenthsAndHoldsEveryLaterLoad)
{
    Load(kForest, SceneLoadMode::Single);
    RuntimeSceneManager& scenes = GetSceneManager();
    LoadSceneOperation* held = LoadSceneByNameOrIndex(scenes, core::string(), kHeld, SceneLoadMode::Additive, false);
    ASSERT_NE(held, nullptr);
    held->SetAllowSceneActivation(false);
    LoadSceneOperation* behind =
        LoadSceneByNameOrIndex(scenes, core::string(), kHeldToo, SceneLoadMode::Additive, false);
    ASSERT_NE(behind, nullptr);
    ASSERT_TRUE(RunFramesUntil([&] { return behind->GetState() == PreloadOperation::kStatePerformed; }))
        << "later background parts still run";
    for (int frame = 0; frame < 50; ++frame)
        GetPreloadManager()->UpdatePreloading();
    EXPECT_FLOAT_EQ(held->GetProgress(), 0.9f);
    EXPECT_FALSE(held->IsDone());
    EXPECT_FALSE(behind->IsDone()) << "nothing completes behind a held activation";
    EXPECT_EQ(held->GetScene()->GetLoadingState(), SceneLoadingState::Loading);

    held->SetAllowSceneActivation(true);
    ASSERT_TRUE(RunFramesUntil([&] { return behind->IsDone(); }));
    EXPECT_TRUE(held->IsDone());
    EXPECT_FLOAT_EQ(held->GetProgress(), 1.0f);
    EXPECT_TRUE(held->GetScene()->IsLoaded());
    held->Release();
    behind->Release();
}

// A marking hook of the unused-asset collection that asks for a synchronous scene load while the
// preload thread waits for the collection to complete.
LoadSceneOperation* s_LoadedFromHook = nullptr;
void LoadWhileCollecting(UnusedAssetReferenceVisitor&)
{
    if (s_LoadedFromHook == nullptr)
        s_LoadedFromHook =
            LoadSceneByNameOrIndex(GetSceneManager(), core::string(), kSwamp, SceneLoadMode::Additive, true);
    GetPreloadManager()->WaitForAllOperations();
}

TEST_F(SceneLoadTest, ASynchronousWaitInsideTheCollectionIsRefusedInsteadOfDeadlocking)
{
    Load(kForest, SceneLoadMode::Single);
    s_LoadedFromHook = nullptr;
    ASSERT_TRUE(GetGlobalCallbackLists().unusedAssetsFound.Register(&LoadWhileCollecting));
    LogCapture log;
    UnloadUnusedAssetsAndWait(true);
    GetGlobalCallbackLists().unusedAssetsFound.Unregister(&LoadWhileCollecting);
    ASSERT_NE(s_LoadedFromHook, nullptr);
    EXPECT_TRUE(HasMessage(log, "Cannot wait for all loading operations", kLogModeError));
    // The load queued from the hook completes once the collection has.
    EXPECT_TRUE(s_LoadedFromHook->IsDone());
    EXPECT_TRUE(s_LoadedFromHook->GetScene()->IsLoaded());
    s_LoadedFromHook->Release();
}

struct RecordedTiming
{
    SceneLoadTimings timings;
    std::string name;
};
std::vector<RecordedTiming> s_Timings;
void RecordTimings(const SceneLoadTimings& timings, const core::string& name)
{
    s_Timings.push_back({timings, name.c_str()});
}

TEST_F(SceneLoadTest, EveryLoadReportsItsBuildIndexAndFourDurations)
{
    s_Timings.clear();
    ASSERT_TRUE(GetSceneLoadTimingCallbacks().Register(&RecordTimings));
    Load(kTimed, SceneLoadMode::Additive);
    GetSceneLoadTimingCallbacks().Unregister(&RecordTimings);
    ASSERT_EQ(s_Timings.size(), 1u);
    const SceneLoadTimings& timings = s_Timings[0].timings;
    EXPECT_EQ(s_Timings[0].name, "Timed");
    EXPECT_EQ(timings.buildIndex, kTimed);
    for (float value : {timings.performMs, timings.completionMs, timings.incrementalMs, timings.totalMs})
        EXPECT_GE(value, 0.0f);
    EXPECT_GE(timings.totalMs, timings.performMs);
    EXPECT_GE(timings.totalMs, timings.completionMs);
}

TEST_F(SceneLoadTest, ThePlayerLoopsPreloadingStepDrivesTheLoads)
{
    PlayerLoopFunction step = GetPlayerLoopCallbacks().UpdatePreloading;
    ASSERT_NE(step, nullptr) << "the preload manager writes its slot when the runtime starts";
    LoadSceneOperation* operation =
        LoadSceneByNameOrIndex(GetSceneManager(), core::string(), kSwamp, SceneLoadMode::Additive, false);
    ASSERT_NE(operation, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!operation->IsDone() && std::chrono::steady_clock::now() < deadline)
    {
        step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(operation->IsDone());
    EXPECT_TRUE(operation->GetScene()->IsLoaded());
    operation->Release();
}

TEST_F(SceneLoadTest, TheOldScenesAssetsAreCollectedAfterASingleLoadAndLoadAgainFromTheirFile)
{
    RuntimeScene* forest = Load(kForest, SceneLoadMode::Single);
    dynamic_array<GameObject*> roots(kMemTempAlloc);
    forest->GetRootGameObjects(roots);
    MeshFilter* filter = roots[1]->QueryComponent<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    const InstanceID meshID = filter->GetSharedMeshID();
    ASSERT_TRUE(IsLive(meshID)) << "the shared assets came with the scene";

    Load(kDesert, SceneLoadMode::Single);
    EXPECT_FALSE(IsLive(meshID)) << "nothing uses the forest's mesh now";
    Object* again = LoadPersistentObject(meshID);
    ASSERT_NE(again, nullptr) << "an unloaded asset loads again from its file";
    ASSERT_TRUE(again->IsDerivedFrom(TypeOf<Mesh>()));
    EXPECT_STREQ(static_cast<Mesh*>(again)->GetName(), "ForestMesh");
}
} // namespace
