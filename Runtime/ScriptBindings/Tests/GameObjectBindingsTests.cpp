#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/BehaviourFrameTestFixture.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
// Scripts make, search, copy and destroy game objects here; the fixture's count of live objects
// checks that they leave nothing behind. The script classes they add have their script assets.
class GameObjectBindings : public BehaviourFrameTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        BehaviourFrameTest::SetUp();
        ASSERT_NE(ScriptFor(TestClass("BindingCounter")), nullptr);
        ASSERT_NE(ScriptFor(TestClass("OtherBindingBehaviour")), nullptr);
    }

    static std::string Probe(const char* method, std::initializer_list<void*> arguments = {})
    {
        return CallTestsMethod("GameObjectProbe", method, arguments);
    }

    static int CountMessages(const LogCapture& capture, const std::string& message, int mode)
    {
        int count = 0;
        for (const LogCapture::Entry& entry : capture.Entries())
            count += entry.message == message && entry.mode == mode ? 1 : 0;
        return count;
    }
};

const char kNullSelf[] = "System.NullReferenceException|";

TEST_F(GameObjectBindings, NewGameObjectsAreNamedActiveAndCarryOneTransform)
{
    EXPECT_EQ(Probe("CreationNamesAndTransforms"),
              "hero|New Game Object|renamed|True True True True True|renamed (MoxelEngine.GameObject)|"
              "renamed (MoxelEngine.Transform)|renamed");
}

TEST_F(GameObjectBindings, ActiveInHierarchyNeedsActiveAncestorsAndDrivesIsActiveAndEnabled)
{
    EXPECT_EQ(Probe("ActiveStateFollowsTheParent"), "True False True False True True False False False False");
}

TEST_F(GameObjectBindings, ComponentsAreAddedAndFoundByTypeAndByName)
{
    LogCapture capture;
    EXPECT_EQ(Probe("ComponentsAreAddedAndFound"),
              "True True True True True True True True null null null 2 2 null "
              "System.ArgumentException|Type cannot be null.| System.ArgumentException|Type cannot be null.|");
    EXPECT_EQ(CountMessages(capture,
                            "AddComponent with MonoBehaviour is not allowed. Create a class that derives from "
                            "MonoBehaviour and add it instead.",
                            kLogModeError),
              1);
}

TEST_F(GameObjectBindings, DestroyedReceiversRaiseAnEmptyNullReference)
{
    std::string expected;
    for (int i = 0; i < 7; ++i)
        expected += std::string(kNullSelf) + " ";
    EXPECT_EQ(Probe("FastPathsOnDestroyedReceivers"), expected + "True");
}

TEST_F(GameObjectBindings, LayersOutsideZeroToThirtyOneAreRefusedWithAnError)
{
    LogCapture capture;
    EXPECT_EQ(Probe("LayersAreKeptInRange"), "31 31 31 False");
    EXPECT_EQ(CountMessages(capture,
                            "A game object can only be in one layer. The layer needs to be in the range [0...31]",
                            kLogModeError),
              2);
}

TEST_F(GameObjectBindings, FindTakesActiveObjectsByNameOrPath)
{
    EXPECT_EQ(Probe("FindByPathAmongActiveObjects"),
              "findHero findHero findChild null findChild null null null null null null");
}

TEST_F(GameObjectBindings, MessagesReachTheScriptsOfActiveObjectsUpAndDownTheHierarchy)
{
    LogCapture capture;
    EXPECT_EQ(Probe("MessagesReachActiveScripts"), "11 11 11 111 111");
    EXPECT_TRUE(capture.Entries().empty()) << capture.Entries().front().message;
}

TEST_F(GameObjectBindings, InstantiateCopiesHierarchiesAndPlacesTheCopy)
{
    EXPECT_EQ(Probe("InstantiateCopiesHierarchies"),
              "tmpl(Clone) 1 part True False tmpl(Clone)(Clone) tmpl(Clone) BindingCounter (3,0,0) (3,1,0) (1,10,0) (1,0,0) "
              "(5,5,5) 3 " +
                  std::string(kNullSelf) + " " + kNullSelf);
}

// The copy of a script component holds the original's field values, not its class's defaults:
// arrays and nested objects are its own, a reference into the copied hierarchy goes to the copy's
// object and one outside it keeps its target.
TEST_F(GameObjectBindings, InstantiateGivesTheCopyTheScriptFieldsValues)
{
    ASSERT_NE(ScriptFor(TestClass("CloneSubject")), nullptr);
    EXPECT_EQ(CallTestsMethod("ScriptCloneProbe", "InstantiateKeepsTheFieldsValues", {}),
              "42 hello 3,1,4 5/deep arrayShared=False nestedShared=False inside=copy insideNumber=9 outside=original "
              "self=copy | 42 hello 3,1,4 5/deep arrayShared=False nestedShared=False self=copy | 42 hello");
}

TEST_F(GameObjectBindings, DestroyWaitsForTheDelayedCallsWithTheBehavioursAlreadyOff)
{
    EXPECT_EQ(Probe("DestroyLeavesTheObjectUntilTheDelayedCalls"), "doomed False returned returned returned");
    EXPECT_EQ(TakeLog(), "OnDisable:doomed");
    RunFrame();
    EXPECT_EQ(TakeLog(), "OnDestroy:doomed");
    EXPECT_EQ(Probe("DestroyedObjectsRead"), std::string(kNullSelf) + " null returned " + kNullSelf);
}

TEST_F(GameObjectBindings, DestroyWithADelayLetsTheObjectRunUntilItIsDue)
{
    float delay = 0.05f;
    EXPECT_EQ(Probe("DestroyWithADelayWaits", {&delay}), "True");
    RunFrame();
    EXPECT_EQ(Probe("KeptCounterState"), "alive");
    RunFrame();
    RunFrame();
    RunFrame();
    EXPECT_EQ(Probe("KeptCounterState"), "gone");
    EXPECT_EQ(Probe("DestroyKept"), "done");
}

TEST_F(GameObjectBindings, HideFlagsKeepSevenBitsAndFlag64ForbidsDestruction)
{
    EXPECT_EQ(Probe("HideFlagsKeepSevenBits"), "127 127 0");
    LogCapture capture;
    EXPECT_EQ(Probe("UndestroyableObjectsSurvive"), "guarded guarded");
    EXPECT_EQ(CountMessages(capture, "Destroying object \"guarded\" is not allowed at this time.", kLogModeError), 1);
}

TEST_F(GameObjectBindings, FindObjectsOfTypeLeavesOutInactiveObjectsInTheSceneMode)
{
    LogCapture capture;
    EXPECT_EQ(Probe("FindObjectsOfTypeSkipsInactiveObjects"), "awake 2 1 True");
    EXPECT_EQ(CountMessages(capture,
                            "FindAllObjectsOfType: The type has to be derived from MoxelEngine.Object. Type is "
                            "String.",
                            kLogModeError),
              1);
}

TEST_F(GameObjectBindings, EnsureRunningOnMainThreadRaisesOnOtherThreads)
{
    EXPECT_EQ(Probe("MainThreadCheck"),
              "returned MoxelEngine.MoxelException|EnsureRunningOnMainThread can only be called from the main thread");
}

TEST_F(GameObjectBindings, TheInstanceIDOffsetLeadsToTheIDInsideEveryObject)
{
    GameObject* go = MakeGameObject("measured");
    int liveID = go->GetInstanceID();
    const std::string text = Probe("InstanceIDQueries", {&liveID});
    const int offset = std::atoi(text.c_str());
    ASSERT_GT(offset, 0) << text;
    for (Object* object : {static_cast<Object*>(go), static_cast<Object*>(go->QueryComponent<Transform>())})
    {
        int stored = 0;
        std::memcpy(&stored, reinterpret_cast<const char*>(object) + offset, sizeof(stored));
        EXPECT_EQ(stored, object->GetInstanceID());
    }
    EXPECT_EQ(text.substr(text.find(' ')), " False False True");
}

TEST_F(GameObjectBindings, DontDestroyOnLoadMovesRootsIntoTheSurvivingScene)
{
    const bool made = GetSceneManagerPtr() == nullptr;
    if (made)
        CreateSceneManager();
    ASSERT_NE(GetSceneManagerPtr(), nullptr);
    const std::string handle = std::to_string(GetSceneManager().GetDontDestroyOnLoadScene().GetHandle());
    LogCapture capture;
    EXPECT_EQ(Probe("DontDestroyOnLoadTakesRoots"), "0 0|" + handle + " " + handle);
    EXPECT_EQ(CountMessages(capture,
                            "DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.",
                            kLogModeWarning),
              1);
    if (made)
        DestroySceneManager();
}

TEST_F(GameObjectBindings, TagsFindActiveObjectsAndBadNamesRaiseOrAreLogged)
{
    InitializeManagerContextTypes();
    TagManager* tags = Make<TagManager>();
    ASSERT_NE(tags, nullptr);
    ASSERT_TRUE(SetManagerPtrInContext(kTagManagerIndex, tags));
    LogCapture capture;
    EXPECT_EQ(Probe("TagsNameTheActiveObjects"),
              "Untagged True|Player True|p1 p1,p2|null 0|System.ArgumentException|Tag: tag name is null or empty.| "
              "System.ArgumentException|Tag: tag name is null or empty.| MoxelEngine.MoxelException|Tag: NoSuch is "
              "not defined.|False Player|False System.NullReferenceException||p2,p1");
    // The bad names of CompareTag and set_tag, logged: on a live object with its ID, on a
    // destroyed one with none.
    EXPECT_EQ(CountMessages(capture, "Tag: NoSuch is not defined.", kLogModeError), 3);
    SetManagerPtrInContext(kTagManagerIndex, nullptr);
}

TEST_F(GameObjectBindings, CreationWithoutTheManagedObjectMakesNothing)
{
    EXPECT_EQ(Probe("CreatePrimitiveRefusesUnknownKinds"), "null null");
    EXPECT_EQ(Probe("CreationNeedsTheObjectUnderConstruction"), "System.NullReferenceException|(null)");
}

TEST_F(GameObjectBindings, ADetachedComponentHasNoTransformAndNothingToSearch)
{
    auto* detached =
        static_cast<Transform*>(ProduceObject(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(detached, nullptr);
    m_Made.push_back(detached->GetInstanceID());
    MonoObject* wrapper = ScriptingWrapperForObject(detached);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(Probe("DetachedComponentCalls", {wrapper}),
              std::string("null;MoxelEngine.MoxelException|The component is not attached to any game object!;") +
                  kNullSelf + ";" + kNullSelf + ";" + kNullSelf + ";" + kNullSelf + ";" + kNullSelf);
}

TEST_F(GameObjectBindings, ComponentListsKeepTheirArraysAndTakeTheCount)
{
    EXPECT_EQ(Probe("ComponentListsAreReused"), "2 16 True 1 0");
}

class MonoBehaviourBindings : public GameObjectBindings
{
protected:
    static std::string Behaviour(const char* method) { return CallTestsMethod("MonoBehaviourProbe", method, {}); }
};

TEST_F(MonoBehaviourBindings, CoroutinesStartRunTheirFirstStepAndResumeInLaterFrames)
{
    // Handles come back for coroutines that still run; one that ended at once gives null, as
    // does a method the class lacks.
    LogCapture capture;
    EXPECT_EQ(Behaviour("StartCoroutines"), "True True True True True");
    EXPECT_EQ(TakeLog(), "waits:runner ends waits:runner with:v");
    EXPECT_EQ(CountMessages(capture, "Coroutine 'NoSuchCoroutine' couldn't be started!", kLogModeError), 1);
    RunFrame();
    EXPECT_EQ(TakeLog(), "resumed:runner resumed:runner");
    EXPECT_EQ(Behaviour("StopCoroutines"), "returned returned");
    TakeLog();
    RunFrame();
    EXPECT_EQ(TakeLog(), "") << "every coroutine was stopped";
    EXPECT_EQ(Behaviour("Finish"), "done");
}

TEST_F(MonoBehaviourBindings, NullCoroutineArgumentsRaiseBeforeAnythingStarts)
{
    EXPECT_EQ(Behaviour("StartCoroutines"), "True True True True True");
    const std::string null = "System.NullReferenceException|(null)";
    EXPECT_EQ(Behaviour("NullArgumentsRaise"), null + ";" + null + ";" + null + ";" + null + ";" + null);
    EXPECT_EQ(Behaviour("SmallProperties"), "True False BindingCounter");
    LogCapture capture;
    EXPECT_EQ(Behaviour("InactiveObjectsStartNothing"), "True True");
    EXPECT_EQ(CountMessages(capture, "Coroutine couldn't be started because the the game object 'runner' is inactive!",
                            kLogModeError),
              1);
    EXPECT_EQ(CountMessages(capture,
                            "Coroutine 'Waits' couldn't be started because the the game object 'runner' is inactive!",
                            kLogModeError),
              1);
    EXPECT_EQ(Behaviour("Finish"), "done");
}

TEST_F(MonoBehaviourBindings, EveryNativeOnADestroyedBehaviourRaisesAnEmptyNullReference)
{
    std::string expected;
    for (int i = 0; i < 10; ++i)
        expected += std::string(kNullSelf) + ";";
    EXPECT_EQ(Behaviour("DestroyedBehaviourRaises"), expected);
}
} // namespace
