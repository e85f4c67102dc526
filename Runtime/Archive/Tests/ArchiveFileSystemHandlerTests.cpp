#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Archive/ArchiveFileSystemHandler.h"
#include "Runtime/Archive/Tests/MountedArchiveFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class ArchiveHandlerTest : public MountedArchiveFixture
{
protected:
    // An entry of this handler, bound the way its owners bind them.
    void Bind(FileEntry& entry, ArchiveFileSystemHandler& handler, const std::string& path)
    {
        entry.Init(path.c_str(), &handler);
    }

    std::vector<std::string> List(ArchiveFileSystemHandler& handler, const std::string& path, bool recursive,
                                  std::uint32_t filter = 0, bool* result = nullptr)
    {
        FileEntry entry;
        Bind(entry, handler, path);
        dynamic_array<DirectoryEntry> listing;
        std::uint64_t context = 0;
        const bool listed = handler.Enumerate(entry, listing, recursive, &context, filter);
        if (result != nullptr)
            *result = listed;
        std::vector<std::string> paths;
        for (const DirectoryEntry& item : listing)
        {
            paths.push_back(item.path);
            EXPECT_FALSE(item.isHidden);
            EXPECT_FALSE(item.isSymLink);
        }
        return paths;
    }

    std::string ReadNode(ArchiveFileSystemHandler& handler, const std::string& path)
    {
        FileEntry entry;
        Bind(entry, handler, path);
        return ReadAll(entry);
    }

    static std::string ReadAll(const FileEntry& entry)
    {
        FileAccessor file;
        if (!file.Open(entry, kFileRead, 0))
            return "<unreadable>";
        std::string bytes(static_cast<size_t>(file.GetFileLength()), '\0');
        std::uint64_t read = 0;
        if (!bytes.empty() && (!file.Read(bytes.size(), bytes.data(), &read) || read != bytes.size()))
            return "<short read>";
        return bytes;
    }
};

TEST_F(ArchiveHandlerTest, MountedFileServesItsNodesAsReadOnlyFiles)
{
    const std::string level = PatternBytes(1000, 1);
    const std::string path = WriteArchive(
        "bundle.moxel", {{"level0", level}, {"sub", "", kArchiveNodeDirectory}, {"sub/asset", "abc"}});
    ArchiveFileSystemHandler handler("archive:/");
    EXPECT_STREQ(handler.GetPrefix().c_str(), "archive:");
    ASSERT_TRUE(handler.MountArchiveFile(path.c_str(), "CAB-1/"));
    EXPECT_TRUE(handler.HasArchives());

    FileEntry entry;
    Bind(entry, handler, "archive:/CAB-1/level0");
    EXPECT_TRUE(handler.Exists(entry));
    EXPECT_FALSE(handler.IsDirectory(entry));
    EXPECT_EQ(handler.Size(entry), 1000u);
    EXPECT_EQ(ReadAll(entry), level);
    // The prefix is matched with or without its slash.
    EXPECT_EQ(ReadNode(handler, "archive:CAB-1/level0"), level);
    EXPECT_EQ(ReadNode(handler, "archive:/CAB-1/sub/asset"), "abc");

    FileEntry folder;
    Bind(folder, handler, "archive:/CAB-1/sub");
    EXPECT_TRUE(handler.IsDirectory(folder));

    FileEntry missing;
    Bind(missing, handler, "archive:/CAB-1/nothing");
    EXPECT_FALSE(handler.Exists(missing));
    EXPECT_EQ(handler.Size(missing), 0u);
    FileAccessor none;
    EXPECT_FALSE(none.Open(missing, kFileRead, 0));

    // Nothing can be written or changed, and the error stays as it was.
    const FilePermission writeModes[] = {kFileWrite, kFileReadWrite, kFileAppend};
    for (FilePermission mode : writeModes)
    {
        entry.error = kFileErrorNone;
        EXPECT_FALSE(handler.Open(entry, mode, 0)) << mode;
        EXPECT_EQ(entry.error, kFileErrorNone) << mode;
    }
    EXPECT_FALSE(handler.Delete(entry, false));
    EXPECT_FALSE(handler.CreateDirectory(entry));
    EXPECT_FALSE(handler.SetFileFlags(entry, 1, 1));
    EXPECT_EQ(handler.GetFileFlags(entry), 0u);
    EXPECT_EQ(entry.error, kFileErrorNone);
    EXPECT_FALSE(handler.Move(entry, missing));
    EXPECT_EQ(entry.error, kFileErrorNotSupported);

    // The parent of a node is found only when it is a node itself.
    core::string parent;
    FileEntry asset;
    Bind(asset, handler, "archive:/CAB-1/sub/asset");
    EXPECT_TRUE(handler.RewritePath(asset, parent));
    EXPECT_STREQ(parent.c_str(), "archive:/CAB-1/sub");
    EXPECT_FALSE(handler.RewritePath(entry, parent));
}

TEST_F(ArchiveHandlerTest, OpenNodeReadsSeeksAndCloses)
{
    const std::string bytes = PatternBytes(100, 2);
    const std::string path = WriteArchive("a.moxel", {{"pad", PatternBytes(77, 3)}, {"n", bytes}});
    ArchiveFileSystemHandler handler("archive:/");
    ASSERT_TRUE(handler.MountArchiveFile(path.c_str(), nullptr));

    FileEntry entry;
    Bind(entry, handler, "archive:/n");
    ASSERT_TRUE(handler.Open(entry, kFileRead, 0));
    ASSERT_NE(entry.nativeHandle, nullptr);
    EXPECT_EQ(handler.Size(entry), 100u);

    struct SeekCase
    {
        std::int64_t offset;
        FileOrigin origin;
        bool succeeds;
        std::uint64_t position; // after the call
    };
    const SeekCase seeks[] = {
        {10, kFileBegin, true, 10},    {5, kFileCurrent, true, 15},   {1, kFileEnd, true, 99},
        {0, kFileEnd, true, 100},      {101, kFileBegin, false, 100}, {-1, kFileBegin, false, 100},
        {-30, kFileCurrent, true, 70},
    };
    for (const SeekCase& c : seeks)
    {
        EXPECT_EQ(handler.Seek(entry, c.offset, c.origin), c.succeeds) << c.offset << " from " << c.origin;
        EXPECT_EQ(handler.Tell(entry), c.position) << c.offset << " from " << c.origin;
    }

    char buffer[64];
    std::uint64_t read = 0;
    ASSERT_TRUE(handler.Read(entry, 40, buffer, &read));
    EXPECT_EQ(std::string(buffer, read), bytes.substr(70, 30));
    ASSERT_TRUE(handler.ReadAt(entry, 5, 10, buffer, &read));
    EXPECT_EQ(std::string(buffer, read), bytes.substr(5, 10));
    EXPECT_FALSE(handler.ReadAt(entry, 101, 1, buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(handler.Write(entry, 1, buffer, &read));
    EXPECT_FALSE(handler.Truncate(entry, 0));

    entry.error = kFileErrorOther;
    EXPECT_TRUE(handler.Close(entry));
    EXPECT_EQ(entry.nativeHandle, nullptr);
    EXPECT_EQ(entry.error, kFileErrorNone);
    EXPECT_FALSE(handler.Close(entry));
    EXPECT_FALSE(handler.Read(entry, 1, buffer, &read));
    EXPECT_EQ(handler.Tell(entry), 0u);
}

TEST_F(ArchiveHandlerTest, PrefixMatchesOnlyAtAFolderBoundary)
{
    ASSERT_TRUE(m_Folder.MakeDirectory("Data"));
    const std::string path = WriteArchive("Data/data.moxel3d", {{"level0", "L"}});
    ArchiveFileSystemHandler handler("/game/Data/");
    ASSERT_TRUE(handler.MountArchiveFile(path.c_str(), nullptr));
    const std::string mountPath = m_Folder / "Data";

    struct Case
    {
        std::string path;
        bool claimed;
        std::string relative;
    };
    const Case cases[] = {
        {"/game/Data/level0", true, "level0"},
        {"/game/Data", true, ""},
        {"/game/Data/", true, ""},
        {"/game/DataX/level0", false, "game/DataX/level0"},
        {mountPath + "/level0", true, "level0"},
        {mountPath + "Other/level0", false, (mountPath + "Other/level0").substr(1)},
        {"relative", false, "relative"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(handler.ClaimsPath(c.path.c_str()), c.claimed) << c.path;
        EXPECT_EQ(handler.IsAbsolute(c.path.c_str()), c.claimed) << c.path;
        EXPECT_EQ(std::string(handler.GetRelativePath(c.path.c_str())), c.relative) << c.path;
    }
    EXPECT_STREQ(handler.ToAbsolute("a/b").c_str(), "/game/Data/a/b");
    EXPECT_EQ(ReadNode(handler, "/game/Data/level0"), "L");
    EXPECT_EQ(ReadNode(handler, "/game/DataX/level0"), "<unreadable>");

    // An empty prefix claims every path.
    ArchiveFileSystemHandler everything("");
    EXPECT_TRUE(everything.ClaimsPath("anything/at/all"));
    EXPECT_STREQ(everything.GetName(), "Archive");
}

TEST_F(ArchiveHandlerTest, ListsFoldersInKeyOrder)
{
    const std::string path = WriteArchive("list.moxel", {
                                                            {"d", "", kArchiveNodeDirectory},
                                                            {"d.txt", "x"},
                                                            {"d-e", "x"},
                                                            {"d/a", "x"},
                                                            {"d/b", "", kArchiveNodeDirectory},
                                                            {"d/b/c", "x"},
                                                            {"db", "x"},
                                                        });
    ArchiveFileSystemHandler handler("archive:/");
    ArchiveFileSystemHandler empty("archive:/");
    bool listed = true;
    EXPECT_TRUE(List(empty, "archive:/", false, 0, &listed).empty());
    EXPECT_FALSE(listed);

    ASSERT_TRUE(handler.MountArchiveFile(path.c_str(), nullptr));
    const std::string base = m_Folder.Path();
    using Paths = std::vector<std::string>;
    EXPECT_EQ(List(handler, "archive:/d", false), (Paths{base + "/d/a", base + "/d/b"}));
    EXPECT_EQ(List(handler, "archive:/d/", false), (Paths{base + "/d/a", base + "/d/b"}));
    EXPECT_EQ(List(handler, "archive:/d", true), (Paths{base + "/d/a", base + "/d/b", base + "/d/b/c"}));
    // A path the handler does not call absolute lists bare keys.
    EXPECT_EQ(List(handler, "d", false), (Paths{"d/a", "d/b"}));
    EXPECT_EQ(List(handler, "archive:/", false),
              (Paths{base + "/d", base + "/d-e", base + "/d.txt", base + "/db"}));

    EXPECT_TRUE(List(handler, "archive:/d/a/none", false, 0, &listed).empty());
    EXPECT_FALSE(listed);
    EXPECT_TRUE(List(handler, "archive:/d/a", false, 0, &listed).empty());
    EXPECT_TRUE(listed);
}

// A listed path that would not fit a file-system path fails the listing instead of naming a
// cut, different item.
TEST_F(ArchiveHandlerTest, ListingPathsThatDoNotFitFailTheListing)
{
    const std::string longName = "d/" + std::string(kFileMaxPathLength - 10, 'n');
    const std::string path = WriteArchive("long.moxel", {{"d", "", kArchiveNodeDirectory}, {longName, "x"}});
    ArchiveFileSystemHandler handler("archive:/");
    ASSERT_TRUE(handler.MountArchiveFile(path.c_str(), nullptr));
    bool listed = true;
    EXPECT_TRUE(List(handler, "archive:/d", false, 0, &listed).empty());
    EXPECT_FALSE(listed);
    // As bare keys the same items fit.
    EXPECT_EQ(List(handler, "d", false, 0, &listed), std::vector<std::string>{longName});
    EXPECT_TRUE(listed);
}

TEST_F(ArchiveHandlerTest, FiltersApplyToNamesButNeverToHiddenBits)
{
    const std::string path = WriteArchive("filter.moxel", {
                                                              {".hidden", "x"},
                                                              {"CVS", "", kArchiveNodeDirectory},
                                                              {"a.TMP", "x"},
                                                              {"b.tmp", "", kArchiveNodeDirectory},
                                                              {"keep", "x"},
                                                              {"notes~", "x"},
                                                          });
    ArchiveFileSystemHandler handler("archive:/");
    ASSERT_TRUE(handler.MountArchiveFile(path.c_str(), nullptr));
    const std::string base = m_Folder.Path() + "/";
    using Paths = std::vector<std::string>;
    struct Case
    {
        std::uint32_t filter;
        Paths expected;
    };
    const Case cases[] = {
        {kEnumSkipHiddenFiles | kEnumSkipHiddenDirectories,
         {base + ".hidden", base + "CVS", base + "a.TMP", base + "b.tmp", base + "keep", base + "notes~"}},
        {kEnumSkipSpecialNames, {base + "a.TMP", base + "b.tmp", base + "keep"}},
        {kEnumSkipTempFiles,
         {base + ".hidden", base + "CVS", base + "b.tmp", base + "keep", base + "notes~"}},
        {kEnumSkipSpecialNames | kEnumSkipTempFiles, {base + "b.tmp", base + "keep"}},
        {kEnumSkipVisibleFiles, {base + "CVS", base + "b.tmp"}},
        {kEnumSkipVisibleDirectories, {base + ".hidden", base + "a.TMP", base + "keep", base + "notes~"}},
    };
    // Listing the root needs no folder node.
    for (const Case& c : cases)
        EXPECT_EQ(List(handler, "archive:/", false, c.filter), c.expected) << c.filter;
}

TEST_F(ArchiveHandlerTest, RemovingAnArchiveKeepsOtherArchivesNodesOfTheSameKey)
{
    const std::string first = WriteArchive("first.moxel", {{"x", "first"}, {"only-first", "1"}});
    const std::string second = WriteArchive("second.moxel", {{"x", "second"}});
    ArchiveFileSystemHandler handler("archive:/");
    ASSERT_TRUE(handler.MountArchiveFile(first.c_str(), nullptr));
    ASSERT_TRUE(handler.MountArchiveFile(second.c_str(), nullptr));
    EXPECT_EQ(ReadNode(handler, "archive:/x"), "second");

    EXPECT_TRUE(handler.UnmountArchiveFile(second.c_str()));
    EXPECT_EQ(ReadNode(handler, "archive:/x"), "first");
    EXPECT_FALSE(handler.UnmountArchiveFile(second.c_str()));

    // Mounting again puts it back in front; removing the earlier one leaves it serving.
    ASSERT_TRUE(handler.MountArchiveFile(second.c_str(), nullptr));
    EXPECT_TRUE(handler.UnmountArchiveFile(first.c_str()));
    EXPECT_EQ(ReadNode(handler, "archive:/x"), "second");
    EXPECT_EQ(ReadNode(handler, "archive:/only-first"), "<unreadable>");
    EXPECT_TRUE(handler.UnmountArchiveFile(second.c_str()));
    EXPECT_FALSE(handler.HasArchives());
    EXPECT_EQ(ReadNode(handler, "archive:/x"), "<unreadable>");
}

TEST_F(ArchiveHandlerTest, AddedReadersAreCountedPerListing)
{
    const std::string path = WriteArchive("added.moxel", {{"a", "bytes"}});
    ArchiveStorageReader* reader = OpenReader(path, "CAB-9/");
    ASSERT_NE(reader, nullptr);
    ArchiveFileSystemHandler handler("archive:/");
    EXPECT_TRUE(handler.RemoveArchive(reader)); // not mounted: nothing happens
    EXPECT_FALSE(handler.HasArchives());

    EXPECT_TRUE(handler.AddArchive(reader));
    EXPECT_TRUE(handler.AddArchive(reader));
    EXPECT_TRUE(handler.RemoveArchive(reader));
    EXPECT_TRUE(handler.HasArchives());
    EXPECT_EQ(ReadNode(handler, "archive:/CAB-9/a"), "bytes");

    // An open stream holds its own reference while the reader is taken out.
    FileEntry entry;
    Bind(entry, handler, "archive:/CAB-9/a");
    ASSERT_TRUE(handler.Open(entry, kFileRead, 0));
    EXPECT_EQ(reader->GetRefCount(), 2);
    EXPECT_TRUE(handler.RemoveArchive(reader));
    EXPECT_FALSE(handler.HasArchives());
    char buffer[8];
    std::uint64_t read = 0;
    ASSERT_TRUE(handler.Read(entry, sizeof(buffer), buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "bytes");
    EXPECT_TRUE(handler.Close(entry));
    EXPECT_EQ(reader->GetRefCount(), 1);
    EXPECT_EQ(reader->GetOpenCount(), 0);
    reader->Release();
}

TEST_F(ArchiveHandlerTest, UnmountingWhileANodeIsOpenKeepsTheStreamReading)
{
    const std::string bytes = PatternBytes(500, 4);
    const std::string path = WriteArchive("open.moxel", {{"n", bytes}});
    ArchiveFileSystemHandler handler("archive:/");
    ASSERT_TRUE(handler.MountArchiveFile(path.c_str(), nullptr));
    FileEntry entry;
    Bind(entry, handler, "archive:/n");
    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kFileRead, 0));
    EXPECT_TRUE(handler.UnmountArchiveFile(path.c_str()));
    EXPECT_FALSE(handler.Exists(entry));

    std::string got(bytes.size(), '\0');
    std::uint64_t read = 0;
    ASSERT_TRUE(file.Read(got.size(), got.data(), &read));
    EXPECT_EQ(read, bytes.size());
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(file.Close());
}

TEST_F(ArchiveHandlerTest, MountFailuresAreReported)
{
    ASSERT_TRUE(m_Folder.MakeFile("not-an-archive", "plain text, no signature"));
    const std::string valid = WriteArchive("valid.moxel", {{"a", "x"}});
    ArchiveFileSystemHandler handler("archive:/");
    LogCapture log;
    struct Case
    {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {m_Folder / "missing.moxel", "Unable to open archive file"},
        {m_Folder / "not-an-archive", "Unable to read header from archive file"},
    };
    for (const Case& c : cases)
    {
        const size_t before = log.Entries().size();
        EXPECT_FALSE(handler.MountArchiveFile(c.path.c_str(), nullptr)) << c.path;
        const auto entries = log.Entries();
        ASSERT_GT(entries.size(), before) << c.path;
        EXPECT_NE(entries.back().message.find(c.message), std::string::npos) << entries.back().message;
    }
    EXPECT_FALSE(handler.HasArchives());

    ASSERT_TRUE(handler.MountArchiveFile(valid.c_str(), nullptr));
    EXPECT_FALSE(handler.MountArchiveFile(valid.c_str(), nullptr));
    EXPECT_EQ(ReadNode(handler, "archive:/a"), "x");
    EXPECT_TRUE(handler.UnmountArchiveFile(valid.c_str()));
    EXPECT_FALSE(handler.UnmountArchiveFile(valid.c_str()));
    EXPECT_FALSE(handler.UnmountArchiveFile(""));
}

// Keys are the node prefix followed by the node path; keys that would step out of the archive's
// folder are refused, so neither lookups nor listings can name anything outside it.
TEST_F(ArchiveHandlerTest, NodeKeysNeverLeaveTheArchive)
{
    const std::string path = WriteArchive("escape.moxel", {{"secret", "s"}, {"fine", "f"}});
    ArchiveStorageReader* reader = OpenReader(path, "../");
    ASSERT_NE(reader, nullptr);
    ArchiveFileSystemHandler handler("archive:/");
    {
        LogCapture log;
        ASSERT_TRUE(handler.AddArchive(reader));
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_NE(entries[0].message.find("../secret"), std::string::npos) << entries[0].message;
    }
    EXPECT_EQ(ReadNode(handler, "archive:/../secret"), "<unreadable>");
    EXPECT_EQ(ReadNode(handler, "archive:/secret"), "<unreadable>");
    EXPECT_TRUE(List(handler, "archive:/", true).empty());
    handler.RemoveArchive(reader);
    reader->Release();

    ArchiveStorageReader* plain = OpenReader(path, "CAB/");
    ASSERT_NE(plain, nullptr);
    ASSERT_TRUE(handler.AddArchive(plain));
    EXPECT_EQ(ReadNode(handler, "archive:/CAB/secret"), "s");
    // Dot components are not resolved: they match no key.
    EXPECT_EQ(ReadNode(handler, "archive:/CAB/../CAB/secret"), "<unreadable>");
    EXPECT_EQ(ReadNode(handler, "archive:/CAB/./fine"), "<unreadable>");
    handler.RemoveArchive(plain);
    plain->Release();
}

// Lookups, opens and reads on several threads while another thread adds and removes a second
// archive that shadows one of the nodes.
TEST_F(ArchiveHandlerTest, ConcurrentReadersAndMounts)
{
    const std::string stableBytes = PatternBytes(300, 5);
    const std::string stable = WriteArchive("stable.moxel", {{"s", stableBytes}, {"x", "stable"}});
    const std::string shadow = WriteArchive("shadow.moxel", {{"x", "shadow"}});
    ArchiveFileSystemHandler handler("archive:/");
    ASSERT_TRUE(handler.MountArchiveFile(stable.c_str(), nullptr));

    std::atomic<bool> failed{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
    {
        readers.emplace_back(
            [&]
            {
                for (int i = 0; i < 40; ++i)
                {
                    if (ReadNode(handler, "archive:/s") != stableBytes)
                        failed = true;
                    const std::string x = ReadNode(handler, "archive:/x");
                    if (x != "stable" && x != "shadow")
                        failed = true;
                }
            });
    }
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_TRUE(handler.MountArchiveFile(shadow.c_str(), nullptr));
        EXPECT_TRUE(handler.UnmountArchiveFile(shadow.c_str()));
    }
    for (std::thread& thread : readers)
        thread.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(ReadNode(handler, "archive:/x"), "stable");
}
} // namespace
