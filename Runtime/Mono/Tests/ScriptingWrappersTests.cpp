// Managed wrappers of engine objects over the real runtime: one per object, made on demand (also
// when two threads ask at once), kept through collections, husks once their object is gone.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"
#include "Runtime/Mono/ScriptingRuntimeVersion.h"
#include "Runtime/Mono/ScriptingThreadAttachScope.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"
#include "Runtime/BaseClasses/ScriptingObjectIdentity.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Threads/Thread.h"

namespace
{
class ScriptingWrappersTest : public ScriptObjectTest
{
protected:
    static ScriptingClassPtr Engine(const char* name)
    {
        return mono_class_from_name(GetScriptingTestRuntime().engineImage, "MoxelEngine", name);
    }
    static void CollectEverything() { mono_gc_collect(mono_gc_max_generation()); }
};

TEST_F(ScriptingWrappersTest, AnObjectHasOneWrapperOfItsClassBoundToIt)
{
    GameObject* go = MakeGameObject("wrapped");
    ScriptingObjectPtr wrapper = ScriptingWrapperForObject(go);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(mono_object_get_class(wrapper), Engine("GameObject"));
    EXPECT_EQ(GetScriptingWrapperNativePointer(wrapper), go);
    EXPECT_EQ(ScriptingObjectToInstanceID(wrapper), go->GetInstanceID());
    EXPECT_EQ(ScriptingWrapperForObject(go), wrapper) << "the second request makes nothing";
    EXPECT_EQ(InstanceIDToScriptingObject(go->GetInstanceID()), wrapper);
    EXPECT_EQ(GetScriptingObjectForInstanceID(go->GetInstanceID(), 0), wrapper);
    EXPECT_EQ(GetScriptingObjectForInstanceID(go->GetInstanceID(), kTransferLoadingThread), wrapper);
    EXPECT_EQ(ResolveInstanceIDForScriptTransfer(go->GetInstanceID(), nullptr, nullptr, kTransferLoadingThread),
              wrapper);

    // A class without a managed class of its own is wrapped in its nearest base's.
    Component* transform = go->FindComponentOfType(TypeOf<Transform>());
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(mono_object_get_class(ScriptingWrapperForObject(transform)), Engine("Transform"));

    EXPECT_EQ(ScriptingWrapperForObject(nullptr), nullptr);
    EXPECT_EQ(InstanceIDToScriptingObject(0), nullptr);
    EXPECT_EQ(InstanceIDToScriptingObject(-987654), nullptr);
    EXPECT_EQ(GetScriptingObjectForInstanceID(0, kTransferLoadingThread), nullptr);
    EXPECT_EQ(GetScriptingObjectForInstanceID(-987654, kTransferLoadingThread), nullptr);
}

TEST_F(ScriptingWrappersTest, BindingKeepsAnExistingWrapperAndLeavesTheNewObjectUnbound)
{
    GameObject* go = MakeGameObject("bound");
    ScriptingObjectPtr first = NewScriptingObjectForEngineObject(Engine("GameObject"), go);
    ASSERT_NE(first, nullptr);
    ScriptingObjectPtr spare = NewScriptingObject(Engine("GameObject"));
    EXPECT_EQ(CreateScriptingWrapperForObject(spare, go), first);
    EXPECT_EQ(GetScriptingWrapperNativePointer(spare), nullptr);
    ScriptingObjectPtr exception = nullptr;
    EXPECT_EQ(NewScriptingObjectForEngineObjectConstructed(Engine("GameObject"), go, &exception), first);
    EXPECT_EQ(ScriptingWrapperForObject(go), first);
}

TEST_F(ScriptingWrappersTest, ScriptBehavioursMakeTheirOwnInstanceAndGetNoWrapperHere)
{
    MonoBehaviour* behaviour = Make<MonoBehaviour>();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(ScriptingWrapperForObject(behaviour), nullptr);
    EXPECT_FALSE(behaviour->GetScriptingHandle().HasTarget()) << "no managed object was made";
}

TEST_F(ScriptingWrappersTest, WrappersSurviveCollectionsAndReadAsDestroyedOnceTheirObjectIsGone)
{
    constexpr int kObjects = 32;
    std::vector<InstanceID> ids;
    ScriptingGCHandle observers[kObjects];
    for (int i = 0; i < kObjects; ++i)
    {
        GameObject* go = MakeGameObject("kept");
        ids.push_back(go->GetInstanceID());
        // Only the object's own holder keeps its wrapper; the observer watches it weakly.
        observers[i].AcquireWeak(ScriptingWrapperForObject(go));
    }
    CollectEverything();
    CollectEverything();
    for (int i = 0; i < kObjects; ++i)
    {
        GameObject* go = static_cast<GameObject*>(InstanceIDToObject(ids[i], false));
        ASSERT_NE(go, nullptr);
        ScriptingObjectPtr wrapper = observers[i].Resolve();
        ASSERT_NE(wrapper, nullptr) << i;
        EXPECT_EQ(ScriptingWrapperForObject(go), wrapper) << "pinned in place, the same object";
        EXPECT_EQ(ScriptingObjectToInstanceID(wrapper), ids[i]);
    }

    // A destroyed object leaves its wrapper as a husk.
    ScriptingGCHandle husk;
    husk.AcquireStrong(observers[0].Resolve());
    DestroyGameObjectHierarchy(*static_cast<GameObject*>(InstanceIDToObject(ids[0], false)));
    ASSERT_EQ(InstanceIDToObject(ids[0], false), nullptr);
    EXPECT_EQ(GetScriptingWrapperNativePointer(husk.Resolve()), nullptr);
    EXPECT_EQ(ScriptingObjectToInstanceID(husk.Resolve()), 0);
    EXPECT_EQ(InstanceIDToScriptingObject(ids[0]), nullptr);
    husk.Release();
    for (ScriptingGCHandle& observer : observers)
        observer.Release();
}

struct RaceState
{
    std::vector<Object*> objects;
    std::vector<ScriptingObjectPtr> seen[2];
    std::atomic<int> ready{0};
};

void* AskForEveryWrapper(RaceState& state, int side)
{
    ScriptingThreadAttachScope attach(GetScriptingTestRuntime().domain);
    // Both threads start together so that their first requests for each object overlap.
    state.ready.fetch_add(1);
    while (state.ready.load() < 2)
    {
    }
    for (Object* object : state.objects)
        state.seen[side].push_back(ScriptingWrapperForObject(object));
    return nullptr;
}

void* AskOnSideZero(void* state)
{
    return AskForEveryWrapper(*static_cast<RaceState*>(state), 0);
}

void* AskOnSideOne(void* state)
{
    return AskForEveryWrapper(*static_cast<RaceState*>(state), 1);
}

TEST_F(ScriptingWrappersTest, TwoThreadsAskingAtOnceGetTheOneWrapperThatWasBound)
{
    SavedScriptingRuntimeVersion savedVersion;
    SetScriptingRuntimeVersion(kScriptingRuntimeLatest);
    RaceState state;
    for (int i = 0; i < 400; ++i)
        state.objects.push_back(MakeGameObject("raced"));
    Thread first;
    Thread second;
    ASSERT_TRUE(first.Run(&AskOnSideZero, &state));
    ASSERT_TRUE(second.Run(&AskOnSideOne, &state));
    first.WaitForExit(false);
    second.WaitForExit(false);
    ASSERT_EQ(state.seen[0].size(), state.objects.size());
    ASSERT_EQ(state.seen[1].size(), state.objects.size());
    for (std::size_t i = 0; i < state.objects.size(); ++i)
    {
        ScriptingObjectPtr bound = state.objects[i]->GetScriptingHandle().Resolve();
        ASSERT_NE(bound, nullptr) << i;
        EXPECT_EQ(state.seen[0][i], bound) << i;
        EXPECT_EQ(state.seen[1][i], bound) << i;
        EXPECT_EQ(GetScriptingWrapperNativePointer(bound), state.objects[i]) << i;
    }
}

// A native record handed to scripts: its holder comes first.
struct TrackedRecord
{
    ScriptingGCHandle holder;
    int payload = 7;
};

TEST_F(ScriptingWrappersTest, TrackedReferencesGetOneWrapperAndANewOneOnceItWasCollected)
{
    ScriptingClassPtr probe = TestClass("TrackedProbe");
    ASSERT_NE(probe, nullptr);
    TrackedRecord record;
    ScriptingObjectPtr wrapper = ScriptingWrapperForTrackedReference(&record.holder, probe);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(GetScriptingWrapperNativePointer(wrapper), &record);
    EXPECT_EQ(record.holder.GetKind(), kScriptingGCHandleStrong);
    EXPECT_EQ(ScriptingWrapperForTrackedReference(&record.holder, probe), wrapper);
    record.holder.Release();

    // A holder whose object the collector took is bound to a new one. The collector also scans the
    // native stack conservatively, so of many weakly held objects most, not all, go.
    constexpr int kHolders = 64;
    TrackedRecord weak[kHolders];
    for (TrackedRecord& entry : weak)
        entry.holder.AcquireWeak(NewScriptingObject(probe));
    CollectEverything();
    CollectEverything();
    int renewed = 0;
    for (TrackedRecord& entry : weak)
    {
        if (entry.holder.Resolve() != nullptr)
        {
            entry.holder.Release();
            continue;
        }
        ScriptingObjectPtr fresh = ScriptingWrapperForTrackedReference(&entry.holder, probe);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(GetScriptingWrapperNativePointer(fresh), &entry);
        EXPECT_EQ(entry.holder.GetKind(), kScriptingGCHandleStrong);
        EXPECT_EQ(entry.holder.Resolve(), fresh);
        ++renewed;
        entry.holder.Release();
    }
    EXPECT_GT(renewed, kHolders / 2);

    EXPECT_EQ(ScriptingWrapperForTrackedReference(nullptr, probe), nullptr);
    TrackedRecord small;
    LogCapture capture;
    EXPECT_EQ(ScriptingWrapperForTrackedReference(&small.holder, TestClass("EmptyProbe")), nullptr);
    EXPECT_FALSE(small.holder.HasTarget());
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message,
              "The managed class EmptyProbe has no room for the native pointer of a tracked reference.");
}

TEST_F(ScriptingWrappersTest, ObjectArraysHoldTheWrappersInOrderThroughCollections)
{
    std::vector<ScriptingObjectPtr> wrappers;
    for (int i = 0; i < 3; ++i)
        wrappers.push_back(ScriptingWrapperForObject(MakeGameObject("element")));
    ScriptingArrayPtr array = CreateScriptingObjectArray(wrappers.data(), 3, Engine("GameObject"));
    ASSERT_NE(array, nullptr);
    ScriptingGCHandle keep;
    keep.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(array));
    CollectEverything();
    ASSERT_EQ(GetArrayLength(array), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetScriptingArrayObjectElement(array, i), wrappers[i]) << i;
    keep.Release();

    ScriptingArrayPtr empty = CreateScriptingObjectArray(nullptr, 0, Engine("GameObject"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetArrayLength(empty), 0u);
    EXPECT_EQ(CreateScriptingObjectArray(wrappers.data(), -1, Engine("GameObject")), nullptr);
    EXPECT_EQ(CreateScriptingObjectArray(wrappers.data(), 1, nullptr), nullptr);
}
} // namespace
