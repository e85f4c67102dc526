// One cache: the index read from disk (expiry, time 0 first), eviction order and what it must
// never delete (versions in use here or locked by another process), the lock files, the expiry
// delay cap, clearing and its refusals, and hostile bundle names.

#include <gtest/gtest.h>

#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/Assets/Cache.h"
#include "Runtime/Assets/Tests/CacheTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using cachetest::CacheTest;
using cachetest::HashOf;

const char* const kHashA = "01000000000000000000000000000000";
const char* const kHashB = "02000000000000000000000000000000";
const char* const kHashC = "03000000000000000000000000000000";

class OneCacheTest : public CacheTest
{
protected:
    void TearDown() override
    {
        if (m_Cache != nullptr)
            m_Cache->Release();
        CacheTest::TearDown();
    }

    Cache& Open(bool readOnly = false)
    {
        m_Cache = MOXEL_NEW(Cache, kMemDefault, kMemDefault);
        m_Cache->SetName(core::string("c"));
        m_Cache->SetPath(core::string(InRoot("c").c_str()));
        m_Cache->SetReadOnly(readOnly);
        m_Cache->StartIndexing(true);
        WaitUntilReady(*m_Cache);
        return *m_Cache;
    }

    std::vector<std::string> IndexedPaths()
    {
        std::vector<std::string> out;
        for (const CacheIndexEntry& entry : m_Cache->GetIndexSnapshot())
            out.push_back(entry.path.c_str());
        return out;
    }

    Cache* m_Cache = nullptr;
};

TEST_F(OneCacheTest, IndexSkipsExpiredAndForeignFoldersAndOrdersByLastUse)
{
    const std::int64_t now = GetCacheTimeNow();
    const std::string recent = MakeVersion("c", "hero", kHashA, 100, now - 10);
    const std::string older = MakeVersion("c", "hero", kHashB, 30, now - 1000);
    const std::string noInfo = MakeVersion("c", "villain", kHashA, 7, -1);
    const std::string expired =
        MakeVersion("c", "villain", kHashB, 50, now - Cache::kMaxExpirationDelay - 100);
    // Not the layout: a file directly in the cache, a folder that is no hash, a linked folder.
    ASSERT_TRUE(m_Folder.MakeFile("root/c/stray", "xxxx"));
    ASSERT_TRUE(m_Folder.MakeDirectory("root/c/hero/notahash"));
    ASSERT_TRUE(m_Folder.MakeFile("root/c/hero/notahash/f", "yyyy"));
    ASSERT_TRUE(m_Folder.MakeDirectory("outside"));
    ASSERT_TRUE(m_Folder.MakeFile("outside/__data", "zzzz"));
    ASSERT_EQ(symlink((m_Folder / "outside").c_str(), InRoot(std::string("c/hero/") + kHashC).c_str()), 0);

    Cache& cache = Open();
    EXPECT_EQ(IndexedPaths(), (std::vector<std::string>{noInfo, older, recent}));
    const std::string infoBytes = "-1\n" + std::to_string(now - 10) + "\n1\n__data\n";
    EXPECT_EQ(cache.GetBytesUsed(), static_cast<std::int64_t>(100 + 30 + 7 + 2 * infoBytes.size()));
    EXPECT_FALSE(Exists(expired));
    EXPECT_TRUE(Exists(m_Folder / "outside/__data"));
    EXPECT_TRUE(Exists(InRoot("c/hero/notahash/f")));
    // The reader leaves the cache info file with the oldest indexed time (0: the version without one).
    std::int64_t expiration = 0, oldest = -1;
    ASSERT_TRUE(ReadCacheInfo(cache.GetPath(), expiration, oldest));
    EXPECT_EQ(oldest, 0);
    EXPECT_GE(expiration, now + Cache::kMaxExpirationDelay);
}

TEST_F(OneCacheTest, EvictionTakesOldestFirstAndNeverWhatIsInUse)
{
    const std::int64_t now = GetCacheTimeNow();
    const std::string first = MakeVersion("c", "a", kHashA, 1000, -1);
    const std::string heldHere = MakeVersion("c", "b", kHashA, 1000, now - 500);
    const std::string heldElsewhere = MakeVersion("c", "c", kHashA, 1000, now - 400);
    const std::string tieOne = MakeVersion("c", "d", kHashA, 1000, now - 300);
    const std::string tieTwo = MakeVersion("c", "e", kHashA, 1000, now - 300);

    // Another process holds a lock on a file of a version (forked before any cache thread runs).
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const int fd = open((heldElsewhere + "/__data").c_str(), O_RDONLY);
        char byte = flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    Cache& cache = Open();
    cache.LockVersionFolder(core::string(heldHere.c_str()));

    const std::uint64_t versionBytes =
        1000 + std::string("-1\n" + std::to_string(now - 500) + "\n1\n__data\n").size();
    cache.SetMaximumAvailableDiskSpace(cache.GetBytesUsed());
    // Room for one version: the one without an info file (time 0) goes first.
    EXPECT_TRUE(cache.FreeSpace(1000));
    EXPECT_FALSE(Exists(first));
    // Two more: both held versions are skipped, the tie goes in indexing order.
    EXPECT_TRUE(cache.FreeSpaceWithinLimit(1000 + static_cast<std::int64_t>(versionBytes)));
    EXPECT_FALSE(Exists(tieOne));
    EXPECT_TRUE(Exists(tieTwo));
    // Only held versions and the last tie are left: asking for everything fails without touching them.
    EXPECT_FALSE(cache.FreeSpace(100 * versionBytes));
    EXPECT_TRUE(Exists(heldHere));
    EXPECT_TRUE(Exists(heldElsewhere));
    EXPECT_FALSE(Exists(tieTwo));
    EXPECT_EQ(IndexedPaths(), (std::vector<std::string>{heldHere, heldElsewhere}));

    (void)!write(release[1], &byte, 1);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    close(release[0]);
    close(release[1]);
}

TEST_F(OneCacheTest, FreeSpaceIsCappedByTheDisk)
{
    MakeVersion("c", "a", kHashA, 5000, -1);
    Cache& cache = Open();
    cache.SetMaximumAvailableDiskSpace(cache.GetBytesUsed() + 10000);
    EXPECT_EQ(cache.GetSpaceFreeForWriting(), 10000u);
    cachetest::ScratchCacheHandler::s_FreeDiskSpace = 300;
    EXPECT_EQ(cache.GetSpaceFreeForWriting(), 300u);
    // Evicting counts the freed bytes without asking the disk again.
    EXPECT_TRUE(cache.FreeSpace(4000));
    EXPECT_EQ(cache.GetBytesUsed(), 0);
}

TEST_F(OneCacheTest, LockingTwiceNeedsOneUnlock)
{
    const std::string folder = MakeVersion("c", "a", kHashA, 10, -1);
    Cache& cache = Open();
    const core::string path(folder.c_str());
    cache.LockVersionFolder(path);
    cache.LockVersionFolder(path);
    EXPECT_TRUE(Exists(folder + "/__lock"));
    EXPECT_TRUE(FileEntry(path.c_str()).IsLocked());
    EXPECT_TRUE(cache.UnlockVersionFolder(path));
    EXPECT_FALSE(Exists(folder + "/__lock"));
    EXPECT_FALSE(FileEntry(path.c_str()).IsLocked());
    EXPECT_FALSE(cache.UnlockVersionFolder(path));
}

TEST_F(OneCacheTest, ExpirationDelayIsCappedAndReadOnlyCachesKeepTheirFile)
{
    ASSERT_TRUE(m_Folder.MakeDirectory("root/c"));
    Cache& cache = Open();
    {
        LogCapture log;
        cache.SetExpirationDelay(20000000);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Cache expiration may not be higher then 12960000");
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    }
    EXPECT_EQ(cache.GetExpirationDelay(), Cache::kMaxExpirationDelay);
    // A delay of zero or less would expire the whole cache: refused, the old delay kept.
    for (int refused : {0, -1, -12960000})
    {
        SCOPED_TRACE(refused);
        LogCapture log;
        cache.SetExpirationDelay(refused);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "Cache expiration delay must be greater than 0; " + std::to_string(refused) + " is refused");
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
        EXPECT_EQ(cache.GetExpirationDelay(), Cache::kMaxExpirationDelay);
    }
    cache.SetExpirationDelay(60);
    EXPECT_EQ(cache.GetExpirationDelay(), 60);
    std::int64_t expiration = 0, oldest = 0;
    ASSERT_TRUE(ReadCacheInfo(cache.GetPath(), expiration, oldest));
    EXPECT_LE(expiration, GetCacheTimeNow() + 60);

    m_Cache->Release();
    ASSERT_TRUE(m_Folder.MakeFile("root/c/__info", "99\n1\n0\n"));
    Cache& readOnly = Open(true);
    readOnly.SetExpirationDelay(60);
    EXPECT_EQ(ReadText(InRoot("c/__info")), "99\n1\n0\n");
}

TEST_F(OneCacheTest, ClearingRefusesInUseAndKeepsForeignFiles)
{
    const std::string a = MakeVersion("c", "a", kHashA, 10, -1);
    const std::string b = MakeVersion("c", "b", kHashA, 10, -1);
    ASSERT_TRUE(m_Folder.MakeFile("root/c/notes.txt", "mine"));
    Cache& cache = Open();
    cache.LockVersionFolder(core::string(a.c_str()));
    EXPECT_FALSE(cache.ClearCache());
    EXPECT_TRUE(Exists(b));
    EXPECT_EQ(IndexedPaths().size(), 2u);

    EXPECT_TRUE(cache.UnlockVersionFolder(core::string(a.c_str())));
    EXPECT_TRUE(cache.ClearCache());
    EXPECT_FALSE(Exists(a));
    EXPECT_FALSE(Exists(InRoot("c/b")));
    EXPECT_FALSE(Exists(InRoot("c/__info")));
    EXPECT_TRUE(Exists(InRoot("c/notes.txt")));
    EXPECT_EQ(cache.GetBytesUsed(), 0);
    EXPECT_TRUE(IndexedPaths().empty());

    m_Cache->Release();
    const std::string kept = MakeVersion("c", "a", kHashA, 10, -1);
    EXPECT_TRUE(Open(true).ClearCache());
    EXPECT_TRUE(Exists(kept));
}

TEST_F(OneCacheTest, ClearVersionsKeepsTheAskedHashAndStopsAtTheFirstInUse)
{
    const std::string a = MakeVersion("c", "hero", kHashA, 10, -1);
    const std::string b = MakeVersion("c", "hero", kHashB, 10, -1);
    const std::string c = MakeVersion("c", "hero", kHashC, 10, -1);
    Cache& cache = Open();
    EXPECT_TRUE(cache.ClearVersions(core::string("hero.bundle"), HashOf(2), true));
    EXPECT_FALSE(Exists(a));
    EXPECT_TRUE(Exists(b));
    EXPECT_FALSE(Exists(c));
    EXPECT_EQ(IndexedPaths(), (std::vector<std::string>{b}));

    const std::string d = MakeVersion("c", "hero", kHashC, 10, -1);
    cache.LockVersionFolder(core::string(b.c_str()));
    {
        LogCapture log;
        EXPECT_FALSE(cache.ClearVersions(core::string("hero"), Hash128(), false));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  std::string("AssetBundle 'hero' with hash '") + kHashB + "' is still in use. ");
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeWarning);
    }
    EXPECT_TRUE(Exists(d)); // listed after the one in use: left alone

    {
        LogCapture log;
        EXPECT_FALSE(cache.ClearCachedVersion(core::string("hero"), HashOf(2)));
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_TRUE(cache.ClearCachedVersion(core::string("hero"), HashOf(3)));
    EXPECT_FALSE(Exists(d));
    EXPECT_TRUE(cache.ClearCachedVersion(core::string("hero"), HashOf(9)));
}

TEST_F(OneCacheTest, HostileBundleNamesTouchNothing)
{
    ASSERT_TRUE(m_Folder.MakeDirectory("victim"));
    ASSERT_TRUE(m_Folder.MakeDirectory(std::string("victim/") + kHashA));
    ASSERT_TRUE(m_Folder.MakeFile(std::string("victim/") + kHashA + "/file", "keep"));
    MakeVersion("c", "hero", kHashA, 10, -1);
    Cache& cache = Open();
    const std::string victim = m_Folder / "victim";
    const std::string names[] = {"../../victim", victim, "../..", "hero/../../../victim",
                                 std::string("he\0ro", 5)};
    for (const std::string& name : names)
    {
        LogCapture log;
        EXPECT_FALSE(cache.ClearVersions(core::string(name.data(), name.size()), Hash128(), false)) << name;
        EXPECT_FALSE(cache.ClearCachedVersion(core::string(name.data(), name.size()), HashOf(1))) << name;
        EXPECT_EQ(log.Entries().size(), 2u) << name;
    }
    EXPECT_TRUE(Exists(victim + "/" + kHashA + "/file"));
    EXPECT_TRUE(Exists(InRoot(std::string("c/hero/") + kHashA)));
}
} // namespace
