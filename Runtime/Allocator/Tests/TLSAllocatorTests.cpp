#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/TemporaryAllocators.h"
#include "Runtime/Allocator/Tests/TemporaryAllocatorTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr const char* kSecondInstanceMessage =
    "Only one instance of the TLS allocator is allowed because of TLS implementation";

int CountReports(const LogCapture& capture, const std::string& message)
{
    int count = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        count += entry.message == message ? 1 : 0;
    return count;
}

// The fronts share the process-wide thread slot, so every test here runs on a worker thread that
// starts without a stack allocator. Each front made while another exists reports itself; the
// fixture keeps those reports out of the test output.
class TLSAllocatorTest : public testing::Test
{
protected:
    LogCapture m_Quiet;
};

TEST_F(TLSAllocatorTest, AThreadWithoutAStackAllocatorIsServedNothing)
{
    TLSAllocator front("TestFront");
    RunOnWorkerThread(
        [&]
        {
            int local = 0;
            EXPECT_FALSE(front.IsAssigned());
            EXPECT_EQ(front.GetCurrentAllocator(), nullptr);
            EXPECT_EQ(front.Allocate(64, 16), nullptr);
            EXPECT_EQ(front.Reallocate(nullptr, 64, 16), nullptr);
            EXPECT_FALSE(front.TryDeallocate(&local));
            EXPECT_FALSE(front.Contains(&local));
        });
}

TEST_F(TLSAllocatorTest, ServesTheCallingThreadsStackAllocatorUntilItsCleanup)
{
    RecordingAllocator overflow;
    TLSAllocator front("TestFront");
    RunOnWorkerThread(
        [&]
        {
            auto* stack =
                MOXEL_NEW(StackAllocator, kMemManager, 8192, overflow.GetLabel(), "ALLOC_TEMP_THREAD");
            ASSERT_NE(stack, nullptr);
            front.ThreadInitialize(stack);
            EXPECT_TRUE(front.IsAssigned());
            EXPECT_EQ(front.GetCurrentAllocator(), stack);

            void* first = front.Allocate(100, 16);
            void* second = front.Allocate(300, 32);
            ASSERT_TRUE(stack->Contains(first) && stack->Contains(second));
            EXPECT_TRUE(front.Contains(first));
            EXPECT_TRUE(front.Contains(second));
            EXPECT_EQ(front.GetPtrSize(second), 300u);
            EXPECT_EQ(front.GetAllocatedMemorySize(), 400u);
            EXPECT_EQ(front.GetBookkeepingMemorySize(), 32u);
            EXPECT_EQ(front.GetReservedMemorySize(), 8192u);

            // Overflow blocks are reported by the overflow allocator, with their own size.
            void* spilled = front.Allocate(20000, 16);
            ASSERT_NE(spilled, nullptr);
            EXPECT_FALSE(stack->Contains(spilled));
            EXPECT_TRUE(front.Contains(spilled));
            EXPECT_EQ(front.GetPtrSize(spilled), 20000u);
            EXPECT_TRUE(front.TryDeallocate(spilled));
            EXPECT_EQ(overflow.GetLiveCount(), 0);

            void* moved = front.Reallocate(first, 200, 16);
            EXPECT_TRUE(stack->Contains(moved));
            EXPECT_TRUE(front.TryDeallocate(moved));
            front.Deallocate(second);
            EXPECT_EQ(stack->GetLastAllocation(), nullptr);
            // A stale pointer into an empty block is not a live temporary block.
            EXPECT_FALSE(front.Contains(second));
            EXPECT_EQ(front.GetAllocatedMemorySize(), 0u);

            front.ThreadCleanup();
            EXPECT_FALSE(front.IsAssigned());
            EXPECT_EQ(front.GetReservedMemorySize(), 0u);
            EXPECT_EQ(front.Allocate(16, 16), nullptr);
        });
}

TEST_F(TLSAllocatorTest, FrameMaintenanceActsOnTheCallingThreadsAllocator)
{
    TLSAllocator front("TestFront");
    RunOnWorkerThread(
        [&]
        {
            auto* stack = MOXEL_NEW(StackAllocator, kMemManager, 4096, kMemTempOverflow, "ALLOC_TEMP_THREAD");
            front.ThreadInitialize(stack);
            void* live = front.Allocate(16, 16);
            stack->RequestSize(8192);
            front.FrameMaintenance(false);
            EXPECT_EQ(stack->GetBlockSize(), 4096u);
            front.Deallocate(live);
            front.FrameMaintenance(false);
            EXPECT_EQ(stack->GetBlockSize(), 8192u);
            EXPECT_EQ(front.GetReservedMemorySize(), 8192u);
            front.ThreadCleanup();
        });
}

TEST_F(TLSAllocatorTest, ASecondInstanceIsReportedAndBothShareTheThreadSlot)
{
    TLSAllocator first("TestFront");
    LogCapture capture;
    TLSAllocator second("TestFront2");
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(CountReports(capture, kSecondInstanceMessage), 1);
    for (const LogCapture::Entry& entry : entries)
    {
        if (entry.message == kSecondInstanceMessage)
        {
            EXPECT_EQ(entry.mode, kLogModeError);
        }
    }

    RunOnWorkerThread(
        [&]
        {
            auto* stack = MOXEL_NEW(StackAllocator, kMemManager, 4096, kMemTempOverflow, "ALLOC_TEMP_THREAD");
            first.ThreadInitialize(stack);
            EXPECT_TRUE(second.IsAssigned());
            void* block = second.Allocate(64, 16);
            EXPECT_TRUE(stack->Contains(block));
            EXPECT_TRUE(first.TryDeallocate(block));
            first.ThreadCleanup();
            EXPECT_FALSE(second.IsAssigned());
        });
}

TEST_F(TLSAllocatorTest, StatisticsCanBeReadWhileThreadsComeAndGo)
{
    TLSAllocator front("TestFront");
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&]
            {
                for (int round = 0; round < kRounds; ++round)
                {
                    auto* stack =
                        MOXEL_NEW(StackAllocator, kMemManager, 1024, kMemTempOverflow, "ALLOC_TEMP_THREAD");
                    front.ThreadInitialize(stack);
                    void* block = front.Allocate(100, 16);
                    front.Deallocate(block);
                    front.ThreadCleanup();
                }
                finished.fetch_add(1);
            });
    }
    // Each sum visits allocators that their threads may be destroying at the same moment.
    size_t largestReserved = 0;
    while (finished.load() < kThreads)
    {
        const size_t reserved = front.GetReservedMemorySize();
        largestReserved = reserved > largestReserved ? reserved : largestReserved;
        EXPECT_LE(front.GetAllocatedMemorySize(), kThreads * 100u);
        EXPECT_LE(front.GetBookkeepingMemorySize(), kThreads * 16u);
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(largestReserved, kThreads * 1024u);
    EXPECT_EQ(front.GetReservedMemorySize(), 0u);
    EXPECT_EQ(front.GetAllocatedMemorySize(), 0u);
}
} // namespace
