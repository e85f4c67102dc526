// The asset bundle manager's registry: bundles by name, scenes by path and name with their
// precedence rules, the dependency walk across loaded bundles (cycles, bundles not loaded,
// objects already in memory) and the lock under concurrent registration and walks.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/Tests/AssetBundleTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace bundletest
{
namespace
{
Description NamedBundle(const std::string& name, std::vector<std::string> dependencies = {})
{
    Description d;
    d.name = name;
    d.bundleName = name;
    d.dependencies = std::move(dependencies);
    return d;
}

Description SceneBundle(const std::string& name, std::vector<std::string> scenes)
{
    Description d;
    d.name = name;
    d.bundleName = name;
    d.streamedScenes = true;
    for (const std::string& path : scenes)
        d.container.push_back({path, 0, 0, 0});
    return d;
}

std::vector<std::string> LoadedNames(AssetBundleManager& manager,
                                     std::vector<AssetBundle*>* bundles = nullptr)
{
    dynamic_array<LoadedAssetBundle> loaded(kMemTempAlloc);
    manager.GetLoadedAssetBundles(loaded);
    std::vector<std::string> names;
    for (const LoadedAssetBundle& entry : loaded)
    {
        names.emplace_back(entry.name.c_str());
        if (bundles != nullptr)
            bundles->push_back(entry.bundle);
    }
    return names;
}

dynamic_array<InstanceID> List(const std::vector<InstanceID>& ids)
{
    dynamic_array<InstanceID> list(kMemTempAlloc);
    for (InstanceID id : ids)
        list.push_back(id);
    return list;
}

class AssetBundleManagerTest : public AssetBundleTest
{
protected:
    AssetBundleManager m_Manager;
};

TEST_F(AssetBundleManagerTest, BundlesAreKeptByNameAndOnlyTheirOwnEntryLeaves)
{
    AssetBundle* b = MakeBundle(NamedBundle("b"));
    AssetBundle* a = MakeBundle(NamedBundle("a"));
    AssetBundle* c = MakeBundle(NamedBundle("c"));
    AssetBundle* newerB = MakeBundle(NamedBundle("b"));
    AssetBundle* scenes = MakeBundle(SceneBundle("s", {"Assets/x.moxel"}));
    ASSERT_TRUE(a && b && c && newerB && scenes);

    for (AssetBundle* bundle : {b, a, c, scenes})
        m_Manager.RegisterAssetBundle(bundle);
    std::vector<AssetBundle*> bundles;
    EXPECT_EQ(LoadedNames(m_Manager, &bundles), (std::vector<std::string>{"a", "b", "c"}))
        << "sorted by name; streamed-scene bundles are not listed";
    EXPECT_EQ(bundles, (std::vector<AssetBundle*>{a, b, c}));

    // A second bundle of a name takes the entry over; the first one leaving does not remove it.
    m_Manager.RegisterAssetBundle(newerB);
    m_Manager.UnregisterAssetBundle(b);
    {
        ReadWriteLock::AutoReadLock lock(m_Manager.GetLock());
        EXPECT_EQ(m_Manager.FindLoadedAssetBundleNoLock("b"), newerB);
        EXPECT_EQ(m_Manager.FindLoadedAssetBundleNoLock("a"), a);
        EXPECT_EQ(m_Manager.FindLoadedAssetBundleNoLock("B"), nullptr) << "names match exactly";
        EXPECT_EQ(m_Manager.FindLoadedAssetBundleNoLock("d"), nullptr);
    }
    m_Manager.UnregisterAssetBundle(nullptr);
    m_Manager.UnregisterAssetBundle(a);
    m_Manager.UnregisterAssetBundle(a);
    EXPECT_EQ(LoadedNames(m_Manager), (std::vector<std::string>{"b", "c"}));
    m_Manager.UnregisterAssetBundle(newerB);
    m_Manager.UnregisterAssetBundle(c);
    EXPECT_TRUE(LoadedNames(m_Manager).empty());
}

TEST_F(AssetBundleManagerTest, ScenesAreFoundByPathAndNameAndKeepTheirFirstBundle)
{
    AssetBundle* first = MakeBundle(SceneBundle(
        "first", {"Assets/Scenes/Level1.moxel", "Assets/Other/Level2.moxel", "ASSETS/Upper/Shout.MOXEL"}));
    AssetBundle* second =
        MakeBundle(SceneBundle("second", {"Assets/Scenes/Level1.moxel", "Assets/More/Level2.moxel"}));
    ASSERT_TRUE(first && second);

    LogCapture log;
    m_Manager.RegisterAssetBundle(first);
    m_Manager.RegisterAssetBundle(second);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Scene 'Assets/Scenes/Level1.moxel' from AssetBundle 'second' is already "
                                  "registered with another AssetBundle 'first'.");
    EXPECT_EQ(entries[0].mode, kLogModeWarning);

    struct Case
    {
        const char* input;
        AssetBundle* bundle;
        const char* scenePath; // "-" when left unchanged
    };
    auto check = [&](const std::vector<Case>& cases)
    {
        ReadWriteLock::AutoReadLock lock(m_Manager.GetLock());
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.input);
            AssetBundle* bundle = first; // overwritten: null when nothing is found
            core::string path("-");
            m_Manager.FindSceneAssetBundle(core::string(test.input), bundle, path);
            EXPECT_EQ(bundle, test.bundle);
            EXPECT_STREQ(path.c_str(), test.scenePath);
        }
    };
    check({
        {"Level1", first, "Assets/Scenes/Level1.moxel"},
        {"Level2", first, "Assets/Other/Level2.moxel"}, // the name's first registration wins
        {"level1", nullptr, "-"},                       // names match case-sensitively
        {"Scenes/Level1", first, "Assets/Scenes/Level1.moxel"},
        {"Assets/Scenes/Level1", first, "Assets/Scenes/Level1.moxel"},
        {"More/Level2.moxel", second, "Assets/More/Level2.moxel"},
        {"ASSETS/Upper/Shout.MOXEL", first, "ASSETS/Upper/Shout.MOXEL"}, // already complete: unchanged
        {"Upper/Shout.MOXEL", nullptr, "-"},
        {"scenes/level1", nullptr, "-"},
        {"Missing", nullptr, "-"},
    });

    // The first bundle leaving takes its entries; the second's path stays, its name was never
    // registered.
    m_Manager.UnregisterAssetBundle(first);
    check({
        {"Level1", nullptr, "-"},
        {"Level2", nullptr, "-"},
        {"Scenes/Level1", nullptr, "-"},
        {"More/Level2", second, "Assets/More/Level2.moxel"},
    });
    m_Manager.UnregisterAssetBundle(second);
    check({{"More/Level2", nullptr, "-"}});
}

TEST_F(AssetBundleManagerTest, SceneNamesResolveToTheFirstMatchingKeyOfTheBundle)
{
    // A lookup by name returns the bundle's first key whose stem equals the name ignoring case.
    AssetBundle* bundle = MakeBundle(SceneBundle("s", {"Assets/b/level1.moxel", "Assets/a/LEVEL1.moxel"}));
    ASSERT_NE(bundle, nullptr);
    m_Manager.RegisterAssetBundle(bundle);
    ReadWriteLock::AutoReadLock lock(m_Manager.GetLock());
    AssetBundle* found = nullptr;
    core::string path;
    m_Manager.FindSceneAssetBundle(core::string("level1"), found, path);
    EXPECT_EQ(found, bundle);
    EXPECT_STREQ(path.c_str(), "Assets/a/LEVEL1.moxel");
    m_Manager.FindSceneAssetBundle(core::string("LEVEL1"), found, path);
    EXPECT_EQ(found, bundle);
    m_Manager.FindSceneAssetBundle(core::string("Level1"), found, path);
    EXPECT_EQ(found, nullptr);
}

TEST_F(AssetBundleManagerTest, SceneFilesNeedAnArchiveDirectory)
{
    AssetBundle* bundle = MakeBundle(SceneBundle("s", {"Assets/Scenes/Level1.moxel"}));
    ASSERT_NE(bundle, nullptr);
    m_Manager.RegisterAssetBundle(bundle);
    core::string path, file("-");
    // The scene is known but its bundle has no archive: no file to load it from.
    EXPECT_FALSE(m_Manager.ResolveSceneFile(core::string("Level1"), path, file));
    EXPECT_STREQ(path.c_str(), "Assets/Scenes/Level1.moxel");
    EXPECT_STREQ(file.c_str(), "-");
    EXPECT_FALSE(m_Manager.ResolveSceneFile(core::string("Nowhere"), path, file));
    m_Manager.UnregisterAssetBundle(bundle);
}

class FakeRequest : public PendingAssetLoadRequest
{
public:
    FakeRequest(bool done, std::vector<InstanceID> ids) : m_Done(done), m_IDs(std::move(ids)) {}
    bool IsRequestDone() const override { return m_Done; }
    void AppendRequestedObjects(dynamic_array<InstanceID>& out) const override
    {
        for (InstanceID id : m_IDs)
            out.push_back(id);
    }
    bool m_Done;
    std::vector<InstanceID> m_IDs;
};

TEST_F(AssetBundleManagerTest, RequestedObjectsOfDoneRequestsAreCollectedOnceInOrder)
{
    FakeRequest first(true, {30, 10, 20, 10});
    FakeRequest second(true, {20, -5, 40});
    FakeRequest pending(false, {99});
    FakeRequest removed(true, {77});
    auto collect = [&]
    {
        dynamic_array<InstanceID> out = List({1000}); // appended to
        m_Manager.CollectRequestedObjects(out);
        return IDs(out);
    };
    EXPECT_EQ(collect(), (std::vector<InstanceID>{1000}));

    m_Manager.AddLoadRequest(nullptr);
    for (FakeRequest* request : {&first, &second, &second, &pending, &removed})
        m_Manager.AddLoadRequest(request);
    m_Manager.RemoveLoadRequest(&removed);
    m_Manager.RemoveLoadRequest(nullptr);
    EXPECT_EQ(collect(), (std::vector<InstanceID>{1000, -5, 10, 20, 30, 40}));

    pending.m_Done = true;
    m_Manager.RemoveLoadRequest(&second); // added twice, held once
    EXPECT_EQ(collect(), (std::vector<InstanceID>{1000, 10, 20, 30, 99}));
    m_Manager.RemoveLoadRequest(&first);
    m_Manager.RemoveLoadRequest(&pending);
    EXPECT_EQ(collect(), (std::vector<InstanceID>{1000}));
}

// Bundle a depends on b (which depends back on a), on c and on a bundle that is not loaded.
class DependencyWalkTest : public AssetBundleManagerTest
{
protected:
    void SetUp() override
    {
        AssetBundleTest::SetUp();
        Description a = NamedBundle("a", {"missing", "b", "c"});
        a.preloadTable = {101, 200, 300};
        a.container = {{"a100", 0, 2, 100}, {"a101", 0, 0, 101}, {"a102", 2, 1, 102}};
        Description b = NamedBundle("b", {"a"});
        b.preloadTable = {201, 100, 300};
        b.container = {{"b200", 0, 2, 200}, {"b201", 2, 1, 201}};
        Description c = NamedBundle("c");
        c.preloadTable = {301, 999};
        c.container = {{"c300", 0, 2, 300}};
        m_A = MakeBundle(a);
        m_B = MakeBundle(b);
        m_C = MakeBundle(c);
        ASSERT_TRUE(m_A && m_B && m_C);
        for (AssetBundle* bundle : {m_A, m_B, m_C})
            m_Manager.RegisterAssetBundle(bundle);
    }
    std::vector<InstanceID> Walk(const AssetBundle* bundle, const std::vector<InstanceID>& start,
                                 bool lockHeld = false)
    {
        dynamic_array<InstanceID> list = List(start);
        m_Manager.CollectPreloadDependencies(bundle, bundle != nullptr ? &bundle->GetDependencies() : nullptr,
                                             list, lockHeld);
        return IDs(list);
    }

    AssetBundle* m_A = nullptr;
    AssetBundle* m_B = nullptr;
    AssetBundle* m_C = nullptr;
};

TEST_F(DependencyWalkTest, WalkFollowsEachBundlesOwnDependenciesAndEndsOnCycles)
{
    struct Case
    {
        const char* what;
        AssetBundle* bundle;
        std::vector<InstanceID> start;
        std::vector<InstanceID> expected;
    };
    const Case cases[] = {
        // 100 -> 101, 200 (in b) -> 201, 100 (back into a: the cycle ends) ; 201 -> 300, which b
        // and its dependency a do not hold: it stays unexpanded (c's 301 is not reached).
        {"cycle", m_A, {100}, {100, 101, 200, 201, 300}},
        {"through a's dependency c", m_A, {102}, {102, 300, 301, 999}},
        {"started in b", m_B, {200}, {100, 101, 200, 201, 300}},
        {"unknown start", m_A, {5}, {5}},
        {"repeats and order of the start", m_A, {300, 101, 300}, {101, 300, 301, 999}},
        {"no bundle", nullptr, {100, 7}, {7, 100}},
        {"empty", m_A, {}, {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(Walk(test.bundle, test.start), test.expected);
        ReadWriteLock::AutoReadLock lock(m_Manager.GetLock());
        EXPECT_EQ(Walk(test.bundle, test.start, true), test.expected) << "the caller holding the lock";
    }

    // Once c is unloaded its assets are found nowhere.
    m_Manager.UnregisterAssetBundle(m_C);
    EXPECT_EQ(Walk(m_A, {102}), (std::vector<InstanceID>{102, 300}));
}

TEST_F(DependencyWalkTest, ObjectsInMemoryAreListedButNotFollowed)
{
    // A container asset that is a live object: its preload list (400) is never read.
    AssetBundle* live = MakeBundle();
    ASSERT_NE(live, nullptr);
    const InstanceID liveID = live->GetInstanceID();
    Description d = NamedBundle("live");
    d.preloadTable = {400, liveID};
    d.container = {{"live", 0, 1, liveID}, {"other", 1, 1, 500}};
    AssetBundle* bundle = MakeBundle(d);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(Walk(bundle, {liveID}), (std::vector<InstanceID>{liveID}));
    // Reached through another asset, it is still not expanded.
    EXPECT_EQ(Walk(bundle, {500}), (std::vector<InstanceID>{liveID, 500}));
}

TEST_F(DependencyWalkTest, CollectingForABundleThatIsGoneWarnsAndLeavesTheList)
{
    AssetBundle* gone = MakeBundle();
    ASSERT_NE(gone, nullptr);
    const InstanceID goneID = gone->GetInstanceID();
    DeleteObject(gone);
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), gone));

    Object* notABundle = ProduceObject(GetCoreClassType(1), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(notABundle, nullptr) << "a game object";
    m_Objects.push_back(notABundle);
    const InstanceID ids[] = {goneID, 0, notABundle->GetInstanceID()};
    for (InstanceID id : ids)
    {
        SCOPED_TRACE(id);
        LogCapture log;
        dynamic_array<InstanceID> list = List({100, 3});
        m_Manager.CollectDependenciesOfBundle(id, list, false);
        EXPECT_EQ(IDs(list), (std::vector<InstanceID>{100, 3}));
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "Asset bundle was already unloaded.");
        EXPECT_EQ(entries[0].mode, kLogModeWarning);
    }

    // A loaded bundle by ID: walked with its own dependencies (no persistent manager: no stored
    // identities, so the sort keeps every ID).
    dynamic_array<InstanceID> list = List({102});
    m_Manager.CollectDependenciesOfBundle(m_A->GetInstanceID(), list, false);
    std::vector<InstanceID> walked = IDs(list);
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, (std::vector<InstanceID>{102, 300, 301, 999}));
    // Without stored classes nothing is a script.
    m_Manager.CollectDependenciesOfBundle(m_A->GetInstanceID(), list, true);
    EXPECT_TRUE(list.empty());
}

TEST_F(DependencyWalkTest, WalksAndScenesRunBesideRegistrationsOnOtherThreads)
{
    // Writers keep registering and unregistering a bundle that a's walk reaches and a scene bundle,
    // while readers walk and look scenes up: every walk sees c either registered or not.
    AssetBundle* scenes = MakeBundle(SceneBundle("s", {"Assets/Scenes/Level1.moxel"}));
    ASSERT_NE(scenes, nullptr);
    const std::vector<InstanceID> withC = {102, 300, 301, 999};
    const std::vector<InstanceID> withoutC = {102, 300};
    std::atomic<bool> stop{false};
    std::atomic<int> badWalks{0};
    std::atomic<int> badScenes{0};

    std::thread writer(
        [&]
        {
            for (int i = 0; i < 100; ++i)
            {
                m_Manager.UnregisterAssetBundle(m_C);
                m_Manager.RegisterAssetBundle(scenes);
                m_Manager.RegisterAssetBundle(m_C);
                m_Manager.UnregisterAssetBundle(scenes);
            }
            stop.store(true);
        });
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
    {
        readers.emplace_back(
            [&]
            {
                do
                {
                    dynamic_array<InstanceID> list = List({102});
                    m_Manager.CollectPreloadDependencies(m_A, &m_A->GetDependencies(), list, false);
                    const std::vector<InstanceID> walked = IDs(list);
                    if (walked != withC && walked != withoutC)
                        badWalks.fetch_add(1);
                    ReadWriteLock::AutoReadLock lock(m_Manager.GetLock());
                    AssetBundle* found = nullptr;
                    core::string path;
                    m_Manager.FindSceneAssetBundle(core::string("Level1"), found, path);
                    if (found != nullptr && found != scenes)
                        badScenes.fetch_add(1);
                } while (!stop.load());
            });
    }
    writer.join();
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(badWalks.load(), 0);
    EXPECT_EQ(badScenes.load(), 0);
    EXPECT_EQ(LoadedNames(m_Manager), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(m_Manager.GetLock().GetActiveReaders(), 0u);
    EXPECT_EQ(m_Manager.GetLock().GetWriters(), 0u);
}
} // namespace
} // namespace bundletest
