#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/RecordingAllocator.h"

namespace
{
std::uintptr_t Address(const void* ptr)
{
    return reinterpret_cast<std::uintptr_t>(ptr);
}
} // namespace

TEST(MemoryPool, SizesFollowTheMinimumBlockAndWholeBubbles)
{
    struct Case
    {
        int blockSize, allocationSize;
        int expectedBlock, expectedBubble, expectedBlocksPerBubble;
    };
    const Case cases[] = {
        {4, 5000, 8, 8192, 1024},  {40, 32768, 40, 32768, 819},
        {32, 4096, 32, 4096, 128}, {10000, 100, 10000, 12288, 1}, // a bubble holds at least one block
        {24, 0, 24, 4096, 170},
    };
    for (const Case& c : cases)
    {
        MemoryPool pool(kMemPoolAlloc, false, "test", c.blockSize, c.allocationSize, 16);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlock) << c.blockSize;
        EXPECT_EQ(pool.GetBubbleSize(), c.expectedBubble) << c.blockSize;
        EXPECT_EQ(pool.GetBlocksPerBubble(), c.expectedBlocksPerBubble) << c.blockSize;
        void* block = pool.Allocate();
        ASSERT_NE(block, nullptr);
        memset(block, 0xCD, static_cast<size_t>(pool.GetBlockSize()));
        pool.Deallocate(block);
    }
}

TEST(MemoryPool, FreshBubbleGivesBlocksInAddressOrderAndAFreedBlockComesBackFirst)
{
    RecordingAllocator recording;
    MemoryPool pool(recording.GetLabel(), false, "test", 48, 4096, 16);
    std::vector<void*> blocks;
    for (int i = 0; i < pool.GetBlocksPerBubble(); ++i)
        blocks.push_back(pool.Allocate(48));
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    for (size_t i = 1; i < blocks.size(); ++i)
        ASSERT_EQ(Address(blocks[i]), Address(blocks[0]) + 48 * i);
    EXPECT_EQ(Address(blocks[0]) % 16, 0u);
    pool.Deallocate(blocks[5]);
    EXPECT_EQ(pool.Allocate(), blocks[5]);
    // The bubble is spent: the next block comes from a second bubble.
    void* next = pool.Allocate(1);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    EXPECT_TRUE(Address(next) < Address(blocks[0]) || Address(next) >= Address(blocks[0]) + 4096);
    pool.Deallocate(nullptr);
    pool.DeallocateAll();
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    EXPECT_EQ(recording.GetLiveCount(), 0);
}

TEST(MemoryPool, OversizedRequestsFailWithAReportAndZeroBytesGetABlock)
{
    MemoryPool pool(kMemPoolAlloc, false, "test", 32, 4096, 16);
    LogCapture capture;
    EXPECT_EQ(pool.Allocate(33), nullptr);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message,
              "requested larger amount than block size! requested: 33, blocksize: 32");
    EXPECT_EQ(capture.Entries()[0].mode, kLogModeError);
    void* block = pool.Allocate(0);
    EXPECT_NE(block, nullptr);
    pool.Deallocate(block);
}

TEST(MemoryPool, WithoutGrowthAnEmptyPoolGivesNullSilentlyAndReserveStillAdds)
{
    RecordingAllocator recording;
    MemoryPool pool(recording.GetLabel(), false, "test", 64, 4096, 16);
    pool.SetAllowGrow(false);
    LogCapture capture;
    EXPECT_EQ(pool.Allocate(), nullptr);
    EXPECT_TRUE(capture.Entries().empty());
    // 64 blocks of 64 bytes per bubble: 5,000 bytes need 5000 / 4096 + 1 = 2 bubbles.
    pool.Reserve(5000);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
    EXPECT_FALSE(pool.GetAllowGrow());
    std::set<void*> blocks;
    for (int i = 0; i < 128; ++i)
        blocks.insert(pool.Allocate());
    EXPECT_EQ(blocks.size(), 128u);
    EXPECT_EQ(blocks.count(nullptr), 0u);
    EXPECT_EQ(pool.Allocate(), nullptr);
    pool.DeallocateAll();
    EXPECT_EQ(recording.GetLiveCount(), 0);
}

TEST(MemoryPool, RefusedBubbleReportsOutOfMemoryAndLeavesThePoolUsable)
{
    RecordingAllocator recording;
    MemoryPool pool(recording.GetLabel(), false, "test", 64, 4096, 16);
    recording.SetRefuseRequests(true);
    {
        LogCapture capture;
        EXPECT_EQ(pool.Allocate(), nullptr);
        bool reported = false;
        for (const LogCapture::Entry& entry : capture.Entries())
            reported = reported || entry.message == "out of memory!";
        EXPECT_TRUE(reported);
    }
    EXPECT_EQ(pool.GetBubbleCount(), 0u);
    recording.SetRefuseRequests(false);
    void* block = pool.Allocate();
    EXPECT_NE(block, nullptr);
    pool.DeallocateAll();
}

TEST(MemoryPool, ThreadSafePoolServesSeveralThreads)
{
    MemoryPool pool(kMemPoolAlloc, true, "test", 32, 4096, 16);
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::vector<std::vector<void*>> kept(kThreads);
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&pool, &kept, t]
            {
                for (int round = 0; round < 200; ++round)
                {
                    void* block = pool.Allocate();
                    ASSERT_NE(block, nullptr);
                    memset(block, t, 32);
                    if (round % 4 == 0)
                        kept[t].push_back(block);
                    else
                        pool.Deallocate(block);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<void*> distinct;
    for (int t = 0; t < kThreads; ++t)
    {
        for (void* block : kept[t])
        {
            EXPECT_EQ(static_cast<unsigned char*>(block)[31], t);
            distinct.insert(block);
        }
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * 50));
    pool.DeallocateAll();
}

TEST(MemoryPool, PoolListDestroysItsPoolsAndTheirBubbles)
{
    RecordingAllocator recording;
    auto* list = MOXEL_NEW(MemoryPoolList, kMemPoolAlloc);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 3; ++i)
    {
        MemoryPool* pool =
            MOXEL_NEW(MemoryPool, kMemPoolAlloc, recording.GetLabel(), false, "test", 16, 4096, 16);
        ASSERT_NE(pool->Allocate(), nullptr);
        ASSERT_TRUE(list->Add(pool));
    }
    EXPECT_EQ(list->GetCount(), 3u);
    // Each pool holds one bubble and its bubble array under the pool's label.
    EXPECT_EQ(recording.GetLiveCount(), 6);
    MOXEL_DELETE(list, kMemPoolAlloc);
    EXPECT_EQ(recording.GetLiveCount(), 0);

    // The process-wide list takes a pool for good.
    MemoryPool* registered = MOXEL_NEW(MemoryPool, kMemPoolAlloc, kMemPoolAlloc, false, "test", 16, 4096, 16);
    EXPECT_TRUE(RegisterMemoryPool(registered));
}
