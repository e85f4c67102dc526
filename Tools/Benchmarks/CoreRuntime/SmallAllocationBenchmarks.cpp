// Main-thread small allocations with random lifetimes: one fixed-seed sequence of allocations of
// 16 to 1,024 bytes and frees of randomly chosen live blocks, replayed on every heap. A pass fills
// a working set of a few thousand blocks, wanders around it, then frees what is left, so every
// pass starts and ends with no block live.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Threads/ThreadIdentity.h"
#include "Tools/Benchmarks/CoreRuntime/AllocatorBenchmarks.h"
#include "Tools/Benchmarks/CoreRuntime/BenchmarkHeaps.h"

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
    {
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
                failed = true;
            else
                *static_cast<std::uint64_t*>(slot) = operation.size;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(sequence.operations.size()));
    if (failed)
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
}
