#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"
#include "Runtime/VirtualFileSystem/Tests/FileSystemTestFixture.h"

namespace
{
using FileEntryTest = FileSystemFixture;

TEST_F(FileEntryTest, SetPathConvertsBackslashesAfterTheHandlersSawThePathAsWritten)
{
    RecordingHandler archive("arc:\\");
    ASSERT_TRUE(m_FileSystem->Mount(&archive));
    FileEntry entry("arc:\\dir\\sub\\file");
    EXPECT_STREQ(entry.GetPath(), "arc:/dir/sub/file");
    EXPECT_EQ(entry.owner, &archive);
    ASSERT_EQ(archive.claimedPaths.size(), 1u);
    EXPECT_EQ(archive.claimedPaths[0], "arc:\\dir\\sub\\file");

    // No other normalisation.
    entry.SetPath("a/./b/../c//");
    EXPECT_STREQ(entry.GetPath(), "a/./b/../c//");
    EXPECT_EQ(entry.owner, m_Local);
    ASSERT_TRUE(m_FileSystem->Unmount(&archive));
}

TEST_F(FileEntryTest, PathsLongerThanTheBufferAreRefusedNotCut)
{
    const std::string longest(kFileMaxPathLength, 'a');
    FileEntry fits(longest.c_str());
    EXPECT_EQ(std::string(fits.GetPath()), longest);
    EXPECT_EQ(fits.owner, m_Local);
    EXPECT_EQ(fits.error, kFileErrorNone);

    // The first 1039 characters name another file: the entry must not reach it.
    m_Local->files[longest] = "not mine";
    const std::string tooLong(2000, 'a');
    FileEntry refused(tooLong.c_str());
    EXPECT_STREQ(refused.GetPath(), "");
    EXPECT_EQ(refused.owner, nullptr);
    EXPECT_EQ(refused.error, kFileErrorOther);
    EXPECT_FALSE(refused.Exists());
    EXPECT_FALSE(refused.Delete(false));
    EXPECT_TRUE(m_Local->deleted.empty());

    FileEntry initialised;
    initialised.Init(tooLong.c_str(), m_Local);
    EXPECT_EQ(initialised.owner, nullptr);
    EXPECT_EQ(initialised.error, kFileErrorOther);

    // A refused binding does not survive a later good one.
    refused.SetPath("ok");
    EXPECT_EQ(refused.error, kFileErrorNone);
    EXPECT_EQ(refused.owner, m_Local);
}

TEST_F(FileEntryTest, EveryBindingIsReleasedOnce)
{
    RecordingHandler archive("arc:/");
    ASSERT_TRUE(m_FileSystem->Mount(&archive));
    {
        FileEntry local("/tmp/a");
        FileEntry other("arc:/b");
        other.error = kFileErrorNotFound;
        other.nativeHandle = &other;
        EXPECT_EQ(m_Local->binds, 1);
        EXPECT_EQ(archive.binds, 1);

        FileEntry copy(other);
        EXPECT_EQ(archive.binds, 2);
        EXPECT_STREQ(copy.GetPath(), "arc:/b");
        EXPECT_EQ(copy.owner, &archive);
        // A copy shares no open file and no error.
        EXPECT_EQ(copy.nativeHandle, nullptr);
        EXPECT_EQ(copy.error, kFileErrorNone);

        copy = copy;
        EXPECT_EQ(archive.binds, 2);
        EXPECT_EQ(archive.releases, 0);

        copy.Assign(local);
        EXPECT_EQ(archive.releases, 1);
        EXPECT_EQ(m_Local->binds, 2);
        EXPECT_EQ(copy.owner, m_Local);
        EXPECT_STREQ(copy.GetPath(), "/tmp/a");

        // Binding afresh releases the old binding first.
        local.SetPath("arc:/c");
        EXPECT_EQ(m_Local->releases, 1);
        EXPECT_EQ(archive.binds, 3);

        FileEntry explicitBinding;
        explicitBinding.Init("x\\y", &archive);
        EXPECT_STREQ(explicitBinding.GetPath(), "x/y");
        EXPECT_EQ(explicitBinding.owner, &archive);
        EXPECT_EQ(archive.claimedPaths.size(), 3u); // Init asks nobody
        explicitBinding.Clear();
        EXPECT_EQ(explicitBinding.owner, nullptr);
        EXPECT_STREQ(explicitBinding.GetPath(), "");
    }
    EXPECT_EQ(archive.binds, archive.releases);
    EXPECT_EQ(m_Local->binds, m_Local->releases);
    ASSERT_TRUE(m_FileSystem->Unmount(&archive));
}

TEST_F(FileEntryTest, EntriesWithoutAHandlerGiveNeutralResults)
{
    FileEntry entry;
    FileEntry other("/x");
    FileLocationInfo location;
    location.bytes[3] = 9;
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_FALSE(entry.IsExistingDirectory());
    EXPECT_FALSE(entry.IsSymLink());
    EXPECT_EQ(entry.GetSize(), 0u);
    EXPECT_EQ(entry.GetLastModified().ticks, 0);
    EXPECT_FALSE(entry.SetFileTime());
    EXPECT_EQ(entry.GetFileFlags(), 0u);
    EXPECT_FALSE(entry.SetFileFlags(1, 1));
    EXPECT_FALSE(entry.CreateFile());
    EXPECT_FALSE(entry.CreateDirectory());
    EXPECT_FALSE(entry.Delete(true));
    EXPECT_FALSE(entry.DeleteRecursive());
    EXPECT_FALSE(entry.Canonicalize(other));
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_FALSE(entry.ConditionalExists(false));
    EXPECT_EQ(entry.GetStorageInfo().values[0], 0u);
    EXPECT_FALSE(entry.GetLocationInfo(location));
    EXPECT_EQ(location.bytes[3], 0);
    EXPECT_FALSE(entry.Move(other));
    EXPECT_FALSE(entry.GetParent(other));
    EXPECT_FALSE(entry.Lock(kFileLockExclusive, nullptr));
    EXPECT_EQ(entry.error, kFileErrorNone);
    EXPECT_STREQ(other.GetPath(), "/x");
}

TEST_F(FileEntryTest, LastPathComponentPrefersSlashesThenBackslashes)
{
    struct Case
    {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {{"a/b\\c", "b\\c"}, {"a\\b\\c", "c"}, {"name", "name"}, {"dir/", ""}, {"", ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(FileEntry::GetLastPathComponent(c.path), c.expected) << c.path;
    const char* text = "x/y";
    EXPECT_EQ(FileEntry::GetLastPathComponent(text), text + 2);
}

TEST_F(FileEntryTest, MoveBetweenHandlersFailsWithCrossHandlerAndTouchesNothing)
{
    RecordingHandler archive("arc:/");
    ASSERT_TRUE(m_FileSystem->Mount(&archive));
    m_Local->files["/tmp/a"] = "local";
    FileEntry source("/tmp/a");
    FileEntry destination("arc:/a");
    EXPECT_FALSE(source.Move(destination));
    EXPECT_EQ(source.error, kFileErrorCrossHandler);
    EXPECT_TRUE(m_Local->moves.empty());
    EXPECT_TRUE(archive.moves.empty());
    EXPECT_EQ(m_Local->files["/tmp/a"], "local");

    // An io that differs from the destination's is a different handler too.
    FileEntry sameOwner("/tmp/b");
    sameOwner.io = &archive;
    EXPECT_FALSE(source.Move(sameOwner));
    EXPECT_EQ(source.error, kFileErrorCrossHandler);

    FileEntry within("/tmp/c");
    EXPECT_TRUE(source.Move(within));
    ASSERT_EQ(m_Local->moves.size(), 1u);
    EXPECT_EQ(m_Local->moves[0].first, "/tmp/a");
    EXPECT_EQ(m_Local->moves[0].second, "/tmp/c");
    ASSERT_TRUE(m_FileSystem->Unmount(&archive));
}

TEST_F(FileEntryTest, QueriesForwardToOwnerAndLocalityAsksTheLocalHandler)
{
    RecordingHandler archive("arc:/");
    ASSERT_TRUE(m_FileSystem->Mount(&archive));
    archive.files["arc:/f"] = "12345";
    FileEntry entry("arc:/f");
    EXPECT_TRUE(entry.Exists());
    EXPECT_EQ(entry.GetSize(), 5u);
    EXPECT_FALSE(entry.ExistsLocally());
    m_Local->files["arc:/f"] = "";
    EXPECT_TRUE(entry.ExistsLocally());
    FileLocationInfo location;
    EXPECT_FALSE(entry.GetLocationInfo(location));

    // Unsupported base operations say so in the entry.
    EXPECT_FALSE(entry.IsSymLink());
    EXPECT_EQ(entry.error, kFileErrorNotSupported);
    ASSERT_TRUE(m_FileSystem->Unmount(&archive));
}

TEST_F(FileEntryTest, SuccessfulLockHandsTheLockedFileToTheAccessorWithoutOpeningIt)
{
    FileEntry entry("/tmp/locked");
    {
        FileAccessor accessor;
        m_Local->lockResult = false;
        EXPECT_FALSE(entry.Lock(kFileLockExclusive, &accessor));
        EXPECT_STREQ(accessor.GetEntry().GetPath(), "");
        EXPECT_EQ(accessor.GetEntry().nativeHandle, nullptr);

        m_Local->lockResult = true;
        EXPECT_TRUE(entry.Lock(kFileLockExclusive, &accessor));
        EXPECT_STREQ(accessor.GetEntry().GetPath(), "/tmp/locked");
        EXPECT_NE(accessor.GetEntry().nativeHandle, nullptr);
        EXPECT_EQ(accessor.GetEntry().nativeHandle, entry.nativeHandle);
        EXPECT_FALSE(accessor.IsOpen());
        EXPECT_TRUE(accessor.Close());
    }
    // The accessor was not open, so destroying it closed nothing: the lock is still held.
    EXPECT_EQ(m_Local->closesWithHandle + m_Local->closesWithoutHandle, 0);
}

using FileAccessorTest = FileSystemFixture;

TEST_F(FileAccessorTest, ReadsWritesAndSeeksGoThroughTheEntrysIoHandler)
{
    FileAccessor writer;
    ASSERT_TRUE(writer.OpenPath("/tmp/file", kFileWrite, 0));
    std::uint64_t written = 0;
    ASSERT_TRUE(writer.Write(6, "abcdef", &written));
    EXPECT_EQ(written, 6u);
    ASSERT_TRUE(writer.WriteAt(1, 2, "XY", &written));
    EXPECT_EQ(writer.Tell(), 3u);
    EXPECT_EQ(writer.GetFileLength(), 6u);
    ASSERT_TRUE(writer.Truncate(5));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(m_Local->files["/tmp/file"], "aXYde");

    FileAccessor reader;
    ASSERT_TRUE(reader.Open(FileEntry("/tmp/file"), kFileRead, 0));
    char buffer[8] = {};
    std::uint64_t bytesRead = 0;
    ASSERT_TRUE(reader.Seek(-2, kFileEnd));
    ASSERT_TRUE(reader.Read(sizeof(buffer), buffer, &bytesRead));
    EXPECT_EQ(std::string(buffer, bytesRead), "de");
    ASSERT_TRUE(reader.ReadAt(0, 3, buffer, &bytesRead));
    EXPECT_EQ(std::string(buffer, bytesRead), "aXY");
    EXPECT_TRUE(reader.Seek(1, kFileCurrent));
    EXPECT_EQ(reader.Tell(), 4u);
}

TEST_F(FileAccessorTest, AFailedOpenStillCountsAsOpenAndClosesHarmlessly)
{
    {
        FileAccessor accessor;
        EXPECT_TRUE(accessor.Close()); // nothing open
        EXPECT_EQ(m_Local->closesWithoutHandle, 0);

        EXPECT_FALSE(accessor.OpenPath("/tmp/missing", kFileRead, 0));
        EXPECT_TRUE(accessor.IsOpen());
        EXPECT_EQ(accessor.GetEntry().error, kFileErrorNotFound);
        EXPECT_TRUE(accessor.Close());
        EXPECT_TRUE(accessor.IsOpen());
        EXPECT_EQ(m_Local->closesWithoutHandle, 1);
    }
    // The destructor closed once more, on the entry without a native handle.
    EXPECT_EQ(m_Local->closesWithoutHandle, 2);
    EXPECT_EQ(m_Local->closesWithHandle, 0);
    EXPECT_EQ(m_Local->binds, m_Local->releases);
}

TEST_F(FileAccessorTest, ReopeningClosesTheFileStillOpen)
{
    m_Local->files["/tmp/a"] = "a";
    m_Local->files["/tmp/b"] = "b";
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.OpenPath("/tmp/a", kFileRead, 0));
        ASSERT_TRUE(accessor.OpenPath("/tmp/b", kFileRead, 0));
        EXPECT_EQ(m_Local->closesWithHandle, 1);
        char c = 0;
        std::uint64_t bytesRead = 0;
        ASSERT_TRUE(accessor.Read(1, &c, &bytesRead));
        EXPECT_EQ(c, 'b');
    }
    EXPECT_EQ(m_Local->closesWithHandle, 2);
}

TEST_F(FileAccessorTest, AccessorWithoutIoHandlerGivesNeutralResults)
{
    FileAccessor accessor;
    FileEntry unbound;
    EXPECT_FALSE(accessor.Open(unbound, kFileRead, 0));
    EXPECT_TRUE(accessor.IsOpen());
    EXPECT_FALSE(accessor.Close());
    char buffer[4];
    std::uint64_t count = 0;
    EXPECT_FALSE(accessor.Read(4, buffer, &count));
    EXPECT_FALSE(accessor.ReadAt(0, 4, buffer, &count));
    EXPECT_FALSE(accessor.Write(4, buffer, &count));
    EXPECT_FALSE(accessor.WriteAt(0, 4, buffer, &count));
    EXPECT_FALSE(accessor.Seek(0, kFileBegin));
    EXPECT_EQ(accessor.Tell(), 0u);
    EXPECT_FALSE(accessor.Truncate(0));
    EXPECT_EQ(accessor.GetFileLength(), 0u);
}
} // namespace
