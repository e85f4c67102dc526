#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileErrors.h"
#include "Runtime/VirtualFileSystem/Local/Tests/LocalHandlerFixture.h"

namespace
{
TEST(LocalFileErrors, SystemErrorNumbersMapToFileErrors)
{
    struct Case
    {
        int errorNumber;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0, kFileErrorNone},        {EPERM, kFileErrorAccessDenied}, {ENOENT, kFileErrorNotFound},
        {EIO, kFileErrorOther},     {ENOMEM, kFileErrorOther},       {EACCES, kFileErrorAccessDenied},
        {EEXIST, kFileErrorOther},  {EXDEV, kFileErrorCrossHandler}, {ENODEV, kFileErrorOther},
        {ENOSPC, kFileErrorOther},  {ENAMETOOLONG, kFileErrorOther}, {-1, kFileErrorOther},
        {-100000, kFileErrorOther}, {100000, kFileErrorOther},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateErrno(c.errorNumber), c.expected) << "errno " << c.errorNumber;
}

using LocalFileOperations = LocalHandlerFixture;

TEST_F(LocalFileOperations, OpenMissingFileForReadingFailsWithNotFound)
{
    FileEntry entry(PathOf("missing.bin").c_str());
    ASSERT_EQ(entry.owner, m_Handler);
    EXPECT_FALSE(m_Handler->Open(entry, kFileRead, 0));
    EXPECT_EQ(entry.error, kFileErrorNotFound);
    EXPECT_EQ(entry.nativeHandle, nullptr);
    EXPECT_EQ(entry.io, m_Handler);
    EXPECT_FALSE(TemporaryFolder::Exists(PathOf("missing.bin")));
}

TEST_F(LocalFileOperations, ReadWriteCreatesAMissingFileAndWriteTruncates)
{
    const std::string path = PathOf("created.bin");
    {
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath(path.c_str(), kFileReadWrite, 0));
        std::uint64_t written = 0;
        EXPECT_TRUE(file.Write(5, "hello", &written));
        EXPECT_EQ(written, 5u);
        ASSERT_TRUE(file.Seek(0, kFileBegin));
        char back[8] = {};
        std::uint64_t got = 0;
        EXPECT_TRUE(file.Read(5, back, &got));
        EXPECT_EQ(std::string(back, got), "hello");
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(TemporaryFolder::ReadFile(path), "hello");

    FileAccessor truncating;
    ASSERT_TRUE(truncating.OpenPath(path.c_str(), kFileWrite, 0));
    EXPECT_TRUE(truncating.Close());
    EXPECT_EQ(TemporaryFolder::ReadFile(path), "");
}

TEST_F(LocalFileOperations, AppendStartsAtTheEndAndAddsToTheFile)
{
    const std::string path = PathOf("ten.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(path, "0123456789"));
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileAppend, 0));
    EXPECT_EQ(file.Tell(), 10u);
    std::uint64_t written = 0;
    EXPECT_TRUE(file.Write(2, "ab", &written));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(TemporaryFolder::ReadFile(path), "0123456789ab");
}

TEST_F(LocalFileOperations, ReadAtTheEndFailsWithoutAnErrorWhileReadAtPastTheEndSucceeds)
{
    const std::string path = PathOf("data.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(path, "abcdef"));
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileRead, 0));
    char buffer[100];
    std::uint64_t got = 99;
    EXPECT_TRUE(file.Read(100, buffer, &got));
    EXPECT_EQ(got, 6u);

    got = 99;
    EXPECT_FALSE(file.Read(100, buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(file.GetEntry().error, kFileErrorNone);

    got = 99;
    EXPECT_TRUE(file.ReadAt(1000, 10, buffer, &got));
    EXPECT_EQ(got, 0u);

    got = 0;
    EXPECT_TRUE(file.ReadAt(2, 3, buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "cde");
}

TEST_F(LocalFileOperations, PositionedTransfersThatCannotReachTheirOffsetMoveNoBytes)
{
    const std::string path = PathOf("data.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(path, "abcdef"));
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileReadWrite, 0));
    ASSERT_TRUE(file.Seek(2, kFileBegin));

    char buffer[4] = {};
    std::uint64_t got = 99;
    EXPECT_FALSE(file.ReadAt(UINT64_MAX - 1, 3, buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(file.GetEntry().error, kFileErrorOther);

    std::uint64_t written = 99;
    EXPECT_FALSE(file.WriteAt(UINT64_MAX, 2, "XY", &written));
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(TemporaryFolder::ReadFile(path), "abcdef");
}

TEST_F(LocalFileOperations, SeekOriginsAndTell)
{
    const std::string path = PathOf("data.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(path, "0123456789"));
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileRead, 0));

    struct Case
    {
        std::int64_t offset;
        int origin;
        std::uint64_t expected;
    };
    // Every origin other than current and end counts from the start.
    const Case cases[] = {
        {4, kFileBegin, 4}, {2, kFileCurrent, 6}, {-3, kFileEnd, 7}, {1, 0, 1}, {5, 7, 5}, {-1, -4, 5},
    };
    for (const Case& c : cases)
    {
        if (c.offset < 0 && c.origin != kFileEnd && c.origin != kFileCurrent)
        {
            EXPECT_FALSE(file.Seek(c.offset, static_cast<FileOrigin>(c.origin)));
            continue;
        }
        EXPECT_TRUE(file.Seek(c.offset, static_cast<FileOrigin>(c.origin))) << c.origin;
        EXPECT_EQ(file.Tell(), c.expected) << c.origin;
    }
    char byte = 0;
    std::uint64_t got = 0;
    EXPECT_TRUE(file.Read(1, &byte, &got));
    EXPECT_EQ(byte, '5');
}

TEST_F(LocalFileOperations, OperationsOnAClosedEntryChangeNothing)
{
    const std::string path = PathOf("data.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(path, "abc"));
    FileEntry entry(path.c_str());
    entry.error = 77;
    char buffer[4];
    std::uint64_t count = 55;
    EXPECT_FALSE(m_Handler->Read(entry, 3, buffer, &count));
    EXPECT_FALSE(m_Handler->ReadAt(entry, 0, 3, buffer, &count));
    EXPECT_FALSE(m_Handler->Write(entry, 3, "xyz", &count));
    EXPECT_FALSE(m_Handler->WriteAt(entry, 0, 3, "xyz", &count));
    EXPECT_FALSE(m_Handler->Seek(entry, 0, kFileBegin));
    EXPECT_EQ(m_Handler->Tell(entry), 0u);
    EXPECT_EQ(count, 55u);
    EXPECT_EQ(entry.error, 77);
    EXPECT_TRUE(m_Handler->Close(entry));
    EXPECT_EQ(entry.error, 77);

    ASSERT_TRUE(m_Handler->Open(entry, kFileRead, 0));
    EXPECT_TRUE(m_Handler->Close(entry));
    EXPECT_EQ(entry.nativeHandle, nullptr);
    EXPECT_TRUE(m_Handler->Close(entry));
    EXPECT_EQ(TemporaryFolder::ReadFile(path), "abc");
}

TEST_F(LocalFileOperations, AFailedTransferMarksEveryLaterTransferOfTheOpenFile)
{
    const std::string path = PathOf("data.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(path, "abcdef"));
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileRead, 0));
    std::uint64_t written = 0;
    // Writing to a stream opened for reading sets its error indicator.
    EXPECT_FALSE(file.Write(3, "xyz", &written));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(file.GetEntry().error, kFileErrorAccessDenied);

    char buffer[6];
    std::uint64_t got = 0;
    EXPECT_FALSE(file.ReadAt(0, 6, buffer, &got));
    EXPECT_EQ(file.GetEntry().error, kFileErrorAccessDenied);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(TemporaryFolder::ReadFile(path), "abcdef");
}

TEST_F(LocalFileOperations, SizeTruncateAndCreateFileWorkByPath)
{
    const std::string path = PathOf("data.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(path, "0123456789"));
    FileEntry entry(path.c_str());
    EXPECT_EQ(entry.GetSize(), 10u);
    EXPECT_TRUE(m_Handler->Truncate(entry, 4));
    EXPECT_EQ(TemporaryFolder::ReadFile(path), "0123");
    EXPECT_TRUE(m_Handler->Truncate(entry, 6));
    EXPECT_EQ(TemporaryFolder::ReadFile(path), std::string("0123\0\0", 6));

    EXPECT_TRUE(entry.CreateFile());
    EXPECT_EQ(entry.GetSize(), 0u);
    EXPECT_TRUE(TemporaryFolder::Exists(path));

    FileEntry missing(PathOf("no/such/file").c_str());
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_FALSE(m_Handler->Truncate(missing, 1));
    EXPECT_FALSE(missing.CreateFile());
}

TEST_F(LocalFileOperations, BufferedBytesAreNotInTheSizeUntilClosed)
{
    const std::string path = PathOf("data.bin");
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileWrite, 0));
    std::uint64_t written = 0;
    ASSERT_TRUE(file.Write(3, "abc", &written));
    EXPECT_EQ(file.GetFileLength(), 0u);
    EXPECT_TRUE(file.Close());
    FileEntry entry(path.c_str());
    EXPECT_EQ(entry.GetSize(), 3u);
}

// Tests run as root, so the access checks run in a child that has given up its privileges.
TEST_F(LocalFileOperations, UnreadableFileGivesAccessDeniedAndCountsAsLocked)
{
    const std::string path = PathOf("secret.bin");
    ASSERT_TRUE(TemporaryFolder::WriteFile(path, "secret"));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(chmod(m_Folder.Path().c_str(), 0755), 0);
    LocalFileSystemPosix* handler = m_Handler;

    EXPECT_EXIT(
        {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            FileEntry entry;
            entry.Init(path.c_str(), handler);
            if (handler->Open(entry, kFileRead, 0) || entry.error != kFileErrorAccessDenied)
                _exit(4);
            if (!handler->IsLocked(entry))
                _exit(5);
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace
