// The buddy allocator: block sizes and handles, splitting and merging, exhaustion, bad handles, and
// many threads allocating and freeing at once without two owners of one byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Graphics/BuddyAllocator.h"

namespace
{
// Allocates blocks of the size until none is left; their handles.
std::vector<std::uint32_t> AllocateAll(BuddyAllocator& allocator, std::uint64_t size)
{
    std::vector<std::uint32_t> handles;
    for (std::uint32_t handle = allocator.Allocate(size); handle != 0; handle = allocator.Allocate(size))
        handles.push_back(handle);
    return handles;
}
} // namespace

TEST(BuddyAllocatorTest, SizesRoundUpToPowersOfTwo)
{
    const struct
    {
        std::uint32_t smallest, largest, count;
        bool valid;
        std::uint32_t smallestBlock, largestBlock;
    } cases[] = {
        {256, 0x40000, 128, true, 256, 0x40000},
        {200, 1000, 2, true, 256, 1024},
        {4096, 100, 4, true, 4096, 4096},       // the largest is at least the smallest
        {256, 1u << 20, 64, true, 256, 1u << 20}, // exactly the 64 MiB the offset bits hold
        {256, 1u << 20, 65, false, 0, 0},
        {0, 1024, 1, false, 0, 0},
        {256, 1024, 0, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        BuddyAllocator allocator;
        EXPECT_EQ(allocator.Init(kMemGfxDevice, c.smallest, c.largest, c.count), c.valid) << c.smallest;
        if (!c.valid)
        {
            EXPECT_EQ(allocator.Allocate(1), 0u);
            continue;
        }
        EXPECT_EQ(allocator.GetSmallestBlock(), c.smallestBlock);
        EXPECT_EQ(allocator.GetLargestBlock(), c.largestBlock);
    }
}

TEST(BuddyAllocatorTest, HandlesHoldTheLevelAndTheOffset)
{
    BuddyAllocator allocator;
    ASSERT_TRUE(allocator.Init(kMemGfxDevice, 256, 0x40000, 128));
    const std::uint32_t small = allocator.Allocate(100);
    EXPECT_EQ(small >> 26, 1u) << "level 0 plus 1";
    EXPECT_EQ(BuddyAllocator::GetOffset(small), 0u);
    EXPECT_EQ(allocator.GetSize(small), 256u);
    // The first split left the 256-byte buddy free: the next small block is it.
    const std::uint32_t next = allocator.Allocate(256);
    EXPECT_EQ(BuddyAllocator::GetOffset(next), 256u);
    const std::uint32_t kilobyte = allocator.Allocate(1000);
    EXPECT_EQ(allocator.GetSize(kilobyte), 1024u);
    EXPECT_EQ(BuddyAllocator::GetOffset(kilobyte), 1024u);
    const std::uint32_t chunk = allocator.Allocate(0x40000);
    EXPECT_EQ(allocator.GetSize(chunk), 0x40000u);
    EXPECT_EQ(BuddyAllocator::GetOffset(chunk), 0x40000u) << "the first chunk is split";

    EXPECT_EQ(allocator.Allocate(0x40001), 0u) << "above the largest block";
    EXPECT_EQ(allocator.Allocate(std::uint64_t(1) << 32), 0u) << "4 GiB is not a small request";
    EXPECT_EQ(allocator.Allocate(0), 0u);
    EXPECT_EQ(allocator.GetSize(0), 0u);
    EXPECT_EQ(allocator.GetSize(12345), 0u);
}

TEST(BuddyAllocatorTest, FreedBuddiesMergeBackIntoLargestBlocks)
{
    BuddyAllocator allocator;
    ASSERT_TRUE(allocator.Init(kMemGfxDevice, 16, 64, 2));
    std::vector<std::uint32_t> small = AllocateAll(allocator, 16);
    ASSERT_EQ(small.size(), 8u);
    std::vector<std::uint32_t> offsets;
    for (std::uint32_t handle : small)
        offsets.push_back(BuddyAllocator::GetOffset(handle));
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(offsets, (std::vector<std::uint32_t>{0, 16, 32, 48, 64, 80, 96, 112}));
    EXPECT_EQ(allocator.Allocate(64), 0u);

    // Freed in a scattered order, the halves still find each other.
    for (size_t i : {5, 0, 7, 2, 4, 1, 6, 3})
        allocator.Free(small[i]);
    EXPECT_EQ(AllocateAll(allocator, 64).size(), 2u);
}

TEST(BuddyAllocatorTest, OneSmallBlockSplitsTheTopBlockAndMergesBackWhenFreed)
{
    BuddyAllocator allocator;
    ASSERT_TRUE(allocator.Init(kMemGfxDevice, 256, 1024, 1));
    EXPECT_TRUE(allocator.IsEmpty());
    const std::uint32_t block = allocator.Allocate(1);
    EXPECT_EQ(block, (1u << 26) | 0u);
    EXPECT_FALSE(allocator.IsEmpty());
    // The halves split off are free: 256 bytes at 256 and 512 bytes at 512.
    const std::uint32_t quarter = allocator.Allocate(256);
    const std::uint32_t half = allocator.Allocate(512);
    EXPECT_EQ(quarter, (1u << 26) | 256u);
    EXPECT_EQ(half, (2u << 26) | 512u);
    EXPECT_EQ(allocator.GetSize(half), 512u);
    EXPECT_EQ(allocator.Allocate(1025), 0u);
    for (std::uint32_t handle : {block, quarter, half})
        allocator.Free(handle);
    EXPECT_TRUE(allocator.IsEmpty());
    EXPECT_EQ(allocator.GetSize(3u << 26), 1024u);
}

TEST(BuddyAllocatorTest, HandlesOfNoBlockAreIgnored)
{
    BuddyAllocator allocator;
    ASSERT_TRUE(allocator.Init(kMemGfxDevice, 16, 64, 1));
    const std::uint32_t block = allocator.Allocate(64);
    ASSERT_NE(block, 0u);
    allocator.Free(0);
    allocator.Free((1u << 26) | 8);   // not aligned to its level
    allocator.Free((1u << 26) | 512); // outside the range
    allocator.Free(40u << 26);        // no such level
    EXPECT_EQ(allocator.Allocate(16), 0u) << "nothing was freed";
    allocator.Free(block);
    EXPECT_EQ(AllocateAll(allocator, 16).size(), 4u);
}

TEST(BuddyAllocatorTest, ThreadsNeverShareAByte)
{
    constexpr std::uint32_t kSmallest = 64;
    constexpr std::uint32_t kLargest = 4096;
    constexpr std::uint32_t kCount = 16;
    BuddyAllocator allocator;
    ASSERT_TRUE(allocator.Init(kMemGfxDevice, kSmallest, kLargest, kCount));
    std::vector<std::atomic<int>> owners(kLargest * kCount / kSmallest);
    std::atomic<int> overlaps{0};

    auto worker = [&](int id) {
        std::mt19937 random(id);
        std::vector<std::uint32_t> held;
        for (int step = 0; step < 4000; ++step)
        {
            if (held.size() < 8 && (random() % 3) != 0)
            {
                const std::uint32_t handle = allocator.Allocate(1 + random() % kLargest);
                if (handle == 0)
                    continue;
                const std::uint32_t first = BuddyAllocator::GetOffset(handle) / kSmallest;
                for (std::uint32_t u = 0; u < allocator.GetSize(handle) / kSmallest; ++u)
                {
                    int expected = 0;
                    if (!owners[first + u].compare_exchange_strong(expected, id + 1))
                        overlaps.fetch_add(1);
                }
                held.push_back(handle);
            }
            else if (!held.empty())
            {
                const size_t pick = random() % held.size();
                const std::uint32_t handle = held[pick];
                held[pick] = held.back();
                held.pop_back();
                const std::uint32_t first = BuddyAllocator::GetOffset(handle) / kSmallest;
                for (std::uint32_t u = 0; u < allocator.GetSize(handle) / kSmallest; ++u)
                    owners[first + u].store(0);
                allocator.Free(handle);
            }
        }
        for (std::uint32_t handle : held)
        {
            const std::uint32_t first = BuddyAllocator::GetOffset(handle) / kSmallest;
            for (std::uint32_t u = 0; u < allocator.GetSize(handle) / kSmallest; ++u)
                owners[first + u].store(0);
            allocator.Free(handle);
        }
    };
    std::vector<std::thread> threads;
    for (int id = 0; id < 8; ++id)
        threads.emplace_back(worker, id);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    // Every byte is free again, though racing buddies may have stayed apart.
    EXPECT_EQ(AllocateAll(allocator, kSmallest).size(), kLargest * kCount / kSmallest);
}
