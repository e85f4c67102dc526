#include <string>

#include <gtest/gtest.h>

#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/Tests/RecordingFileSystemHandler.h"

namespace
{
TEST(FileSystemHandlerDefaultsTest, UnsupportedOperationsSetNotSupported)
{
    RecordingHandler handler("x:/");
    FileEntry other;
    using Operation = bool (*)(RecordingHandler&, FileEntry&, FileEntry&);
    const Operation unsupported[] = {
        [](RecordingHandler& h, FileEntry& e, FileEntry&) { return h.GetFileFlags(e) != 0; },
        [](RecordingHandler& h, FileEntry& e, FileEntry&) { return h.FileSystemHandler::IsSymLink(e); },
        [](RecordingHandler& h, FileEntry& e, FileEntry&) { return h.GetLastModified(e).ticks != 0; },
        [](RecordingHandler& h, FileEntry& e, FileEntry&) { return h.IsLocked(e); },
        [](RecordingHandler& h, FileEntry& e, FileEntry& o) { return h.Canonicalize(e, o); },
        [](RecordingHandler& h, FileEntry& e, FileEntry&)
        { return h.FileSystemHandler::Lock(e, kFileLockShared); },
        [](RecordingHandler& h, FileEntry& e, FileEntry& o) { return h.CopyFile(e, o); },
        [](RecordingHandler& h, FileEntry& e, FileEntry& o) { return h.FileSystemHandler::Move(e, o); },
        [](RecordingHandler& h, FileEntry& e, FileEntry&) { return h.ConditionalExists(e, false); },
        [](RecordingHandler& h, FileEntry& e, FileEntry&) { return h.SetFileTime(e); },
        [](RecordingHandler& h, FileEntry& e, FileEntry&) { return h.UnsupportedOperation(e); },
    };
    for (size_t i = 0; i < std::size(unsupported); ++i)
    {
        FileEntry entry;
        EXPECT_FALSE(unsupported[i](handler, entry, other)) << i;
        EXPECT_EQ(entry.error, kFileErrorNotSupported) << i;
    }

    // These refuse without claiming to be unsupported.
    FileEntry entry;
    FileLocationInfo location;
    EXPECT_FALSE(handler.GetLocationInfo(entry, location));
    EXPECT_FALSE(handler.SetFileFlags(entry, 1, 1));
    EXPECT_FALSE(handler.CreateFile(entry));
    core::string parent;
    EXPECT_FALSE(handler.RewritePath(entry, parent));
    EXPECT_EQ(entry.error, kFileErrorNone);
    const FileStorageInfo info = handler.GetStorageInfo(entry);
    for (std::uint32_t value : info.values)
        EXPECT_EQ(value, 0u);
    EXPECT_EQ(handler.GetLastPathComponent("a/b"), nullptr);
    EXPECT_STREQ(handler.FileSystemHandler::GetName(), "");
}

TEST(FileSystemHandlerDefaultsTest, DeleteRecursiveDeletesWithRecursionSet)
{
    RecordingHandler handler("x:/");
    FileEntry entry;
    entry.Init("x:/dir", &handler);
    handler.files["x:/dir"] = "";
    EXPECT_TRUE(handler.DeleteRecursive(entry));
    EXPECT_EQ(handler.deleted, std::vector<std::string>{"x:/dir(recursive)"});
}

TEST(LocalFileSystemHandlerTest, LocalDefaults)
{
    RecordingLocalHandler local;
    EXPECT_TRUE(local.ClaimsPath("anything"));
    EXPECT_TRUE(local.ClaimsPath("archive:/x"));
    EXPECT_TRUE(local.IsAbsolute("/a"));
    EXPECT_FALSE(local.IsAbsolute("a/b"));
    EXPECT_FALSE(local.IsAbsolute(""));
    EXPECT_FALSE(local.IsAbsolute(nullptr));
    EXPECT_STREQ(local.GetName(), "Local");

    FileEntry entry;
    entry.Init("/f", &local);
    EXPECT_EQ(entry.owner, &local);
    EXPECT_EQ(entry.io, &local);
    local.files["/f"] = "";
    // The flag makes the local handler answer that the file is not there.
    EXPECT_TRUE(local.LocalFileSystemHandler::ConditionalExists(entry, false));
    EXPECT_FALSE(local.LocalFileSystemHandler::ConditionalExists(entry, true));

    EXPECT_STREQ(local.LocalFileSystemHandler::GetManagedFolder().c_str(), "");
    EXPECT_STREQ(local.GetDataFolder().c_str(), "");
    EXPECT_STREQ(local.GetUserCacheFolder().c_str(), "");
    EXPECT_STREQ(local.GetUserConfigFolder().c_str(), "");
    EXPECT_STREQ(local.GetExtraFolder().c_str(), "");
    EXPECT_STREQ(local.GetLastErrorText().c_str(), "");
    EXPECT_EQ(local.GetUserDataFolder().get_memory_label(), kMemString);
    EXPECT_EQ(local.ExtraQuery(), 0u);
}

TEST(EnumerateFilterTest, EachBitExcludesItsKindOfItem)
{
    struct Case
    {
        const char* name;
        bool isDirectory;
        std::uint32_t filter;
        bool excluded;
    };
    const Case cases[] = {
        {".hidden", false, 0, false},
        {".hidden", false, kEnumSkipHiddenFiles, true},
        {".hidden", true, kEnumSkipHiddenFiles, false},
        {".git", true, kEnumSkipHiddenDirectories, true},
        {".git", false, kEnumSkipHiddenDirectories, false},
        {"file", false, kEnumSkipVisibleFiles, true},
        {".file", false, kEnumSkipVisibleFiles, false},
        {"dir", true, kEnumSkipVisibleDirectories, true},
        {"dir", false, kEnumSkipVisibleDirectories, false},
        {".dir", true, kEnumSkipVisibleDirectories, false},
        {".x", true, kEnumSkipSpecialNames, true},
        {"CVS", true, kEnumSkipSpecialNames, true},
        {"cvs", false, kEnumSkipSpecialNames, true},
        {"cvsroot", false, kEnumSkipSpecialNames, false},
        {"backup~", false, kEnumSkipSpecialNames, true},
        {"~start", false, kEnumSkipSpecialNames, false},
        {"save.TMP", false, kEnumSkipTempFiles, true},
        {"save.tmp", true, kEnumSkipTempFiles, false},
        {"savetmp", false, kEnumSkipTempFiles, false},
        {".tmp", false, kEnumSkipTempFiles, true},
        {"a.tmp.txt", false, kEnumSkipTempFiles, false},
        {"file", false, kEnumSkipHiddenFiles | kEnumSkipHiddenDirectories | kEnumSkipVisibleDirectories,
         false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsExcludedByEnumerateFilter(c.name, c.isDirectory, c.filter), c.excluded)
            << c.name << (c.isDirectory ? " (dir) " : " (file) ") << c.filter;
    }
}
} // namespace
