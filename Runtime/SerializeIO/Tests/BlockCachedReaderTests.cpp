#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/SerializeIO/BlockCachedReader.h"
#include "Runtime/SerializeIO/Tests/RecordingCachers.h"

namespace
{
const char* const kCorrupted =
    "The file 'test.asset' is corrupted! Remove it and launch moxel again!\n[Position out of bounds!]";

int CountReports(const LogCapture& capture, const std::string& message)
{
    int count = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        count += entry.message == message ? 1 : 0;
    return count;
}

// The inline read of the transfer visitors.
void InlineRead(BlockCachedReader& reader, void* dst, std::uint64_t size, bool* wasFast = nullptr)
{
    const bool fast = reader.m_Cursor + size <= reader.m_BlockEnd;
    if (wasFast != nullptr)
        *wasFast = fast;
    if (fast)
    {
        std::memcpy(dst, reader.m_Cursor, size);
        reader.m_Cursor += size;
    }
    else
    {
        reader.ReadSlow(dst, size);
    }
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count)
{
    return std::vector<std::uint8_t>(bytes.begin() + from, bytes.begin() + from + count);
}

TEST(BlockCachedReader, LargeReadCopiesHeadAndTailThroughBlocksAndWholeBlocksDirectly)
{
    const std::vector<std::uint8_t> data = PatternBytes(1200);
    RecordingReadCacher cacher(data, 256);
    BlockCachedReader reader;
    reader.Bind(cacher, 0, data.size());
    reader.Seek(100);

    std::vector<std::uint8_t> out(1000, 0xEE);
    reader.Read(out.data(), out.size());

    EXPECT_EQ(out, Slice(data, 100, 1000));
    EXPECT_EQ(reader.GetPosition(), 1100u);
    // 156 bytes from the locked block 0, 768 through DirectRead, the last 76 from block 4.
    const std::vector<CacherCall> expected = {LockCall(0), DirectReadCall(256, 768), UnlockCall(0),
                                              LockCall(4)};
    EXPECT_EQ(cacher.calls, expected);
    EXPECT_EQ(reader.End(), 1100u);
    EXPECT_EQ(cacher.lockedBlocks, 0);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(BlockCachedReader, ReadsOfAnySizeAndStartMatchTheData)
{
    const std::vector<std::uint8_t> data = PatternBytes(2000);
    struct Case
    {
        std::uint64_t start, size;
    };
    const Case cases[] = {{0, 0},     {0, 1},    {255, 2},  {256, 256},
                          {256, 768}, {3, 1997}, {1999, 1}, {512, 1488}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " size " << c.size);
        RecordingReadCacher cacher(data, 256);
        BlockCachedReader reader;
        reader.Bind(cacher, c.start, data.size() - c.start);
        std::vector<std::uint8_t> out(c.size, 0xEE);
        reader.Read(out.data(), out.size());
        EXPECT_EQ(out, Slice(data, c.start, c.size));
        EXPECT_EQ(reader.End(), c.start + c.size);
        EXPECT_EQ(cacher.lockedBlocks, 0);
        EXPECT_FALSE(reader.IsOutOfBounds());
    }
}

TEST(BlockCachedReader, InlineReadEndingAtBlockEndIsFastAndCrossingReadSplitsOverTwoBlocks)
{
    const std::vector<std::uint8_t> data = PatternBytes(600);
    RecordingReadCacher cacher(data, 256);
    BlockCachedReader reader;
    reader.Bind(cacher, 252, 300);

    std::uint8_t four[4];
    bool fast = false;
    InlineRead(reader, four, 4, &fast);
    EXPECT_TRUE(fast);
    EXPECT_EQ(std::vector<std::uint8_t>(four, four + 4), Slice(data, 252, 4));

    reader.Seek(509);
    std::uint8_t eight[8];
    InlineRead(reader, eight, 8, &fast);
    EXPECT_FALSE(fast);
    EXPECT_EQ(std::vector<std::uint8_t>(eight, eight + 8), Slice(data, 509, 8));
    EXPECT_EQ(reader.GetPosition(), 517u);
    // 3 bytes came from block 1 and 5 from block 2, which stays locked.
    const std::vector<CacherCall> expected = {LockCall(0), UnlockCall(0), LockCall(1), UnlockCall(1),
                                              LockCall(2)};
    EXPECT_EQ(cacher.calls, expected);
    EXPECT_EQ(cacher.lockedBlocks, 1);
    reader.End();
}

TEST(BlockCachedReader, FirstBlockIsCutAtTheRangeEnd)
{
    const std::vector<std::uint8_t> data = PatternBytes(256);
    RecordingReadCacher cacher(data, 256);
    BlockCachedReader reader;
    reader.Bind(cacher, 10, 20);
    EXPECT_EQ(reader.m_BlockEnd - reader.m_Cursor, 20);
    reader.Skip(20);
    EXPECT_EQ(reader.End(), 30u);
}

TEST(BlockCachedReader, AlignMovesTheCursorToTheNextMultipleOfFourInItsBlock)
{
    const std::vector<std::uint8_t> data = PatternBytes(512);
    RecordingReadCacher cacher(data, 256);
    BlockCachedReader reader;
    reader.Bind(cacher, 0, data.size());
    reader.Seek(253);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 256u);
    std::uint8_t byte = 0;
    bool fast = true;
    InlineRead(reader, &byte, 1, &fast);
    EXPECT_FALSE(fast);
    EXPECT_EQ(byte, data[256]);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 260u);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 260u);
    reader.End();
}

// Out-of-range use: what is reported, how often, and what reads deliver afterwards.
TEST(BlockCachedReader, OutOfRangeIsReportedOncePerBindingAndLaterReadsGiveZeros)
{
    struct Case
    {
        const char* name;
        std::uint64_t bindStart, bindSize;
        std::uint64_t readAt, readSize; // a Read after Seek(readAt)
        int reportsOfFirstRead;
        int reportsOfBind;
    };
    const std::uint64_t kData = 600;
    const Case cases[] = {
        {"past the range end only", 0, 300, 250, 100, 1, 0},
        {"past the data end only", 100, 1000, 550, 100, 1, 0},
        {"past the data and the range at once", 100, 400, 450, 200, 2, 0},
        {"range ending exactly at the data end", 500, 100, 500, 100, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        RecordingReadCacher cacher(PatternBytes(kData), 256);
        BlockCachedReader reader;
        reader.Bind(cacher, c.bindStart, c.bindSize);
        EXPECT_EQ(CountReports(capture, kCorrupted), c.reportsOfBind);
        reader.Seek(c.readAt);
        std::vector<std::uint8_t> out(c.readSize, 0xEE);
        reader.Read(out.data(), out.size());
        EXPECT_EQ(CountReports(capture, kCorrupted), c.reportsOfFirstRead);
        if (c.reportsOfFirstRead == 0)
        {
            EXPECT_EQ(out, Slice(PatternBytes(kData), c.readAt, c.readSize));
            continue;
        }
        EXPECT_EQ(out, std::vector<std::uint8_t>(c.readSize, 0));
        EXPECT_TRUE(reader.IsOutOfBounds());

        // Nothing more is reported for this binding; slow reads give zeros, seeks do nothing.
        std::uint8_t eight[8];
        std::memset(eight, 0xEE, sizeof eight);
        reader.Seek(c.readAt + c.readSize);
        reader.ReadSlow(eight, sizeof eight);
        reader.Skip(1000);
        EXPECT_EQ(std::vector<std::uint8_t>(eight, eight + 8), std::vector<std::uint8_t>(8, 0));
        EXPECT_EQ(reader.End(), c.readAt);
        EXPECT_EQ(CountReports(capture, kCorrupted), c.reportsOfFirstRead);
        EXPECT_EQ(cacher.lockedBlocks, 0);

        // A new binding after Init reports again.
        reader.Init();
        reader.Bind(cacher, c.bindStart, c.bindSize);
        reader.Seek(c.readAt);
        reader.Read(out.data(), out.size());
        EXPECT_EQ(CountReports(capture, kCorrupted), 2 * c.reportsOfFirstRead);
        reader.End();
    }
}

TEST(BlockCachedReader, BindingPastTheDataLocksNothingAndReportsOnce)
{
    LogCapture capture;
    RecordingReadCacher cacher(PatternBytes(512), 256);
    BlockCachedReader reader;
    reader.Bind(cacher, 2000, 16);
    EXPECT_EQ(CountReports(capture, kCorrupted), 1);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_TRUE(cacher.calls.empty());

    std::uint32_t value = 0xFFFFFFFF;
    InlineRead(reader, &value, sizeof value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(reader.End(), 2000u);
    EXPECT_EQ(CountReports(capture, kCorrupted), 1);
    EXPECT_TRUE(cacher.calls.empty());
}

TEST(BlockCachedReader, EmptyRangeAtTheDataEndIsInRange)
{
    LogCapture capture;
    RecordingReadCacher cacher(PatternBytes(512), 256);
    BlockCachedReader reader;
    reader.Bind(cacher, 512, 0);
    EXPECT_EQ(reader.End(), 512u);
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(CountReports(capture, kCorrupted), 0);
}

TEST(BlockCachedReader, RangeChecksDoNotWrapAround)
{
    struct Case
    {
        const char* name;
        std::uint64_t bindSize;
        std::uint64_t skip;
        int reports;
    };
    const Case cases[] = {
        // 10 + (2^64 - 1) wraps to 9, inside the data and the range.
        {"skip wrapping back into the data", 500, UINT64_MAX, 2},
        // The range end itself would wrap: it is taken as the largest position.
        {"range whose end wraps", UINT64_MAX, 1000, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        RecordingReadCacher cacher(PatternBytes(512), 256);
        BlockCachedReader reader;
        reader.Bind(cacher, 10, c.bindSize);
        EXPECT_EQ(CountReports(capture, kCorrupted), 0);
        reader.Skip(c.skip);
        EXPECT_EQ(CountReports(capture, kCorrupted), c.reports);
        EXPECT_EQ(reader.End(), 10u);
    }
}

TEST(BlockCachedReader, EndChecksThePositionReached)
{
    LogCapture capture;
    RecordingReadCacher cacher(PatternBytes(1024), 256);
    BlockCachedReader reader;

    reader.Bind(cacher, 100, 200);
    reader.Skip(200);
    EXPECT_EQ(reader.End(), 300u);
    reader.Init();
    reader.Bind(cacher, 100, 200);
    reader.Skip(50);
    EXPECT_EQ(reader.End(), 150u);
    EXPECT_EQ(CountReports(capture, kCorrupted), 0);

    // Only the first block is cut at the range end: the inline path in block 1 may run past
    // the range, and End reports it.
    reader.Init();
    reader.Bind(cacher, 100, 200);
    reader.Seek(290);
    std::uint8_t sixteen[16];
    InlineRead(reader, sixteen, sizeof sixteen);
    EXPECT_EQ(reader.GetPosition(), 306u);
    EXPECT_EQ(reader.End(), 306u);
    EXPECT_EQ(CountReports(capture, kCorrupted), 1);
    EXPECT_EQ(cacher.lockedBlocks, 0);
}

TEST(BlockCachedReader, UnboundReaderReadsZerosWithoutTouchingAnything)
{
    BlockCachedReader reader;
    std::uint8_t bytes[4] = {1, 2, 3, 4};
    InlineRead(reader, bytes, sizeof bytes);
    reader.Read(bytes, sizeof bytes);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(reader.GetSourcePath(), core::string(""));
}

TEST(CacheReaderBase, MemoryAddressIsReportedAsUnsupportedByDefault)
{
    LogCapture capture;
    RecordingReadCacher cacher(PatternBytes(16), 256);
    EXPECT_EQ(cacher.GetAddressOfMemory(), nullptr);
    RecordingWriteCacher writer(256);
    EXPECT_EQ(writer.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(CountReports(capture, "GetAddressOfMemory called on CacheReaderBase which does not support it"),
              1);
    EXPECT_EQ(CountReports(capture, "GetAddressOfMemory called on CacheWriterBase which does not support it"),
              1);
}
} // namespace
