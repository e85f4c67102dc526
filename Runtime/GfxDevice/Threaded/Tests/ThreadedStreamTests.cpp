// The threaded command stream's items, read back by a decoder of the byte layout written here
// (4-byte items, 8-byte pointers and 64-bit words, chunked blocks of 4096-byte pieces each
// followed by the marker 1234), across threads through a ring smaller than the data, wrapped to
// the ring's start, and under each stream's block rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedStream.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Reads the stream's bytes by the layout alone.
class Decoder
{
public:
    explicit Decoder(const char* bytes) : m_Bytes(reinterpret_cast<const std::uint8_t*>(bytes)) {}

    std::uint32_t U32()
    {
        std::uint32_t value;
        std::memcpy(&value, m_Bytes + m_Position, 4);
        m_Position += 4;
        return value;
    }
    std::uint64_t U64()
    {
        m_Position = (m_Position + 7) & ~7u;
        std::uint64_t value;
        std::memcpy(&value, m_Bytes + m_Position, 8);
        m_Position += 8;
        return value;
    }
    std::vector<std::uint8_t> Bytes(std::uint32_t size)
    {
        std::vector<std::uint8_t> bytes(m_Bytes + m_Position, m_Bytes + m_Position + size);
        m_Position += (size + 3) & ~3u;
        return bytes;
    }
    // A chunked block: its size word, then pieces each followed by the marker; the piece sizes
    // are returned beside the bytes.
    std::vector<std::uint8_t> Chunked(std::vector<std::uint32_t>& pieces)
    {
        const std::uint32_t size = U32();
        std::vector<std::uint8_t> bytes;
        while (bytes.size() < size)
        {
            const std::uint32_t piece = std::min<std::uint32_t>(4096, size - std::uint32_t(bytes.size()));
            const std::vector<std::uint8_t> part = Bytes(piece);
            bytes.insert(bytes.end(), part.begin(), part.end());
            pieces.push_back(piece);
            EXPECT_EQ(U32(), 1234u);
        }
        return bytes;
    }
    std::uint32_t Position() const { return m_Position; }

private:
    const std::uint8_t* m_Bytes;
    std::uint32_t m_Position = 0;
};

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = seed;
    for (std::uint8_t& byte : bytes)
    {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

TEST(ThreadedStreamTest, ARecordedStreamDecodesItemByItem)
{
    ThreadedByteStream stream;
    ASSERT_TRUE(stream.Create(ThreadedByteStream::kModeThreadedRing, 1u << 16, kMemGfxThread));
    ThreadedStreamWriter writer(stream, 0, false);
    const std::int32_t viewport[4] = {1, 2, 300, 400};
    const std::vector<std::uint8_t> block = Pattern(10000, 7);
    int marker = 0;
    ASSERT_TRUE(writer.WriteCommand(kGfxCmdSetViewport));
    ASSERT_NE(writer.WriteRecord(viewport, 16), nullptr);
    ASSERT_TRUE(writer.WriteCommand(kGfxCmdSetInvertCulling));
    ASSERT_TRUE(writer.WriteBool(true));
    ASSERT_TRUE(writer.WriteCommand(kGfxCmdSetStencilState));
    ASSERT_TRUE(writer.WritePtr(&marker));
    ASSERT_TRUE(writer.WriteI32(-3));
    ASSERT_TRUE(writer.WriteU64(0x123456789ull));
    ASSERT_TRUE(writer.WriteBlock(block.data(), block.size()));
    ASSERT_TRUE(writer.WriteText("abcde", 6));
    writer.Submit();

    Decoder decoder(stream.GetBuffer());
    EXPECT_EQ(decoder.U32(), 10027u);
    EXPECT_EQ(decoder.Bytes(16),
              std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(viewport),
                                        reinterpret_cast<const std::uint8_t*>(viewport) + 16));
    EXPECT_EQ(decoder.U32(), 10004u);
    EXPECT_EQ(decoder.U32(), 1u);
    EXPECT_EQ(decoder.U32(), 10014u);
    EXPECT_EQ(decoder.U64(), reinterpret_cast<std::uintptr_t>(&marker));
    EXPECT_EQ(decoder.Position(), 40u);
    EXPECT_EQ(decoder.U32(), std::uint32_t(-3));
    // The 64-bit word waits for the next multiple of 8.
    EXPECT_EQ(decoder.U64(), 0x123456789ull);
    EXPECT_EQ(decoder.Position(), 56u);
    // On a ring every block is chunked.
    std::vector<std::uint32_t> pieces;
    EXPECT_EQ(decoder.Chunked(pieces), block);
    EXPECT_EQ(pieces, (std::vector<std::uint32_t>{4096, 4096, 1808}));
    const std::vector<std::uint8_t> text = decoder.Bytes(6);
    EXPECT_STREQ(reinterpret_cast<const char*>(text.data()), "abcde");
    EXPECT_EQ(decoder.Position(), stream.GetWriterPosition());

    // The reader meets the same items.
    ThreadedStreamReader reader(stream, 0, false);
    std::uint32_t id = 0;
    ASSERT_TRUE(reader.ReadU32(id));
    EXPECT_EQ(id, 10027u);
    const void* rect = reader.ReadRecord(16);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(std::memcmp(rect, viewport, 16), 0);
    bool flag = false;
    ASSERT_TRUE(reader.ReadU32(id));
    ASSERT_TRUE(reader.ReadBool(flag));
    EXPECT_TRUE(flag);
    const void* pointer = nullptr;
    std::int32_t value = 0;
    std::uint64_t wide = 0;
    ASSERT_TRUE(reader.ReadU32(id));
    ASSERT_TRUE(reader.ReadPtr(pointer));
    ASSERT_TRUE(reader.ReadI32(value));
    ASSERT_TRUE(reader.ReadU64(wide));
    EXPECT_EQ(pointer, &marker);
    EXPECT_EQ(value, -3);
    EXPECT_EQ(wide, 0x123456789ull);
    const void* gathered = reader.ReadBlock(block.size());
    ASSERT_NE(gathered, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(gathered) % 16, 0u);
    EXPECT_EQ(std::memcmp(gathered, block.data(), block.size()), 0);
    EXPECT_STREQ(reader.ReadText(6), "abcde");
    EXPECT_EQ(stream.GetReaderPosition(), stream.GetWriterPosition());
}

TEST(ThreadedStreamTest, UploadsLargerThanTheRingCrossItInPiecesIntact)
{
    ThreadedByteStream stream;
    ASSERT_TRUE(stream.Create(ThreadedByteStream::kModeThreadedRing, 8u << 20, kMemGfxThread));
    const std::vector<std::uint8_t> first = Pattern(20u << 20, 1);
    const std::vector<std::uint8_t> second = Pattern(12345, 2);
    std::thread client(
        [&]()
        {
            ThreadedStreamWriter writer(stream, 0, false);
            writer.WriteCommand(kGfxCmdUploadTexture2D);
            writer.WriteBlock(first.data(), first.size());
            writer.WriteCommand(kGfxCmdUpdateBuffer);
            writer.WriteBlock(second.data(), second.size());
            writer.WriteCommand(kGfxCmdFinishRendering);
            writer.Submit();
        });
    ThreadedStreamReader reader(stream, 0, false);
    std::uint32_t id = 0;
    ASSERT_TRUE(reader.ReadU32(id));
    EXPECT_EQ(id, std::uint32_t(kGfxCmdUploadTexture2D));
    const auto* upload = static_cast<const std::uint8_t*>(reader.ReadBlock(first.size()));
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(std::memcmp(upload, first.data(), first.size()), 0);
    reader.FreeLargeData();
    reader.Release();
    ASSERT_TRUE(reader.ReadU32(id));
    EXPECT_EQ(id, std::uint32_t(kGfxCmdUpdateBuffer));
    const void* update = reader.ReadBlock(second.size());
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(std::memcmp(update, second.data(), second.size()), 0);
    ASSERT_TRUE(reader.ReadU32(id));
    EXPECT_EQ(id, std::uint32_t(kGfxCmdFinishRendering));
    reader.Release();
    client.join();
}

TEST(ThreadedStreamTest, AnItemThatDoesNotFitBeforeTheRingsEndStartsAtOffsetZero)
{
    ThreadedByteStream stream;
    ASSERT_TRUE(stream.Create(ThreadedByteStream::kModeThreadedRing, 1024, kMemGfxThread));
    ThreadedStreamWriter writer(stream, 0, false);
    ThreadedStreamReader reader(stream, 0, false);
    const std::vector<std::uint8_t> small = Pattern(300, 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(writer.WriteRecord(small.data(), 300), nullptr);
    writer.Submit();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(reader.ReadRecord(300), nullptr);
    reader.Release();
    const std::vector<std::uint8_t> large = Pattern(400, 4);
    void* placed = writer.WriteRecord(large.data(), 400);
    writer.Submit();
    EXPECT_EQ(placed, static_cast<void*>(stream.GetBuffer()));
    const void* read = reader.ReadRecord(400);
    EXPECT_EQ(read, placed);
    EXPECT_EQ(std::memcmp(read, large.data(), 400), 0);
}

TEST(ThreadedStreamTest, BlocksAreInlineInDisplayListsAndBelowAChainedStreamsLimit)
{
    const struct
    {
        std::uint32_t inlineLimit;
        bool displayList;
        std::uint64_t size;
        bool chunked;
    } cases[] = {
        {0, false, 1, true},       {0, false, 0, false},     {2048, false, 2048, false},
        {2048, false, 2049, true}, {0, true, 100000, false}, {2048, true, 100000, false},
    };
    for (const auto& c : cases)
    {
        ThreadedByteStream stream;
        ThreadedStreamWriter writer(stream, c.inlineLimit, c.displayList);
        ThreadedStreamReader reader(stream, c.inlineLimit, c.displayList);
        EXPECT_EQ(writer.IsBlockChunked(c.size), c.chunked) << c.inlineLimit << " " << c.size;
        EXPECT_EQ(reader.IsBlockChunked(c.size), c.chunked) << c.inlineLimit << " " << c.size;
    }

    // A display list records its blocks inline and plays them where they lie; pointers of the
    // caller travel as pointers.
    ThreadedByteStream recording;
    ASSERT_TRUE(recording.Create(ThreadedByteStream::kModeGrowable, 0, kMemGfxThread));
    ThreadedStreamWriter writer(recording, 0, true);
    const std::vector<std::uint8_t> block = Pattern(10001, 5);
    ASSERT_TRUE(writer.WriteData(0, block.data(), block.size()));
    ASSERT_TRUE(writer.WriteData(kThreadedDataByPointer, block.data(), block.size()));
    writer.Submit();
    // 10,001 bytes rounded to 10,004, the pointer at the next multiple of 8.
    EXPECT_EQ(recording.GetWriterPosition(), 10008u + 8u);
    ThreadedStreamReader player(recording, 0, true);
    const void* inlined = player.ReadData(0, block.size());
    ASSERT_NE(inlined, nullptr);
    EXPECT_EQ(inlined, static_cast<const void*>(recording.GetBuffer()));
    EXPECT_EQ(std::memcmp(inlined, block.data(), block.size()), 0);
    EXPECT_EQ(player.ReadData(kThreadedDataByPointer, block.size()), static_cast<const void*>(block.data()));
}

TEST(ThreadedStreamTest, BlocksNoSizeWordCanCarryAreRefusedOnBothSides)
{
    LogCapture log;
    ThreadedByteStream stream;
    ASSERT_TRUE(stream.Create(ThreadedByteStream::kModeGrowable, 0, kMemGfxThread));
    ThreadedStreamWriter writer(stream, 0, false);
    const std::uint8_t byte = 0;
    // 2^32 + 1: a 32-bit product of 65,537 by 65,537 would have wrapped to 131,073.
    const std::uint64_t size = std::uint64_t{65537} * 65537;
    EXPECT_FALSE(writer.WriteInline(&byte, size));
    EXPECT_FALSE(writer.WriteChunked(&byte, size));
    EXPECT_EQ(stream.GetWriterPosition(), 0u);
    ThreadedStreamReader reader(stream, 0, false);
    EXPECT_EQ(reader.ReadBlock(size), nullptr);
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_NE(log.Entries()[0].message.find("cannot be sent"), std::string::npos);
}

TEST(ThreadedStreamTest, OnlyTheIdsOfTheCommandTablesAreKnown)
{
    const struct
    {
        std::uint32_t id;
        bool known;
    } cases[] = {{10000, false}, {10001, true}, {10020, true},  {10021, false}, {10026, true},
                 {10089, false}, {10124, true}, {10125, false}, {10132, false}, {10133, true},
                 {10146, false}, {10147, true}, {10172, false}, {10187, true},  {10188, true},
                 {10189, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsKnownGfxCommand(c.id), c.known) << c.id;
    EXPECT_EQ(std::uint32_t(kGfxCmdEndDisplayList), 10124u);
    EXPECT_EQ(std::uint32_t(kGfxCmdJumpToNextChunk), 10179u);
}
} // namespace
