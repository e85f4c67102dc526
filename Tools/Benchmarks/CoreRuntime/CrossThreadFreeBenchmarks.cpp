// Cross-thread producer/consumer frees: one thread allocates a batch of blocks of 16 to 1,024 bytes
// (fixed-seed sizes) and hands each through a ring to a second thread, which reads and frees it.
// Both directions are measured: the main thread allocating and a worker freeing (for the engine,
// the deferred free list of its main-thread heap, flushed by the main thread's allocations), and a
// worker allocating while the main thread frees. An iteration ends when the whole batch is freed;
// wall-clock time is reported since two threads work.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Threads/ThreadIdentity.h"
#include "Tools/Benchmarks/CoreRuntime/AllocatorBenchmarks.h"
#include "Tools/Benchmarks/CoreRuntime/BenchmarkHeaps.h"
#include "Tools/Benchmarks/CoreRuntime/BenchmarkWorker.h"
#include "Tools/Benchmarks/CoreRuntime/PointerRing.h"

namespace
{
constexpr std::uint32_t kSizeSeed = 0x66726565;
constexpr size_t kBatchBlocks = 4096;

const std::vector<std::uint32_t>& GetBatchSizes()
{
    static const std::vector<std::uint32_t> s_Sizes = []
    {
        std::mt19937 random(kSizeSeed);
        std::uniform_int_distribution<std::uint32_t> sizes(16, 1024);
        std::vector<std::uint32_t> result(kBatchBlocks);
        for (std::uint32_t& size : result)
            size = sizes(random);
        return result;
    }();
    return s_Sizes;
}

struct CrossThreadChannel
{
    PointerRing ring;
    const std::vector<std::uint32_t>* sizes = nullptr;
    alignas(64) std::atomic<bool> stop{false};
    alignas(64) std::atomic<std::uint64_t> requestedBatches{0};
    alignas(64) std::atomic<std::uint64_t> freedBlocks{0};
    alignas(64) std::atomic<bool> failed{false};
    std::uint64_t checksum = 0;
};

template <class Heap>
void AllocateBatch(CrossThreadChannel& channel)
{
    for (std::uint32_t size : *channel.sizes)
    {
        void* block = Heap::Allocate(size);
        if (block == nullptr)
            channel.failed.store(true, std::memory_order_relaxed);
        else
            *static_cast<std::uint64_t*>(block) = size;
        channel.ring.Push(block);
    }
}

// Reads the first word, as a consumer of the data would, then frees the block.
template <class Heap>
void ConsumeBlock(void* block, std::uint64_t& checksum)
{
    if (block == nullptr)
        return;
    checksum += *static_cast<const std::uint64_t*>(block);
    Heap::Free(block);
}

template <class Heap>
void FreeingWorker(void* data)
{
    CrossThreadChannel& channel = *static_cast<CrossThreadChannel*>(data);
    std::uint64_t freed = 0;
    std::uint64_t checksum = 0;
    void* block = nullptr;
    while (channel.ring.Pop(block, channel.stop))
    {
        ConsumeBlock<Heap>(block, checksum);
        channel.freedBlocks.store(++freed, std::memory_order_release);
    }
    channel.checksum = checksum;
}

template <class Heap>
void AllocatingWorker(void* data)
{
    CrossThreadChannel& channel = *static_cast<CrossThreadChannel*>(data);
    std::uint64_t served = 0;
    for (;;)
    {
        SpinBackoff backoff;
        while (channel.requestedBatches.load(std::memory_order_acquire) == served)
        {
            if (channel.stop.load(std::memory_order_acquire))
                return;
            backoff.Wait();
        }
        AllocateBatch<Heap>(channel);
        ++served;
    }
}

bool CheckThread(benchmark::State& state, bool engineHeap)
{
    if (engineHeap && !CurrentThreadIsMainThread())
    {
        state.SkipWithError("the engine heap's cross-thread cases must run on the main thread");
        return false;
    }
    return true;
}

void Finish(benchmark::State& state, const CrossThreadChannel& channel)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBatchBlocks));
    if (channel.failed.load())
        state.SkipWithError("an allocation failed");
}

template <class Heap>
void CrossThreadMainAllocWorkerFree(benchmark::State& state)
{
    if (!CheckThread(state, Heap::kUsesEngineThreads))
        return;
    CrossThreadChannel channel;
    channel.sizes = &GetBatchSizes();
    BenchmarkWorker worker;
    if (!worker.Start(Heap::kUsesEngineThreads, &FreeingWorker<Heap>, &channel))
    {
        state.SkipWithError("the worker thread could not be started");
        return;
    }
    std::uint64_t produced = 0;
    for (auto _ : state)
    {
        AllocateBatch<Heap>(channel);
        produced += kBatchBlocks;
        SpinBackoff backoff;
        while (channel.freedBlocks.load(std::memory_order_acquire) != produced)
            backoff.Wait();
    }
    channel.stop.store(true, std::memory_order_release);
    worker.Join();
    benchmark::DoNotOptimize(channel.checksum);
    Finish(state, channel);
}

template <class Heap>
void CrossThreadWorkerAllocMainFree(benchmark::State& state)
{
    if (!CheckThread(state, Heap::kUsesEngineThreads))
        return;
    CrossThreadChannel channel;
    channel.sizes = &GetBatchSizes();
    BenchmarkWorker worker;
    if (!worker.Start(Heap::kUsesEngineThreads, &AllocatingWorker<Heap>, &channel))
    {
        state.SkipWithError("the worker thread could not be started");
        return;
    }
    std::uint64_t requested = 0;
    std::uint64_t checksum = 0;
    for (auto _ : state)
    {
        channel.requestedBatches.store(++requested, std::memory_order_release);
        void* block = nullptr;
        for (size_t i = 0; i < kBatchBlocks && channel.ring.Pop(block, channel.stop); ++i)
            ConsumeBlock<Heap>(block, checksum);
    }
    channel.stop.store(true, std::memory_order_release);
    worker.Join();
    benchmark::DoNotOptimize(checksum);
    Finish(state, channel);
}

template <class Heap>
void Register(const char* caseName, void (*function)(benchmark::State&))
{
    const std::string name = std::string(caseName) + "/" + Heap::kName;
    benchmark::RegisterBenchmark(name.c_str(), function)->Unit(benchmark::kMicrosecond)->UseRealTime();
}
} // namespace

void RegisterCrossThreadFreeBenchmarks(const AnchorAllocators& anchors)
{
    GetBatchSizes();
    ForEachHeap(anchors,
                [](auto tag)
                {
                    using Heap = typename decltype(tag)::Type;
                    Register<Heap>("CrossThreadMainAllocWorkerFree", &CrossThreadMainAllocWorkerFree<Heap>);
                });
    ForEachHeap(anchors,
                [](auto tag)
                {
                    using Heap = typename decltype(tag)::Type;
                    Register<Heap>("CrossThreadWorkerAllocMainFree", &CrossThreadWorkerAllocMainFree<Heap>);
                });
}
