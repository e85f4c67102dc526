// Lock-free queue benchmarks: P producers and P consumers pass numbers through one queue, at 1, 2
// and 8 pairs. The threads are made once per case, outside the timing, and each timed iteration is
// one round: every producer enqueues its items, the consumers dequeue until all are taken.
//
// The engine side is AtomicQueue, one global first-in-first-out list of caller-owned nodes. Each
// producer enqueues nodes of its own and each consumer keeps the nodes it gets back; between rounds
// (timer paused) the nodes are dealt out to the producers again, so no shared node pool is timed.
// The anchor is moodycamel::ConcurrentQueue, which keeps one sub-queue per producer (items of one
// producer come out in order, items of different producers in no global order); its name says so.
// Both sides check, after every round, that every item came out exactly once (sum of values).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include <concurrentqueue/concurrentqueue.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Tools/Benchmarks/Common/RoundCrew.h"

namespace
{
constexpr int kItemsPerProducer = 20000;
// Consumers publish their count in batches so that the shared counter is not a second queue.
constexpr std::int64_t kCountBatch = 256;

// What the consumers share: how many items came out and the sum of their values.
struct alignas(64) ConsumedTally
{
    std::atomic<std::int64_t> count{0};
    std::atomic<std::int64_t> sum{0};

    void Reset()
    {
        count.store(0, std::memory_order_relaxed);
        sum.store(0, std::memory_order_relaxed);
    }
};

// Values 1..kItemsPerProducer per producer.
std::int64_t ExpectedSum(int pairs)
{
    return static_cast<std::int64_t>(pairs) * kItemsPerProducer * (kItemsPerProducer + 1) / 2;
}

// The consumer loop both sides share: pop until every item of the round is counted.
template <class Pop>
void Consume(ConsumedTally& tally, std::int64_t total, Pop pop)
{
    std::int64_t count = 0;
    std::int64_t sum = 0;
    std::int64_t value = 0;
    for (;;)
    {
        if (pop(value))
        {
            sum += value;
            if (++count < kCountBatch)
                continue;
        }
        if (count != 0)
        {
            tally.sum.fetch_add(sum, std::memory_order_relaxed);
            tally.count.fetch_add(count, std::memory_order_acq_rel);
            count = 0;
            sum = 0;
        }
        if (tally.count.load(std::memory_order_acquire) >= total)
            return;
    }
}

void FinishCase(benchmark::State& state, int pairs, bool agreed)
{
    state.SetItemsProcessed(state.iterations() * pairs * kItemsPerProducer);
    if (!agreed)
        state.SkipWithError("the items that came out are not the items that went in");
}

void EngineQueue(benchmark::State& state)
{
    const int pairs = static_cast<int>(state.range(0));
    const std::int64_t total = static_cast<std::int64_t>(pairs) * kItemsPerProducer;
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    if (queue == nullptr)
    {
        state.SkipWithError("the queue could not be made");
        return;
    }
    std::vector<std::vector<AtomicNode*>> produced(static_cast<size_t>(pairs));
    std::vector<std::vector<AtomicNode*>> consumed(static_cast<size_t>(pairs));
    for (int p = 0; p < pairs; ++p)
    {
        for (int i = 0; i < kItemsPerProducer; ++i)
            produced[static_cast<size_t>(p)].push_back(MOXEL_NEW(AtomicNode, kMemThread));
        consumed[static_cast<size_t>(p)].reserve(static_cast<size_t>(total));
    }
    ConsumedTally tally;
    RoundCrew crew(2 * pairs,
                   [&](int index)
                   {
                       if (index < pairs)
                       {
                           std::vector<AtomicNode*>& nodes = produced[static_cast<size_t>(index)];
                           for (int i = 0; i < kItemsPerProducer; ++i)
                           {
                               AtomicNode* node = nodes[static_cast<size_t>(i)];
                               node->SetData(0, reinterpret_cast<void*>(static_cast<std::intptr_t>(i + 1)));
                               queue->Enqueue(node);
                           }
                           return;
                       }
                       std::vector<AtomicNode*>& kept = consumed[static_cast<size_t>(index - pairs)];
                       Consume(tally, total,
                               [&](std::int64_t& value)
                               {
                                   AtomicNode* node = queue->Dequeue();
                                   if (node == nullptr)
                                       return false;
                                   value = reinterpret_cast<std::intptr_t>(node->GetData(0));
                                   kept.push_back(node);
                                   return true;
                               });
                   });
    bool agreed = true;
    for (auto _ : state)
    {
        tally.Reset();
        crew.RunRound();
        state.PauseTiming();
        agreed = agreed && tally.count.load() == total && tally.sum.load() == ExpectedSum(pairs);
        // Dequeue hands back other nodes than were enqueued: deal the ones that came out anew.
        size_t producer = 0;
        for (std::vector<AtomicNode*>& nodes : produced)
            nodes.clear();
        for (std::vector<AtomicNode*>& kept : consumed)
        {
            for (AtomicNode* node : kept)
            {
                if (produced[producer].size() == static_cast<size_t>(kItemsPerProducer))
                    ++producer;
                produced[producer].push_back(node);
            }
            kept.clear();
        }
        state.ResumeTiming();
    }
    for (std::vector<AtomicNode*>& nodes : produced)
        for (AtomicNode* node : nodes)
            MOXEL_DELETE(node, kMemThread);
    DestroyAtomicQueue(queue, kMemThread);
    FinishCase(state, pairs, agreed);
}

void MoodycamelQueue(benchmark::State& state)
{
    const int pairs = static_cast<int>(state.range(0));
    const std::int64_t total = static_cast<std::int64_t>(pairs) * kItemsPerProducer;
    moodycamel::ConcurrentQueue<std::int64_t> queue;
    ConsumedTally tally;
    RoundCrew crew(2 * pairs,
                   [&](int index)
                   {
                       if (index < pairs)
                       {
                           for (int i = 0; i < kItemsPerProducer; ++i)
                               queue.enqueue(i + 1);
                           return;
                       }
                       Consume(tally, total, [&](std::int64_t& value) { return queue.try_dequeue(value); });
                   });
    bool agreed = true;
    for (auto _ : state)
    {
        tally.Reset();
        crew.RunRound();
        state.PauseTiming();
        agreed = agreed && tally.count.load() == total && tally.sum.load() == ExpectedSum(pairs);
        state.ResumeTiming();
    }
    FinishCase(state, pairs, agreed);
}
} // namespace

BENCHMARK(EngineQueue)->Name("LockFreeQueue/engine")->Arg(1)->Arg(2)->Arg(8)->UseRealTime();
BENCHMARK(MoodycamelQueue)
    ->Name("LockFreeQueue/moodycamel-per-producer-fifo")
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->UseRealTime();
