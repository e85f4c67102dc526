// The cache's on-disk formats and names: both "__info" files byte for byte and their read rules,
// version and legacy folder names (the digest checked against the system's sha1sum), hostile
// names, the download area and the folder moves.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Assets/CacheFolders.h"
#include "Platform/Linux/Services/Sha1HexString.h"
#include "Runtime/Assets/Tests/CacheTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using cachetest::CacheTest;

std::string CommandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        out += buffer;
    pclose(pipe);
    return out;
}

TEST_F(CacheTest, InfoFilesAreWrittenByteForByte)
{
    const core::string folder(Root().c_str());
    ASSERT_TRUE(WriteCacheInfoFile(folder, 1700000000, 0));
    EXPECT_EQ(ReadText(InRoot("__info")), "1700000000\n1\n0\n");

    CacheFileNames names(kMemDynamicArray);
    names.push_back(core::string("__data"));
    EXPECT_EQ(WriteVersionInfo(folder, names, 1234567890123LL),
              std::string("-1\n1234567890123\n1\n__data\n").size());
    EXPECT_EQ(ReadText(InRoot("__info")), "-1\n1234567890123\n1\n__data\n");
}

TEST_F(CacheTest, InfoFilesThatAreLinksAreNeitherReadNorWrittenThrough)
{
    // An info file linked to a file outside the cache: reads refuse it and writes replace the link
    // by a file of their own, so the file outside keeps its bytes.
    ASSERT_TRUE(m_Folder.MakeFile("outside", "1700000000\n1\n0\n"));
    for (const char* folder : {"root/c", "root/c/b", "root/c/b/01000000000000000000000000000000"})
        ASSERT_TRUE(m_Folder.MakeDirectory(folder));
    const std::string version = InRoot("c/b/01000000000000000000000000000000");
    for (const std::string& folder : {InRoot("c"), version})
    {
        SCOPED_TRACE(folder);
        ASSERT_EQ(symlink((m_Folder / "outside").c_str(), (folder + "/__info").c_str()), 0);
        std::int64_t expiration = 5;
        std::int64_t oldest = 5;
        EXPECT_FALSE(ReadCacheInfo(core::string(folder.c_str()), expiration, oldest));
        EXPECT_EQ(expiration, 5);
        std::int64_t time = 5;
        EXPECT_FALSE(ReadVersionInfo(core::string(folder.c_str()), &time, nullptr));
    }
    ASSERT_TRUE(WriteCacheInfoFile(core::string(InRoot("c").c_str()), 42, 0));
    CacheFileNames names(kMemDynamicArray);
    names.push_back(core::string("__data"));
    EXPECT_GT(WriteVersionInfo(core::string(version.c_str()), names, 7), 0u);
    EXPECT_EQ(ReadText(m_Folder / "outside"), "1700000000\n1\n0\n");
    EXPECT_EQ(ReadText(InRoot("c/__info")), "42\n1\n0\n");
    EXPECT_EQ(ReadText(version + "/__info"), "-1\n7\n1\n__data\n");
    struct stat info;
    ASSERT_EQ(lstat((version + "/__info").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(CacheTest, AnInfoFileIsReplacedWholeOrNotAtAll)
{
    // The new text goes to a file beside the old one, renamed over it: a reader that opened the
    // old file goes on reading the old bytes, and no half-written file ever stands in its place.
    const core::string folder(Root().c_str());
    ASSERT_TRUE(WriteCacheInfoFile(folder, 1111, 0));
    FILE* reader = std::fopen(InRoot("__info").c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    struct stat before;
    ASSERT_EQ(stat(InRoot("__info").c_str(), &before), 0);
    ASSERT_TRUE(WriteCacheInfoFile(folder, 2222, 0));
    struct stat after;
    ASSERT_EQ(stat(InRoot("__info").c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file took the name";
    char text[32] = {};
    ASSERT_GT(std::fread(text, 1, sizeof(text) - 1, reader), 0u);
    std::fclose(reader);
    EXPECT_STREQ(text, "1111\n1\n0\n");
    EXPECT_EQ(ReadText(InRoot("__info")), "2222\n1\n0\n");
    // Nothing is left beside it.
    std::vector<std::string> listed;
    for (const auto& item : std::filesystem::directory_iterator(Root()))
        listed.push_back(item.path().filename().string());
    EXPECT_EQ(listed, std::vector<std::string>{"__info"});
}

TEST_F(CacheTest, CacheInfoReadRules)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::int64_t expiration;
    };
    const Case cases[] = {
        {"500\n1\n7\n", true, 500},  {"500\n", true, 500},     {"\n\n500\n\n1\n\n7\n", true, 500},
        {"500\n0\n7\n", false, 500}, {"500\n1\n", false, 500}, {"", false, 42},
        {"-5\n", true, -5},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(m_Folder.MakeFile("root/__info", c.text));
        std::int64_t expiration = 42, oldest = 0;
        EXPECT_EQ(ReadCacheInfo(core::string(Root().c_str()), expiration, oldest), c.ok) << c.text;
        EXPECT_EQ(expiration, c.expiration) << c.text;
    }
    std::int64_t expiration = 42, oldest = 0;
    EXPECT_FALSE(ReadCacheInfo(core::string(InRoot("missing").c_str()), expiration, oldest));
    EXPECT_EQ(expiration, 42);
}

TEST_F(CacheTest, VersionInfoReadRules)
{
    struct Case
    {
        const char* text;
        bool withNames;
        bool ok;
        std::int64_t time;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"-1\n77\n2\na\nb\nextra\n", true, true, 77, {"a", "b"}},
        {"-3\n77\n1\n__data\n", true, true, 77, {"__data"}},
        {"1\n77\n1\n__data\n", true, false, 0, {}}, // the format tag must be negative
        {"-1\n77\n", false, false, 77, {}},         // no count line
        {"-1\n77\n0\n", false, true, 77, {}},       // names not asked for
        {"-1\n77\n0\n", true, false, 77, {}},       // names asked for: a line 4 must exist
        {"-1\n77\n0\nx\n", true, true, 77, {}},
        {"-1\n77\n3\na\n", true, false, 77, {}},          // runs out of lines
        {"-1\n77\n2147483647\na\n", true, false, 77, {}}, // a count the file cannot hold
        {"", true, false, 0, {}},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(m_Folder.MakeFile("root/__info", c.text));
        std::int64_t time = 0;
        CacheFileNames names(kMemDynamicArray);
        EXPECT_EQ(ReadVersionInfo(core::string(Root().c_str()), &time, c.withNames ? &names : nullptr), c.ok)
            << c.text;
        EXPECT_EQ(time, c.time) << c.text;
        if (c.ok && c.withNames)
        {
            ASSERT_EQ(names.size(), c.names.size()) << c.text;
            for (size_t i = 0; i < names.size(); ++i)
                EXPECT_STREQ(names[i].c_str(), c.names[i].c_str());
        }
    }
    // An info file far larger than any the cache writes is not read.
    ASSERT_TRUE(
        m_Folder.MakeFile("root/__info", "-1\n5\n1\n" + std::string(kCacheInfoFileMaxSize, 'x') + "\n"));
    std::int64_t time = 0;
    EXPECT_FALSE(ReadVersionInfo(core::string(Root().c_str()), &time, nullptr));
    EXPECT_EQ(time, 0);
}

TEST_F(CacheTest, VersionFolderNamesAndHostileNames)
{
    const Hash128 hash = cachetest::HashOf(0xab);
    const std::string digits = "ab000000000000000000000000000000";
    struct Case
    {
        const char* url;
        std::string name;
        std::string expected; // empty: names no folder
    };
    const Case cases[] = {
        {"", "hero.bundle", "hero/" + digits},
        {"", "hero", "hero/" + digits},
        {"http://host/a\\b\\level.moxel3d?v=2&x=.y", "", "level/" + digits},
        {"http://host/dir/", "", ""},
        {"", "../x", ""},
        {"", "..", ""},
        {"", "/etc/passwd", ""},
        {"", "a/b.bundle", ""},
        {"", "a\\b", ""},
        {"", ".bundle", ""},
        {"", std::string("ok\0bad", 6), ""},
        {"", "tab\tname", ""},
        {"http://host/..?x", "", ""},
    };
    for (const Case& c : cases)
    {
        const core::string name(c.name.data(), c.name.size());
        EXPECT_STREQ(GetCachedVersionFolderName(core::string(c.url), name, hash).c_str(), c.expected.c_str())
            << c.url << " " << c.name;
    }
}

TEST_F(CacheTest, LegacyNamesAreTheSha1OfTheUrlFileAndHash)
{
    const Hash128 hash = cachetest::HashOf(0x5c);
    const std::string withHash = "level.moxel3d" + std::string(Hash128ToString(hash).c_str());
    const std::string expected = CommandOutput("printf '%s' '" + withHash + "' | sha1sum").substr(0, 40);
    ASSERT_EQ(expected.size(), 40u) << "sha1sum is needed for this check";
    EXPECT_STREQ(GetLegacyCacheFolderName(core::string("http://h/x/level.moxel3d?a=1"), hash).c_str(),
                 expected.c_str());
    const std::string plain = CommandOutput("printf '%s' 'level.moxel3d' | sha1sum").substr(0, 40);
    EXPECT_STREQ(GetLegacyCacheFolderName(core::string("level.moxel3d"), Hash128()).c_str(), plain.c_str());

    // Lengths around the padding boundaries of the digest.
    for (size_t length : {0u, 55u, 56u, 63u, 64u, 65u, 200u})
    {
        const std::string text(length, 'q');
        const std::string reference = CommandOutput("printf '%s' '" + text + "' | sha1sum").substr(0, 40);
        EXPECT_STREQ(Sha1HexString(text.data(), text.size()).c_str(), reference.c_str()) << length;
    }
}

TEST_F(CacheTest, DeletesNeverLeaveTheRoot)
{
    ASSERT_TRUE(m_Folder.MakeDirectory("outside"));
    ASSERT_TRUE(m_Folder.MakeFile("outside/keep", "x"));
    ASSERT_TRUE(m_Folder.MakeDirectory("root/cache"));
    ASSERT_EQ(symlink((m_Folder / "outside").c_str(), InRoot("cache/link").c_str()), 0);
    const core::string root(InRoot("cache").c_str());
    const char* const hostile[] = {"/../../outside", "/link/keep", "/./x", "//x", "", "/..", "x"};
    for (const char* suffix : hostile)
    {
        const core::string path = root + core::string(suffix);
        EXPECT_FALSE(DeleteInsideCacheRoot(root, path)) << path.c_str();
    }
    EXPECT_TRUE(Exists(m_Folder / "outside/keep"));
    // The link itself lies inside and goes as a link, never followed.
    EXPECT_TRUE(DeleteInsideCacheRoot(root, root + core::string("/link")));
    EXPECT_FALSE(Exists(InRoot("cache/link")));
    EXPECT_TRUE(Exists(m_Folder / "outside/keep"));
}

TEST_F(CacheTest, TempFolderCleaningKeepsOnlyLiveDownloads)
{
    const core::string live = CreateCachingTempFolder();
    const core::string dead = CreateCachingTempFolder();
    const core::string bare = CreateCachingTempFolder();
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(std::string(live.c_str()).rfind(InRoot("Temp/"), 0), 0u) << live.c_str();
    EXPECT_EQ(std::string(live.c_str()).size(), InRoot("Temp/").size() + 32);
    ASSERT_NE(live, dead);

    const std::string liveLock = std::string(live.c_str()) + "/__lock";
    ASSERT_TRUE(Exists(live.c_str()));
    FILE* held = std::fopen(liveLock.c_str(), "w");
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(flock(fileno(held), LOCK_EX), 0);
    FILE* released = std::fopen((std::string(dead.c_str()) + "/__lock").c_str(), "w");
    ASSERT_NE(released, nullptr);
    std::fclose(released);

    CleanCachingTempFolder();
    EXPECT_TRUE(Exists(live.c_str()));
    EXPECT_FALSE(Exists(dead.c_str()));
    EXPECT_FALSE(Exists(bare.c_str()));
    std::fclose(held);
}

TEST_F(CacheTest, MovesRefuseAnExistingDestination)
{
    ASSERT_TRUE(m_Folder.MakeDirectory("root/from"));
    ASSERT_TRUE(m_Folder.MakeFile("root/from/__data", "abc"));
    ASSERT_TRUE(m_Folder.MakeDirectory("root/taken"));
    {
        LogCapture log;
        EXPECT_FALSE(
            MoveCacheFolder(core::string(InRoot("from").c_str()), core::string(InRoot("taken").c_str())));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Unable to move cache file '" + InRoot("from") + "' to '" +
                                                InRoot("taken") + "': destination exists");
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    }
    EXPECT_TRUE(MoveCacheFolder(core::string(InRoot("from").c_str()), core::string(InRoot("to").c_str())));
    EXPECT_EQ(ReadText(InRoot("to/__data")), "abc");

    // Migration replaces the new place and makes its parent.
    EXPECT_TRUE(
        MigrateCacheFolder(core::string(InRoot("to").c_str()), core::string(InRoot("a/b/taken").c_str())));
    EXPECT_EQ(ReadText(InRoot("a/b/taken/__data")), "abc");
    EXPECT_TRUE(
        MigrateCacheFolder(core::string(InRoot("a/b/taken").c_str()), core::string(InRoot("taken").c_str())));
    EXPECT_EQ(ReadText(InRoot("taken/__data")), "abc");
}
} // namespace
