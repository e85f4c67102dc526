#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/TemporaryAllocators.h"
#include "Runtime/Allocator/Tests/TemporaryAllocatorTestSupport.h"

namespace
{
constexpr std::uint32_t kPoolSize = 1024 * 1024;

// A pair like the engine's: the main part without locking, the thread part with it. The tests run
// on the main thread and use plain threads as the "other" threads.
class DualThreadAllocatorTest : public testing::Test
{
protected:
    DualThreadAllocatorTest()
        : m_Main(kPoolSize, 0, false, 0, "TEST_MAIN"), m_Thread(kPoolSize, 0, true, 0, "TEST_THREAD"),
          m_Dual("TEST_DUAL", 0, &m_Main, &m_Thread)
    {
    }
    ~DualThreadAllocatorTest() override
    {
        m_Dual.FrameMaintenance(true);
        EXPECT_EQ(m_Main.GetNumberOfAllocations(), 0);
        EXPECT_EQ(m_Thread.GetNumberOfAllocations(), 0);
    }

    DynamicHeapAllocator m_Main;
    DynamicHeapAllocator m_Thread;
    DualThreadAllocator m_Dual;
};

TEST_F(DualThreadAllocatorTest, EachThreadIsServedByItsOwnPart)
{
    void* mainBlock = m_Dual.Allocate(100, 16);
    void* threadBlock = nullptr;
    RunOnWorkerThread([&] { threadBlock = m_Dual.Allocate(300, 16); });

    EXPECT_TRUE(m_Main.Contains(mainBlock));
    EXPECT_TRUE(m_Thread.Contains(threadBlock));
    EXPECT_TRUE(m_Dual.Contains(mainBlock));
    EXPECT_TRUE(m_Dual.Contains(threadBlock));
    EXPECT_EQ(m_Dual.GetPtrSize(mainBlock), m_Main.GetPtrSize(mainBlock));
    EXPECT_EQ(m_Dual.GetPtrSize(threadBlock), m_Thread.GetPtrSize(threadBlock));
    EXPECT_EQ(m_Dual.GetNumberOfAllocations(), 2);
    EXPECT_EQ(m_Dual.GetAllocatedMemorySize(),
              m_Main.GetAllocatedMemorySize() + m_Thread.GetAllocatedMemorySize());
    EXPECT_EQ(m_Dual.GetReservedMemorySize(),
              m_Main.GetReservedMemorySize() + m_Thread.GetReservedMemorySize());
    EXPECT_EQ(m_Dual.GetBookkeepingMemorySize(),
              m_Main.GetBookkeepingMemorySize() + m_Thread.GetBookkeepingMemorySize());
    EXPECT_TRUE(m_Dual.CheckIntegrity());
    RunOnWorkerThread([&] { EXPECT_TRUE(m_Dual.CheckIntegrity()); });

    // The main thread frees a thread-part block itself.
    EXPECT_TRUE(m_Dual.TryDeallocate(threadBlock));
    EXPECT_EQ(m_Thread.GetNumberOfAllocations(), 0);
    EXPECT_TRUE(m_Dual.TryDeallocate(mainBlock));
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 0);
}

TEST_F(DualThreadAllocatorTest, AMainBlockFreedByAnotherThreadWaitsForTheMainThread)
{
    enum class Trigger
    {
        Allocate,
        FrameMaintenance,
    };
    for (Trigger trigger : {Trigger::Allocate, Trigger::FrameMaintenance})
    {
        SCOPED_TRACE(static_cast<int>(trigger));
        void* block = m_Dual.Allocate(200, 16);
        ASSERT_EQ(m_Main.GetNumberOfAllocations(), 1);

        bool freed = false;
        RunOnWorkerThread([&] { freed = m_Dual.TryDeallocate(block); });
        EXPECT_TRUE(freed);
        EXPECT_EQ(m_Main.GetNumberOfAllocations(), 1) << "queued, not freed";
        EXPECT_EQ(m_Thread.GetNumberOfAllocations(), 1) << "the queue's array lives in the thread part";

        if (trigger == Trigger::Allocate)
        {
            void* next = m_Dual.Allocate(16, 16);
            EXPECT_EQ(m_Main.GetNumberOfAllocations(), 1) << "the queued block went before the new one came";
            m_Dual.Deallocate(next);
        }
        else
        {
            m_Dual.FrameMaintenance(false);
        }
        EXPECT_EQ(m_Main.GetNumberOfAllocations(), 0);
    }
}

TEST_F(DualThreadAllocatorTest, AnotherThreadFreesItsOwnBlocksAtOnceAndRefusesForeignOnes)
{
    alignas(16) static std::uint8_t foreign[64];
    RunOnWorkerThread(
        [&]
        {
            void* block = m_Dual.Allocate(64, 16);
            EXPECT_TRUE(m_Dual.TryDeallocate(block));
            EXPECT_EQ(m_Thread.GetNumberOfAllocations(), 0);
            // Neither part holds it: it is not queued for the main part.
            EXPECT_FALSE(m_Dual.TryDeallocate(foreign + 16));
            EXPECT_EQ(m_Thread.GetNumberOfAllocations(), 0) << "no queue was grown";
        });
    EXPECT_FALSE(m_Dual.TryDeallocate(foreign + 16));
    m_Dual.FrameMaintenance(false);
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 0);
}

TEST_F(DualThreadAllocatorTest, ReallocateMovesABlockIntoTheCallingThreadsPart)
{
    void* threadBlock = nullptr;
    RunOnWorkerThread(
        [&]
        {
            threadBlock = m_Dual.Allocate(100, 16);
            FillPattern(threadBlock, 100, 5);
        });
    void* onMain = m_Dual.Reallocate(threadBlock, 400, 16);
    ASSERT_NE(onMain, nullptr);
    EXPECT_TRUE(m_Main.Contains(onMain));
    EXPECT_TRUE(HasPattern(onMain, 100, 5));
    EXPECT_EQ(m_Thread.GetNumberOfAllocations(), 0);

    // Growing within the calling thread's part goes to that part.
    void* grownOnMain = m_Dual.Reallocate(onMain, 800, 16);
    EXPECT_TRUE(m_Main.Contains(grownOnMain));
    EXPECT_TRUE(HasPattern(grownOnMain, 100, 5));

    void* onWorker = nullptr;
    RunOnWorkerThread([&] { onWorker = m_Dual.Reallocate(grownOnMain, 50, 16); });
    ASSERT_NE(onWorker, nullptr);
    EXPECT_TRUE(m_Thread.Contains(onWorker));
    EXPECT_TRUE(HasPattern(onWorker, 50, 5));
    // The main-part block was queued by the worker.
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 1);
    m_Dual.FrameMaintenance(false);
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 0);

    void* fromNull = m_Dual.Reallocate(nullptr, 32, 16);
    EXPECT_TRUE(m_Main.Contains(fromNull));
    m_Dual.Deallocate(fromNull);
    m_Dual.Deallocate(onWorker);
}

TEST_F(DualThreadAllocatorTest, TheQueueGrowsForManyCrossThreadFreesAndIsRebuiltAfterCleanup)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i)
        blocks.push_back(m_Dual.Allocate(32 + i, 16));
    RunOnWorkerThread(
        [&]
        {
            for (void* block : blocks)
                EXPECT_TRUE(m_Dual.TryDeallocate(block));
        });
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 300);
    // The queue's array grew from 128 entries to 256, then 512.
    EXPECT_EQ(m_Thread.GetNumberOfAllocations(), 1);
    EXPECT_GE(m_Thread.GetAllocatedMemorySize(), 512 * sizeof(void*));
    m_Dual.FrameMaintenance(false);
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 0);

    // Cleanup releases the queue and its array; a later cross-thread free starts a new one.
    m_Dual.FrameMaintenance(true);
    EXPECT_EQ(m_Thread.GetNumberOfAllocations(), 0);
    void* block = m_Dual.Allocate(64, 16);
    RunOnWorkerThread([&] { EXPECT_TRUE(m_Dual.TryDeallocate(block)); });
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 1);
    m_Dual.ThreadCleanup();
    EXPECT_EQ(m_Main.GetNumberOfAllocations(), 0);
    EXPECT_EQ(m_Thread.GetNumberOfAllocations(), 0);
}
} // namespace
