#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/TemporaryAllocators.h"
#include "Runtime/Allocator/Tests/TemporaryAllocatorTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
enum class Source
{
    Paired,
    Job,
};

struct Item
{
    void* block;
    size_t size;
    std::uint32_t seed;
    Source source;
};

// A bounded queue that hands blocks from the threads that allocate them to the threads that free
// them.
class HandoverQueue
{
public:
    static constexpr size_t kCapacity = 256;

    void Push(const Item& item)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_NotFull.wait(lock, [&] { return m_Items.size() < kCapacity; });
        m_Items.push_back(item);
        m_NotEmpty.notify_one();
    }

    // Waits for an item; false once the queue is closed and empty.
    bool Pop(Item& item)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_NotEmpty.wait(lock, [&] { return !m_Items.empty() || m_Closed; });
        return TakeFront(item);
    }

    bool TryPop(Item& item)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return TakeFront(item);
    }

    void Close()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Closed = true;
        m_NotEmpty.notify_all();
    }

private:
    bool TakeFront(Item& item)
    {
        if (m_Items.empty())
            return false;
        item = m_Items.front();
        m_Items.pop_front();
        m_NotFull.notify_one();
        return true;
    }

    std::mutex m_Mutex;
    std::condition_variable m_NotEmpty;
    std::condition_variable m_NotFull;
    std::deque<Item> m_Items;
    bool m_Closed = false;
};

size_t CountReports(const LogCapture& capture, const std::string& message)
{
    size_t count = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        count += entry.message == message ? 1 : 0;
    return count;
}

// Blocks made on the main thread and on workers, of the paired and the job allocator, are handed
// to other threads (and back to the main thread), checked and freed there. The job allocator's
// blocks are small so that it keeps changing, reusing and running out of blocks; the main heap's
// pools are small so that they come and go.
TEST(AllocatorStress, BlocksHandedAcrossThreadsAreIntactAndAllComeBack)
{
    constexpr int kProducers = 3;
    constexpr int kConsumers = 2;
    constexpr int kItemsPerProducer = 2500;
    constexpr int kMainItems = 2500;

    LogCapture capture;
    DynamicHeapAllocator mainPart(64 * 1024, 0, false, 0, "STRESS_MAIN");
    DynamicHeapAllocator threadPart(256 * 1024, 0, true, 0, "STRESS_THREAD");
    // As the memory manager's pairs are made: the other threads' heap has thread caches.
    ASSERT_TRUE(threadPart.EnableThreadCaches());
    DualThreadAllocator paired("STRESS_PAIRED", 0, &mainPart, &threadPart);
    ThreadsafeLinearAllocator job(16 * 1024, 4, "STRESS_JOB");

    HandoverQueue queue;
    std::atomic<int> consumed{0};
    std::atomic<int> corrupted{0};
    std::atomic<int> failed{0};

    auto produce = [&](std::mt19937& random, std::uint32_t seed)
    {
        const Source source = (random() & 1) != 0 ? Source::Paired : Source::Job;
        // Now and then a block larger than a job block or a quarter of a main pool.
        const size_t size = random() % 64 == 0 ? 20000 + random() % 5000 : 1 + random() % 512;
        const int align = 16 << (random() % 3);
        void* block = source == Source::Paired ? paired.Allocate(size, align) : job.Allocate(size, align);
        if (block == nullptr || !IsAlignedTo(block, static_cast<size_t>(align)))
        {
            failed.fetch_add(1);
            return;
        }
        FillPattern(block, size, seed);
        queue.Push({block, size, seed, source});
    };
    auto consume = [&](const Item& item)
    {
        if (!HasPattern(item.block, item.size, item.seed))
            corrupted.fetch_add(1);
        if (item.source == Source::Paired)
            paired.Deallocate(item.block);
        else
            job.Deallocate(item.block);
        consumed.fetch_add(1);
    };

    std::vector<std::thread> consumers;
    for (int c = 0; c < kConsumers; ++c)
    {
        consumers.emplace_back(
            [&]
            {
                Item item;
                while (queue.Pop(item))
                    consume(item);
            });
    }
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
    {
        producers.emplace_back(
            [&, p]
            {
                std::mt19937 random(1000 + p);
                for (int i = 0; i < kItemsPerProducer; ++i)
                    produce(random, static_cast<std::uint32_t>((p + 1) * 100000 + i));
            });
    }

    // The main thread allocates too (its paired blocks come from the main part and are freed by the
    // consumers through the deferred queue) and frees some of the workers' blocks itself.
    std::mt19937 random(7);
    for (int i = 0; i < kMainItems; ++i)
    {
        produce(random, static_cast<std::uint32_t>(i));
        Item item;
        if (i % 4 == 0 && queue.TryPop(item))
            consume(item);
    }
    for (std::thread& producer : producers)
        producer.join();
    queue.Close();
    for (std::thread& consumer : consumers)
        consumer.join();

    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(consumed.load(), kProducers * kItemsPerProducer + kMainItems);

    // Main-part blocks freed by the consumers are released by the main thread's maintenance.
    paired.FrameMaintenance(false);
    EXPECT_EQ(mainPart.GetNumberOfAllocations(), 0);
    EXPECT_EQ(mainPart.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(mainPart.GetReservedMemorySize(), 0u);
    EXPECT_EQ(job.GetAllocatedMemorySize(), 0u);
    EXPECT_LE(job.GetReservedMemorySize(), 4 * 16 * 1024u);
    paired.FrameMaintenance(true);
    EXPECT_EQ(threadPart.GetNumberOfAllocations(), 0);
    EXPECT_EQ(threadPart.GetAllocatedMemorySize(), 0u);

    job.FrameMaintenance(true);
    EXPECT_EQ(CountReports(capture,
                           "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"),
              0u);
    EXPECT_EQ(CountReports(capture,
                           "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, "
                           "and will impact performance"),
              0u);
}

// Threads race on a job allocator with two tiny blocks, so that blocks fill up, are abandoned,
// emptied and reused all the time while other threads still hold the old current index. Every
// thread checks its blocks after filling all of them: memory handed out twice would show.
TEST(AllocatorStress, JobBlocksAreNeverHandedOutTwice)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    constexpr int kBlocksPerRound = 4;

    LogCapture capture;
    ThreadsafeLinearAllocator job(4096, 2, "STRESS_JOB");
    std::atomic<int> corrupted{0};
    std::atomic<int> failed{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                std::mt19937 random(77 + t);
                for (int round = 0; round < kRounds; ++round)
                {
                    Item items[kBlocksPerRound];
                    for (int k = 0; k < kBlocksPerRound; ++k)
                    {
                        const size_t size = 16 + random() % 700;
                        const auto seed =
                            static_cast<std::uint32_t>((t * kRounds + round) * kBlocksPerRound + k);
                        void* block = job.Allocate(size, 16);
                        if (block == nullptr)
                        {
                            failed.fetch_add(1);
                            items[k] = {nullptr, 0, 0, Source::Job};
                            continue;
                        }
                        FillPattern(block, size, seed);
                        items[k] = {block, size, seed, Source::Job};
                    }
                    for (const Item& item : items)
                    {
                        if (item.block != nullptr && !HasPattern(item.block, item.size, item.seed))
                            corrupted.fetch_add(1);
                    }
                    for (const Item& item : items)
                        job.Deallocate(item.block);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(job.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(job.GetReservedMemorySize(), 2 * 4096u);
    job.FrameMaintenance(true);
    EXPECT_EQ(capture.Entries().size(), 0u);
}
} // namespace
