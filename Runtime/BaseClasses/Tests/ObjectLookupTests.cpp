#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"

namespace
{
using ObjectLookupTest = ObjectModelTest;

// Answers for IDs it was told about and records what it was asked.
class FakePersistentBridge : public PersistentObjectBridge
{
public:
    Object* LoadObject(InstanceID id) override
    {
        asked.push_back("load");
        return id == loadableID ? loadable : nullptr;
    }
    Object* FindObjectForLoadingThread(InstanceID id) override
    {
        asked.push_back("loading-thread");
        return id == loadableID ? loadable : nullptr;
    }
    Object* FindObjectBeingLoaded(InstanceID id) override
    {
        asked.push_back("being-loaded");
        return id == loadableID ? loadable : nullptr;
    }
    bool IsObjectAvailableOnDisk(InstanceID id) override
    {
        asked.push_back("on-disk");
        return id == onDiskID;
    }
    void MakeObjectUnpersistent(InstanceID, int) override {}

    InstanceID loadableID = 0;
    Object* loadable = nullptr;
    InstanceID onDiskID = 0;
    std::vector<std::string> asked;
};

TEST(RuntimeInstanceIDs, FirstIDsOfAFreshProcessAreMinusTwelveFourteenSixteen)
{
    // A re-executed child sees the counter as the process starts with it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool expected = NextRuntimeInstanceID() == -12 && NextRuntimeInstanceID() == -14 &&
                                  NextRuntimeInstanceID() == -16;
            std::_Exit(expected ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(RuntimeInstanceIDs, TheLastIDsOfTheRangeAreHandedOutAndThenTheProcessStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The error goes to the log on standard output; the abort is what the parent can see.
    EXPECT_EXIT(
        {
            SetNextRuntimeInstanceIDCounter(std::numeric_limits<InstanceID>::min() + 4);
            if (NextRuntimeInstanceID() != std::numeric_limits<InstanceID>::min() + 2 ||
                NextRuntimeInstanceID() != std::numeric_limits<InstanceID>::min())
                std::_Exit(1);
            NextRuntimeInstanceID();
            std::_Exit(2);
        },
        testing::KilledBySignal(SIGABRT), "");
}

TEST_F(ObjectLookupTest, RuntimeIDsStepByTwoAndAreNeverReused)
{
    const InstanceID first = NextRuntimeInstanceID();
    EXPECT_LE(first, -12);
    EXPECT_EQ(first % 2, 0);
    TestAsset* object = Make<TestAsset>();
    EXPECT_EQ(object->GetInstanceID(), first - 2);
    const InstanceID deleted = object->GetInstanceID();
    DeleteObject(object);
    EXPECT_EQ(InstanceIDToObject(deleted, false), nullptr);
    object = Make<TestAsset>();
    EXPECT_EQ(object->GetInstanceID(), first - 4);
    DeleteObject(object);
}

TEST_F(ObjectLookupTest, ProduceObjectModes)
{
    struct Case
    {
        const char* description;
        InstanceID id;
        ObjectCreationMode mode;
        bool takesRuntimeID;
        bool registered;
    };
    const Case cases[] = {
        {"new ID, default", 0, kCreateObjectDefault, true, true},
        {"new ID, unregistered mode still registers", 0, kCreateObjectUnregistered, true, true},
        {"new ID, caller holds the lock", 0, kCreateObjectDefaultNoLock, true, true},
        {"given ID, default", 5001, kCreateObjectDefault, false, true},
        {"given ID, unregistered", 5002, kCreateObjectUnregistered, false, false},
        {"given ID, caller holds the lock", 5003, kCreateObjectDefaultNoLock, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        const InstanceID before = NextRuntimeInstanceID();
        Object* object;
        if (c.mode == kCreateObjectDefaultNoLock)
        {
            InstanceIdMap::AutoLock lock;
            object = ProduceObject(TypeOf<TestScript>(), c.id, kMemBaseObject, c.mode);
        }
        else
            object = ProduceObject(TypeOf<TestScript>(), c.id, kMemBaseObject, c.mode);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetInstanceID(), c.takesRuntimeID ? before - 2 : c.id);
        EXPECT_EQ(object->GetCachedTypeIndex(), TypeOf<TestScript>()->typeIndex);
        EXPECT_EQ(object->GetMemoryLabel(), kMemBaseObject);
        EXPECT_EQ(InstanceIDToObject(object->GetInstanceID(), false) == object, c.registered);
        if (!c.registered)
        {
            // The persistent manager registers such objects itself when it integrates them.
            Object::RegisterInstanceID(object);
            EXPECT_EQ(InstanceIDToObject(object->GetInstanceID(), false), object);
        }
        DeleteObject(object);
    }
}

TEST_F(ObjectLookupTest, ProduceObjectWithoutAnObjectUsesNoID)
{
    const InstanceID before = NextRuntimeInstanceID();
    EXPECT_EQ(ProduceObject(TypeOf<TestAbstract>(), 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(ProduceObject(nullptr, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(ProduceObject(TypeOf<Object>(), 0, kMemBaseObject, kCreateObjectDefault),
              nullptr); // no factory
    EXPECT_EQ(NextRuntimeInstanceID(), before - 2);
}

TEST_F(ObjectLookupTest, RegisteringATakenIDKeepsTheFirstObject)
{
    TestAsset* first = Make<TestAsset>(6000);
    TestAsset* second = Make<TestAsset>(6000, kCreateObjectUnregistered);
    Object::RegisterInstanceID(second);
    EXPECT_EQ(InstanceIDToObject(6000, false), first);
    // Deleting the one that never got in must not take the other's entry with it.
    DeleteObject(second);
    EXPECT_EQ(InstanceIDToObject(6000, false), first);
    DeleteObject(first);
    EXPECT_EQ(InstanceIDToObject(6000, false), nullptr);
}

TEST_F(ObjectLookupTest, LookupFormsAskThePersistentManagerOnlyWhenTheyShould)
{
    FakePersistentBridge bridge;
    SetPersistentObjectBridge(&bridge);
    TestAsset* live = Make<TestAsset>();
    TestAsset* loadable = Make<TestAsset>(7000, kCreateObjectUnregistered);
    bridge.loadableID = 7000;
    bridge.loadable = loadable;
    bridge.onDiskID = 7001;

    struct Case
    {
        const char* description;
        Object* (*lookup)(InstanceID);
        InstanceID id;
        Object* expected;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"0 is nothing", [](InstanceID id) { return InstanceIDToObject(id, false); }, 0, nullptr, {}},
        {"live run-time object",
         [](InstanceID id) { return InstanceIDToObject(id, false); },
         live->GetInstanceID(),
         live,
         {}},
        {"dead negative ID never loads",
         [](InstanceID id) { return InstanceIDToObject(id, false); },
         -3,
         nullptr,
         {}},
        {"positive ID loads",
         [](InstanceID id) { return InstanceIDToObject(id, false); },
         7000,
         loadable,
         {"load"}},
        {"reserved keys", [](InstanceID id) { return InstanceIDToObject(id, false); }, -1, nullptr, {}},
        {"loading thread",
         [](InstanceID id) { return InstanceIDToObject(id, true); },
         7000,
         loadable,
         {"loading-thread"}},
        {"locked lookup of a live object",
         [](InstanceID id) { return InstanceIDToObjectThreadSafe(id, true); },
         live->GetInstanceID(),
         live,
         {}},
        {"locked lookup falls back to objects being loaded",
         [](InstanceID id) { return InstanceIDToObjectThreadSafe(id, true); },
         7000,
         loadable,
         {"being-loaded"}},
        {"unlocked thread-safe form is the main-thread path",
         [](InstanceID id) { return InstanceIDToObjectThreadSafe(id, false); },
         7000,
         loadable,
         {"load"}},
        {"negative IDs are never loadable",
         [](InstanceID id) { return LoadPersistentObject(id); },
         -20,
         nullptr,
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        bridge.asked.clear();
        EXPECT_EQ(c.lookup(c.id), c.expected);
        EXPECT_EQ(bridge.asked, c.asked);
    }

    bridge.asked.clear();
    EXPECT_TRUE(IsObjectAvailable(live->GetInstanceID()));
    EXPECT_TRUE(bridge.asked.empty());
    EXPECT_TRUE(IsObjectAvailable(7001));
    EXPECT_FALSE(IsObjectAvailable(7000)); // produced but neither registered nor on disk
    EXPECT_EQ(bridge.asked, (std::vector<std::string>{"on-disk", "on-disk"}));

    DeleteObject(live);
    DeleteObject(loadable);
}

TEST_F(ObjectLookupTest, ClassTestingDereferenceChecksTheDerivedRange)
{
    TestScript* script = Make<TestScript>();
    TestAsset* asset = Make<TestAsset>();
    EXPECT_EQ(InstanceIDToObjectOfType(script->GetInstanceID(), TypeOf<TestComponent>()), script);
    EXPECT_EQ(InstanceIDToObjectOfType(script->GetInstanceID(), TypeOf<TestScript>()), script);
    EXPECT_EQ(InstanceIDToObjectOfType(asset->GetInstanceID(), TypeOf<TestComponent>()), nullptr);
    EXPECT_TRUE(script->IsDerivedFrom<TestBehaviour>());
    EXPECT_FALSE(asset->IsDerivedFrom<TestBehaviour>());
    EXPECT_TRUE(asset->IsDerivedFrom<Object>());
    DeleteObject(script);
    DeleteObject(asset);
}

TEST_OBJECT_CLASS(LateClass, Object);

TEST_F(ObjectLookupTest, ClassRegisteredAfterNumberingMatchesNoClass)
{
    Register<LateClass>("LateClass", 9100, TypeOf<Object>(), &TestFactory<LateClass>);
    Object* late = ProduceObject(TypeOf<LateClass>(), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetCachedTypeIndex(), Object::kNoCachedTypeIndex);
    EXPECT_FALSE(late->IsDerivedFrom<Object>()); // rather than passing for Object itself
    EXPECT_EQ(InstanceIDToObject(late->GetInstanceID(), false), late);
    DeleteObject(late);
}

TEST_F(ObjectLookupTest, FindObjectsOfTypeCoversDerivedClassesAndSortsOnRequest)
{
    TestBehaviour* behaviour = Make<TestBehaviour>();
    TestScript* script = Make<TestScript>();
    TestComponent* component = Make<TestComponent>();
    TestScript* persistentScript = Make<TestScript>(8000);
    TestAsset* asset = Make<TestAsset>();

    dynamic_array<Object*> found;
    Object::FindObjectsOfType(TypeOf<TestBehaviour>(), found, true);
    // Negative run-time IDs first (the most recent lowest), then positive ones.
    EXPECT_EQ(std::vector<Object*>(found.begin(), found.end()),
              (std::vector<Object*>{script, behaviour, persistentScript}));

    dynamic_array<std::int32_t> ids;
    ids.push_back(100000); // earlier contents are sorted with the rest
    Object::FindInstanceIDsOfType(TypeOf<TestComponent>(), ids, true);
    EXPECT_EQ(std::vector<std::int32_t>(ids.begin(), ids.end()),
              (std::vector<std::int32_t>{component->GetInstanceID(), script->GetInstanceID(),
                                         behaviour->GetInstanceID(), 8000, 100000}));

    dynamic_array<Object*> several;
    Object::FindObjectsOfTypes(several, TypeOf<TestScript>(), TypeOf<TestBehaviour>(), TypeOf<TestAsset>(),
                               static_cast<const TypeInfo*>(nullptr));
    std::vector<Object*> sorted(several.begin(), several.end());
    std::sort(sorted.begin(), sorted.end());
    std::vector<Object*> expected = {behaviour, script, persistentScript, asset};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected); // each once, although scripts match two of the classes

    dynamic_array<std::int32_t> none;
    Object::FindInstanceIDsOfTypes(none, static_cast<const TypeInfo*>(nullptr));
    Object::FindInstanceIDsOfType(nullptr, none, false);
    EXPECT_TRUE(none.empty());

    std::int32_t filter[] = {script->GetInstanceID(), 123456, 0, asset->GetInstanceID(), -99};
    {
        InstanceIdMap::AutoLock lock;
        FilterUnloadedInstanceIDs(filter, 5);
    }
    EXPECT_EQ(std::vector<std::int32_t>(filter, filter + 5),
              (std::vector<std::int32_t>{0, 123456, 0, 0, -99}));

    for (Object* object : std::vector<Object*>{behaviour, script, component, persistentScript, asset})
        DeleteObject(object);
}

TEST_F(ObjectLookupTest, ThreadsProduceAndDeleteUnderTheLock)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::vector<InstanceID>> ids(kThreads);
    std::atomic<int> lookupFailures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&ids, &lookupFailures, t]
            {
                std::vector<Object*> made;
                for (int i = 0; i < kPerThread; ++i)
                {
                    Object* object =
                        ProduceObject(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
                    ids[t].push_back(object->GetInstanceID());
                    made.push_back(object);
                    if (InstanceIDToObjectThreadSafe(object->GetInstanceID(), true) != object)
                        ++lookupFailures;
                }
                for (size_t i = 0; i < made.size(); i += 2)
                    DeleteObject(made[i]);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(lookupFailures.load(), 0);
    std::vector<InstanceID> all;
    for (const std::vector<InstanceID>& list : ids)
        all.insert(all.end(), list.begin(), list.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), static_cast<std::uint64_t>(kThreads * kPerThread / 2));
    for (const std::vector<InstanceID>& list : ids)
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            Object* object = InstanceIDToObject(list[i], false);
            EXPECT_EQ(object != nullptr, i % 2 == 1);
            DeleteObject(object);
        }
    }
}

} // namespace
