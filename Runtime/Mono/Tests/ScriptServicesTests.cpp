#include <gtest/gtest.h>

#include <xxhash.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ScriptingObjectIdentity.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptMethodLookupCache.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingBoxing.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/BehaviourFrameTestFixture.h"

namespace
{
class ScriptServicesTest : public BehaviourFrameTest
{
protected:
    static std::size_t CountWithText(const LogCapture& capture, const std::string& text)
    {
        std::size_t count = 0;
        for (const LogCapture::Entry& entry : capture.Entries())
            count += entry.message.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    static bool Alive(InstanceID id) { return InstanceIDToObject(id, false) != nullptr; }
    static bool Parent(GameObject& go, GameObject& to)
    {
        return go.QueryComponent<Transform>()->SetParent(to.QueryComponent<Transform>());
    }
};

TEST_F(ScriptServicesTest, InvokesRunAfterTheirDelayRepeatAndAreCancelledByName)
{
    GameObject* go = MakeActiveGameObject("invoker");
    MonoBehaviour* behaviour = AddProbe(*go, "InvokeProbe");
    MonoBehaviour* other = AddProbe(*go, "InvokeProbe");
    ASSERT_NE(behaviour, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(behaviour->CallMethodByName("StartInvokes"));
    ASSERT_TRUE(other->CallMethodByName("StartInvokes"));
    ASSERT_TRUE(behaviour->CallMethodByName("ReportInvoking"));
    EXPECT_EQ(TakeLog(), "ping:True pong:True any:True");
    // Frames of 0.02 s: Ping is due at 0.03 s, Pong at once and then every 0.05 s.
    RunFrame();
    EXPECT_EQ(TakeLog(), "pong pong") << "a delay of 0 runs in the first pass";
    RunFrame();
    EXPECT_EQ(TakeLog(), "ping ping");
    ASSERT_TRUE(behaviour->CallMethodByName("ReportInvoking"));
    EXPECT_EQ(TakeLog(), "ping:False pong:True any:True") << "a single invoke is over once it ran";

    // Cancelling by name leaves the other behaviour's invoke of the same name.
    ASSERT_TRUE(behaviour->CallMethodByName("CancelPong"));
    RunFrame();
    RunFrame();
    EXPECT_EQ(TakeLog(), "pong");
    ASSERT_TRUE(behaviour->CallMethodByName("ReportInvoking"));
    EXPECT_EQ(TakeLog(), "ping:False pong:False any:False");
    ASSERT_TRUE(other->CallMethodByName("CancelAll"));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
}

TEST_F(ScriptServicesTest, InvokeRepeatingRefusesRatesAtOrBelowTheLimit)
{
    GameObject* go = MakeActiveGameObject("invoker");
    MonoBehaviour* behaviour = AddProbe(*go, "InvokeProbe");
    ASSERT_NE(behaviour, nullptr);
    const struct
    {
        const char* method;
        const char* outcome;
    } cases[] = {
        {"RateAtTheLimit", "Invoke repeat rate has to be larger than 0.00001F)"},
        {"RateNotANumber", "Invoke repeat rate has to be larger than 0.00001F)"},
        {"RateZero", "queued"},
        {"RateAboveTheLimit", "queued"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(behaviour->CallMethodByName(c.method)) << c.method;
        EXPECT_EQ(TakeLog(), c.outcome) << c.method;
    }
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 2u) << "a refused rate queues nothing";
}

TEST_F(ScriptServicesTest, ARepeatingInvokeOfABehaviourWithoutInstanceCallsNothing)
{
    GameObject* go = MakeActiveGameObject("invoker");
    MonoBehaviour* behaviour = AddProbe(*go, "InvokeProbe");
    ASSERT_NE(behaviour, nullptr);
    ASSERT_TRUE(behaviour->CallMethodByName("StartInvokes"));
    behaviour->ReleaseInstance();
    for (int i = 0; i < 4; ++i)
        RunFrame();
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 1u) << "the repeating one stays queued";
}

TEST_F(ScriptServicesTest, SendMessageCallsEveryReceiverWithItsArgumentConverted)
{
    GameObject* go = MakeActiveGameObject("receiver");
    for (const char* name : {"HearingProbe", "FloatHearingProbe", "MessageSenderProbe"})
        ASSERT_NE(AddProbe(*go, name), nullptr);
    EXPECT_TRUE(SendScriptMessage(*go, "Hear", BoxScriptingInt(4)));
    EXPECT_EQ(TakeLog(), "int4 float4");
    EXPECT_FALSE(SendScriptMessage(*go, "NobodyHasThis", nullptr));

    // From a script, through the game object's managed API.
    auto* sender = static_cast<MonoBehaviour*>(go->GetComponentPtrAtIndex(3));
    ASSERT_TRUE(sender->CallMethodByName("SendIt"));
    EXPECT_EQ(TakeLog(), "int5 float5");

    // A receiver whose method takes two parameters is reported and skipped.
    ASSERT_NE(AddProbe(*go, "TwoParameterHearingProbe"), nullptr);
    LogCapture capture;
    EXPECT_TRUE(SendScriptMessage(*go, "Hear", BoxScriptingInt(1)));
    EXPECT_EQ(TakeLog(), "int1 float1");
    EXPECT_EQ(CountWithText(capture, "Calling function Hear with 1 parameter but the function requires 2."), 1u);

    // An inactive game object hears nothing.
    go->SetActive(false);
    EXPECT_FALSE(SendScriptMessage(*go, "Hear", BoxScriptingInt(2)));
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ScriptServicesTest, SendMessageStopsWhenAReceiverDestroysItsGameObject)
{
    GameObject* go = MakeActiveGameObject("receiver");
    for (const char* name : {"HearingProbe", "DestroyingHearingProbe", "FloatHearingProbe"})
        ASSERT_NE(AddProbe(*go, name), nullptr);
    const InstanceID id = go->GetInstanceID();
    EXPECT_TRUE(SendScriptMessage(*go, "Hear", BoxScriptingInt(3)));
    EXPECT_EQ(TakeLog(), "int3 destroying") << "the receivers after it are not called";
    EXPECT_FALSE(Alive(id));
}

TEST_F(ScriptServicesTest, BroadcastReachesTheSubtreeAndUpwardsTheAncestors)
{
    GameObject* root = MakeActiveGameObject("root");
    GameObject* child = MakeActiveGameObject("child");
    GameObject* grandchild = MakeActiveGameObject("grandchild");
    ASSERT_TRUE(Parent(*child, *root));
    ASSERT_TRUE(Parent(*grandchild, *child));
    ASSERT_NE(AddProbe(*root, "HearingProbe"), nullptr);
    ASSERT_NE(AddProbe(*child, "FloatHearingProbe"), nullptr);
    MonoBehaviour* sender = AddProbe(*grandchild, "MessageSenderProbe");
    ASSERT_NE(AddProbe(*grandchild, "HearingProbe"), nullptr);
    ASSERT_NE(sender, nullptr);

    EXPECT_TRUE(BroadcastScriptMessage(*root, "Hear", BoxScriptingInt(8)));
    EXPECT_EQ(TakeLog(), "int8 float8 int8");
    ASSERT_TRUE(sender->CallMethodByName("SendUpwardsIt"));
    EXPECT_EQ(TakeLog(), "int7 float7 int7");
    ASSERT_TRUE(sender->CallMethodByName("BroadcastIt"));
    EXPECT_EQ(TakeLog(), "int6") << "the grandchild has no children";

    // A child destroyed by an earlier receiver is passed over.
    ASSERT_NE(AddProbe(*child, "DestroyingHearingProbe"), nullptr);
    const InstanceID childID = child->GetInstanceID();
    EXPECT_TRUE(BroadcastScriptMessage(*root, "Hear", BoxScriptingInt(9)));
    EXPECT_EQ(TakeLog(), "int9 float9 destroying");
    EXPECT_FALSE(Alive(childID));
}

TEST_F(ScriptServicesTest, MethodsFoundByNameAreCachedPerClassAndNameAndForgottenOnReload)
{
    MonoClass* hearing = TestClass("HearingProbe");
    ClearScriptMethodLookupCache();
    const ScriptingMethodHandle hear = FindMethodCached(hearing, "Hear");
    ASSERT_FALSE(hear.IsNull());
    EXPECT_TRUE(FindMethodCached(hearing, "Missing").IsNull());
    EXPECT_EQ(GetScriptMethodLookupCacheSize(), 2u) << "a missing method is kept too";
    EXPECT_EQ(FindMethodCached(hearing, "Hear"), hear);
    EXPECT_TRUE(FindMethodCached(hearing, "Missing").IsNull());
    EXPECT_EQ(GetScriptMethodLookupCacheSize(), 2u) << "answered without a second search";
    EXPECT_NE(FindMethodCached(TestClass("FloatHearingProbe"), "Hear"), hear) << "each class has its own";
    GetGlobalCallbackLists().scriptDomainReloaded.Invoke();
    EXPECT_EQ(GetScriptMethodLookupCacheSize(), 0u);
}

TEST_F(ScriptServicesTest, TwoNamesOfOneHashAreNeverMixedUp)
{
    // Two method names whose 32-bit hashes under the cache's seed are equal.
    const char* first = "M80580";
    const char* second = "M278083";
    ASSERT_EQ(XXH32(first, std::strlen(first), 0x8f37154b), XXH32(second, std::strlen(second), 0x8f37154b));
    ClearScriptMethodLookupCache();
    GameObject* go = MakeActiveGameObject("twins");
    ASSERT_NE(AddProbe(*go, "HashTwinsProbe"), nullptr);
    EXPECT_TRUE(SendScriptMessage(*go, first, nullptr));
    EXPECT_TRUE(SendScriptMessage(*go, second, nullptr));
    EXPECT_TRUE(SendScriptMessage(*go, first, nullptr));
    EXPECT_EQ(TakeLog(), "first second first");
    MonoClass* klass = TestClass("HashTwinsProbe");
    EXPECT_NE(FindMethodCached(klass, first), FindMethodCached(klass, second));
}

TEST_F(ScriptServicesTest, DestroyFromAScriptSwitchesTheBehaviourOffAtOnceAndDestroysItLater)
{
    GameObject* go = MakeActiveGameObject("victim");
    MonoBehaviour* behaviour = AddProbe(*go, "DestroyingProbe");
    ASSERT_NE(behaviour, nullptr);
    const InstanceID id = behaviour->GetInstanceID();
    ASSERT_TRUE(behaviour->CallMethodByName("DestroySelf"));
    EXPECT_FALSE(behaviour->GetEnabled()) << "no more updates before the destruction";
    EXPECT_TRUE(Alive(id));
    RunFrame();
    EXPECT_EQ(TakeLog(), "destroyed");
    EXPECT_FALSE(Alive(id));

    MonoBehaviour* later = AddProbe(*go, "DestroyingProbe");
    const InstanceID laterID = later->GetInstanceID();
    ASSERT_TRUE(later->CallMethodByName("DestroySelfLater"));
    EXPECT_TRUE(later->GetEnabled());
    RunFrame();
    RunFrame();
    EXPECT_EQ(TakeLog(), "update update");
    RunFrame();
    RunFrame();
    EXPECT_FALSE(Alive(laterID));
    EXPECT_EQ(TakeLog().find("destroyed") != std::string::npos, true);

    MonoBehaviour* immediate = AddProbe(*go, "DestroyingProbe");
    const InstanceID immediateID = immediate->GetInstanceID();
    ASSERT_FALSE(immediate->CallMethodByName("Missing"));
    immediate->CallMethodByName("DestroyImmediately");
    EXPECT_FALSE(Alive(immediateID));
    EXPECT_EQ(TakeLog(), "destroyed");

    // Outside play, Destroy is refused.
    SetWorldPlaying(false);
    LogCapture capture;
    ScriptDestroyObject(go->GetInstanceID(), 0.0f);
    EXPECT_EQ(CountWithText(capture, "Destroy may not be called from edit mode! Use DestroyImmediate instead."), 1u);
    RunFrame();
    EXPECT_TRUE(Alive(go->GetInstanceID()));
}

TEST_F(ScriptServicesTest, ComponentQueriesWalkChildrenAndParentsByEngineTypeScriptClassAndInterface)
{
    GameObject* root = MakeActiveGameObject("root");
    GameObject* child = MakeActiveGameObject("child");
    GameObject* hidden = MakeActiveGameObject("hidden");
    GameObject* leaf = MakeActiveGameObject("leaf");
    ASSERT_TRUE(Parent(*child, *root));
    ASSERT_TRUE(Parent(*hidden, *root));
    ASSERT_TRUE(Parent(*leaf, *hidden));
    ASSERT_NE(AddProbe(*root, "QueryTag"), nullptr);
    ASSERT_NE(AddProbe(*child, "DerivedQueryTag"), nullptr);
    ASSERT_NE(AddProbe(*hidden, "QueryTag"), nullptr);
    ASSERT_NE(AddProbe(*leaf, "DerivedQueryTag"), nullptr);
    ASSERT_NE(AddProbe(*leaf, "HearingProbe"), nullptr);
    hidden->SetActive(false);

    ScriptingObjectPtr rootWrapper = ScriptingWrapperForObject(root);
    ScriptingObjectPtr leafWrapper = ScriptingWrapperForObject(leaf);
    ASSERT_NE(rootWrapper, nullptr);
    // The leaf's own flag is set, but it lies under an inactive game object: not found without
    // the inactive ones; its parent walk skips the inactive levels and finds the root.
    EXPECT_EQ(CallTestsMethod("ComponentQueryScenario", "Counts", {rootWrapper, leafWrapper}),
              "self:1 children:2 childrenAll:4 interface:4 derived:2 scripts:5 transforms:4 parents:1 "
              "parentsAll:3 inParent:False inChildren:True one:True untyped:Component");
    EXPECT_EQ(CallTestsMethod("ComponentQueryScenario", "FillList", {rootWrapper}),
              "count:4 kept:True version:changed tag tag tag tag small:4/4 afterCollect:True");
    EXPECT_EQ(CallTestsMethod("ComponentQueryScenario", "NullType", {rootWrapper}), "Type cannot be null.");
}

TEST_F(ScriptServicesTest, ObjectSearchFindsAScriptsInstancesInEachModeAndRefusesTypesOutsideTheEngine)
{
    GameObject* active = MakeActiveGameObject("active");
    GameObject* inactive = MakeInactiveGameObject("inactive");
    MonoBehaviour* plain = AddProbe(*active, "QueryTag");
    MonoBehaviour* derived = AddProbe(*active, "DerivedQueryTag", false);
    MonoBehaviour* sleeping = AddProbe(*inactive, "QueryTag");
    MonoBehaviour* hidden = AddProbe(*active, "QueryTag");
    ASSERT_NE(AddProbe(*active, "HearingProbe"), nullptr);
    hidden->SetHideFlags(4);
    ScriptingObjectPtr type = ScriptingClassToSystemType(TestClass("QueryTag"));
    auto found = [&](int mode) {
        std::vector<InstanceID> ids;
        auto* array = reinterpret_cast<ScriptingArrayPtr>(FindAllObjectsOfType(type, mode));
        for (std::uint32_t i = 0; array != nullptr && i < GetArrayLength(array); ++i)
            ids.push_back(ScriptingObjectToInstanceID(GetScriptingArrayObjectElement(array, static_cast<int>(i))));
        return ids;
    };
    // By instance ID: run-time objects count down, so the newest comes first.
    const std::vector<InstanceID> scene = {derived->GetInstanceID(), plain->GetInstanceID()};
    const std::vector<InstanceID> all = {hidden->GetInstanceID(), sleeping->GetInstanceID(), derived->GetInstanceID(),
                                         plain->GetInstanceID()};
    const std::vector<InstanceID> unhidden = {sleeping->GetInstanceID(), derived->GetInstanceID(),
                                              plain->GetInstanceID()};
    EXPECT_EQ(found(kSearchSceneObjects), scene) << "enabled or not, on active game objects, never hidden";
    EXPECT_EQ(found(kSearchIncludingAssets), unhidden);
    EXPECT_EQ(found(kSearchAllObjects), all);

    LogCapture capture;
    EXPECT_EQ(FindAllObjectsOfType(ScriptingClassToSystemType(TestClass("IQueryTag")), kSearchAllObjects), nullptr);
    EXPECT_EQ(CountWithText(capture,
                            "FindAllObjectsOfType: The type has to be derived from MoxelEngine.Object. Type is IQueryTag."),
              1u);
    EXPECT_EQ(FindAllObjectsOfType(nullptr, kSearchAllObjects), nullptr);
    EXPECT_EQ(CountWithText(capture, "FindAllObjectsOfType: Invalid Type"), 1u);
}
} // namespace
