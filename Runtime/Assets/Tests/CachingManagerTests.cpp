// The caching manager: start-up over the caching root (nothing created, expired caches deleted,
// "Temp" never a cache), the cache list and its refusals, lookups across caches, the older layout
// migrated on lookup, version lists, and clearing that stops at the first cache in use.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Assets/CachingManager.h"
#include "Runtime/Assets/Tests/CacheTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using cachetest::CacheTest;
using cachetest::HashOf;

const char* const kHashA = "01000000000000000000000000000000";
const char* const kHashB = "02000000000000000000000000000000";

TEST_F(CacheTest, StartUpCreatesNothingAndDeletesOnlyExpiredCaches)
{
    ASSERT_TRUE(m_Folder.MakeDirectory("root/old"));
    ASSERT_TRUE(m_Folder.MakeFile("root/old/__info", "1000\n1\n0\n"));
    ASSERT_TRUE(m_Folder.MakeDirectory("root/plain"));
    ASSERT_TRUE(m_Folder.MakeDirectory("root/Temp"));
    ASSERT_TRUE(m_Folder.MakeFile("root/Temp/stray", "x")); // abandoned download
    CachingManager& manager = Manager();
    WaitUntilReady(*manager.GetDefaultCache());
    EXPECT_TRUE(manager.IsReady());
    EXPECT_FALSE(Exists(InRoot("game")));
    EXPECT_FALSE(Exists(InRoot("old")));
    EXPECT_TRUE(Exists(InRoot("plain")));
    EXPECT_FALSE(Exists(InRoot("Temp/stray")));
    EXPECT_EQ(manager.GetCurrentCacheForWriting(), manager.GetDefaultCache());
    EXPECT_STREQ(manager.GetDefaultCache()->GetPath().c_str(), InRoot("game").c_str());
    EXPECT_TRUE(manager.GetCompressionEnabled());

    ASSERT_TRUE(m_Folder.MakeDirectory("root/later"));
    ASSERT_TRUE(m_Folder.MakeFile("root/later/__info", "1000\n"));
    const CacheList& index = manager.GetCachingIndexList();
    ASSERT_EQ(index.size(), 1u); // "plain"; "later" expired, "Temp" never listed
    EXPECT_STREQ(index[0]->GetName().c_str(), "plain");
    EXPECT_FALSE(Exists(InRoot("later")));
}

TEST_F(CacheTest, CacheListAddRemoveMoveAndPathLookup)
{
    CachingManager& manager = Manager();
    const std::string path = m_Folder / "Extra";
    const std::int32_t first = manager.AddCache(core::string(path.c_str()), false);
    const std::int32_t second = manager.AddCache(core::string(path.c_str()), true);
    EXPECT_NE(first, second);
    EXPECT_EQ(manager.GetCacheCount(), 3u);
    std::string upper = path;
    upper[upper.size() - 5] = 'e';
    EXPECT_EQ(manager.GetCacheByPath(core::string(upper.c_str())), manager.FindCache(first));
    EXPECT_STREQ(manager.FindCache(first)->GetName().c_str(), "Extra");

    {
        LogCapture log;
        EXPECT_FALSE(manager.SetCurrentCacheForWriting(manager.FindCache(second)));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "The input cache '" + path + "' is readonly.");
    }
    EXPECT_TRUE(manager.SetCurrentCacheForWriting(manager.FindCache(first)));

    Cache* def = manager.GetDefaultCache();
    Cache* a = manager.FindCache(first);
    Cache* b = manager.FindCache(second);
    manager.MoveCacheAfter(a, a);
    manager.MoveCacheBefore(b, nullptr);
    EXPECT_EQ(manager.GetCacheIndex(first), 1);
    manager.MoveCacheBefore(b, def);
    EXPECT_EQ(manager.GetCacheAt(0), b);
    manager.MoveCacheAfter(b, a);
    EXPECT_EQ(manager.GetCacheAt(2), b);

    {
        LogCapture log;
        EXPECT_FALSE(manager.RemoveCacheAt(static_cast<size_t>(manager.GetCacheIndex(def->GetId()))));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Cannot remove the default cache.");
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeWarning);
    }
    EXPECT_TRUE(manager.RemoveCacheAt(static_cast<size_t>(manager.GetCacheIndex(first))));
    EXPECT_EQ(manager.GetCurrentCacheForWriting(), def);
    EXPECT_EQ(manager.FindCache(first), nullptr);
    EXPECT_EQ(manager.GetCacheIndex(first), -1);
}

TEST_F(CacheTest, LookupsSearchCachesInOrderAndMigrateTheOlderLayout)
{
    CachingManager& manager = Manager();
    MakeVersion("game", "hero", kHashA, 10, GetCacheTimeNow() - 100);
    const std::string extra = m_Folder / "extra";
    const std::int32_t id = manager.AddCache(core::string(extra.c_str()), false);
    ASSERT_TRUE(m_Folder.MakeDirectory("extra"));
    ASSERT_TRUE(m_Folder.MakeDirectory("extra/hero"));
    ASSERT_TRUE(m_Folder.MakeDirectory(std::string("extra/hero/") + kHashA));
    ASSERT_TRUE(m_Folder.MakeDirectory(std::string("extra/hero/") + kHashB));
    // Recently used: the new cache's reader may index it while the test runs.
    const std::string recent = "-1\n" + std::to_string(GetCacheTimeNow() - 100) + "\n1\n__data\n";
    ASSERT_TRUE(m_Folder.MakeFile(std::string("extra/hero/") + kHashB + "/__info", recent));

    Cache* cache = nullptr;
    core::string folder;
    CacheFileNames names(kMemDynamicArray);
    ASSERT_TRUE(manager.FindCachedVersion(core::string(), core::string("hero.bundle"), HashOf(1), cache,
                                          folder, names));
    EXPECT_EQ(cache, manager.GetDefaultCache());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0].c_str(), "__data");
    ASSERT_TRUE(
        manager.FindCachedVersion(core::string(), core::string("hero"), HashOf(2), cache, folder, names));
    EXPECT_EQ(cache, manager.FindCache(id));
    EXPECT_FALSE(manager.IsVersionCached(core::string(), core::string("hero"), HashOf(3)));
    EXPECT_FALSE(manager.IsVersionCached(core::string(), core::string("../hero"), HashOf(1)));

    dynamic_array<Hash128> versions(kMemDynamicArray);
    manager.GetCachedVersions(core::string("hero"), versions);
    ASSERT_EQ(versions.size(), 2u); // the first hash is in both caches
    EXPECT_EQ(versions[0], HashOf(1));
    EXPECT_EQ(versions[1], HashOf(2));

    // A version of the older layout lies directly in the default cache under its digest name.
    const core::string url("http://host/bundles/level.moxel3d?v=3");
    const std::string legacy = std::string("game/") + GetLegacyCacheFolderName(url, HashOf(7)).c_str();
    ASSERT_TRUE(m_Folder.MakeDirectory("root/" + legacy));
    ASSERT_TRUE(m_Folder.MakeFile("root/" + legacy + "/__info", recent));
    ASSERT_TRUE(m_Folder.MakeFile("root/" + legacy + "/__data", "old"));
    EXPECT_TRUE(manager.IsVersionCached(url, core::string(), HashOf(7)));
    EXPECT_FALSE(Exists(InRoot(legacy)));
    EXPECT_EQ(ReadText(InRoot("game/level/07000000000000000000000000000000/__data")), "old");

    WaitUntilReady(*manager.GetDefaultCache());
    EXPECT_TRUE(manager.MarkAsUsed(core::string(), core::string("hero"), HashOf(1)));
    std::int64_t time = 0;
    ASSERT_TRUE(
        ReadVersionInfo(core::string(InRoot(std::string("game/hero/") + kHashA).c_str()), &time, nullptr));
    EXPECT_GE(time, GetCacheTimeNow() - 5);
}

TEST_F(CacheTest, ClearingAllStopsAtTheFirstCacheInUse)
{
    CachingManager& manager = Manager();
    const std::string inUse = MakeVersion("game", "hero", kHashA, 10, -1);
    const std::string extra = m_Folder / "extra";
    ASSERT_TRUE(m_Folder.MakeDirectory("extra"));
    ASSERT_TRUE(m_Folder.MakeDirectory("extra/hero"));
    ASSERT_TRUE(m_Folder.MakeDirectory(std::string("extra/hero/") + kHashA));
    ASSERT_TRUE(m_Folder.MakeFile(std::string("extra/hero/") + kHashA + "/__data", "x"));
    manager.AddCache(core::string(extra.c_str()), false);
    ASSERT_TRUE(m_Folder.MakeDirectory("root/plain"));
    manager.GetCachingIndexList();

    manager.GetDefaultCache()->LockVersionFolder(core::string(inUse.c_str()));
    EXPECT_FALSE(manager.ClearAllCaches());
    EXPECT_TRUE(Exists(extra + "/hero/" + kHashA));
    EXPECT_FALSE(manager.ClearVersions(core::string("hero"), Hash128(), false));
    EXPECT_TRUE(Exists(extra + "/hero/" + kHashA));

    EXPECT_TRUE(manager.UnlockVersionFolder(core::string(inUse.c_str())));
    EXPECT_FALSE(manager.UnlockVersionFolder(core::string(inUse.c_str())));
    EXPECT_TRUE(manager.ClearAllCaches());
    EXPECT_FALSE(Exists(inUse));
    EXPECT_FALSE(Exists(extra + "/hero/" + kHashA));
}
} // namespace
