// The per-thread caches of freed blocks in front of a locking heap: what they hold counts as freed,
// pools still go with their last live block whichever threads cache the rest, the caches go back
// into the heap when the heap needs the room and when their thread ends, and blocks freed on
// another thread than the one that allocated them stay intact.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Allocator/DynamicHeapAllocator.h"

namespace
{
constexpr std::uint32_t kKB = 1024;

// A heap with thread caches, as the memory manager makes the heaps of the other threads; with no
// small-request threshold every request shares one list of pools.
struct CachedHeap
{
    DynamicHeapAllocator heap;
    explicit CachedHeap(std::uint32_t poolSize, size_t smallRequestThreshold = 1024)
        : heap(poolSize, smallRequestThreshold, true, 0, "TestThreadHeap")
    {
        EXPECT_TRUE(heap.EnableThreadCaches());
    }
};

void ExpectEmpty(const DynamicHeapAllocator& heap)
{
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}

void Fill(void* block, size_t size, std::uint32_t seed)
{
    auto* bytes = static_cast<std::uint8_t*>(block);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
}

bool Intact(const void* block, size_t size, std::uint32_t seed)
{
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != static_cast<std::uint8_t>(seed + i * 7))
            return false;
    }
    return true;
}

// Runs body on a thread of its own that then waits, alive, until Finish.
class ParkedThread
{
public:
    template <class Body>
    explicit ParkedThread(Body body)
    {
        m_Thread = std::thread(
            [this, body]()
            {
                body();
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Done = true;
                m_Changed.notify_all();
                m_Changed.wait(lock, [this]() { return m_Finish; });
            });
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [this]() { return m_Done; });
    }
    ~ParkedThread() { Finish(); }
    void Finish()
    {
        if (!m_Thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Finish = true;
        }
        m_Changed.notify_all();
        m_Thread.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Done = false;
    bool m_Finish = false;
    std::thread m_Thread;
};

TEST(DynamicHeapThreadCache, ABlockInAThreadsCacheCountsAsFreedAndServesThatThreadAgain)
{
    CachedHeap cached(kKB * kKB);
    DynamicHeapAllocator& heap = cached.heap;
    void* anchor = heap.Allocate(64, 16);
    ASSERT_NE(anchor, nullptr);
    const size_t anchorSize = heap.GetPtrSize(anchor);
    ParkedThread worker(
        [&heap, anchorSize]()
        {
            std::vector<void*> blocks;
            size_t live = anchorSize;
            for (size_t size : {size_t(16), size_t(100), size_t(500), size_t(1000), size_t(1024)})
            {
                blocks.push_back(heap.Allocate(size, 16));
                ASSERT_NE(blocks.back(), nullptr);
                live += heap.GetPtrSize(blocks.back());
            }
            EXPECT_EQ(heap.GetAllocatedMemorySize(), live);
            EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), live);
            void* hundred = blocks[1];
            for (void* block : blocks)
                heap.Deallocate(block);
            EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
            EXPECT_EQ(heap.GetAllocatedMemorySize(), anchorSize);
            EXPECT_EQ(heap.GetReservedMemorySize(), kKB * kKB);

            // The cached block comes back for a request of its class, counted again.
            void* again = heap.Allocate(100, 16);
            EXPECT_EQ(again, hundred);
            EXPECT_EQ(heap.GetNumberOfAllocations(), 2);
            EXPECT_EQ(heap.GetAllocatedMemorySize(), anchorSize + heap.GetPtrSize(again));
            EXPECT_EQ(heap.GetPeakAllocatedMemorySize(), live);
            heap.Deallocate(again);
        });
    // The worker's cache still holds its blocks; the last live block takes the pool all the same.
    heap.Deallocate(anchor);
    ExpectEmpty(heap);
    worker.Finish();
    ExpectEmpty(heap);
    EXPECT_TRUE(heap.CheckIntegrity());
}

// The blocks of a 64 KB pool are freed into a worker's cache; three requests of 15 KB need their
// room, which the heap takes back from the cache, whether the worker still runs or has ended,
// instead of reserving a second pool.
TEST(DynamicHeapThreadCache, CachedBlocksGoBackWhenTheHeapNeedsTheRoomAndWhenTheirThreadEnds)
{
    for (bool workerEnds : {false, true})
    {
        SCOPED_TRACE(workerEnds ? "worker ended" : "worker still running");
        CachedHeap cached(64 * kKB, 0);
        DynamicHeapAllocator& heap = cached.heap;
        void* anchor = nullptr;
        ParkedThread worker(
            [&heap, &anchor]()
            {
                std::vector<void*> blocks;
                for (int i = 0; i < 40; ++i)
                    blocks.push_back(heap.Allocate(1000, 16));
                anchor = heap.Allocate(16, 16);
                for (void* block : blocks)
                {
                    ASSERT_NE(block, nullptr);
                    heap.Deallocate(block);
                }
            });
        ASSERT_NE(anchor, nullptr);
        EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
        if (workerEnds)
            worker.Finish();

        std::vector<void*> large;
        for (int i = 0; i < 3; ++i)
        {
            large.push_back(heap.Allocate(15 * kKB, 16));
            ASSERT_NE(large.back(), nullptr);
        }
        EXPECT_EQ(heap.GetReservedMemorySize(), 64u * kKB);
        EXPECT_TRUE(heap.CheckIntegrity());
        for (void* block : large)
            heap.Deallocate(block);
        heap.Deallocate(anchor);
        worker.Finish();
        ExpectEmpty(heap);
    }
}

// Blocks made on producer threads are checked and freed on consumer threads (and the other way
// round through the caches), while the main thread checks the heap, which takes every cache back
// first. Every block stays intact and, once all are freed, every pool has gone, although both
// sides' caches took blocks of them.
TEST(DynamicHeapThreadCache, BlocksFreedOnOtherThreadsStayIntactAndThePoolsAllGo)
{
    CachedHeap cached(64 * kKB);
    DynamicHeapAllocator& heap = cached.heap;
    constexpr int kPairs = 3;
    constexpr int kBlocksPerProducer = 6000;

    struct Handed
    {
        void* block;
        size_t size;
        std::uint32_t seed;
    };
    std::mutex queueMutex;
    std::vector<Handed> queue;
    std::atomic<int> producing{kPairs};
    std::atomic<int> corrupted{0};
    std::atomic<int> failed{0};
    std::atomic<bool> checking{true};

    std::vector<std::thread> threads;
    for (int p = 0; p < kPairs; ++p)
    {
        threads.emplace_back(
            [&, p]()
            {
                std::mt19937 random(101 + p);
                std::vector<Handed> own;
                for (int i = 0; i < kBlocksPerProducer; ++i)
                {
                    const size_t size = 1 + random() % (random() % 16 == 0 ? 6000 : 1024);
                    void* block = heap.Allocate(size, 16);
                    if (block == nullptr)
                    {
                        ++failed;
                        continue;
                    }
                    const std::uint32_t seed = random();
                    Fill(block, size, seed);
                    // Some blocks the producer frees itself, from its own cache's point of view.
                    if (random() % 4 == 0)
                        own.push_back({block, size, seed});
                    else
                    {
                        std::lock_guard<std::mutex> lock(queueMutex);
                        queue.push_back({block, size, seed});
                    }
                    if (own.size() > 64)
                    {
                        const Handed mine = own[random() % own.size()];
                        if (!Intact(mine.block, mine.size, mine.seed))
                            ++corrupted;
                        heap.Deallocate(mine.block);
                        own.erase(std::find_if(own.begin(), own.end(),
                                               [&mine](const Handed& h) { return h.block == mine.block; }));
                    }
                }
                for (const Handed& mine : own)
                {
                    if (!Intact(mine.block, mine.size, mine.seed))
                        ++corrupted;
                    heap.Deallocate(mine.block);
                }
                --producing;
            });
        threads.emplace_back(
            [&]()
            {
                for (;;)
                {
                    std::vector<Handed> taken;
                    {
                        std::lock_guard<std::mutex> lock(queueMutex);
                        taken.swap(queue);
                    }
                    if (taken.empty())
                    {
                        if (producing.load() == 0)
                        {
                            std::lock_guard<std::mutex> lock(queueMutex);
                            if (queue.empty())
                                return;
                        }
                        std::this_thread::yield();
                        continue;
                    }
                    for (const Handed& handed : taken)
                    {
                        if (!Intact(handed.block, handed.size, handed.seed) ||
                            heap.GetPtrSize(handed.block) < handed.size)
                            ++corrupted;
                        if (!heap.TryDeallocate(handed.block))
                            ++failed;
                    }
                }
            });
    }
    std::thread checker(
        [&]()
        {
            while (checking.load())
            {
                if (!heap.CheckIntegrity())
                    ++corrupted;
                std::this_thread::yield();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    checking.store(false);
    checker.join();
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_TRUE(heap.CheckIntegrity());
    ExpectEmpty(heap);
}

// A reallocation grows into the block after it when that block waits in another thread's cache,
// as it would had the block gone back to the heap.
TEST(DynamicHeapThreadCache, ReallocationGrowsOverANeighbourInAThreadsCache)
{
    CachedHeap cached(kKB * kKB, 0);
    DynamicHeapAllocator& heap = cached.heap;
    // Blocks above a kilobyte are never cached, so nothing but a small free gap that keeps the
    // second aligned lies between these two.
    void* grown = heap.Allocate(2000, 16);
    void* neighbour = heap.Allocate(1000, 16);
    ASSERT_NE(grown, nullptr);
    ASSERT_NE(neighbour, nullptr);
    const char* grownEnd = static_cast<char*>(grown) + heap.GetPtrSize(grown);
    ASSERT_GT(static_cast<char*>(neighbour), grownEnd);
    ASSERT_LT(static_cast<char*>(neighbour), grownEnd + 64);
    ParkedThread worker([&heap, neighbour]() { heap.Deallocate(neighbour); });
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
    Fill(grown, 2000, 5);
    EXPECT_EQ(heap.Reallocate(grown, 2900, 16), grown);
    EXPECT_TRUE(Intact(grown, 2000, 5));
    EXPECT_EQ(heap.GetNumberOfAllocations(), 1);
    heap.Deallocate(grown);
    ExpectEmpty(heap);
}

TEST(DynamicHeapThreadCache, OnlyLockingHeapsTakeThreadCaches)
{
    DynamicHeapAllocator mainHeap(kKB * kKB, 1024, false, 0, "TestMainHeap");
    EXPECT_FALSE(mainHeap.EnableThreadCaches());
}
} // namespace
