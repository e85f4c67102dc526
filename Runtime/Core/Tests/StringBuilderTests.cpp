#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/StringBuilder.h"
#include "Tests/Support/RecordingAllocator.h"

namespace
{
std::string Text(const StringBuilder& builder)
{
    const core::string text = builder.ToString();
    return std::string(text.c_str(), text.size());
}

TEST(StringBuilder, AppendingFillsFixedChunksUnderTheLabel)
{
    RecordingAllocator recorder;
    struct Case
    {
        size_t length;
        std::vector<size_t> usedPerChunk;
    };
    const Case cases[] = {
        {1000, {512, 488}}, {512, {512}}, {513, {512, 1}}, {1, {1}}, {0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        {
            StringBuilder builder(recorder.GetLabel(), 512);
            std::string text;
            for (size_t i = 0; i < c.length; ++i)
                text += static_cast<char>('a' + i % 26);
            builder.append(text.c_str(), text.size());

            const dynamic_array<StringBuilder::Chunk>& chunks = builder.GetChunks();
            ASSERT_EQ(chunks.size(), c.usedPerChunk.size());
            for (size_t i = 0; i < chunks.size(); ++i)
            {
                EXPECT_EQ(chunks[i].used, c.usedPerChunk[i]) << "chunk " << i;
                EXPECT_EQ(chunks[i].capacity, 512u);
            }
            EXPECT_EQ(builder.length(), c.length);
            EXPECT_EQ(Text(builder), text);
            EXPECT_EQ(recorder.GetLiveCount(), static_cast<int>(chunks.size()) + (chunks.empty() ? 0 : 1))
                << "chunks and the chunk array itself";
        }
        EXPECT_EQ(recorder.GetLiveCount(), 0);
    }
}

TEST(StringBuilder, ManySmallAppendsKeepTheTextInOrder)
{
    StringBuilder builder(kMemString, 7);
    std::string reference;
    for (int i = 0; i < 200; ++i)
    {
        const std::string piece = std::to_string(i) + ",";
        builder.append(piece.c_str());
        reference += piece;
        ASSERT_EQ(builder.length(), reference.size());
    }
    builder.append(core::string(" end")).append('!');
    reference += " end!";
    EXPECT_EQ(Text(builder), reference);
    // Chunks never move: every chunk but the last is full.
    const dynamic_array<StringBuilder::Chunk>& chunks = builder.GetChunks();
    for (size_t i = 0; i + 1 < chunks.size(); ++i)
        EXPECT_EQ(chunks[i].used, 7u);

    builder.clear();
    EXPECT_TRUE(builder.empty());
    EXPECT_EQ(Text(builder), "");
}

TEST(StringBuilder, ExternalChunksAreReadButNeverWrittenOrFreed)
{
    RecordingAllocator recorder;
    static const char kOutside[] = "outside";
    {
        StringBuilder builder(recorder.GetLabel(), 16);
        builder.append("abc");
        builder.AppendExternal(kOutside, 7);
        builder.append("xyz");
        EXPECT_EQ(Text(builder), "abcoutsidexyz");
        EXPECT_EQ(builder.length(), 13u);

        const dynamic_array<StringBuilder::Chunk>& chunks = builder.GetChunks();
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[1].data, kOutside);
        EXPECT_EQ(chunks[1].capacity, 0u);
        EXPECT_EQ(chunks[2].used, 3u);
        EXPECT_EQ(recorder.GetLiveCount(), 3); // two owned chunks and the chunk array
    }
    EXPECT_EQ(recorder.GetLiveCount(), 0);
    EXPECT_STREQ(kOutside, "outside");
}

TEST(StringBuilder, NumberAppendsWriteDecimalText)
{
    StringBuilder builder;
    builder.append(static_cast<std::int8_t>(-5)).append(' ');
    builder.append(static_cast<std::uint8_t>(251)).append(' ');
    builder.append(0.5f).append(' ');
    builder.append(static_cast<std::int16_t>(-32768)).append(' ');
    builder.append(static_cast<std::uint16_t>(65535)).append(' ');
    builder.append(static_cast<std::int32_t>(-2147483647 - 1)).append(' ');
    builder.append(static_cast<std::uint32_t>(4294967295u)).append(' ');
    builder.append(static_cast<std::int64_t>(INT64_MIN)).append(' ');
    builder.append(static_cast<std::uint64_t>(UINT64_MAX)).append(' ');
    builder.append(-1.0 / 3.0);
    EXPECT_EQ(Text(builder), "-5 251 0.500000 -32768 65535 -2147483648 4294967295 -9223372036854775808 "
                             "18446744073709551615 -0.333333");
}

TEST(StringBuilder, ToStringUsesTheRequestedLabel)
{
    StringBuilder builder;
    builder.append("a text that is longer than fifteen characters");
    const core::string temp = builder.ToString(kMemTempAlloc);
    EXPECT_EQ(temp.get_memory_label(), kMemTempAlloc);
    EXPECT_STREQ(temp.c_str(), "a text that is longer than fifteen characters");
    EXPECT_EQ(builder.ToString().get_memory_label(), kMemString);
}

} // namespace
