#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/SerializeIO/BlockCachedWriter.h"
#include "Runtime/SerializeIO/Tests/RecordingCachers.h"

namespace
{
// The inline write of the transfer visitor.
void InlineWrite(BlockCachedWriter& writer, const void* src, std::uint64_t size)
{
    if (writer.m_Cursor + size < writer.m_BlockEnd)
    {
        std::memcpy(writer.m_Cursor, src, size);
        writer.m_Cursor += size;
    }
    else
    {
        writer.WriteSlow(src, size);
    }
}

TEST(BlockCachedWriter, WriteEndingOnABlockEndLocksTheNextBlock)
{
    RecordingWriteCacher cacher(256);
    BlockCachedWriter writer;
    writer.Init(cacher);
    const std::vector<std::uint8_t> bytes = PatternBytes(256);
    writer.Write(bytes.data(), 252);
    EXPECT_EQ(cacher.calls, (std::vector<CacherCall>{LockCall(0)}));

    InlineWrite(writer, bytes.data() + 252, 4);
    EXPECT_EQ(writer.GetPosition(), 256u);
    EXPECT_EQ(writer.m_Cursor, writer.m_BlockBegin);
    EXPECT_EQ(cacher.calls, (std::vector<CacherCall>{LockCall(0), UnlockCall(0), LockCall(1)}));
    EXPECT_EQ(cacher.lockedBlocks, 1);

    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(cacher.completedSize, 256u);
    EXPECT_EQ(cacher.lockedBlocks, 0);
    EXPECT_EQ(cacher.Bytes(256), bytes);
}

TEST(BlockCachedWriter, WritesOfAnySizeLandInOrderAcrossBlocks)
{
    const std::vector<std::uint8_t> bytes = PatternBytes(3000);
    const std::uint64_t pieces[] = {1, 3, 255, 256, 257, 8, 1000, 4, 512};
    RecordingWriteCacher cacher(256);
    BlockCachedWriter writer;
    writer.Init(cacher);
    std::uint64_t written = 0;
    for (std::uint64_t piece : pieces)
    {
        writer.Write(bytes.data() + written, piece);
        written += piece;
        EXPECT_EQ(writer.GetPosition(), written);
        EXPECT_LT(writer.m_Cursor, writer.m_BlockEnd);
    }
    // Scalars of the inline path crossing a border are split over the two blocks.
    InlineWrite(writer, bytes.data() + written, 8);
    written += 8;
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(cacher.completedSize, written);
    EXPECT_EQ(cacher.Bytes(written), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + written));
    EXPECT_EQ(cacher.lockedBlocks, 0);
}

TEST(BlockCachedWriter, AlignPadsWithZerosToAMultipleOfFour)
{
    struct Case
    {
        std::uint64_t before;
        std::uint64_t after;
    };
    const Case cases[] = {{6, 8}, {8, 8}, {0, 0}, {253, 256}, {255, 256}, {257, 260}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.before);
        RecordingWriteCacher cacher(256);
        BlockCachedWriter writer;
        writer.Init(cacher);
        const std::vector<std::uint8_t> bytes(c.before, 0xAB);
        writer.Write(bytes.data(), bytes.size());
        writer.Align();
        EXPECT_EQ(writer.GetPosition(), c.after);
        ASSERT_TRUE(writer.Finish());
        std::vector<std::uint8_t> expected(c.after, 0);
        std::fill(expected.begin(), expected.begin() + c.before, 0xAB);
        EXPECT_EQ(cacher.Bytes(c.after), expected);
    }
}
} // namespace
