#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Tests/FileTestSupport.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"

namespace
{
using FileTest = LocalFileTest;

TEST_F(FileTest, AReadPastTheEndReturnsWhatIsThere)
{
    ASSERT_TRUE(MakeFile("data", std::string(100, 'a') + std::string(20, 'b')));
    File file;
    ASSERT_TRUE(file.Open(At("data"), kFileRead, 0));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetFileLength(), 120u);

    char buffer[128] = {};
    EXPECT_EQ(file.Read(100, buffer, 50), 20u);
    EXPECT_EQ(std::string(buffer, 20), std::string(20, 'b'));
    EXPECT_EQ(file.GetPosition(), 120u);
    EXPECT_EQ(file.Read(500, buffer, 50), 0u);
    EXPECT_EQ(file.GetPosition(), 500u);

    EXPECT_EQ(file.Read(0, buffer, 10), 10u);
    EXPECT_EQ(file.ReadNext(buffer, 95), 95u);
    EXPECT_EQ(std::string(buffer + 90, 5), "bbbbb");
    EXPECT_EQ(file.GetPosition(), 105u);
    EXPECT_EQ(file.ReadNext(buffer, 50), 15u);
    EXPECT_EQ(file.ReadNext(buffer, 50), 0u);
    EXPECT_EQ(file.GetPosition(), 120u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileTest, WritesMoveThePositionAndReachTheDisk)
{
    File file;
    ASSERT_TRUE(file.Open(At("out"), kFileWrite, 0));
    EXPECT_TRUE(file.WriteNext("hello", 5));
    EXPECT_EQ(file.GetPosition(), 5u);
    EXPECT_TRUE(file.Write(10, "end", 3));
    EXPECT_EQ(file.GetPosition(), 13u);
    EXPECT_TRUE(file.WriteNext("!", 1));
    EXPECT_EQ(file.GetPosition(), 14u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(Contents("out"), std::string("hello\0\0\0\0\0end!", 14));

    ASSERT_TRUE(file.Open(At("out"), kFileReadWrite, 0));
    EXPECT_TRUE(file.SetFileLength(5));
    EXPECT_EQ(file.GetFileLength(), 5u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(Contents("out"), "hello");

    ASSERT_TRUE(file.Open(At("out"), kFileAppend, 0));
    EXPECT_TRUE(file.WriteNext(" world", 6));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(Contents("out"), "hello world");
}

TEST_F(FileTest, AShortWriteIsAFailure)
{
    MountMemory();
    m_Memory.writeLimit = 2;
    File file;
    ASSERT_TRUE(file.Open(core::string("mem:/file"), kFileWrite, 0));
    EXPECT_FALSE(file.WriteNext("abcd", 4));
    EXPECT_EQ(file.GetPosition(), 2u);
    EXPECT_FALSE(file.Write(0, "abcd", 4));
    EXPECT_EQ(file.GetPosition(), 2u);
    EXPECT_TRUE(file.Close());
}

TEST_F(FileTest, OpeningAgainLetsGoOfTheFirstFile)
{
    File file;
    ASSERT_TRUE(file.Open(At("first"), kFileWrite, 0));
    ASSERT_TRUE(file.WriteNext("buffered", 8));
    ASSERT_TRUE(file.Open(At("second"), kFileWrite, 0));
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(Contents("first"), "buffered");

    // A failed open leaves the object closed.
    EXPECT_FALSE(file.Open(At("missing"), kFileRead, 0));
    EXPECT_FALSE(file.IsOpen());
    char buffer[4];
    EXPECT_EQ(file.Read(0, buffer, 4), 0u);
    EXPECT_FALSE(file.WriteNext("x", 1));
    EXPECT_EQ(file.GetFileLength(), 0u);
}

TEST_F(FileTest, OpenEntryUsesTheBoundEntry)
{
    ASSERT_TRUE(MakeFile("data", "abc"));
    FileEntry entry(Path("data").c_str());
    File file;
    ASSERT_TRUE(file.OpenEntry(entry, kFileRead, 0));
    char buffer[3];
    EXPECT_EQ(file.ReadNext(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST_F(FileTest, RetriedOpensTryFiveTimesAndPassNoFlagsOn)
{
    MountMemory();
    m_Memory.failOpen = true;
    File file;
    EXPECT_FALSE(file.Open(core::string("mem:/busy"), kFileRead, 0));
    EXPECT_EQ(m_Memory.openCalls, 1);
    EXPECT_FALSE(file.Open(core::string("mem:/busy"), kFileRead, File::kRetryOpen));
    EXPECT_EQ(m_Memory.openCalls, 6);
    EXPECT_FALSE(file.IsOpen());

    m_Memory.failOpen = false;
    m_Memory.files["mem:/busy"] = "x";
    EXPECT_TRUE(file.Open(core::string("mem:/busy"), kFileRead, File::kRetryOpen | 0x10));
    EXPECT_EQ(m_Memory.openCalls, 7);
    EXPECT_EQ(m_Memory.lastOpenFlags, 0u);
}

TEST_F(FileTest, CloseReportsAFailedCloseOnlyWhenSomethingWasOpen)
{
    MountMemory();
    LogCapture capture;
    File file;
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(capture.Entries().empty());

    m_Memory.failClose = true;
    ASSERT_TRUE(file.Open(core::string("mem:/file"), kFileWrite, 0));
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Closing file mem:/file");
    EXPECT_EQ(entries[0].mode, kLogModeError);
    EXPECT_TRUE(file.Close());
}

TEST_F(FileTest, LocksExcludeOtherHoldersUntilReleased)
{
    ASSERT_TRUE(MakeFile("locked", "x"));
    File first;
    File second;
    ASSERT_TRUE(first.Open(At("locked"), kFileRead, 0));
    ASSERT_TRUE(second.Open(At("locked"), kFileRead, 0));
    EXPECT_FALSE(IsPathLocked(At("locked")));

    ASSERT_TRUE(first.Lock(kFileLockExclusive));
    EXPECT_TRUE(IsPathLocked(At("locked")));
    EXPECT_FALSE(second.Lock(kFileLockExclusive));
    EXPECT_TRUE(first.Lock(kFileUnlock));
    EXPECT_FALSE(IsPathLocked(At("locked")));
    EXPECT_TRUE(second.Lock(kFileLockShared));

    // Closing a file that still holds its lock gives the lock up.
    EXPECT_TRUE(second.Close());
    EXPECT_TRUE(first.Lock(kFileLockExclusive));
    EXPECT_EQ(Contents("locked"), "x");
}
} // namespace
