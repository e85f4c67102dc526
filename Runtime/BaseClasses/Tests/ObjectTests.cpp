#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"

namespace
{
std::vector<std::string> s_Steps;

// Records the steps of its own destruction: the destroyed event, the hook, the clean-up and the
// destructor, with whether its ID still finds it at each.
class RecordingObject : public TestComponent
{
public:
    explicit RecordingObject(MemLabelIdentifier label) : TestComponent(label) {}
    ~RecordingObject() override { s_Steps.push_back("destructor"); }
    void CleanupBeforeDelete() override
    {
        s_Steps.push_back(std::string("cleanup found=") +
                          (InstanceIDToObject(m_IDAtCreation, false) == this ? "yes" : "no"));
    }
    InstanceID m_IDAtCreation = 0;
};

InstanceID s_HookedID = 0;
void DestroyedHook(InstanceID id)
{
    s_HookedID = id;
    s_Steps.push_back("hook");
}

void DestroyListener(void* userData, Object* sender, std::int32_t eventType)
{
    auto* object = static_cast<RecordingObject*>(userData);
    s_Steps.push_back("event " + std::to_string(eventType) + " found=" +
                      (InstanceIDToObject(object->m_IDAtCreation, false) == sender ? "yes" : "no"));
}

class RecordingPersistentBridge : public PersistentObjectBridge
{
public:
    Object* LoadObject(InstanceID id) override
    {
        loads.push_back(id);
        return nullptr;
    }
    Object* FindObjectForLoadingThread(InstanceID) override { return nullptr; }
    Object* FindObjectBeingLoaded(InstanceID) override { return nullptr; }
    bool IsObjectAvailableOnDisk(InstanceID) override { return false; }
    void MakeObjectUnpersistent(InstanceID id, int mode) override
    {
        unpersist.push_back({id, mode});
        if (Object* object = InstanceIDToObject(id, false))
            object->SetIsPersistent(false);
    }
    std::vector<InstanceID> loads;
    std::vector<std::pair<InstanceID, int>> unpersist;
};

// A scripting host stand-in: handles are numbers, wrappers are fake pointers whose binding it
// records.
class FakeScriptingBridge : public ObjectScriptingBridge
{
public:
    std::uint64_t CreateGCHandle(ScriptingObjectPtr object, ScriptingGCHandleKind kind) override
    {
        const std::uint64_t handle = ++m_Next;
        live[handle] = {object, kind};
        return handle;
    }
    void FreeGCHandle(std::uint64_t handle) override { live.erase(handle); }
    ScriptingObjectPtr GetGCHandleTarget(std::uint64_t handle) override
    {
        auto found = live.find(handle);
        return found == live.end() || collected ? nullptr : found->second.first;
    }
    bool IsGCHandleInCurrentDomain(std::uint64_t handle) override { return live.count(handle) != 0; }
    void BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object) override
    {
        bindings.push_back({wrapper, object});
    }

    std::map<std::uint64_t, std::pair<ScriptingObjectPtr, ScriptingGCHandleKind>> live;
    std::vector<std::pair<ScriptingObjectPtr, Object*>> bindings;
    bool collected = false;

private:
    std::uint64_t m_Next = 100;
};

ScriptingObjectPtr FakeWrapper(std::uintptr_t n)
{
    return reinterpret_cast<ScriptingObjectPtr>(n * 16);
}

using ObjectTest = ObjectModelTest;

TEST_F(ObjectTest, NewObjectHeaderAndInstanceIDPosition)
{
    // Only the low 11 bits of the label are kept.
    const MemLabelIdentifier wideLabel = static_cast<MemLabelIdentifier>(0x800 | kMemBaseObject);
    void* memory = AllocateWithLabel(sizeof(TestAsset), 16, kMemBaseObject, kAllocDefault, "", __LINE__);
    Object* object = new (memory) TestAsset(wideLabel);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetMemoryLabel(), kMemBaseObject);
    EXPECT_EQ(object->GetInstanceID(), 0);
    EXPECT_EQ(object->GetCachedTypeIndex(), 0x7FFu);
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_EQ(object->GetHideFlags(), 0);
    EXPECT_FALSE(object->GetScriptingHandle().HasTarget());
    EXPECT_EQ(object->GetEventList(), nullptr);
    EXPECT_STREQ(object->GetName(), "");
    Object::DestructAndFree(object);

    TestAsset* registered = Make<TestAsset>();
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(GetOffsetOfInstanceIDInCPlusPlusObject(), 8);
    std::int32_t atOffset = 0;
    std::memcpy(&atOffset, reinterpret_cast<const char*>(registered) + 8, sizeof(atOffset));
    EXPECT_EQ(atOffset, registered->GetInstanceID());
    EXPECT_EQ(registered->GetCachedTypeIndex(), TypeOf<TestAsset>()->typeIndex);
    DeleteObject(registered);
}

TEST_F(ObjectTest, HideFlagsKeepSevenBitsAndTouchNothingElse)
{
    TestAsset* object = Make<TestAsset>();
    object->SetIsPersistent(true);
    const std::uint32_t typeIndex = object->GetCachedTypeIndex();
    object->SetHideFlags(0xFF);
    EXPECT_EQ(object->GetHideFlags(), 0x7F);
    EXPECT_EQ(object->GetMemoryLabel(), kMemBaseObject);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(object->GetCachedTypeIndex(), typeIndex);
    object->SetHideFlags(0x101);
    EXPECT_EQ(object->GetHideFlags(), 0x01);
    object->SetIsPersistent(false);
    EXPECT_EQ(object->GetHideFlags(), 0x01);
    DeleteObject(object);
}

TEST_F(ObjectTest, DeletionTellsListenersFirstThenLeavesTheMapThenCleansUpAndDestroys)
{
    s_Steps.clear();
    SetObjectDestroyedHook(&DestroyedHook);
    // Constructed directly, as modules make their built-in objects.
    auto* object =
        static_cast<RecordingObject*>(TestFactory<RecordingObject>(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndRegisterInstanceID(object);
    object->m_IDAtCreation = object->GetInstanceID();
    object->AddEvent(&DestroyListener, object);

    const InstanceID id = object->GetInstanceID();
    DeleteObject(object);
    EXPECT_EQ(s_Steps,
              (std::vector<std::string>{"event 2 found=yes", "hook", "cleanup found=no", "destructor"}));
    EXPECT_EQ(s_HookedID, id);
    EXPECT_EQ(InstanceIDToObject(id, false), nullptr);
    EXPECT_FALSE(IsObjectAvailable(id));
}

TEST_F(ObjectTest, DeletingAPersistentObjectAsksThePersistentManagerFirst)
{
    RecordingPersistentBridge bridge;
    SetPersistentObjectBridge(&bridge);
    TestAsset* persistent = Make<TestAsset>(4321);
    TestAsset* runtime = Make<TestAsset>();
    persistent->SetIsPersistent(true);

    DeleteObject(runtime);
    EXPECT_TRUE(bridge.unpersist.empty());
    DeleteObject(persistent);
    ASSERT_EQ(bridge.unpersist.size(), 1u);
    EXPECT_EQ(bridge.unpersist[0], std::make_pair(4321, 1));
    // The file location is forgotten, so the positive ID no longer leads anywhere.
    EXPECT_EQ(InstanceIDToObject(4321, false), nullptr);
    EXPECT_EQ(bridge.loads, std::vector<InstanceID>{4321});

    TestAsset* byID = Make<TestAsset>(777);
    DeleteObjectByInstanceID(777);
    EXPECT_EQ(bridge.unpersist.back(), std::make_pair(777, 0));
    EXPECT_EQ(GetInstanceIdMap()->Find(777), GetInstanceIdMap()->end());
    (void)byID;
    DeleteObjectByInstanceID(-999999); // nothing there: only the manager hears of it
    EXPECT_EQ(bridge.unpersist.back(), std::make_pair(-999999, 0));
}

TEST_F(ObjectTest, DeletedObjectLeavesItsManagedWrapperUnbound)
{
    FakeScriptingBridge bridge;
    SetObjectScriptingBridge(&bridge);
    TestAsset* object = Make<TestAsset>();
    object->SetScriptingWrapper(FakeWrapper(1));
    ASSERT_TRUE(object->GetScriptingHandle().HasTarget());
    EXPECT_EQ(object->GetScriptingHandle().GetKind(), kScriptingGCHandleStrong);
    EXPECT_EQ(object->GetScriptingHandle().GetCachedObject(), FakeWrapper(1));
    EXPECT_EQ(bridge.live.size(), 1u);

    DeleteObject(object);
    ASSERT_EQ(bridge.bindings.size(), 1u);
    EXPECT_EQ(bridge.bindings[0].first, FakeWrapper(1));
    EXPECT_EQ(bridge.bindings[0].second, nullptr);
    EXPECT_TRUE(bridge.live.empty());
}

TEST_F(ObjectTest, ScriptingReferenceCanTurnWeakAndStrongAgain)
{
    FakeScriptingBridge bridge;
    SetObjectScriptingBridge(&bridge);
    TestAsset* object = Make<TestAsset>();
    EXPECT_FALSE(object->MakeScriptingReferenceStrong()); // nothing held

    object->SetScriptingWrapper(FakeWrapper(2));
    object->MakeScriptingReferenceWeak();
    EXPECT_EQ(object->GetScriptingHandle().GetKind(), kScriptingGCHandleWeak);
    EXPECT_EQ(object->GetScriptingHandle().GetCachedObject(), nullptr);
    EXPECT_EQ(object->GetScriptingHandle().Resolve(), FakeWrapper(2));
    EXPECT_EQ(bridge.live.size(), 1u);

    EXPECT_TRUE(object->MakeScriptingReferenceStrong());
    EXPECT_EQ(object->GetScriptingHandle().GetKind(), kScriptingGCHandleStrong);
    EXPECT_EQ(object->GetScriptingHandle().Resolve(), FakeWrapper(2));
    EXPECT_EQ(bridge.live.size(), 1u);

    // A weak reference whose managed object was collected cannot be made strong.
    object->MakeScriptingReferenceWeak();
    bridge.collected = true;
    EXPECT_FALSE(object->MakeScriptingReferenceStrong());
    EXPECT_FALSE(object->GetScriptingHandle().HasTarget());
    EXPECT_TRUE(bridge.live.empty());
    DeleteObject(object);
}

TEST_F(ObjectTest, WithoutAScriptingHostNoHandleIsHeld)
{
    TestAsset* object = Make<TestAsset>();
    object->SetScriptingWrapper(FakeWrapper(3));
    EXPECT_FALSE(object->GetScriptingHandle().HasTarget());
    object->SetScriptingWrapper(nullptr);
    DeleteObject(object);
}

TEST_F(ObjectTest, DisallowFlagsAndPlayFlag)
{
    EXPECT_TRUE(IsWorldPlaying());
    const std::uint32_t original = GetDisallowFlags();
    const std::uint32_t previous = SetDisallowFlags(original | kDisallowImmediateDestruction);
    EXPECT_EQ(previous, original);
    EXPECT_EQ(SetDisallowFlags(kDisallowSendMessage), original | kDisallowImmediateDestruction);
    EXPECT_EQ(GetDisallowFlags(), static_cast<std::uint32_t>(kDisallowSendMessage));
    SetDisallowFlags(original);
}

} // namespace
