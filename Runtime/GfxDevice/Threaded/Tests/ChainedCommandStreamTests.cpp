#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/Threaded/ChainedCommandStream.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr std::uint32_t kChain = ClientWorkerChainAllocator::kMinimumChainSize;

bool AllBytes(const void* block, std::size_t size, std::uint8_t value)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != value)
            return false;
    return true;
}

TEST(ClientWorkerChainAllocator, AChainSizeBelowTheMinimumIsRaisedWithAMessage)
{
    LogCapture log;
    ClientWorkerChainAllocator small(false, false, 1000);
    EXPECT_EQ(small.GetChainSize(), kChain);
    EXPECT_NE(log.Output().find("ClientWorkerChainAllocator chainSize (1000) too small - setting size to minimum of "
                                "65536\n"),
              std::string::npos);
    LogCapture quiet;
    ClientWorkerChainAllocator exact(false, false, kChain);
    ClientWorkerChainAllocator large(false, false, 0x20000);
    EXPECT_EQ(exact.GetChainSize(), kChain);
    EXPECT_EQ(large.GetChainSize(), 0x20000u);
    EXPECT_EQ(quiet.Output().find("too small"), std::string::npos);
    EXPECT_EQ(GetClientWorkerChainAllocator().GetChainSize(), 0x20000u);
}

TEST(ClientWorkerChainAllocator, SingleChunksAreReusedAndLargerBlocksFreed)
{
    ClientWorkerChainAllocator allocator(false, false, kChain);
    std::uint32_t actual = 0;
    void* first = allocator.Allocate(0, actual);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(actual, kChain);
    EXPECT_EQ(allocator.GetChunksCreated(), 1);
    allocator.Release(first, actual);
    // A request up to one chunk takes the cached chunk.
    void* again = allocator.Allocate(kChain, actual);
    EXPECT_EQ(again, first);
    EXPECT_EQ(allocator.GetChunksCreated(), 1);
    EXPECT_EQ(allocator.GetChunksInUse(), 1);
    // Larger requests get whole multiples of the chunk, never cached.
    void* large = allocator.Allocate(2 * std::uint64_t{kChain} + 1, actual);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(actual, 3 * kChain);
    EXPECT_EQ(allocator.GetChunksInUse(), 4);
    EXPECT_EQ(allocator.GetChunksCreated(), 1);
    allocator.Release(large, actual);
    EXPECT_EQ(allocator.GetChunksInUse(), 1);
    void* second = allocator.Allocate(1, actual);
    EXPECT_NE(second, first);
    EXPECT_EQ(allocator.GetChunksCreated(), 2);
    allocator.Release(second, 1);
    allocator.Release(again, 0);
    EXPECT_EQ(allocator.GetChunksInUse(), 0);
    EXPECT_EQ(allocator.GetAllocations(), 4);
    EXPECT_EQ(allocator.GetReleases(), 4);
    allocator.Trim();
    EXPECT_EQ(allocator.GetChunksCreated(), 0);
    // Blocks whose size does not fit 32 bits are refused.
    EXPECT_EQ(allocator.Allocate(std::uint64_t{1} << 32, actual), nullptr);
    EXPECT_EQ(actual, 0u);
}

TEST(ClientWorkerChainAllocator, BlocksAreFilledOnAllocateAndOnReleaseWhenAsked)
{
    ClientWorkerChainAllocator allocator(true, true, kChain);
    std::uint32_t actual = 0;
    void* chunk = allocator.Allocate(10, actual);
    ASSERT_NE(chunk, nullptr);
    EXPECT_TRUE(AllBytes(chunk, actual, 0xA9));
    std::memset(chunk, 0x11, 64);
    allocator.Release(chunk, 10);
    // The released chunk rests in the cache, filled.
    EXPECT_TRUE(AllBytes(chunk, kChain, 0xDE));
    EXPECT_EQ(allocator.Allocate(0, actual), chunk);
    EXPECT_TRUE(AllBytes(chunk, kChain, 0xA9));
    allocator.Release(chunk, 0);

    ClientWorkerChainAllocator plain(false, false, kChain);
    void* unfilled = plain.Allocate(0, actual);
    std::memset(unfilled, 0x22, actual);
    plain.Release(unfilled, 0);
    EXPECT_TRUE(AllBytes(unfilled, kChain, 0x22));
}

// Items of a test stream: an id, then a payload of `size` bytes at `alignment`, each byte the id.
struct Item
{
    std::uint32_t id;
    std::uint32_t size;
    std::uint32_t alignment;
};

std::vector<Item> MakeItems(int count)
{
    std::vector<Item> items;
    std::uint32_t seed = 12345;
    for (int i = 0; i < count; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t alignments[] = {4, 8, 16};
        std::uint32_t size = 4 + (seed >> 8) % 700;
        // Now and then a value larger than a chunk.
        if (i % 97 == 50)
            size = kChain + 1000 + i;
        items.push_back(Item{static_cast<std::uint32_t>(i + 1), size, alignments[(seed >> 4) % 3]});
    }
    return items;
}

void WriteItems(ChainedCommandStream& stream, const std::vector<Item>& items, int publishEvery)
{
    int sincePublish = 0;
    for (const Item& item : items)
    {
        ASSERT_TRUE(stream.WriteValue(item.id));
        auto* payload = static_cast<std::uint8_t*>(stream.GetWriteDataPointer(item.size, item.alignment));
        ASSERT_NE(payload, nullptr);
        std::memset(payload, static_cast<int>(item.id & 0xFF), item.size);
        if (++sincePublish == publishEvery)
        {
            stream.SubmitWriteData();
            sincePublish = 0;
        }
    }
    stream.SubmitWriteData();
}

// Reads the items back, following jumps; every payload must start on its alignment in memory,
// which holds only when the moved bytes kept their position modulo 16.
void ReadItems(ChainedCommandStream& stream, const std::vector<Item>& items, int& jumpsSeen, int& misplaced,
               int& wrong)
{
    for (const Item& item : items)
    {
        std::uint32_t id = 0;
        for (;;)
        {
            ASSERT_TRUE(stream.ReadValue(id));
            if (id != kGfxCmdJumpToNextChunk)
                break;
            ASSERT_TRUE(stream.FollowJump());
            ++jumpsSeen;
        }
        ASSERT_EQ(id, item.id);
        const auto* payload = static_cast<const std::uint8_t*>(stream.GetReadDataPointer(item.size, item.alignment));
        ASSERT_NE(payload, nullptr);
        if (reinterpret_cast<std::uintptr_t>(payload) % item.alignment != 0)
            ++misplaced;
        if (!AllBytes(payload, item.size, static_cast<std::uint8_t>(item.id & 0xFF)))
            ++wrong;
        stream.ReleaseReadData();
    }
}

TEST(ChainedCommandStream, JumpsCarryTheUnpublishedBytesAtTheirPositionModulo16)
{
    ClientWorkerChainAllocator allocator(true, true, kChain);
    const std::vector<Item> items = MakeItems(1500);
    {
        ChainedCommandStream stream(allocator);
        ASSERT_TRUE(stream.SetUp());
        WriteItems(stream, items, 7);
        EXPECT_GT(stream.GetJumpCount(), 10);
        int jumps = 0, misplaced = 0, wrong = 0;
        ReadItems(stream, items, jumps, misplaced, wrong);
        EXPECT_EQ(jumps, stream.GetJumpCount());
        EXPECT_EQ(misplaced, 0);
        EXPECT_EQ(wrong, 0);
        // Every chunk the reader left went back; the block it is on stays until dropped.
        EXPECT_GT(allocator.GetChunksInUse(), 0);
        EXPECT_EQ(allocator.GetReleases(), stream.GetJumpCount());
        stream.DropChunks();
        EXPECT_EQ(allocator.GetChunksInUse(), 0);
        // A stream set up again starts over in a cached chunk.
        const int created = allocator.GetChunksCreated();
        ASSERT_TRUE(stream.SetUp());
        EXPECT_EQ(allocator.GetChunksCreated(), created);
    }
    EXPECT_EQ(allocator.GetChunksInUse(), 0);
    EXPECT_EQ(allocator.GetAllocations(), allocator.GetReleases());
}

TEST(ChainedCommandStream, AReaderOnAnotherThreadFollowsTheWriterAcrossJumps)
{
    ClientWorkerChainAllocator allocator(false, false, kChain);
    const std::vector<Item> items = MakeItems(3000);
    ChainedCommandStream stream(allocator);
    ASSERT_TRUE(stream.SetUp());
    int jumps = 0, misplaced = 0, wrong = 0;
    std::thread reader([&] { ReadItems(stream, items, jumps, misplaced, wrong); });
    WriteItems(stream, items, 3);
    reader.join();
    EXPECT_GT(jumps, 10);
    EXPECT_EQ(jumps, stream.GetJumpCount());
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(wrong, 0);
    stream.DropChunks();
    EXPECT_EQ(allocator.GetChunksInUse(), 0);
}
} // namespace
