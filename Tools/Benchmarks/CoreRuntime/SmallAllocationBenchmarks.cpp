// Small allocations with random lifetimes: one fixed-seed sequence of allocations of 16 to 1,024
// bytes and frees of randomly chosen live blocks, replayed on every heap. A pass fills a working
// set of a few thousand blocks, wanders around it, then frees what is left, so every pass starts
// and ends with no block live.
// MainThreadSmallAlloc replays it on the main thread; WorkerSmallAllocChurn/<heap>/<N> replays it
// on N worker threads at once (engine threads for the engine heap), each with blocks of its own,
// the threads made once per case and started together for each timed pass.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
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
constexpr std::uint32_t kSequenceSeed = 0x6D6F7865;
constexpr std::uint32_t kMinimumSize = 16;
constexpr std::uint32_t kMaximumSize = 1024;
constexpr size_t kInitialLiveBlocks = 4096;
constexpr size_t kMinimumLiveBlocks = 2048;
constexpr size_t kMaximumLiveBlocks = 6144;
constexpr size_t kRandomOperations = 1 << 18;

struct SmallOperation
{
    std::uint32_t slot;
    std::uint32_t size; // 0: free the block held in slot
};

struct SmallOperationSequence
{
    std::vector<SmallOperation> operations;
    size_t slotCount = 0;
};

SmallOperationSequence BuildSequence()
{
    SmallOperationSequence sequence;
    sequence.slotCount = kMaximumLiveBlocks;
    std::mt19937 random(kSequenceSeed);
    std::uniform_int_distribution<std::uint32_t> sizes(kMinimumSize, kMaximumSize);

    std::vector<std::uint32_t> live;
    std::vector<std::uint32_t> freeSlots;
    for (size_t slot = kMaximumLiveBlocks; slot-- > 0;)
        freeSlots.push_back(static_cast<std::uint32_t>(slot));

    auto allocate = [&]()
    {
        const std::uint32_t slot = freeSlots.back();
        freeSlots.pop_back();
        live.push_back(slot);
        sequence.operations.push_back({slot, sizes(random)});
    };
    auto release = [&]()
    {
        std::uniform_int_distribution<size_t> pick(0, live.size() - 1);
        const size_t index = pick(random);
        const std::uint32_t slot = live[index];
        live[index] = live.back();
        live.pop_back();
        freeSlots.push_back(slot);
        sequence.operations.push_back({slot, 0});
    };

    while (live.size() < kInitialLiveBlocks)
        allocate();
    for (size_t i = 0; i < kRandomOperations; ++i)
    {
        bool grow = (random() & 1) != 0;
        if (live.size() <= kMinimumLiveBlocks)
            grow = true;
        else if (live.size() >= kMaximumLiveBlocks)
            grow = false;
        if (grow)
            allocate();
        else
            release();
    }
    while (!live.empty())
        release();
    return sequence;
}

const SmallOperationSequence& GetSequence()
{
    static const SmallOperationSequence s_Sequence = BuildSequence();
    return s_Sequence;
}

// One pass of the sequence over slots; false when an allocation failed.
template <class Heap>
bool ReplaySequence(const SmallOperationSequence& sequence, std::vector<void*>& slots)
{
    bool succeeded = true;
    for (const SmallOperation& operation : sequence.operations)
    {
        void*& slot = slots[operation.slot];
        if (operation.size == 0)
        {
            if (slot != nullptr)
                Heap::Free(slot);
            continue;
        }
        slot = Heap::Allocate(operation.size);
        if (slot == nullptr)
            succeeded = false;
        else
            *static_cast<std::uint64_t*>(slot) = operation.size;
    }
    return succeeded;
}

template <class Heap>
void MainThreadSmallAlloc(benchmark::State& state)
{
    if (Heap::kUsesEngineThreads && !CurrentThreadIsMainThread())
    {
        state.SkipWithError("the engine heap's main-thread case must run on the main thread");
        return;
    }
    const SmallOperationSequence& sequence = GetSequence();
    std::vector<void*> slots(sequence.slotCount, nullptr);
    bool failed = false;
    for (auto _ : state)
        failed = !ReplaySequence<Heap>(sequence, slots) || failed;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(sequence.operations.size()));
    if (failed)
        state.SkipWithError("an allocation failed");
}

// What the churn workers share: the pass they are asked for and how many finished it.
struct ChurnCrew
{
    alignas(64) std::atomic<std::uint64_t> requestedPasses{0};
    alignas(64) std::atomic<int> finished{0};
    alignas(64) std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
};

template <class Heap>
void ChurnWorker(void* data)
{
    ChurnCrew& crew = *static_cast<ChurnCrew*>(data);
    const SmallOperationSequence& sequence = GetSequence();
    std::vector<void*> slots(sequence.slotCount, nullptr);
    std::uint64_t served = 0;
    for (;;)
    {
        SpinBackoff backoff;
        while (crew.requestedPasses.load(std::memory_order_acquire) == served)
        {
            if (crew.stop.load(std::memory_order_acquire))
                return;
            backoff.Wait();
        }
        ++served;
        if (!ReplaySequence<Heap>(sequence, slots))
            crew.failed.store(true, std::memory_order_relaxed);
        crew.finished.fetch_add(1, std::memory_order_acq_rel);
    }
}

template <class Heap>
void WorkerSmallAllocChurn(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    ChurnCrew crew;
    std::vector<std::unique_ptr<BenchmarkWorker>> workers;
    for (int i = 0; i < threads; ++i)
    {
        workers.push_back(std::make_unique<BenchmarkWorker>());
        if (!workers.back()->Start(Heap::kUsesEngineThreads, &ChurnWorker<Heap>, &crew))
        {
            workers.pop_back();
            state.SkipWithError("a worker thread could not be started");
            break;
        }
    }
    std::uint64_t passes = 0;
    if (static_cast<int>(workers.size()) == threads)
    {
        for (auto _ : state)
        {
            crew.finished.store(0, std::memory_order_relaxed);
            crew.requestedPasses.store(++passes, std::memory_order_release);
            SpinBackoff backoff;
            while (crew.finished.load(std::memory_order_acquire) != threads)
                backoff.Wait();
        }
    }
    crew.stop.store(true, std::memory_order_release);
    for (std::unique_ptr<BenchmarkWorker>& worker : workers)
        worker->Join();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * threads *
                            static_cast<int64_t>(GetSequence().operations.size()));
    if (crew.failed.load())
        state.SkipWithError("an allocation failed");
}
} // namespace

void RegisterSmallAllocationBenchmarks(const AnchorAllocators& anchors)
{
    GetSequence();
    ForEachHeap(anchors,
                [](auto tag)
                {
                    using Heap = typename decltype(tag)::Type;
                    const std::string name = std::string("MainThreadSmallAlloc/") + Heap::kName;
                    benchmark::RegisterBenchmark(name.c_str(), &MainThreadSmallAlloc<Heap>)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                });
    ForEachHeap(anchors,
                [](auto tag)
                {
                    using Heap = typename decltype(tag)::Type;
                    const std::string name = std::string("WorkerSmallAllocChurn/") + Heap::kName;
                    benchmark::RegisterBenchmark(name.c_str(), &WorkerSmallAllocChurn<Heap>)
                        ->Arg(2)
                        ->Arg(4)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime();
                });
}
