#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/Memory/Tests/MemoryFileSystemFixture.h"

namespace
{
using MemoryFileSystemTree = MemoryFileSystemFixture;

bool Move(const char* from, const char* to)
{
    FileEntry source(from);
    FileEntry destination(to);
    return source.Move(destination);
}

bool Copy(const char* from, const char* to)
{
    FileEntry source(from);
    FileEntry destination(to);
    return source.owner->CopyFile(source, destination);
}

bool MakeFolder(const char* path)
{
    return FileEntry(path).CreateDirectory();
}

TEST_F(MemoryFileSystemTree, CopiesShareTheirBytesUntilEitherIsWritten)
{
    ASSERT_TRUE(WriteFile("mem:/a", "original"));
    ASSERT_TRUE(Copy("mem:/a", "mem:/b"));
    EXPECT_EQ(m_Memory->GetDataRefCount("mem:/a"), 2);
    EXPECT_EQ(ReadFile("mem:/b"), "original");

    ASSERT_TRUE(WriteFile("mem:/b", "changed"));
    EXPECT_EQ(ReadFile("mem:/a"), "original");
    EXPECT_EQ(m_Memory->GetDataRefCount("mem:/a"), 1);
    EXPECT_EQ(m_Memory->GetDataRefCount("mem:/b"), 1);

    ASSERT_TRUE(Copy("mem:/a", "mem:/c"));
    ASSERT_TRUE(WriteFile("mem:/a", "again", kFileAppend));
    EXPECT_EQ(ReadFile("mem:/a"), "originalagain");
    EXPECT_EQ(ReadFile("mem:/c"), "original");
    EXPECT_EQ(ReadFile("mem:/b"), "changed");

    // A copy replaces a file that was there.
    ASSERT_TRUE(Copy("mem:/b", "mem:/a"));
    EXPECT_EQ(ReadFile("mem:/a"), "changed");
}

TEST_F(MemoryFileSystemTree, CopyRefusesWhatIsNotAClosedFileAndNeverLeaksAReference)
{
    ASSERT_TRUE(MakeFolder("mem:/folder"));
    EXPECT_FALSE(Copy("mem:/missing", "mem:/x"));
    EXPECT_FALSE(Copy("mem:/folder", "mem:/x"));
    EXPECT_FALSE(Exists("mem:/x"));
    ASSERT_TRUE(WriteFile("mem:/a", "bytes"));
    {
        FileAccessor writer;
        ASSERT_TRUE(writer.OpenPath("mem:/a", kFileAppend, 0));
        EXPECT_FALSE(Copy("mem:/a", "mem:/x"));
    }

    // Onto itself, or again onto a file that already shares the store: still one reference per
    // holder, so deleting both frees the store.
    EXPECT_TRUE(Copy("mem:/a", "mem:/A"));
    EXPECT_EQ(m_Memory->GetDataRefCount("mem:/a"), 1);
    ASSERT_TRUE(Copy("mem:/a", "mem:/b"));
    ASSERT_TRUE(Copy("mem:/a", "mem:/b"));
    EXPECT_EQ(m_Memory->GetDataRefCount("mem:/a"), 2);
    EXPECT_EQ(ReadFile("mem:/a"), "bytes");
}

TEST_F(MemoryFileSystemTree, MoveRenamesAFolderWithEverythingUnderIt)
{
    ASSERT_TRUE(MakeFolder("mem:/a"));
    ASSERT_TRUE(WriteFile("mem:/a/x", "x"));
    ASSERT_TRUE(WriteFile("mem:/a/y/Z", "z"));
    ASSERT_TRUE(WriteFile("mem:/a2", "sibling"));
    FileEntry flagged("mem:/a/x");
    ASSERT_TRUE(flagged.SetFileFlags(4, 4));

    ASSERT_TRUE(Move("mem:/a", "mem:/B"));
    EXPECT_EQ(List("mem:/", true),
              (std::vector<std::string>{"mem:/a2", "mem:/B/", "mem:/B/x", "mem:/B/y/Z"}));
    EXPECT_EQ(ReadFile("mem:/b/x"), "x");
    EXPECT_EQ(ReadFile("mem:/b/y/z"), "z");
    EXPECT_EQ(FileEntry("mem:/b/x").GetFileFlags(), 1u);
    EXPECT_FALSE(Exists("mem:/a"));
    EXPECT_FALSE(Exists("mem:/a/x"));
    EXPECT_EQ(ReadFile("mem:/a2"), "sibling");

    // A file moves onto an existing file, replacing it.
    ASSERT_TRUE(Move("mem:/a2", "mem:/b/x"));
    EXPECT_EQ(ReadFile("mem:/b/x"), "sibling");
    EXPECT_FALSE(Exists("mem:/a2"));
}

TEST_F(MemoryFileSystemTree, MoveRefusals)
{
    ASSERT_TRUE(MakeFolder("mem:/a"));
    ASSERT_TRUE(WriteFile("mem:/a/x", "x"));
    ASSERT_TRUE(MakeFolder("mem:/existing"));
    ASSERT_TRUE(WriteFile("mem:/f", "f"));
    const std::vector<std::string> before = List("mem:/", true);

    struct RefusedMove
    {
        const char* from;
        const char* to;
    };
    const RefusedMove refused[] = {
        {"mem:/a", "mem:/existing"}, // onto a folder
        {"mem:/f", "mem:/F"},        // onto itself
        {"mem:/a", "mem:/a/sub"},    // into its own subtree
        {"mem:/a", "mem:/A/x/deeper"}, {"mem:/missing", "mem:/m"}, {"mem:/", "mem:/root"},
    };
    for (const RefusedMove& move : refused)
    {
        EXPECT_FALSE(Move(move.from, move.to)) << move.from << " -> " << move.to;
        EXPECT_EQ(List("mem:/", true), before) << move.from << " -> " << move.to;
    }

    // A file open for writing, as the destination or anywhere under a moving folder.
    FileAccessor writer;
    ASSERT_TRUE(writer.OpenPath("mem:/a/x", kFileAppend, 0));
    EXPECT_FALSE(Move("mem:/a", "mem:/b"));
    EXPECT_FALSE(Move("mem:/f", "mem:/a/x"));
    EXPECT_EQ(List("mem:/", true), before);
    EXPECT_TRUE(writer.Close());
    EXPECT_TRUE(Move("mem:/a", "mem:/b"));
}

TEST_F(MemoryFileSystemTree, MovingAFolderUpOverItsParentKeepsEveryFile)
{
    // a/b moves to a: the new names of some nodes are the old names of others still to move.
    ASSERT_TRUE(MakeFolder("mem:/a/b"));
    ASSERT_TRUE(MakeFolder("mem:/a/b/b"));
    ASSERT_TRUE(WriteFile("mem:/a/b/b/x", "deep"));
    ASSERT_TRUE(WriteFile("mem:/a/b/x", "shallow"));
    ASSERT_TRUE(Move("mem:/a/b", "mem:/a"));
    EXPECT_EQ(List("mem:/", true),
              (std::vector<std::string>{"mem:/a/", "mem:/a/b/", "mem:/a/b/x", "mem:/a/x"}));
    EXPECT_EQ(ReadFile("mem:/a/b/x"), "deep");
    EXPECT_EQ(ReadFile("mem:/a/x"), "shallow");
}

TEST_F(MemoryFileSystemTree, DeleteFilesAndFolders)
{
    ASSERT_TRUE(MakeFolder("mem:/dir"));
    ASSERT_TRUE(WriteFile("mem:/dir/x", "x"));
    ASSERT_TRUE(WriteFile("mem:/dir/sub/y", "y"));
    ASSERT_TRUE(WriteFile("mem:/dir2", "2"));
    ASSERT_TRUE(WriteFile("mem:/dir-x", "-"));

    EXPECT_FALSE(FileEntry("mem:/dir").Delete(false));
    EXPECT_TRUE(Exists("mem:/dir/x"));
    EXPECT_FALSE(FileEntry("mem:/").Delete(true));
    EXPECT_FALSE(FileEntry("mem:").Delete(true));
    EXPECT_FALSE(FileEntry("mem:/missing").Delete(true));

    ASSERT_TRUE(FileEntry("mem:/DIR/").Delete(true));
    EXPECT_EQ(List("mem:/", true), (std::vector<std::string>{"mem:/dir-x", "mem:/dir2"}));

    // An empty folder goes without recursion and leaves a sibling with a longer name.
    ASSERT_TRUE(MakeFolder("mem:/dir"));
    EXPECT_TRUE(FileEntry("mem:/dir").Delete(false));
    EXPECT_TRUE(FileEntry("mem:/dir2").Delete(false));
    EXPECT_TRUE(FileEntry("mem:/dir-x").Delete(false));
    EXPECT_TRUE(m_Memory->HasOnlyRoot());
}

TEST_F(MemoryFileSystemTree, AnOpenStreamOutlivesTheDeletionOfItsFile)
{
    ASSERT_TRUE(WriteFile("mem:/f", "kept"));
    FileAccessor reader;
    ASSERT_TRUE(reader.OpenPath("mem:/f", kFileRead, 0));
    ASSERT_TRUE(FileEntry("mem:/f").Delete(false));
    EXPECT_FALSE(Exists("mem:/f"));
    char buffer[8] = {};
    std::uint64_t count = 0;
    EXPECT_TRUE(reader.Read(sizeof(buffer), buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "kept");
    EXPECT_TRUE(reader.Close());
    EXPECT_FALSE(Exists("mem:/f"));
}

TEST_F(MemoryFileSystemTree, EnumerateListsInKeyOrderAndAppliesTheFilter)
{
    ASSERT_TRUE(MakeFolder("mem:/dir"));
    ASSERT_TRUE(MakeFolder("mem:/dir/a"));
    ASSERT_TRUE(WriteFile("mem:/dir/a.txt", ""));
    ASSERT_TRUE(WriteFile("mem:/dir/a/inner", ""));
    ASSERT_TRUE(WriteFile("mem:/dir/.hidden", ""));
    ASSERT_TRUE(WriteFile("mem:/dir/Cvs", ""));
    ASSERT_TRUE(WriteFile("mem:/dir/backup~", ""));
    ASSERT_TRUE(WriteFile("mem:/dir/x.TMP", ""));
    ASSERT_TRUE(WriteFile("mem:/dir-sibling", ""));

    struct ListCase
    {
        bool recursive;
        std::uint32_t filter;
        std::vector<std::string> expected;
    };
    const ListCase cases[] = {
        {false,
         0,
         {"mem:/dir/.hidden", "mem:/dir/a/", "mem:/dir/a.txt", "mem:/dir/backup~", "mem:/dir/Cvs",
          "mem:/dir/x.TMP"}},
        // Plain key order: the file a.txt comes between the folder a and what it holds.
        {true,
         0,
         {"mem:/dir/.hidden", "mem:/dir/a/", "mem:/dir/a.txt", "mem:/dir/a/inner", "mem:/dir/backup~",
          "mem:/dir/Cvs", "mem:/dir/x.TMP"}},
        {false, kEnumSkipVisibleFiles, {"mem:/dir/a/"}},
        {true,
         kEnumSkipVisibleDirectories,
         {"mem:/dir/.hidden", "mem:/dir/a.txt", "mem:/dir/a/inner", "mem:/dir/backup~", "mem:/dir/Cvs",
          "mem:/dir/x.TMP"}},
        {false, kEnumSkipSpecialNames, {"mem:/dir/a/", "mem:/dir/a.txt", "mem:/dir/x.TMP"}},
        {false,
         kEnumSkipTempFiles,
         {"mem:/dir/.hidden", "mem:/dir/a/", "mem:/dir/a.txt", "mem:/dir/backup~", "mem:/dir/Cvs"}},
        // Nothing counts as hidden here.
        {false,
         kEnumSkipHiddenFiles | kEnumSkipHiddenDirectories,
         {"mem:/dir/.hidden", "mem:/dir/a/", "mem:/dir/a.txt", "mem:/dir/backup~", "mem:/dir/Cvs",
          "mem:/dir/x.TMP"}},
    };
    for (const ListCase& c : cases)
        EXPECT_EQ(List("mem:/dir", c.recursive, c.filter), c.expected) << c.recursive << " " << c.filter;

    // A folder with nothing under it, and a path that names no node.
    ASSERT_TRUE(MakeFolder("mem:/empty"));
    EXPECT_TRUE(List("mem:/empty", true).empty());
    EXPECT_EQ(List("mem:/nothing", true), std::vector<std::string>{"<failed>"});

    // A relative path lists relative names.
    dynamic_array<DirectoryEntry> out;
    FileEntry relative;
    relative.Init("dir/a", m_Memory);
    ASSERT_TRUE(m_Memory->Enumerate(relative, out, true, nullptr, 0));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0].path, "dir/a/inner");
    EXPECT_FALSE(out[0].isDirectory);
    EXPECT_FALSE(out[0].isHidden);
    EXPECT_EQ(out[0].lastModified.ticks, 0);
}

TEST_F(MemoryFileSystemTree, AListingThatWouldCutAPathFailsAndSaysWhy)
{
    // Added names are not bound by the entry's path limit; a cut one would name another file.
    const std::string longName = "long/" + std::string(kFileMaxPathLength, 'n');
    ASSERT_TRUE(m_Memory->AddFile(longName.c_str(), nullptr, 0, false));
    ASSERT_TRUE(WriteFile("mem:/short", "s"));
    LogCapture capture;
    dynamic_array<DirectoryEntry> out;
    FileEntry root("mem:/");
    EXPECT_FALSE(m_Memory->Enumerate(root, out, true, nullptr, 0));
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_NE(entries[0].message.find("longer than 1039"), std::string::npos);
    for (const DirectoryEntry& item : out)
        EXPECT_LE(std::string(item.path).size(), kFileMaxPathLength);
}
} // namespace
