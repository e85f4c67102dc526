#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <utime.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Tests/FileTestSupport.h"

namespace
{
using FileUtilitiesTest = LocalFileTest;

// Runs in a child: files may grow to 1 KiB only, and going past that fails the write instead of
// killing the process, as a full disk would.
bool WriteUnderSizeLimit(const std::string& block, const core::string& path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    limit.rlim_cur = 1024;
    limit.rlim_max = 1024;
    setrlimit(RLIMIT_FSIZE, &limit);
    return WriteBytesToFile(block.data(), block.size(), path);
}

TEST_F(FileUtilitiesTest, PathQuestionsTellFilesFromFoldersAndMissingPaths)
{
    ASSERT_TRUE(MakeFile("file.txt", "12345"));
    ASSERT_TRUE(MakeFolder("folder"));
    struct Case
    {
        std::string path;
        bool isFile;
        bool isFolder;
        bool exists;
        std::uint64_t length;
    };
    const Case cases[] = {
        {Path("file.txt"), true, false, true, 5},
        {Path("folder"), false, true, true, 4096},
        {Path("missing"), false, false, false, 0},
        {Path("file.txt/below"), false, false, false, 0},
        {"", false, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const core::string path(c.path.c_str());
        EXPECT_EQ(PathIsFileCreated(path), c.isFile);
        EXPECT_EQ(PathIsDirectoryCreated(path), c.isFolder);
        EXPECT_EQ(PathExists(path), c.exists);
        if (c.isFile || !c.exists)
        {
            EXPECT_EQ(GetFileLength(path), c.length);
        }
    }
}

TEST_F(FileUtilitiesTest, RelativePathsResolveAgainstTheCurrentFolder)
{
    ASSERT_TRUE(MakeFile("here.txt", "x"));
    SetCurrentDirectory(core::string(m_Root.c_str()));
    EXPECT_EQ(GetCurrentDirectory(), core::string(m_Root.c_str()));
    EXPECT_TRUE(PathIsFileCreated(core::string("here.txt")));
    EXPECT_EQ(PathToAbsolutePath(core::string("a/b")), At("a/b"));
    EXPECT_FALSE(IsAbsoluteFilePath(core::string("a/b")));
    EXPECT_TRUE(IsAbsoluteFilePath(At("a/b")));

    EXPECT_EQ(GetPathRelativeToCurrentDirectory(At("a/b")), core::string("a/b"));
    EXPECT_EQ(GetPathRelativeToCurrentDirectory(At("")), core::string(""));
    // A sibling whose name merely starts with the current folder's name lies outside it.
    EXPECT_EQ(GetPathRelativeToCurrentDirectory(core::string((m_Root + "x/y").c_str())), core::string());

    ResetCurrentDirectory();
    EXPECT_TRUE(GetCurrentDirectory().empty());
    EXPECT_FALSE(PathIsFileCreated(core::string("here.txt")));
}

TEST_F(FileUtilitiesTest, CreateDirectoryAnswersForWhatIsThereAndPrintsWhyItFailed)
{
    ASSERT_TRUE(MakeFile("file"));
    ASSERT_TRUE(MakeFolder("folder"));
    SetCurrentDirectory(core::string(m_Root.c_str()));
    LogCapture capture;
    ASSERT_TRUE(capture.IsValid());

    EXPECT_TRUE(CreateDirectory(At("folder")));
    EXPECT_FALSE(CreateDirectory(At("file")));
    EXPECT_TRUE(capture.Output().empty());

    EXPECT_TRUE(CreateDirectory(core::string("new")));
    EXPECT_TRUE(IsFolder("new"));

    EXPECT_FALSE(CreateDirectory(At("missing/child")));
    const std::string expected =
        "CreateDirectory '" + Path("missing/child") + "' failed:  (current dir: " + m_Root + ")\n";
    EXPECT_NE(capture.Output().find(expected), std::string::npos) << capture.Output();
    EXPECT_TRUE(capture.Entries().size() <= 1); // a console line, never an error report
    for (const LogCapture::Entry& entry : capture.Entries())
        EXPECT_EQ(entry.mode & kLogModeError, 0);
}

TEST_F(FileUtilitiesTest, CreateDirectoryRecursiveBuildsTheMissingChain)
{
    ASSERT_TRUE(MakeFolder("a"));
    EXPECT_TRUE(CreateDirectoryRecursive(At("a/b/c")));
    EXPECT_TRUE(IsFolder("a/b"));
    EXPECT_TRUE(IsFolder("a/b/c"));
    EXPECT_TRUE(CreateDirectoryRecursive(At("a/b/c")));

    SetCurrentDirectory(core::string(m_Root.c_str()));
    EXPECT_TRUE(CreateDirectoryRecursive(core::string("r/s/")));
    EXPECT_TRUE(IsFolder("r/s"));
}

TEST_F(FileUtilitiesTest, CreateDirectoryRecursiveFailsAndCreatesNothingWhenItCannotBuildTheChain)
{
    ASSERT_TRUE(MakeFolder("a"));
    ASSERT_TRUE(MakeFile("a/b", "keep"));
    EXPECT_FALSE(CreateDirectoryRecursive(At("a/b/c/d")));
    EXPECT_EQ(Contents("a/b"), "keep");
    EXPECT_EQ(Names("a"), std::vector<std::string>{"b"});

    // Without a current folder a relative chain has no existing folder to start from.
    ResetCurrentDirectory();
    const std::string relative = "moxel-never-created-" + std::to_string(getpid());
    EXPECT_FALSE(CreateDirectoryRecursive(core::string((relative + "/x").c_str())));
    struct stat info;
    EXPECT_NE(stat(relative.c_str(), &info), 0);
}

TEST_F(FileUtilitiesTest, CreateAtHelpersKeepWhatIsThere)
{
    ASSERT_TRUE(MakeFile("file", "contents"));
    ASSERT_TRUE(MakeFolder("folder"));

    EXPECT_TRUE(CreateFileAt(Path("file").c_str()));
    EXPECT_EQ(Contents("file"), "contents");
    EXPECT_FALSE(CreateFileAt(Path("folder").c_str()));
    EXPECT_TRUE(CreateFileAt(Path("new").c_str()));
    EXPECT_EQ(Contents("new"), "");
    EXPECT_FALSE(CreateFileAt(Path("missing/new").c_str()));

    EXPECT_TRUE(CreateDirectoryAt(Path("folder").c_str(), false));
    EXPECT_FALSE(CreateDirectoryAt(Path("file").c_str(), true));
    EXPECT_FALSE(CreateDirectoryAt(Path("x/y").c_str(), false));
    EXPECT_FALSE(Exists("x"));
    EXPECT_TRUE(CreateDirectoryAt(Path("x/y").c_str(), true));
    EXPECT_TRUE(IsFolder("x/y"));

    EXPECT_TRUE(CreateFileInExistingFolder(At("folder/inside")));
    EXPECT_TRUE(Exists("folder/inside"));
    EXPECT_FALSE(CreateFileInExistingFolder(At("absent/inside")));
    EXPECT_FALSE(Exists("absent"));
}

TEST_F(FileUtilitiesTest, DeletingFilesAndFolders)
{
    ASSERT_TRUE(MakeFolder("tree"));
    ASSERT_TRUE(MakeFolder("tree/sub"));
    ASSERT_TRUE(MakeFile("tree/sub/leaf", "x"));
    ASSERT_TRUE(MakeFolder("empty"));
    ASSERT_TRUE(MakeFile("file"));

    EXPECT_FALSE(PathDeleteNonRecursive(At("tree")));
    EXPECT_TRUE(Exists("tree/sub/leaf"));
    EXPECT_TRUE(PathDeleteNonRecursive(At("empty")));
    EXPECT_FALSE(Exists("empty"));
    EXPECT_TRUE(PathDeleteFileOrDirectory(At("tree")));
    EXPECT_FALSE(Exists("tree"));

    EXPECT_FALSE(DeletePathAt(Path("missing").c_str(), true));
    EXPECT_TRUE(DeletePathAt(Path("file").c_str(), false));
    EXPECT_FALSE(Exists("file"));
}

TEST_F(FileUtilitiesTest, MoveReplaceFileReplacesTheDestination)
{
    ASSERT_TRUE(MakeFile("from", "new"));
    ASSERT_TRUE(MakeFile("to", "old"));
    EXPECT_TRUE(MoveReplaceFile(At("from"), At("to")));
    EXPECT_EQ(Contents("to"), "new");
    EXPECT_EQ(Names(""), std::vector<std::string>{"to"});

    // A folder in the way is never replaced.
    ASSERT_TRUE(MakeFolder("folder"));
    ASSERT_TRUE(MakeFile("folder/inside", "x"));
    ASSERT_TRUE(MakeFile("from", "new"));
    EXPECT_FALSE(MoveReplaceFile(At("from"), At("folder")));
    EXPECT_EQ(Contents("folder/inside"), "x");
    EXPECT_EQ(Contents("from"), "new");
    ASSERT_EQ(unlink(Path("from").c_str()), 0);

    // A missing source moves nothing and keeps the destination.
    EXPECT_FALSE(MoveReplaceFile(At("from"), At("to")));
    EXPECT_EQ(Contents("to"), "new");
    EXPECT_EQ(Names(""), (std::vector<std::string>{"folder", "to"}));
}

TEST_F(FileUtilitiesTest, MoveReplaceFileRefusesAFolderAsSource)
{
    ASSERT_TRUE(MakeFolder("folder"));
    LogCapture capture;
    EXPECT_FALSE(MoveReplaceFile(At("folder"), At("elsewhere")));
    EXPECT_TRUE(IsFolder("folder"));
    EXPECT_FALSE(Exists("elsewhere"));
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Path " + Path("folder") + " is a directory");
    EXPECT_EQ(entries[0].mode, kLogModeError);
}

TEST_F(FileUtilitiesTest, MoveReplaceFileAcrossHandlersCopiesAndKeepsTheDestinationUntilDone)
{
    MountMemory();
    m_Memory.files["mem:/source"] = "from memory";
    ASSERT_TRUE(MakeFile("to", "old"));
    EXPECT_TRUE(MoveReplaceFile(core::string("mem:/source"), At("to")));
    EXPECT_EQ(Contents("to"), "from memory");
    EXPECT_EQ(m_Memory.files.count("mem:/source"), 0u);
    EXPECT_EQ(Names(""), std::vector<std::string>{"to"});

    // A copy that cannot be completed puts the old destination back and keeps the source.
    m_Memory.files["mem:/old"] = "kept";
    m_Memory.writeLimit = 3;
    ASSERT_TRUE(MakeFile("back", "0123456789"));
    EXPECT_FALSE(MoveReplaceFile(At("back"), core::string("mem:/old")));
    EXPECT_EQ(m_Memory.files["mem:/old"], "kept");
    EXPECT_EQ(m_Memory.files.count("mem:/old.bak"), 0u);
    EXPECT_EQ(Contents("back"), "0123456789");
}

TEST_F(FileUtilitiesTest, MoveFileOrDirectoryNeverReplacesAFolder)
{
    ASSERT_TRUE(MakeFolder("source"));
    ASSERT_TRUE(MakeFile("source/inside", "x"));
    ASSERT_TRUE(MakeFolder("target"));

    EXPECT_FALSE(MoveFileOrDirectory(At("source"), At("target")));
    EXPECT_FALSE(MoveFileOrDirectory(At("source"), At("missing/source")));
    EXPECT_TRUE(Exists("source/inside"));

    EXPECT_TRUE(MoveFileOrDirectory(At("source"), At("target/moved")));
    EXPECT_EQ(Contents("target/moved/inside"), "x");
    EXPECT_FALSE(Exists("source"));
}

TEST_F(FileUtilitiesTest, ListingModesWriteRelativeOrAbsolutePaths)
{
    ASSERT_TRUE(MakeFolder("x"));
    ASSERT_TRUE(MakeFolder("x/z"));
    ASSERT_TRUE(MakeFile("x/z/one"));
    ASSERT_TRUE(MakeFolder("x/z/two"));
    ASSERT_TRUE(MakeFile("x/z/two/deep"));
    ASSERT_TRUE(MakeFile("x/z/.hidden"));
    SetCurrentDirectory(At("x"));

    struct Case
    {
        int mode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {kFolderContentsRelativeToCurrentDirectory, {"z/.hidden", "z/one", "z/two"}},
        {kFolderContentsRelativeToBase, {".hidden", "one", "two"}},
        {kFolderContentsAbsolute, {Path("x/z/.hidden"), Path("x/z/one"), Path("x/z/two")}},
        {7, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        PathNameSet names;
        EXPECT_TRUE(GetFolderContentsAtPath(core::string("z"), names, c.mode, At("x/z")));
        std::vector<std::string> got;
        for (const core::string& name : names)
            got.push_back(name.c_str());
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(FileUtilitiesTest, FilteredAndRecursiveListings)
{
    ASSERT_TRUE(MakeFolder("z"));
    ASSERT_TRUE(MakeFile("z/one"));
    ASSERT_TRUE(MakeFile("z/.hidden"));
    ASSERT_TRUE(MakeFolder("z/two"));
    ASSERT_TRUE(MakeFile("z/two/deep"));

    PathNameSet names;
    EXPECT_TRUE(GetFolderContentsAtPathFiltered(At("z"), kEnumSkipHiddenFiles | kEnumSkipVisibleDirectories,
                                                names, kFolderContentsRelativeToBase, At("z")));
    EXPECT_EQ(names, (PathNameSet{core::string("one")}));

    names.clear();
    EXPECT_TRUE(GetFolderContentsAtPathRecursive(At("z"), names, kFolderContentsRelativeToBase, At("z")));
    EXPECT_EQ(names, (PathNameSet{core::string(".hidden"), core::string("one"), core::string("two"),
                                  core::string("two/deep")}));

    // Inserting names already there leaves the set as it was.
    EXPECT_TRUE(GetFolderContentsAtPath(At("z"), names, kFolderContentsRelativeToBase, At("z")));
    EXPECT_EQ(names.size(), 4u);
}

TEST_F(FileUtilitiesTest, AListingThatCannotBeMadeFailsAndAddsNothing)
{
    ASSERT_TRUE(MakeFile("file"));
    for (const std::string& path : {Path("missing"), Path("file")})
    {
        SCOPED_TRACE(path);
        PathNameSet names;
        EXPECT_FALSE(GetFolderContentsAtPath(core::string(path.c_str()), names, kFolderContentsAbsolute,
                                             core::string()));
        EXPECT_TRUE(names.empty());
        EXPECT_TRUE(IsDirectoryEmpty(core::string(path.c_str())));
    }
    ASSERT_TRUE(MakeFolder("folder"));
    EXPECT_TRUE(IsDirectoryEmpty(At("folder")));
    ASSERT_TRUE(MakeFile("folder/item"));
    EXPECT_FALSE(IsDirectoryEmpty(At("folder")));
}

TEST_F(FileUtilitiesTest, ReadStringFromFileReadsWholeFiles)
{
    const std::string binary("a\0b\xff", 4);
    ASSERT_TRUE(MakeFile("binary", binary));
    ASSERT_TRUE(MakeFile("empty"));

    core::string text(kMemFile);
    EXPECT_TRUE(ReadStringFromFile(text, At("binary")));
    EXPECT_EQ(std::string(text.c_str(), text.size()), binary);
    EXPECT_EQ(text.get_memory_label(), kMemFile);

    text = "previous";
    EXPECT_TRUE(ReadStringFromFile(text, At("empty")));
    EXPECT_TRUE(text.empty());

    text = "previous";
    EXPECT_FALSE(ReadStringFromFile(text, At("missing")));
    EXPECT_EQ(text, core::string("previous"));

    // A folder opens but cannot be read: the result is emptied.
    ASSERT_TRUE(MakeFolder("folder"));
    EXPECT_FALSE(ReadStringFromFile(text, At("folder")));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.get_memory_label(), kMemFile);
}

TEST_F(FileUtilitiesTest, ReadFileToDynamicArrayReadsWholeFiles)
{
    ASSERT_TRUE(MakeFile("data", "\x01\x02\x03"));
    dynamic_array<std::uint8_t> bytes(kMemFile);
    EXPECT_TRUE(ReadFileToDynamicArray(bytes, At("data")));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(bytes.get_memory_label(), kMemFile);

    // An array that borrows outside memory gets storage of its own; the outside block is untouched.
    std::uint8_t outside[2] = {9, 9};
    bytes.assign_external(outside, 2);
    EXPECT_TRUE(ReadFileToDynamicArray(bytes, At("data")));
    EXPECT_EQ(bytes.size(), 3u);
    EXPECT_NE(bytes.data(), outside);
    EXPECT_EQ(outside[0], 9);

    EXPECT_FALSE(ReadFileToDynamicArray(bytes, At("missing")));
    EXPECT_EQ(bytes.size(), 3u);
    ASSERT_TRUE(MakeFolder("folder"));
    EXPECT_FALSE(ReadFileToDynamicArray(bytes, At("folder")));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(FileUtilitiesTest, ReadFromFileNeedsEveryByteItAskedFor)
{
    ASSERT_TRUE(MakeFile("data", "0123456789"));
    char buffer[8] = {};
    EXPECT_TRUE(ReadFromFile(At("data"), buffer, 2, 4));
    EXPECT_EQ(std::string(buffer, 4), "2345");
    EXPECT_FALSE(ReadFromFile(At("data"), buffer, 8, 4));
    EXPECT_FALSE(ReadFromFile(At("missing"), buffer, 0, 1));
}

TEST_F(FileUtilitiesTest, WriteBytesToFileReplacesTheContentsAndLeavesNothingBeside)
{
    EXPECT_TRUE(WriteBytesToFile("first", 5, At("file")));
    EXPECT_EQ(Contents("file"), "first");
    EXPECT_TRUE(WriteBytesToFile("2nd", 3, At("file")));
    EXPECT_EQ(Contents("file"), "2nd");
    EXPECT_TRUE(WriteBytesToFile(nullptr, 0, At("file")));
    EXPECT_EQ(Contents("file"), "");
    EXPECT_EQ(Names(""), std::vector<std::string>{"file"});

    EXPECT_FALSE(WriteBytesToFile("x", 1, At("missing/file")));
    ASSERT_TRUE(MakeFolder("folder"));
    EXPECT_FALSE(WriteBytesToFile("x", 1, At("folder")));
    EXPECT_TRUE(IsFolder("folder"));
    EXPECT_EQ(Names(""), (std::vector<std::string>{"file", "folder"}));
}

TEST_F(FileUtilitiesTest, WriteBytesToFileKeepsPermissionsAndLinks)
{
    ASSERT_TRUE(MakeFile("private", "secret"));
    ASSERT_EQ(chmod(Path("private").c_str(), 0600), 0);
    EXPECT_TRUE(WriteBytesToFile("changed", 7, At("private")));
    struct stat info;
    ASSERT_EQ(stat(Path("private").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_EQ(symlink(Path("private").c_str(), Path("link").c_str()), 0);
    EXPECT_TRUE(WriteBytesToFile("through", 7, At("link")));
    EXPECT_TRUE(IsSymbolicLink(At("link")));
    EXPECT_EQ(Contents("private"), "through");
}

TEST_F(FileUtilitiesTest, AFailingWriteLeavesTheOldFileIntact)
{
    MountMemory();
    m_Memory.files["mem:/file"] = "old contents";
    m_Memory.writeLimit = 4;
    EXPECT_FALSE(WriteBytesToFile("new contents", 12, core::string("mem:/file")));
    EXPECT_EQ(m_Memory.files["mem:/file"], "old contents");
    EXPECT_EQ(m_Memory.files.size(), 1u);

    m_Memory.writeLimit = UINT64_MAX;
    m_Memory.failClose = true;
    EXPECT_FALSE(WriteBytesToFile("new contents", 12, core::string("mem:/file")));
    EXPECT_EQ(m_Memory.files["mem:/file"], "old contents");
}

TEST_F(FileUtilitiesTest, AWriteCutShortOnDiskLeavesTheOldFileIntact)
{
    ASSERT_TRUE(MakeFile("file", "old contents"));
    const std::string block(64 * 1024, 'n');
    EXPECT_EXIT(std::_Exit(WriteUnderSizeLimit(block, At("file")) ? 1 : 0), testing::ExitedWithCode(0), "");
    EXPECT_EQ(Contents("file"), "old contents");
    EXPECT_EQ(Names(""), std::vector<std::string>{"file"});
}

TEST_F(FileUtilitiesTest, LinksTimesAndCanonicalPaths)
{
    ASSERT_TRUE(MakeFolder("real"));
    ASSERT_TRUE(MakeFile("real/file"));
    ASSERT_EQ(symlink(Path("real").c_str(), Path("alias").c_str()), 0);
    EXPECT_TRUE(IsSymbolicLink(At("alias")));
    EXPECT_FALSE(IsSymbolicLink(At("real")));

    char resolvedRoot[4096];
    ASSERT_NE(realpath(m_Root.c_str(), resolvedRoot), nullptr);
    EXPECT_EQ(ResolveCanonicalPath(At("alias/../real/./file")),
              core::string((std::string(resolvedRoot) + "/real/file").c_str()));
    EXPECT_EQ(ResolveCanonicalPath(At("missing")), At("missing"));
    EXPECT_TRUE(ResolveCanonicalPath(core::string()).empty());

    struct utimbuf old = {1000000000, 1000000000};
    ASSERT_EQ(utime(Path("real/file").c_str(), &old), 0);
    EXPECT_EQ(GetFileLastModified(At("real/file")).ticks, DateTimeFromUnixSeconds(1000000000).ticks);
    EXPECT_TRUE(TouchFile(At("real/file")));
    EXPECT_LT(DateTimeFromUnixSeconds(1000000000).ticks, GetFileLastModified(At("real/file")).ticks);
    EXPECT_EQ(GetFileLastModified(At("missing")).ticks, 0);
    EXPECT_FALSE(TouchFile(At("missing")));
}

TEST_F(FileUtilitiesTest, PathsNoHandlerServesAnswerNothing)
{
    // With the file system gone no handler serves any path.
    const bool hadFileSystem = HasFileSystem();
    ASSERT_TRUE(MakeFile("file", "x"));
    DestroyFileSystem();
    EXPECT_FALSE(PathIsFileCreated(At("file")));
    EXPECT_FALSE(PathIsDirectoryCreated(At("")));
    EXPECT_FALSE(PathExists(At("file")));
    EXPECT_EQ(GetFileLength(At("file")), 0u);
    EXPECT_EQ(GetFileLastModified(At("file")).ticks, 0);
    EXPECT_FALSE(CreateFileAt(Path("other").c_str()));
    EXPECT_FALSE(PathDeleteFileOrDirectory(At("file")));
    core::string text;
    EXPECT_FALSE(ReadStringFromFile(text, At("file")));
    EXPECT_FALSE(WriteBytesToFile("y", 1, At("file")));
    EXPECT_TRUE(GetUserConfigFolderPath().empty());
    EXPECT_EQ(Contents("file"), "x");
    EXPECT_FALSE(Exists("other"));
    if (hadFileSystem)
    {
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr), nullptr);
    }
}
} // namespace
