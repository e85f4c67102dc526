#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Threads/StreamRingBuffer.h"

namespace
{
struct Item24
{
    std::uint32_t words[6];
};

Item24 MakeItem(std::uint32_t seed)
{
    Item24 item;
    for (std::uint32_t i = 0; i < 6; ++i)
        item.words[i] = seed * 100 + i;
    return item;
}

bool HasErrorContaining(const LogCapture& capture, const char* text)
{
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        if (entry.message.find(text) != std::string::npos && entry.logType == kLogTypeError)
            return true;
    }
    return false;
}

std::vector<std::uint8_t> Pattern(size_t size, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return bytes;
}
} // namespace

TEST(StreamRingBuffer, PlacementRulesAlignStartsAndRoundSizes)
{
    struct Case
    {
        std::uint32_t position, size, alignment, end;
    };
    const Case cases[] = {
        {0, 1, 1, 4}, {4, 6, 2, 12}, {4, 8, 8, 16}, {20, 16, 16, 48}, {48, 24, 4, 72}, {3, 4, 4, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StreamRingBuffer::GetAllocationEnd(c.position, c.size, c.alignment), c.end)
            << c.position << " " << c.size << " " << c.alignment;
    // Size word, then 256 + marker four times, the last chunk short (1,000 = 3 x 256 + 232).
    EXPECT_EQ(StreamRingBuffer::GetStreamingWriteEnd(0, 1000, 4, 256), 4u + 3 * 260 + 236);
}

TEST(StreamRingBuffer, ThirdItemOfASixtyFourByteRingWrapsOnBothSidesAfterTheFirstIsReleased)
{
    StreamRingBuffer ring;
    ASSERT_TRUE(ring.Create(StreamRingBuffer::kModeThreadedRing, 64, kMemUtility));
    char* const base = ring.GetBuffer();

    void* first = ring.GetWriteDataPointer(sizeof(Item24), 4);
    void* second = ring.GetWriteDataPointer(sizeof(Item24), 4);
    EXPECT_EQ(first, base);
    EXPECT_EQ(second, base + 24);
    const Item24 a = MakeItem(1), b = MakeItem(2), c = MakeItem(3);
    memcpy(first, &a, sizeof a);
    memcpy(second, &b, sizeof b);
    ring.SubmitWriteData();

    std::atomic<bool> thirdWritten{false};
    std::thread writer(
        [&]
        {
            // Does not fit at 48: goes to 0 of the next pass once the first item is released.
            void* third = ring.GetWriteDataPointer(sizeof(Item24), 4);
            EXPECT_EQ(third, base);
            memcpy(third, &c, sizeof c);
            ring.SubmitWriteData();
            thirdWritten.store(true);
        });

    Item24 readBack;
    const void* readFirst = ring.GetReadDataPointer(sizeof(Item24), 4);
    ASSERT_EQ(readFirst, base);
    memcpy(&readBack, readFirst, sizeof readBack);
    EXPECT_EQ(memcmp(&readBack, &a, sizeof a), 0);
    const void* readSecond = ring.GetReadDataPointer(sizeof(Item24), 4);
    ASSERT_EQ(readSecond, base + 24);
    EXPECT_EQ(memcmp(readSecond, &b, sizeof b), 0);
    // Nothing released yet: the writer cannot have taken position 0.
    EXPECT_FALSE(thirdWritten.load());
    ring.ReleaseReadData();

    const void* readThird = ring.GetReadDataPointer(sizeof(Item24), 4);
    EXPECT_EQ(readThird, base);
    memcpy(&readBack, readThird, sizeof readBack);
    EXPECT_EQ(memcmp(&readBack, &c, sizeof c), 0);
    ring.ReleaseReadData();
    writer.join();
    EXPECT_TRUE(thirdWritten.load());
    EXPECT_EQ(ring.GetWrittenTotal(), 64u + 24u);
    EXPECT_EQ(ring.GetConsumedTotal(), 64u + 24u);
}

// A writer thread streams blocks through a small ring; the reader checks the layout word by word:
// the size word, each chunk's bytes, and the marker after every chunk.
TEST(StreamRingBuffer, LongStreamsAcrossTwoThreadsKeepEveryMarker)
{
    struct Case
    {
        std::uint32_t ringSize, dataSize, chunkSize, alignment;
    };
    const Case cases[] = {{512, 1000, 256, 4}, {512, 777, 100, 16}, {256, 3000, 64, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ring " << c.ringSize << " data " << c.dataSize);
        StreamRingBuffer ring;
        ASSERT_TRUE(ring.Create(StreamRingBuffer::kModeThreadedRing, c.ringSize, kMemUtility));
        constexpr std::uint32_t kStreams = 60;
        std::thread writer(
            [&]
            {
                for (std::uint32_t s = 0; s < kStreams; ++s)
                {
                    const std::vector<std::uint8_t> data = Pattern(c.dataSize, s);
                    EXPECT_TRUE(ring.WriteStreamingData(data.data(), c.dataSize, c.alignment, c.chunkSize));
                }
            });
        bool intact = true;
        for (std::uint32_t s = 0; s < kStreams && intact; ++s)
        {
            const std::vector<std::uint8_t> expected = Pattern(c.dataSize, s);
            std::uint32_t word = 0;
            intact = ring.ReadValue(word) && word == c.dataSize;
            for (std::uint32_t offset = 0; offset < c.dataSize && intact; offset += c.chunkSize)
            {
                const std::uint32_t count = std::min(c.chunkSize, c.dataSize - offset);
                const void* chunk = ring.GetReadDataPointer(count, c.alignment);
                intact = chunk != nullptr && reinterpret_cast<std::uintptr_t>(chunk) % c.alignment == 0 &&
                         memcmp(chunk, expected.data() + offset, count) == 0;
                intact = intact && ring.ReadValue(word) && word == StreamRingBuffer::kStreamingMarker;
                ring.ReleaseReadData();
            }
            EXPECT_TRUE(intact) << "stream " << s;
        }
        writer.join();
        EXPECT_EQ(ring.GetConsumedTotal(), ring.GetWrittenTotal());
    }
}

TEST(StreamRingBuffer, ReadStreamingDataCopiesOrSkipsAndCapsChunksToHalfTheRing)
{
    // A chunk size far above the ring would never fit; both sides use half the ring instead.
    StreamRingBuffer ring;
    ASSERT_TRUE(ring.Create(StreamRingBuffer::kModeThreadedRing, 512, kMemUtility));
    const std::vector<std::uint8_t> first = Pattern(5000, 1), second = Pattern(300, 2),
                                    third = Pattern(40, 3);
    std::thread writer(
        [&]
        {
            EXPECT_TRUE(ring.WriteStreamingData(first.data(), 5000, 4, 65536));
            EXPECT_TRUE(ring.WriteStreamingData(second.data(), 300, 4, 65536));
            EXPECT_TRUE(ring.WriteStreamingData(third.data(), 40, 4, 65536));
        });
    std::vector<std::uint8_t> got(5000, 0);
    EXPECT_TRUE(ring.ReadStreamingData(got.data(), 5000, 4, 65536));
    EXPECT_EQ(got, first);
    EXPECT_TRUE(ring.ReadStreamingData(nullptr, 300, 4, 65536));
    std::vector<std::uint8_t> last(40, 0);
    EXPECT_TRUE(ring.ReadStreamingData(last.data(), 40, 4, 65536));
    EXPECT_EQ(last, third);
    writer.join();
}

TEST(StreamRingBuffer, GrowableStreamGrowsByTheStepAndKeepsItsContent)
{
    StreamRingBuffer stream;
    ASSERT_TRUE(stream.Create(StreamRingBuffer::kModeGrowable, 16, kMemUtility));
    for (std::uint32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(stream.WriteValue(i * 3));
    EXPECT_EQ(stream.GetWriterSize(), 16u);
    ASSERT_TRUE(stream.WriteValue(std::uint32_t{12}));
    EXPECT_EQ(stream.GetWriterSize(), 16u + StreamRingBuffer::kDefaultGrowthStep);
    // An item larger than the step grows the buffer to the item's end.
    std::vector<std::uint8_t> big = Pattern(20000, 9);
    ASSERT_TRUE(stream.WriteStreamingData(big.data(), 20000, 16, 100000));
    EXPECT_EQ(stream.GetCurrentSize(), StreamRingBuffer::GetStreamingWriteEnd(20, 20000, 16, 100000));
    EXPECT_GE(stream.GetWriterSize(), stream.GetCurrentSize());
    stream.SubmitWriteData();

    for (std::uint32_t i = 0; i < 5; ++i)
    {
        std::uint32_t value = 0;
        ASSERT_TRUE(stream.ReadValue(value));
        EXPECT_EQ(value, i * 3);
    }
    std::vector<std::uint8_t> got(20000);
    EXPECT_TRUE(stream.ReadStreamingData(got.data(), 20000, 16, 100000));
    EXPECT_EQ(got, big);

    // Nothing more was written, and nobody else will write: an error, not a wait.
    LogCapture capture;
    std::uint32_t extra = 0;
    EXPECT_FALSE(stream.ReadValue(extra));
    EXPECT_TRUE(HasErrorContaining(capture, "read past the end"));

    // Rewind replays the recording from the start.
    stream.Rewind();
    std::uint32_t value = 99;
    ASSERT_TRUE(stream.ReadValue(value));
    EXPECT_EQ(value, 0u);
}

TEST(StreamRingBuffer, CreateFromDataIsReadableAtOnceAndRefusesWrites)
{
    alignas(16) std::uint32_t words[4] = {7, 8, 9, 10};
    StreamRingBuffer stream;
    stream.CreateFromData(reinterpret_cast<char*>(words), sizeof words);
    EXPECT_EQ(stream.GetMode(), StreamRingBuffer::kModeReadOnly);
    EXPECT_EQ(stream.GetBuffer(), reinterpret_cast<char*>(words));
    for (std::uint32_t expected : {7u, 8u, 9u, 10u})
    {
        std::uint32_t value = 0;
        ASSERT_TRUE(stream.ReadValue(value));
        EXPECT_EQ(value, expected);
    }
    LogCapture capture;
    std::uint32_t value = 0;
    EXPECT_FALSE(stream.ReadValue(value));
    EXPECT_FALSE(stream.WriteValue(value));
    EXPECT_TRUE(HasErrorContaining(capture, "read-only"));
    // The borrowed data is not freed by Destroy.
    stream.Destroy();
    EXPECT_EQ(words[3], 10u);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
}

TEST(StreamRingBuffer, BadItemsAreRefusedWithAnError)
{
    StreamRingBuffer ring;
    ASSERT_TRUE(ring.Create(StreamRingBuffer::kModeThreadedRing, 64, kMemUtility));
    LogCapture capture;
    EXPECT_EQ(ring.GetWriteDataPointer(65, 4), nullptr);
    EXPECT_TRUE(HasErrorContaining(capture, "larger than the ring"));
    EXPECT_EQ(ring.GetWriteDataPointer(8, 3), nullptr);
    EXPECT_EQ(ring.GetReadDataPointer(8, 128), nullptr);
    EXPECT_FALSE(ring.WriteStreamingData("abc", 3, 4, 0));
    EXPECT_EQ(ring.GetWriterPosition(), 0u);
    EXPECT_FALSE(ring.Create(7, 64, kMemUtility));
    EXPECT_FALSE(ring.Create(StreamRingBuffer::kModeThreadedRing, 4, kMemUtility));
}

TEST(StreamRingBuffer, DamagedMarkerIsReportedInDebugBuilds)
{
#if defined(NDEBUG)
    GTEST_SKIP() << "markers are checked in debug builds only";
#else
    StreamRingBuffer stream;
    ASSERT_TRUE(stream.Create(StreamRingBuffer::kModeGrowable, 64, kMemUtility));
    const std::vector<std::uint8_t> data = Pattern(20, 4);
    ASSERT_TRUE(stream.WriteStreamingData(data.data(), 20, 4, 8));
    // Layout: size word at 0, chunk 4..12, marker at 12.
    std::uint32_t marker = 0;
    memcpy(&marker, stream.GetBuffer() + 12, 4);
    ASSERT_EQ(marker, StreamRingBuffer::kStreamingMarker);
    memset(stream.GetBuffer() + 12, 0, 4);
    LogCapture capture;
    EXPECT_FALSE(stream.ReadStreamingData(nullptr, 20, 4, 8));
    EXPECT_TRUE(HasErrorContaining(capture, "marker"));
#endif
}

TEST(StreamRingBuffer, DestroyReturnsToDefaultsAndAllowsANewCreate)
{
    StreamRingBuffer ring;
    ASSERT_TRUE(ring.Create(StreamRingBuffer::kModeThreadedRing, 128, kMemUtility));
    ASSERT_TRUE(ring.WriteValue(std::uint64_t{5}));
    ring.SubmitWriteData();
    ring.Destroy();
    EXPECT_EQ(ring.GetMode(), StreamRingBuffer::kModeReadOnly);
    EXPECT_EQ(ring.GetBuffer(), nullptr);
    EXPECT_EQ(ring.GetWrittenTotal(), 0u);
    ASSERT_TRUE(ring.Create(StreamRingBuffer::kModeGrowable, 0, kMemUtility));
    ASSERT_TRUE(ring.WriteValue(std::uint64_t{6}));
    ring.SubmitWriteData();
    std::uint64_t value = 0;
    ASSERT_TRUE(ring.ReadValue(value));
    EXPECT_EQ(value, 6u);
}

namespace
{
struct BlockOwner
{
    alignas(64) char blocks[2][64];
    int next = 1;
    int outOfSpaceCalls = 0;
    char* released = nullptr;
    std::uint32_t releasedSize = 0;

    static void OutOfSpace(BlockStreamBuffer& buffer, std::uint32_t& position, std::uint32_t& end,
                           void* userData)
    {
        auto* self = static_cast<BlockOwner*>(userData);
        ++self->outOfSpaceCalls;
        buffer.SetWriteBlock(self->blocks[self->next++], 64);
        end -= position;
        position = 0;
    }
    static void Release(char* oldBlock, std::uint32_t oldSize, std::uint32_t, std::uint32_t, std::uint32_t,
                        void* userData)
    {
        auto* self = static_cast<BlockOwner*>(userData);
        self->released = oldBlock;
        self->releasedSize = oldSize;
    }
};
} // namespace

TEST(StreamRingBuffer, ExternalBlocksAreRequestedWhenFullAndReleasedWhenTheReaderMovesOn)
{
    BlockOwner owner;
    BlockStreamBuffer stream;
    ASSERT_TRUE(stream.CreateForBlocks(64, 16, kMemUtility));
    stream.SetCallbacks(&BlockOwner::OutOfSpace, &BlockOwner::Release, &owner);
    stream.SetWriteBlock(owner.blocks[0], 64);
    stream.SetReadBlock(owner.blocks[0], 0, 64, 0);
    EXPECT_EQ(stream.GetHalfBlockCapacity(), 32u);

    // 16 bytes of tail stay free: three 16-byte items fill block 0, the fourth goes to block 1.
    void* placed[4];
    for (int i = 0; i < 4; ++i)
    {
        placed[i] = stream.GetWriteDataPointer(16, 16);
        ASSERT_NE(placed[i], nullptr);
        memset(placed[i], 'a' + i, 16);
    }
    stream.SubmitWriteData();
    EXPECT_EQ(placed[2], owner.blocks[0] + 32);
    EXPECT_EQ(placed[3], owner.blocks[1]);
    EXPECT_EQ(owner.outOfSpaceCalls, 1);

    // The writer has left block 0, so all of it is readable.
    for (int i = 0; i < 3; ++i)
    {
        const void* item = stream.GetReadDataPointer(16, 16);
        ASSERT_EQ(item, owner.blocks[0] + 16 * i);
    }
    stream.ReleaseReadData();
    stream.SetReadBlock(owner.blocks[1], 0, 64, 0);
    EXPECT_EQ(owner.released, owner.blocks[0]);
    EXPECT_EQ(owner.releasedSize, 64u);
    const void* last = stream.GetReadDataPointer(16, 16);
    ASSERT_EQ(last, owner.blocks[1]);
    EXPECT_EQ(static_cast<const char*>(last)[0], 'd');

    // A reservation that does not fit in the current block moves the writer on first.
    owner.next = 0;
    stream.BeginWriteReservation(40);
    EXPECT_TRUE(stream.IsReservationOpen());
    EXPECT_EQ(owner.outOfSpaceCalls, 2);
    EXPECT_EQ(stream.GetReservationStart(), 0u);
    stream.EndWriteReservation();
    EXPECT_FALSE(stream.IsReservationOpen());
}
