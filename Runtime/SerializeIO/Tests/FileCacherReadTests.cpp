#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/SerializeIO/FileCacherRead.h"
#include "Runtime/SerializeIO/Tests/AsyncReadTestFixture.h"

namespace
{
constexpr std::uint64_t kBlockSize = 7168;
const std::string kGatePath = "gate:/file.bin";

struct LockedBlock
{
    std::uint8_t* begin = nullptr;
    std::uint8_t* end = nullptr;

    size_t Size() const { return static_cast<size_t>(end - begin); }
    std::string Bytes() const { return std::string(reinterpret_cast<const char*>(begin), Size()); }
};

// Locks and unlocks the block, as a cursor moving through the data does.
LockedBlock LockAndRelease(FileCacherRead& cacher, std::int64_t block)
{
    LockedBlock locked;
    cacher.LockCacheBlock(block, &locked.begin, &locked.end);
    cacher.UnlockCacheBlock(block);
    return locked;
}

bool AnyCachedFile(const std::string& path)
{
    for (int slot = 0; slot < OpenFileCache::kSlotCount; ++slot)
    {
        if (path == GetAsyncReadManager()->GetCachedFilePath(slot).c_str())
            return true;
    }
    return false;
}
} // namespace

using FileCacherReadTest = AsyncReadFixture;

TEST_F(FileCacherReadTest, TenThousandByteFileGivesTwoBlocksThenAnEmptyOne)
{
    const std::string bytes = CountingBytes(10000);
    m_Gate->files[kGatePath] = bytes;
    for (const bool readAhead : {false, true})
    {
        SCOPED_TRACE(readAhead ? "read-ahead" : "no read-ahead");
        {
            FileCacherRead cacher(kMemFile, kGatePath.c_str(), kBlockSize, readAhead);
            EXPECT_EQ(cacher.GetFileLength(), 10000u);
            EXPECT_EQ(cacher.GetCacheSize(), kBlockSize);

            EXPECT_EQ(LockAndRelease(cacher, 0).Bytes(), bytes.substr(0, 7168));
            EXPECT_EQ(LockAndRelease(cacher, 1).Bytes(), bytes.substr(7168, 2832));
            const size_t readsBefore = m_Gate->Reads().size();
            const LockedBlock past = LockAndRelease(cacher, 2);
            EXPECT_EQ(past.Size(), 0u);
            EXPECT_NE(past.begin, nullptr);
            EXPECT_EQ(m_Gate->Reads().size(), readsBefore);
            EXPECT_FALSE(cacher.HasReadError());
            EXPECT_TRUE(AnyCachedFile(kGatePath));
        }
        // The cacher lets go of the open file when it goes.
        EXPECT_FALSE(AnyCachedFile(kGatePath));
    }
}

TEST_F(FileCacherReadTest, DiskFileThroughARelativePath)
{
    const std::string bytes = CountingBytes(10000);
    const std::string path = WriteDiskFile("data.bin", bytes);
    FileSystem::SetCurrentDirectory(m_Folder.Path().c_str());
    FileCacherRead cacher(kMemFile, "data.bin", kBlockSize, true);

    EXPECT_EQ(std::string(cacher.GetPathName().c_str()), path);
    EXPECT_EQ(cacher.GetFileLength(), 10000u);
    std::string header(1000, '\0');
    EXPECT_TRUE(ReadFileCache(cacher, header.data(), 7000, header.size()));
    EXPECT_EQ(header, bytes.substr(7000, 1000));
    EXPECT_EQ(LockAndRelease(cacher, 1).Bytes(), bytes.substr(7168));
    EXPECT_FALSE(cacher.HasReadError());
}

TEST_F(FileCacherReadTest, ReadAheadFillsTheOtherSlotOnTheReaderThread)
{
    const std::string bytes = CountingBytes(3 * kBlockSize - 100);
    m_Gate->files[kGatePath] = bytes;
    FileCacherRead cacher(kMemFile, kGatePath.c_str(), kBlockSize, true);

    const LockedBlock first = LockAndRelease(cacher, 0);
    const LockedBlock second = LockAndRelease(cacher, 1);
    const LockedBlock third = LockAndRelease(cacher, 2);

    EXPECT_EQ(first.Bytes(), bytes.substr(0, kBlockSize));
    EXPECT_EQ(second.Bytes(), bytes.substr(kBlockSize, kBlockSize));
    EXPECT_EQ(third.Bytes(), bytes.substr(2 * kBlockSize));
    // Block 0 lands in one slot, block 1 in the other, block 2 back in the first.
    EXPECT_NE(first.begin, second.begin);
    EXPECT_EQ(first.begin, third.begin);
    // Only block 0 is read by the caller; the others were requested ahead.
    const std::vector<GatedFileHandler::ReadRecord> reads = m_Gate->Reads();
    ASSERT_EQ(reads.size(), 3u);
    const std::uint64_t offsets[] = {0, kBlockSize, 2 * kBlockSize};
    for (size_t i = 0; i < reads.size(); ++i)
    {
        EXPECT_EQ(reads[i].offset, offsets[i]);
        EXPECT_EQ(reads[i].thread == std::this_thread::get_id(), i == 0) << "read " << i;
    }
}

TEST_F(FileCacherReadTest, WithoutReadAheadEachBlockIsReadByTheCallerIntoOneSlot)
{
    const std::string bytes = CountingBytes(3 * kBlockSize - 100);
    m_Gate->files[kGatePath] = bytes;
    FileCacherRead cacher(kMemFile, kGatePath.c_str(), kBlockSize, false);

    const LockedBlock first = LockAndRelease(cacher, 0);
    EXPECT_EQ(first.Bytes(), bytes.substr(0, kBlockSize));
    const LockedBlock second = LockAndRelease(cacher, 1);
    // Locking the block it already holds reads nothing.
    const LockedBlock again = LockAndRelease(cacher, 1);
    EXPECT_EQ(again.Bytes(), bytes.substr(kBlockSize, kBlockSize));
    const LockedBlock third = LockAndRelease(cacher, 2);
    EXPECT_EQ(third.Bytes(), bytes.substr(2 * kBlockSize));

    EXPECT_EQ(first.begin, second.begin);
    EXPECT_EQ(first.begin, third.begin);
    const std::vector<GatedFileHandler::ReadRecord> reads = m_Gate->Reads();
    ASSERT_EQ(reads.size(), 3u);
    for (size_t i = 0; i < reads.size(); ++i)
    {
        EXPECT_EQ(reads[i].offset, i * kBlockSize);
        EXPECT_EQ(reads[i].thread, std::this_thread::get_id());
    }
}

// A block that the file no longer delivers in full is handed out zero-filled, never with the bytes
// an earlier block left in the buffer, and the cacher records the error.
TEST_F(FileCacherReadTest, FailedBlockReadsAreZeroFilledAndFlagged)
{
    enum class Damage
    {
        Shrink,
        Truncate,
        Remove
    };
    const struct
    {
        const char* name;
        Damage damage;
        int openFailures;
    } cases[] = {
        {"file ends before the block", Damage::Shrink, 0},
        {"file ends inside the block", Damage::Truncate, 0},
        {"file can no longer be opened", Damage::Remove, 1},
    };
    const std::string bytes = CountingBytes(10000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Gate->files[kGatePath] = bytes;
        FileCacherRead cacher(kMemFile, kGatePath.c_str(), kBlockSize, false);
        ASSERT_EQ(LockAndRelease(cacher, 0).Bytes(), bytes.substr(0, kBlockSize));

        LogCapture log;
        switch (c.damage)
        {
        case Damage::Shrink:
            m_Gate->files[kGatePath].resize(7000);
            break;
        case Damage::Truncate:
            m_Gate->files[kGatePath].resize(8000);
            break;
        case Damage::Remove:
            CloseCachedFile(kGatePath.c_str());
            m_Gate->files.erase(kGatePath);
            break;
        }
        const LockedBlock damaged = LockAndRelease(cacher, 1);
        EXPECT_EQ(damaged.Bytes(), std::string(2832, '\0'));
        EXPECT_TRUE(cacher.HasReadError());
        EXPECT_EQ(static_cast<int>(log.Entries().size()), c.openFailures);
    }
}

TEST_F(FileCacherReadTest, FailedReadAheadIsZeroFilledAndFlagged)
{
    const std::string bytes = CountingBytes(10000);
    m_Gate->files[kGatePath] = bytes;
    FileCacherRead cacher(kMemFile, kGatePath.c_str(), kBlockSize, true);
    m_Gate->Hold(kGatePath, 1, kBlockSize);

    EXPECT_EQ(LockAndRelease(cacher, 0).Bytes(), bytes.substr(0, kBlockSize));
    m_Gate->WaitUntilHeld();
    // The file shrinks while the read-ahead is under way: it delivers 832 of 2,832 bytes.
    m_Gate->files[kGatePath].resize(8000);
    m_Gate->Release();
    EXPECT_FALSE(cacher.HasReadError());

    EXPECT_EQ(LockAndRelease(cacher, 1).Bytes(), std::string(2832, '\0'));
    EXPECT_TRUE(cacher.HasReadError());
}

TEST_F(FileCacherReadTest, DirectReadsGoStraightIntoTheDestination)
{
    const struct
    {
        const char* name;
        std::uint64_t position;
        std::uint64_t size;
        size_t delivered;
        bool pastEnd;
    } cases[] = {
        {"across blocks", 7000, 3000, 3000, false},           {"whole file", 0, 10000, 10000, false},
        {"100 bytes 40 before the end", 9960, 100, 40, true}, {"starting past the end", 12000, 10, 0, true},
        {"nothing at the end", 10000, 0, 0, false},
    };
    const std::string bytes = CountingBytes(10000);
    m_Gate->files[kGatePath] = bytes;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FileCacherRead cacher(kMemFile, kGatePath.c_str(), kBlockSize, true);
        std::string destination(c.size, '\x5a');
        const size_t readsBefore = m_Gate->Reads().size();
        LogCapture log;

        cacher.DirectRead(destination.data(), c.position, c.size);

        EXPECT_EQ(destination.substr(0, c.delivered),
                  bytes.substr(std::min<size_t>(c.position, 10000), c.delivered));
        EXPECT_EQ(destination.substr(c.delivered), std::string(c.size - c.delivered, '\0'));
        EXPECT_EQ(cacher.HasReadError(), c.pastEnd);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), c.pastEnd ? 1u : 0u);
        if (c.pastEnd)
        {
            EXPECT_EQ(entries[0].message, "m_FileSize - position < size");
            EXPECT_EQ(entries[0].mode, 0x8011);
        }
        // One read straight into the destination, in the caller's thread; no block is read.
        const std::vector<GatedFileHandler::ReadRecord> reads = m_Gate->Reads();
        ASSERT_EQ(reads.size() - readsBefore, c.delivered > 0 ? 1u : 0u);
        if (c.delivered > 0)
        {
            EXPECT_EQ(reads.back().offset, c.position);
            EXPECT_EQ(reads.back().size, c.delivered);
            EXPECT_EQ(reads.back().thread, std::this_thread::get_id());
        }
    }
}

TEST_F(FileCacherReadTest, DestructionWaitsForAReadAheadInFlight)
{
    m_Gate->files[kGatePath] = CountingBytes(10000);
    FileCacherRead* cacher =
        MOXEL_NEW(FileCacherRead, kMemFile, kMemFile, kGatePath.c_str(), kBlockSize, true);
    ASSERT_NE(cacher, nullptr);
    m_Gate->Hold(kGatePath, 1, kBlockSize);
    LockAndRelease(*cacher, 0);
    m_Gate->WaitUntilHeld();

    std::atomic<bool> destroyed{false};
    std::thread destroyer(
        [&]
        {
            MOXEL_DELETE(cacher, kMemFile);
            destroyed = true;
        });
    // However long the read-ahead takes, the cacher stays until it has finished.
    Thread::Sleep(0.02);
    EXPECT_FALSE(destroyed.load());
    m_Gate->Release();
    destroyer.join();
    EXPECT_TRUE(destroyed.load());
    EXPECT_FALSE(AnyCachedFile(kGatePath));
}
