#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <pwd.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/Local/PlayerLocalFileSystem.h"
#include "Runtime/VirtualFileSystem/Local/Tests/LocalHandlerFixture.h"

namespace
{
std::string Str(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}

using LocalPathOperations = LocalHandlerFixture;

TEST_F(LocalPathOperations, RecursiveDeleteUnlinksALinkToAFolderWithoutTouchingItsTarget)
{
    TemporaryFolder outside;
    ASSERT_TRUE(outside.IsValid());
    ASSERT_TRUE(TemporaryFolder::WriteFile(outside / "keep.txt", "keep"));
    ASSERT_EQ(mkdir((outside / "inner").c_str(), 0755), 0);
    ASSERT_TRUE(TemporaryFolder::WriteFile(outside / "inner/deep.txt", "deep"));

    const std::string root = PathOf("tree");
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    ASSERT_TRUE(TemporaryFolder::WriteFile(root + "/a.txt", "a"));
    ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
    ASSERT_TRUE(TemporaryFolder::WriteFile(root + "/sub/b.txt", "b"));
    ASSERT_EQ(mkdir((root + "/sub/.hidden").c_str(), 0755), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (root + "/link").c_str()), 0);
    ASSERT_EQ(symlink((outside / "keep.txt").c_str(), (root + "/filelink").c_str()), 0);

    FileEntry entry(root.c_str());
    EXPECT_TRUE(entry.Delete(true));
    EXPECT_FALSE(TemporaryFolder::Exists(root));
    EXPECT_EQ(TemporaryFolder::ReadFile(outside / "keep.txt"), "keep");
    EXPECT_EQ(TemporaryFolder::ReadFile(outside / "inner/deep.txt"), "deep");
}

TEST_F(LocalPathOperations, DeletingALinkToAFolderRemovesOnlyTheLink)
{
    TemporaryFolder outside;
    ASSERT_TRUE(TemporaryFolder::WriteFile(outside / "keep.txt", "keep"));
    const std::string link = PathOf("link");
    ASSERT_EQ(symlink(outside.Path().c_str(), link.c_str()), 0);
    FileEntry entry(link.c_str());
    EXPECT_TRUE(entry.IsSymLink());
    EXPECT_TRUE(entry.IsDirectory());
    EXPECT_TRUE(entry.Delete(false));
    EXPECT_FALSE(TemporaryFolder::Exists(link));
    EXPECT_EQ(TemporaryFolder::ReadFile(outside / "keep.txt"), "keep");
}

TEST_F(LocalPathOperations, NonRecursiveDeleteOfAFullFolderFailsAndRemovesNothing)
{
    const std::string root = PathOf("full");
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    ASSERT_TRUE(TemporaryFolder::WriteFile(root + "/a.txt", "a"));
    FileEntry entry(root.c_str());
    EXPECT_FALSE(entry.Delete(false));
    EXPECT_EQ(TemporaryFolder::ReadFile(root + "/a.txt"), "a");

    FileEntry file((root + "/a.txt").c_str());
    EXPECT_TRUE(file.Delete(false));
    EXPECT_TRUE(entry.Delete(false));
    EXPECT_FALSE(TemporaryFolder::Exists(root));

    FileEntry missing(PathOf("missing").c_str());
    EXPECT_FALSE(missing.Delete(true));
}

TEST_F(LocalPathOperations, MoveRenamesAndReportsAMissingSource)
{
    const std::string from = PathOf("from.txt");
    const std::string to = PathOf("to.txt");
    ASSERT_TRUE(TemporaryFolder::WriteFile(from, "moved"));
    FileEntry source(from.c_str());
    FileEntry destination(to.c_str());
    destination.error = 42;
    EXPECT_TRUE(source.Move(destination));
    EXPECT_EQ(source.error, kFileErrorNone);
    EXPECT_EQ(destination.error, 42);
    EXPECT_FALSE(TemporaryFolder::Exists(from));
    EXPECT_EQ(TemporaryFolder::ReadFile(to), "moved");

    EXPECT_FALSE(source.Move(destination));
    EXPECT_EQ(source.error, kFileErrorNotFound);
}

TEST_F(LocalPathOperations, MoveAcrossDevicesFailsWithCrossHandlerAndKeepsTheSource)
{
    struct stat tmpInfo;
    struct stat shmInfo;
    if (stat("/tmp", &tmpInfo) != 0 || stat("/dev/shm", &shmInfo) != 0 || tmpInfo.st_dev == shmInfo.st_dev)
        GTEST_SKIP() << "/tmp and /dev/shm are not two different devices here";
    TemporaryFolder other("/dev/shm");
    ASSERT_TRUE(other.IsValid());

    const std::string from = PathOf("from.txt");
    ASSERT_TRUE(TemporaryFolder::WriteFile(from, "stays"));
    FileEntry source(from.c_str());
    FileEntry destination((other / "to.txt").c_str());
    EXPECT_FALSE(source.Move(destination));
    EXPECT_EQ(source.error, kFileErrorCrossHandler);
    EXPECT_EQ(TemporaryFolder::ReadFile(from), "stays");
    EXPECT_FALSE(TemporaryFolder::Exists(other / "to.txt"));
}

TEST_F(LocalPathOperations, MoveMakesRelativePathsAbsoluteAgainstTheCurrentDirectory)
{
    ASSERT_TRUE(TemporaryFolder::WriteFile(PathOf("a.txt"), "a"));
    FileSystem::SetCurrentDirectory(m_Folder.Path().c_str());
    FileEntry source;
    source.Init("a.txt", m_Handler);
    FileEntry destination;
    destination.Init("b.txt", m_Handler);
    EXPECT_TRUE(source.Move(destination));
    EXPECT_EQ(TemporaryFolder::ReadFile(PathOf("b.txt")), "a");
}

TEST_F(LocalPathOperations, CopyFileStreamsTheWholeFile)
{
    std::string bytes(150000, '\0');
    std::mt19937 generator(7);
    for (char& b : bytes)
        b = static_cast<char>(generator());
    const std::string from = PathOf("big.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(from, bytes));
    ASSERT_TRUE(TemporaryFolder::WriteFile(PathOf("copy.bin"), "old contents that are longer"));

    FileEntry source(from.c_str());
    FileEntry destination(PathOf("copy.bin").c_str());
    EXPECT_TRUE(m_Handler->CopyFile(source, destination));
    EXPECT_EQ(TemporaryFolder::ReadFile(PathOf("copy.bin")), bytes);

    ASSERT_TRUE(TemporaryFolder::WriteFile(PathOf("empty.bin"), ""));
    FileEntry empty(PathOf("empty.bin").c_str());
    FileEntry emptyCopy(PathOf("empty-copy.bin").c_str());
    EXPECT_TRUE(m_Handler->CopyFile(empty, emptyCopy));
    EXPECT_TRUE(TemporaryFolder::Exists(PathOf("empty-copy.bin")));
    EXPECT_EQ(TemporaryFolder::ReadFile(PathOf("empty-copy.bin")), "");

    FileEntry missing(PathOf("missing.bin").c_str());
    FileEntry missingCopy(PathOf("missing-copy.bin").c_str());
    EXPECT_FALSE(m_Handler->CopyFile(missing, missingCopy));
    EXPECT_FALSE(TemporaryFolder::Exists(PathOf("missing-copy.bin")));
}

TEST_F(LocalPathOperations, CopyFileOntoItselfIsRefusedAndKeepsTheData)
{
    const std::string path = PathOf("self.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(path, "precious"));
    ASSERT_EQ(link(path.c_str(), PathOf("hardlink.bin").c_str()), 0);
    LogCapture capture;
    FileEntry source(path.c_str());
    FileEntry same(path.c_str());
    FileEntry hardLink(PathOf("hardlink.bin").c_str());
    EXPECT_FALSE(m_Handler->CopyFile(source, same));
    EXPECT_FALSE(m_Handler->CopyFile(source, hardLink));
    EXPECT_EQ(TemporaryFolder::ReadFile(path), "precious");
    ASSERT_EQ(capture.Entries().size(), 2u);
    EXPECT_NE(capture.Entries()[0].message.find("onto itself"), std::string::npos);
    EXPECT_EQ(capture.Entries()[0].mode, kLogModeError);
}

TEST_F(LocalPathOperations, QueriesByPath)
{
    const std::string file = PathOf("file.txt");
    ASSERT_TRUE(TemporaryFolder::WriteFile(file, "x"));
    ASSERT_EQ(symlink(file.c_str(), PathOf("link").c_str()), 0);
    ASSERT_EQ(symlink(PathOf("nowhere").c_str(), PathOf("dangling").c_str()), 0);
    struct Case
    {
        std::string path;
        bool exists, isDirectory, isSymLink;
    };
    const Case cases[] = {
        {file, true, false, false},
        {m_Folder.Path(), true, true, false},
        {PathOf("link"), true, false, true},
        {PathOf("dangling"), false, false, true},
        {PathOf("missing"), false, false, false},
    };
    for (const Case& c : cases)
    {
        FileEntry entry(c.path.c_str());
        EXPECT_EQ(entry.Exists(), c.exists) << c.path;
        EXPECT_EQ(entry.IsDirectory(), c.isDirectory) << c.path;
        EXPECT_EQ(entry.IsSymLink(), c.isSymLink) << c.path;
        EXPECT_EQ(entry.GetFileFlags(), 0u);
        EXPECT_TRUE(entry.SetFileFlags(11, 3));
        EXPECT_EQ(entry.GetFileFlags(), 0u);
    }
}

TEST_F(LocalPathOperations, ModificationTimesInWholeSeconds)
{
    const std::string file = PathOf("file.txt");
    ASSERT_TRUE(TemporaryFolder::WriteFile(file, "x"));
    struct utimbuf times = {1000000000, 1234567890};
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    FileEntry entry(file.c_str());
    EXPECT_EQ(entry.GetLastModified().ticks,
              1234567890LL * kDateTimeTicksPerSecond + kDateTimeUnixEpochTicks);

    EXPECT_TRUE(entry.SetFileTime());
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_GT(info.st_mtime, 1234567890);
    EXPECT_EQ(entry.GetLastModified().ticks,
              static_cast<std::int64_t>(info.st_mtime) * kDateTimeTicksPerSecond + kDateTimeUnixEpochTicks);

    FileEntry missing(PathOf("missing").c_str());
    EXPECT_EQ(missing.GetLastModified().ticks, 0);
    EXPECT_FALSE(missing.SetFileTime());
}

TEST_F(LocalPathOperations, CreateDirectoryMakesOnlyTheLastLevel)
{
    FileEntry nested(PathOf("a/b").c_str());
    EXPECT_FALSE(nested.CreateDirectory());
    FileEntry parent(PathOf("a").c_str());
    EXPECT_TRUE(parent.CreateDirectory());
    EXPECT_FALSE(parent.CreateDirectory());
    EXPECT_TRUE(nested.CreateDirectory());
    struct stat info;
    ASSERT_EQ(stat(PathOf("a/b").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(
        info.st_mode & 0777, 0755 &
                                 ~[]
                                 {
                                     const mode_t mask = umask(0);
                                     umask(mask);
                                     return mask;
                                 }());
}

TEST_F(LocalPathOperations, CanonicalizeResolvesLinksAndDots)
{
    ASSERT_EQ(mkdir(PathOf("real").c_str(), 0755), 0);
    ASSERT_EQ(symlink(PathOf("real").c_str(), PathOf("alias").c_str()), 0);
    char real[4096];
    ASSERT_NE(realpath(PathOf("real").c_str(), real), nullptr);

    FileEntry entry(PathOf("alias/../alias/.").c_str());
    FileEntry out;
    EXPECT_TRUE(entry.Canonicalize(out));
    EXPECT_STREQ(out.GetPath(), real);
    EXPECT_EQ(out.owner, m_Handler);

    FileEntry missing(PathOf("missing").c_str());
    FileEntry untouched(PathOf("real").c_str());
    EXPECT_FALSE(missing.Canonicalize(untouched));
    EXPECT_EQ(std::string(untouched.GetPath()), PathOf("real"));
}

TEST_F(LocalPathOperations, ToAbsoluteExpandsHomeAndJoinsTheCurrentDirectory)
{
    const char* previous = std::getenv("HOME");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("HOME", "/home/u", 1);
    FileSystem::SetCurrentDirectory("/data");
    struct Case
    {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"~/x", "/home/u/x"}, {"~a", "/home/ua"},       {"~", "/home/u"},
        {"/abs", "/abs"},     {"rel/x", "/data/rel/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(m_Handler->ToAbsolute(c.path)), c.expected) << c.path;

    // The home folder is looked up once and kept.
    setenv("HOME", "/elsewhere", 1);
    EXPECT_EQ(Str(m_Handler->ToAbsolute("~/y")), "/home/u/y");
    LocalFileSystemPosix fresh;
    EXPECT_EQ(Str(fresh.ToAbsolute("~/y")), "/elsewhere/y");

    if (previous != nullptr)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(LocalPathOperations, ToAbsoluteFallsBackToThePasswordDatabase)
{
    const char* previous = std::getenv("HOME");
    const std::string saved = previous != nullptr ? previous : "";
    unsetenv("HOME");
    LocalFileSystemPosix handler;
    const core::string home = handler.GetHomeDirectory();
    if (previous != nullptr)
        setenv("HOME", saved.c_str(), 1);
    struct passwd* record = getpwuid(getuid());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Str(home), record->pw_dir);
}

TEST_F(LocalPathOperations, ParentFolderAndLastComponent)
{
    struct ParentCase
    {
        const char* path;
        bool found;
        const char* parent;
    };
    const ParentCase parents[] = {
        {"/a/b/", true, "/a"},       {"/a", true, ""},         {"name", false, "unchanged"},
        {"///", false, "unchanged"}, {"a\\b\\c", true, "a/b"}, {"a/b//", true, "a"},
        {"", false, "unchanged"},
    };
    for (const ParentCase& c : parents)
    {
        FileEntry entry;
        entry.Init(c.path, m_Handler);
        // Init turns backslashes into '/': hand the raw path over directly.
        std::snprintf(entry.path, sizeof(entry.path), "%s", c.path);
        core::string out("unchanged", kMemString);
        EXPECT_EQ(m_Handler->RewritePath(entry, out), c.found) << c.path;
        EXPECT_EQ(Str(out), c.parent) << c.path;
    }

    struct ComponentCase
    {
        const char* path;
        const char* last;
    };
    const ComponentCase components[] = {
        {"a/b\\c", "b\\c"}, {"a\\b", "b"}, {"name", "name"}, {"dir/", ""}, {"/x/y.txt", "y.txt"},
    };
    for (const ComponentCase& c : components)
        EXPECT_STREQ(m_Handler->GetLastPathComponent(c.path), c.last) << c.path;
}

TEST_F(LocalPathOperations, ParentEntryIsBoundToTheHoldingFolder)
{
    FileEntry entry(PathOf("x/y").c_str());
    FileEntry parent;
    EXPECT_TRUE(entry.GetParent(parent));
    EXPECT_EQ(std::string(parent.GetPath()), PathOf("x"));
    EXPECT_EQ(parent.owner, m_Handler);
}

using PlayerLocalHandler = LocalHandlerFixtureOf<PlayerLocalFileSystem>;

TEST_F(PlayerLocalHandler, BindingTakesTheCaseOnDiskAndRecursiveDeleteIsRefused)
{
    ASSERT_EQ(mkdir(PathOf("Folder").c_str(), 0755), 0);
    ASSERT_TRUE(TemporaryFolder::WriteFile(PathOf("Folder/Data.Bin"), "bytes"));

    std::string upper = PathOf("FOLDER/data.bin");
    FileEntry entry(upper.c_str());
    EXPECT_EQ(std::string(entry.GetPath()), PathOf("Folder/Data.Bin"));
    EXPECT_EQ(entry.GetSize(), 5u);

    FileEntry folder(PathOf("folder").c_str());
    folder.error = 33;
    EXPECT_FALSE(folder.DeleteRecursive());
    EXPECT_EQ(folder.error, 33);
    EXPECT_EQ(TemporaryFolder::ReadFile(PathOf("Folder/Data.Bin")), "bytes");
    // The plain form of the call still deletes.
    EXPECT_TRUE(folder.Delete(true));
    EXPECT_FALSE(TemporaryFolder::Exists(PathOf("Folder")));
}
} // namespace
