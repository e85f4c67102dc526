// The collection of unused assets over objects of the engine's classes and small test classes:
// which objects are roots, which are collected and which stay, what the modules' marking hooks
// keep, the two log lines, and the error when marking makes the object count change.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetReferenceStorage.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Assets/Tests/UnusedAssetTestSupport.h"
#include "Runtime/Assets/UnloadUnusedAssets.h"
#include "Runtime/Assets/UnusedAssetWalk.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/TransformTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/BaseClasses/ObjectScriptingBridge.h"

namespace
{
using namespace unusedassettest;
using HeldAsset = WalkAsset;
using HoldingComponent = WalkComponent;

bool IsLive(InstanceID id)
{
    const InstanceIdMap::iterator found = GetInstanceIdMap()->Find(id);
    return found != GetInstanceIdMap()->end() && found->value != nullptr;
}

class UnloadUnusedAssetsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        CreateTransformChangeDispatch();
        CreateTransformHierarchyChangeDispatch();
        ASSERT_TRUE(Transform::RegisterFactory());
        ASSERT_TRUE(RegisterResourceManagerFactory());
        ASSERT_TRUE(RegisterPreloadDataFactory());
        ASSERT_TRUE(RegisterAssetBundleFactory());
        RegisterAllClasses();
        RegisterTestClass<WalkAsset>("WalkAsset", 9411, TypeOf<Object>());
        RegisterTestClass<WalkComponent>("WalkComponent", 9412, TypeOf<Component>());
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        InitializeManagerContextTypes();
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        GetMessageHandler().ResolveCallbacks();
        Transform::InitializeClass();
        BuildUnusedAssetSkipBitset();
    }

    void TearDown() override
    {
        for (int slot = 0; slot < kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        // Whatever the collection left: game objects with their components, then the rest.
        std::vector<InstanceID> ids;
        for (InstanceIdMap::iterator it = GetInstanceIdMap()->begin(); it != GetInstanceIdMap()->end(); ++it)
        {
            if (it->value != nullptr && it->value->IsDerivedFrom(TypeOf<GameObject>()))
                ids.push_back(it->key);
        }
        for (InstanceID id : ids)
        {
            if (auto* go = static_cast<GameObject*>(InstanceIDToObjectThreadSafe(id, false)))
                DeleteGameObjectHierarchyUnlocked(*go);
        }
        ids.clear();
        for (InstanceIdMap::iterator it = GetInstanceIdMap()->begin(); it != GetInstanceIdMap()->end(); ++it)
        {
            if (it->value != nullptr)
                ids.push_back(it->key);
        }
        for (InstanceID id : ids)
            DeleteObject(InstanceIDToObjectThreadSafe(id, false));
        Transform::CleanupClass();
        GetMessageHandler().Cleanup();
        for (ClassID classID : {4, 142, 147, 150})
            AttachCoreClassFactory(classID, nullptr, 0);
        DestroyTransformHierarchyChangeDispatch();
        DestroyTransformChangeDispatch();
        DestroyEventManager();
        ObjectModuleCleanup();
    }

    template <class T>
    T* Make(bool fromFile = false, int hideFlags = 0)
    {
        T* object = static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(object, nullptr);
        if (object != nullptr)
        {
            object->SetIsPersistent(fromFile);
            object->SetHideFlags(hideFlags);
        }
        return object;
    }

    // A root game object with its transform and a holding component, made at run time.
    HoldingComponent* MakeHolder()
    {
        GameObject* go = Make<GameObject>();
        go->Reset();
        Transform* transform = Make<Transform>();
        transform->Reset();
        go->InsertComponentAtFront(transform);
        HoldingComponent* component = Make<HoldingComponent>();
        go->AddComponentInternal(component);
        return component;
    }
};

TEST_F(UnloadUnusedAssetsTest, WhatNothingReachesGoesAndEveryRootKeepsWhatItReferences)
{
    std::map<std::string, Object*> o;
    o["lonely"] = Make<HeldAsset>();
    o["lonely from file"] = Make<HeldAsset>(true);
    o["kept by its flag"] = Make<HeldAsset>(false, CollectedObject::kKeepLoadedHideFlag);
    o["kept from file by its flag"] = Make<HeldAsset>(true, CollectedObject::kKeepLoadedHideFlag);
    o["held by a component"] = Make<HeldAsset>(true);
    o["held through it"] = Make<HeldAsset>(true);
    o["held by the flagged one"] = Make<HeldAsset>(true);
    o["held by a dead asset"] = Make<HeldAsset>();
    o["listed by the resources"] = Make<HeldAsset>(true);
    o["listed by the preload data"] = Make<HeldAsset>(true);
    o["held by a manager"] = Make<HeldAsset>(true);
    o["bundle"] = Make<AssetBundle>(true);
    o["runtime bundle"] = Make<AssetBundle>();
    o["lonely game object"] = Make<GameObject>();
    o["lonely transform"] = Make<Transform>();

    HoldingComponent* holder = MakeHolder();
    o["holder"] = holder;
    Link(holder->m_References, {o["held by a component"]});
    Link(static_cast<HeldAsset*>(o["held by a component"])->m_References, {o["held through it"]});
    Link(static_cast<HeldAsset*>(o["kept from file by its flag"])->m_References,
         {o["held by the flagged one"]});
    Link(static_cast<HeldAsset*>(o["lonely"])->m_References, {o["held by a dead asset"]});

    // The resource manager and a reached PreloadData keep only themselves.
    auto* resources = Make<ResourceManager>(true);
    o["resources"] = resources;
    ASSERT_TRUE(SetManagerPtrInContext(kResourceManagerIndex, resources));
    auto* preload = Make<PreloadData>(true, CollectedObject::kKeepLoadedHideFlag);
    o["preload data"] = preload;
    Link(preload->m_Assets, {o["listed by the preload data"]});
    ASSERT_TRUE(ReadContainer(*resources, {{"path", o["listed by the resources"]->GetInstanceID()}}));
    // A global manager of another slot, scanned like any object: what it references stays.
    auto* manager = Make<HeldAsset>(true);
    o["some manager"] = manager;
    GetManagerContext().m_Managers[kTimeManagerIndex] = manager;
    Link(manager->m_References, {o["held by a manager"]});

    std::map<std::string, InstanceID> ids;
    for (const auto& [name, object] : o)
        ids[name] = object->GetInstanceID();
    const size_t before = GetInstanceIdMap()->GetLiveCount();
    LogCapture log;
    UnloadUnusedAssets(false);

    const std::set<std::string> collected = {"lonely", "lonely from file", "held by a dead asset",
                                             "listed by the resources", "listed by the preload data"};
    for (const auto& [name, id] : ids)
        EXPECT_EQ(IsLive(id), collected.count(name) == 0) << name;
    GetManagerContext().m_Managers[kTimeManagerIndex] = nullptr;

    const size_t after = GetInstanceIdMap()->GetLiveCount();
    EXPECT_EQ(before - after, collected.size());
    const std::string output = log.Output();
    EXPECT_NE(output.find("\nUnloading " + std::to_string(collected.size()) +
                          " unused Assets to reduce memory usage. Loaded Objects now: " +
                          std::to_string(after) + ".\n"),
              std::string::npos)
        << output;
    const size_t total = output.find("Total: ");
    ASSERT_NE(total, std::string::npos) << output;
    double ms[5] = {};
    ASSERT_EQ(
        std::sscanf(output.c_str() + total,
                    "Total: %lf ms (FindLiveObjects: %lf ms CreateObjectMapping: %lf ms MarkObjects: %lf ms  "
                    "DeleteObjects: %lf ms)",
                    &ms[0], &ms[1], &ms[2], &ms[3], &ms[4]),
        5)
        << output;
    EXPECT_GE(ms[0], ms[1] + ms[2] + ms[3] + ms[4] - 1e-6) << "the total covers the four phases";
    EXPECT_NE(output.find(")\n\n", total), std::string::npos);
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.mode & kLogModeError, 0) << entry.message;
}

TEST_F(UnloadUnusedAssetsTest, NothingToUnloadReportsZeroAndTheCount)
{
    Make<GameObject>();
    LogCapture log;
    UnloadUnusedAssets(true);
    const std::string expected = "\nUnloading 0 unused Assets to reduce memory usage. Loaded Objects now: " +
                                 std::to_string(GetInstanceIdMap()->GetLiveCount()) + ".\n";
    EXPECT_NE(log.Output().find(expected), std::string::npos) << log.Output();
}

// The modules' marking hooks: one keeps an asset, one makes an object while marking.
InstanceID s_MarkedByModule = 0;
bool s_MakeObjectWhileMarking = false;
InstanceID s_MadeWhileMarking = 0;

void MarkModuleObjects(UnusedAssetReferenceVisitor& visitor)
{
    MarkInstanceIDReachable(s_MarkedByModule, visitor);
    if (s_MakeObjectWhileMarking)
    {
        Object* made = ProduceObject(TypeOf<HeldAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
        made->SetIsPersistent(true);
        s_MadeWhileMarking = made->GetInstanceID();
    }
}

TEST_F(UnloadUnusedAssetsTest, ModulesMarkTheirOwnRootsAndAnObjectMadeMeanwhileIsReportedAndSpared)
{
    HeldAsset* marked = Make<HeldAsset>(true);
    HeldAsset* reachedThroughIt = Make<HeldAsset>(true);
    HeldAsset* unmarked = Make<HeldAsset>(true);
    Link(marked->m_References, {reachedThroughIt});
    s_MarkedByModule = marked->GetInstanceID();
    const InstanceID unmarkedID = unmarked->GetInstanceID();
    s_MakeObjectWhileMarking = true;
    ASSERT_TRUE(GetGlobalCallbackLists().unusedAssetsFound.Register(&MarkModuleObjects));
    LogCapture log;
    UnloadUnusedAssets(false);
    GetGlobalCallbackLists().unusedAssetsFound.Unregister(&MarkModuleObjects);
    s_MakeObjectWhileMarking = false;

    EXPECT_TRUE(IsLive(s_MarkedByModule));
    EXPECT_TRUE(IsLive(reachedThroughIt->GetInstanceID()));
    EXPECT_FALSE(IsLive(unmarkedID));
    EXPECT_TRUE(IsLive(s_MadeWhileMarking)) << "an object without a row is never destroyed";
    bool reported = false;
    for (const LogCapture::Entry& entry : log.Entries())
        reported =
            reported || (entry.message == "UnloadUnusedAssets incorrect caused some assets to load. This can "
                                          "easily cause deadlocks or crashes." &&
                         (entry.mode & kLogModeError) != 0);
    EXPECT_TRUE(reported);
}

// A counted asset reference is a root: what it holds, and what that references, stay; once the
// last handle is gone the object is collected like any other.
TEST_F(UnloadUnusedAssetsTest, CountedAssetReferencesKeepTheirObjects)
{
    LogCapture log;
    InitializeAssetReferenceStorage();
    HeldAsset* held = Make<HeldAsset>(true);
    HeldAsset* reachedThroughIt = Make<HeldAsset>(true);
    HeldAsset* unheld = Make<HeldAsset>(true);
    Link(held->m_References, {reachedThroughIt});
    const InstanceID heldID = held->GetInstanceID();
    const InstanceID reachedID = reachedThroughIt->GetInstanceID();
    const InstanceID unheldID = unheld->GetInstanceID();
    {
        AssetReference first(heldID);
        const AssetReference second(first);
        UnloadUnusedAssets(false);
        EXPECT_TRUE(IsLive(heldID));
        EXPECT_TRUE(IsLive(reachedID));
        EXPECT_FALSE(IsLive(unheldID));
        first = AssetReference();
        UnloadUnusedAssets(false);
        EXPECT_TRUE(IsLive(heldID)) << "the copy still counts";
    }
    UnloadUnusedAssets(false);
    EXPECT_FALSE(IsLive(heldID));
    EXPECT_FALSE(IsLive(reachedID));
    CleanupAssetReferenceStorage();
}

// Without a managed calculation every object with a managed wrapper counts as reached.
void* FailToBegin(std::size_t, UnusedAssetReferenceVisitor&)
{
    return nullptr;
}

// Handles that only remember their object, so an engine object can hold a stand-in wrapper.
class RememberingBridge : public ObjectScriptingBridge
{
public:
    std::uint64_t CreateGCHandle(ScriptingObjectPtr object, ScriptingGCHandleKind) override
    {
        return reinterpret_cast<std::uint64_t>(object);
    }
    void FreeGCHandle(std::uint64_t) override {}
    ScriptingObjectPtr GetGCHandleTarget(std::uint64_t handle) override
    {
        return reinterpret_cast<ScriptingObjectPtr>(handle);
    }
    bool IsGCHandleInCurrentDomain(std::uint64_t) override { return true; }
    void BindScriptingWrapper(ScriptingObjectPtr, Object*) override {}
};

TEST_F(UnloadUnusedAssetsTest, WithoutAManagedCalculationObjectsWithWrappersStay)
{
    const ManagedReferenceQueries failing = {&FailToBegin, nullptr, nullptr, nullptr, nullptr};
    const ManagedReferenceQueries* previous = SetManagedReferenceQueries(&failing);
    RememberingBridge bridge;
    SetObjectScriptingBridge(&bridge);
    HeldAsset* wrapped = Make<HeldAsset>(true);
    HeldAsset* plain = Make<HeldAsset>(true);
    // A stand-in wrapper: the object model keeps it by address only.
    static int s_Wrapper = 0;
    wrapped->SetScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(&s_Wrapper));
    const InstanceID wrappedID = wrapped->GetInstanceID();
    const InstanceID plainID = plain->GetInstanceID();
    UnloadUnusedAssets(true);
    EXPECT_TRUE(IsLive(wrappedID));
    EXPECT_FALSE(IsLive(plainID));
    UnloadUnusedAssets(false);
    EXPECT_FALSE(IsLive(wrappedID)) << "without managed references the wrapper keeps nothing";
    SetObjectScriptingBridge(nullptr);
    SetManagedReferenceQueries(previous);
}
} // namespace
