#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/VirtualFileSystem/Memory/Tests/MemoryFileSystemFixture.h"

namespace
{
using MemoryFileSystemTest = MemoryFileSystemFixture;

TEST_F(MemoryFileSystemTest, PathsNameOneNodeWhateverTheLetterCaseAndSlashes)
{
    ASSERT_TRUE(WriteFile("mem:/Dir/File.TXT", "abc"));
    const char* spellings[] = {"mem:/Dir/File.TXT", "mem://dir/file.txt/", "mem:/DIR/FILE.txt",
                               "x/mem:/dir/File.txt", "mem:\\dir\\file.txt"};
    for (const char* path : spellings)
    {
        FileEntry entry(path);
        EXPECT_EQ(entry.owner, m_Memory) << path;
        EXPECT_TRUE(entry.Exists()) << path;
        EXPECT_FALSE(entry.IsDirectory()) << path;
        EXPECT_EQ(entry.GetSize(), 3u) << path;
        EXPECT_EQ(ReadFile(path), "abc") << path;
    }
    // Another spelling writes the same file; a doubled slash inside is another name.
    ASSERT_TRUE(WriteFile("mem://DIR//file.TXT/", "zz"));
    EXPECT_EQ(ReadFile("mem:/Dir/File.TXT"), "abc");
    ASSERT_TRUE(WriteFile("mem://dir/FILE.TXT/", "xy"));
    EXPECT_EQ(ReadFile("mem:/Dir/File.TXT"), "xy");

    // The letter case it was created in is what a listing shows.
    FileEntry folder("mem:/dir");
    ASSERT_TRUE(folder.CreateDirectory());
    EXPECT_EQ(List("mem:/dir", false), (std::vector<std::string>{"mem:/Dir/File.TXT"}));
    EXPECT_EQ(List("mem:/DIR/", false), (std::vector<std::string>{"mem:/Dir/File.TXT"}));
    // Without a "mem:" path the memory handler is not asked.
    EXPECT_NE(FileEntry("Dir/File.TXT").owner, m_Memory);
}

TEST_F(MemoryFileSystemTest, PrefixRules)
{
    EXPECT_TRUE(m_Memory->ClaimsPath("mem:/a"));
    EXPECT_TRUE(m_Memory->ClaimsPath("x/mem:/a"));
    EXPECT_TRUE(m_Memory->ClaimsPath("mem:"));
    EXPECT_FALSE(m_Memory->ClaimsPath("/mem/a"));
    EXPECT_TRUE(m_Memory->IsAbsolute("mem:/a"));
    EXPECT_FALSE(m_Memory->IsAbsolute("x/mem:/a"));
    EXPECT_EQ(std::string(m_Memory->ToAbsolute("a/b").c_str()), "mem:/a/b");
    EXPECT_EQ(std::string(m_Memory->ToAbsolute("mem:/a").c_str()), "mem:/mem:/a");
    EXPECT_STREQ(m_Memory->GetName(), "Memory");
    EXPECT_STREQ(m_Memory->GetLastPathComponent("mem:/a/b.txt"), "b.txt");
    EXPECT_STREQ(m_Memory->GetLastPathComponent("a\\b"), "b");

    // A private instance without a prefix names nodes by the path itself.
    MemoryFileSystem plain("");
    EXPECT_TRUE(plain.ClaimsPath("anything"));
    ASSERT_TRUE(plain.AddFile("/Archive.bin", nullptr, 0, false));
    FileEntry entry;
    entry.Init("archive.BIN", &plain);
    EXPECT_TRUE(entry.Exists());
    EXPECT_FALSE(plain.HasOnlyRoot());
}

TEST_F(MemoryFileSystemTest, WritingCreatesOnlyTheFileNotItsFolders)
{
    ASSERT_TRUE(WriteFile("mem:/a/b/c.txt", "1"));
    EXPECT_TRUE(Exists("mem:/a/b/c.txt"));
    EXPECT_FALSE(Exists("mem:/a/b"));
    EXPECT_FALSE(Exists("mem:/a"));
    EXPECT_EQ(List("mem:/a", true), std::vector<std::string>{"<failed>"});
    EXPECT_TRUE(List("mem:/", false).empty());
    EXPECT_EQ(List("mem:/", true), std::vector<std::string>{"mem:/a/b/c.txt"});
    // The root always exists and is a folder.
    EXPECT_TRUE(Exists("mem:/"));
    EXPECT_TRUE(FileEntry("mem:").IsDirectory());
}

TEST_F(MemoryFileSystemTest, OpenModes)
{
    ASSERT_TRUE(WriteFile("mem:/ten", "0123456789"));
    {
        FileAccessor append;
        ASSERT_TRUE(append.OpenPath("mem:/ten", kFileAppend, 0));
        EXPECT_EQ(append.Tell(), 10u);
        EXPECT_TRUE(append.Write(2, "ab", nullptr));
    }
    EXPECT_EQ(ReadFile("mem:/ten"), "0123456789ab");
    {
        FileAccessor readWrite;
        ASSERT_TRUE(readWrite.OpenPath("mem:/ten", kFileReadWrite, 0));
        EXPECT_EQ(readWrite.Tell(), 0u);
        EXPECT_EQ(readWrite.GetFileLength(), 12u);
        EXPECT_TRUE(readWrite.WriteAt(1, 1, "X", nullptr));
        EXPECT_TRUE(readWrite.Truncate(5));
    }
    EXPECT_EQ(ReadFile("mem:/ten"), "0X234");
    {
        FileAccessor write;
        ASSERT_TRUE(write.OpenPath("mem:/ten", kFileWrite, 0));
        EXPECT_EQ(write.GetFileLength(), 0u);
        // A reading accessor over a writer's stream refuses reads.
        char c;
        EXPECT_FALSE(write.Read(1, &c, nullptr));
    }
    EXPECT_EQ(ReadFile("mem:/ten"), "");

    // Reading a missing file, a folder, and modes out of range.
    FileAccessor missing;
    EXPECT_FALSE(missing.OpenPath("mem:/missing", kFileRead, 0));
    EXPECT_EQ(missing.GetEntry().error, kFileErrorNone);
    EXPECT_FALSE(Exists("mem:/missing"));

    FileEntry folder("mem:/folder");
    ASSERT_TRUE(folder.CreateDirectory());
    FileAccessor folderReader;
    ASSERT_TRUE(folderReader.Open(folder, kFileRead, 0));
    EXPECT_EQ(folderReader.GetFileLength(), 0u);
    char c;
    std::uint64_t count = 1;
    EXPECT_TRUE(folderReader.Read(1, &c, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(folderReader.Close());
    FileAccessor folderWriter;
    EXPECT_FALSE(folderWriter.Open(folder, kFileWrite, 0));
    EXPECT_TRUE(folder.IsDirectory());

    FileAccessor badMode;
    EXPECT_FALSE(badMode.OpenPath("mem:/ten", static_cast<FilePermission>(4), 0));
    EXPECT_FALSE(badMode.OpenPath("mem:/ten", static_cast<FilePermission>(-1), 0));
}

TEST_F(MemoryFileSystemTest, OnlyOneWriterAtATime)
{
    ASSERT_TRUE(WriteFile("mem:/f", "old"));
    FileAccessor writer;
    ASSERT_TRUE(writer.OpenPath("mem:/f", kFileReadWrite, 0));
    EXPECT_TRUE(FileEntry("mem:/f").IsLocked());

    FileAccessor second;
    EXPECT_FALSE(second.OpenPath("mem:/f", kFileWrite, 0));
    EXPECT_EQ(second.GetEntry().error, kFileErrorNone);
    EXPECT_FALSE(second.OpenPath("mem:/F", kFileAppend, 0));
    FileAccessor reader;
    EXPECT_FALSE(reader.OpenPath("mem:/f", kFileRead, 0));
    // The refused write open did not empty the file.
    EXPECT_EQ(writer.GetFileLength(), 3u);

    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(FileEntry("mem:/f").IsLocked());
    EXPECT_TRUE(second.OpenPath("mem:/f", kFileWrite, 0));
    EXPECT_TRUE(second.Close());
    EXPECT_TRUE(reader.OpenPath("mem:/f", kFileRead, 0));
}

TEST_F(MemoryFileSystemTest, AReaderOpenedBeforeTheWriterSeesItsWrites)
{
    ASSERT_TRUE(WriteFile("mem:/shared", "abc"));
    FileAccessor reader;
    ASSERT_TRUE(reader.OpenPath("mem:/shared", kFileRead, 0));
    FileAccessor another;
    ASSERT_TRUE(another.OpenPath("mem:/shared", kFileRead, 0));
    FileAccessor writer;
    ASSERT_TRUE(writer.OpenPath("mem:/shared", kFileAppend, 0));
    EXPECT_EQ(m_Memory->GetDataRefCount("mem:/shared"), 4);
    EXPECT_TRUE(writer.Write(3, "def", nullptr));
    char buffer[8] = {};
    std::uint64_t count = 0;
    EXPECT_TRUE(reader.Read(sizeof(buffer), buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "abcdef");
    // Once the writer has gone the file is free again, though the readers still hold it.
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(FileEntry("mem:/shared").IsLocked());
    EXPECT_EQ(ReadFile("mem:/shared"), "abcdef");
    EXPECT_TRUE(WriteFile("mem:/shared", "new", kFileAppend));
    EXPECT_TRUE(reader.Close());
    EXPECT_TRUE(another.Close());
    EXPECT_EQ(m_Memory->GetDataRefCount("mem:/shared"), 1);
    EXPECT_EQ(ReadFile("mem:/shared"), "abcdefnew");
}

TEST_F(MemoryFileSystemTest, AttributesAndQueriesWithoutEffect)
{
    ASSERT_TRUE(WriteFile("mem:/f", "x"));
    FileEntry entry("mem:/f");
    struct FlagCase
    {
        std::uint32_t mask;
        std::uint32_t value;
        std::uint32_t reported;
    };
    const FlagCase cases[] = {{4, 4, 1}, {11, 3, 1}, {4, 0, 0}, {0, 4, 1}, {0xFFFFFFFF, 0, 0}};
    for (const FlagCase& c : cases)
    {
        EXPECT_TRUE(entry.SetFileFlags(c.mask, c.value));
        EXPECT_EQ(entry.GetFileFlags(), c.reported) << c.mask << " " << c.value;
    }
    FileEntry missing("mem:/missing");
    EXPECT_FALSE(missing.SetFileFlags(4, 4));
    EXPECT_EQ(missing.GetFileFlags(), 0u);

    EXPECT_EQ(entry.GetLastModified().ticks, 0);
    EXPECT_FALSE(entry.SetFileTime());
    EXPECT_EQ(entry.GetLastModified().ticks, 0);
    EXPECT_FALSE(entry.IsSymLink());
    EXPECT_FALSE(entry.Lock(kFileLockExclusive, nullptr));
    EXPECT_FALSE(entry.ConditionalExists(false));
    EXPECT_FALSE(entry.DeleteRecursive());
    EXPECT_TRUE(entry.Exists());
    FileEntry canonical;
    EXPECT_FALSE(entry.Canonicalize(canonical));
    // Nothing above left an error code behind.
    EXPECT_EQ(entry.error, kFileErrorNone);

    struct ParentCase
    {
        const char* path;
        const char* parent;
        bool exists;
    };
    const ParentCase parents[] = {{"mem:/top", "mem:", true},
                                  {"mem:/missing/x", "mem:/missing", false},
                                  {"mem:/f/inner", "mem:/f", true}};
    for (const ParentCase& c : parents)
    {
        FileEntry child(c.path);
        core::string parent;
        EXPECT_EQ(m_Memory->RewritePath(child, parent), c.exists) << c.path;
        EXPECT_STREQ(parent.c_str(), c.parent) << c.path;
    }
}

TEST_F(MemoryFileSystemTest, CreateFileAndDirectoryRefuseExistingNodes)
{
    FileEntry file("mem:/new.txt");
    EXPECT_TRUE(file.CreateFile());
    EXPECT_FALSE(file.CreateFile());
    EXPECT_FALSE(file.CreateDirectory());
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_FALSE(file.IsDirectory());

    FileEntry folder("mem:/Sub/Folder");
    EXPECT_TRUE(folder.CreateDirectory());
    EXPECT_FALSE(folder.CreateDirectory());
    EXPECT_FALSE(FileEntry("mem:/sub/folder/").CreateFile());
    EXPECT_FALSE(Exists("mem:/Sub"));
    EXPECT_EQ(List("mem:/", true), (std::vector<std::string>{"mem:/new.txt", "mem:/Sub/Folder/"}));
}

TEST_F(MemoryFileSystemTest, AddedFilesAreMappedInPlace)
{
    char bytes[] = "lent bytes";
    ASSERT_TRUE(m_Memory->AddFile("mem:/lent", bytes, 10, false));
    EXPECT_EQ(ReadFile("mem:/lent"), "lent bytes");
    void* view = nullptr;
    std::uint64_t size = 0;
    ASSERT_TRUE(m_Memory->MapFile("mem:/LENT", &view, &size));
    EXPECT_EQ(view, bytes);
    EXPECT_EQ(size, 10u);
    EXPECT_FALSE(m_Memory->UnmapFile("mem:/lent", bytes + 1));
    EXPECT_FALSE(m_Memory->UnmapFile("mem:/other", view));
    EXPECT_TRUE(m_Memory->UnmapFile("mem:/lent", view));
    EXPECT_FALSE(m_Memory->UnmapFile("mem:/lent", view));

    // Adopted bytes replace the old contents and are freed with the node.
    void* adopted = MOXEL_MALLOC(kMemFile, 4);
    std::memcpy(adopted, "mine", 4);
    ASSERT_TRUE(m_Memory->AddFile("mem:/lent", adopted, 4, true));
    EXPECT_EQ(ReadFile("mem:/lent"), "mine");
    EXPECT_EQ(std::string(bytes), "lent bytes");

    // A file written through a stream is mapped as one view too.
    ASSERT_TRUE(WriteFile("mem:/big", std::string(20000, 'q')));
    ASSERT_TRUE(m_Memory->MapFile("mem:/big", &view, &size));
    EXPECT_EQ(size, 20000u);
    EXPECT_EQ(static_cast<const char*>(view)[19999], 'q');
    EXPECT_TRUE(m_Memory->UnmapFile("mem:/big", view));

    EXPECT_FALSE(m_Memory->MapFile("mem:/missing", &view, &size));
    FileEntry folder("mem:/folder");
    ASSERT_TRUE(folder.CreateDirectory());
    EXPECT_FALSE(m_Memory->MapFile("mem:/folder", &view, &size));
    EXPECT_EQ(m_Memory->GetDataRefCount("mem:/folder"), 0);
}

TEST_F(MemoryFileSystemTest, EntriesServedByDifferentHandlersDoNotMove)
{
    ASSERT_TRUE(WriteFile("mem:/f", "x"));
    FileEntry source("mem:/f");
    FileEntry local("local/f");
    EXPECT_FALSE(source.Move(local));
    EXPECT_EQ(source.error, kFileErrorCrossHandler);
    EXPECT_EQ(ReadFile("mem:/f"), "x");
}
} // namespace
