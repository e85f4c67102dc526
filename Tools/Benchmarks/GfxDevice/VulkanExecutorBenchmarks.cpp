// Records per second from the device's thread to the Vulkan submission thread: the task
// executor's ring carrying object releases, beside boost::lockfree::spsc_queue carrying the same
// pointers to a consumer thread that drops the same reference. Each iteration writes a batch of
// records and waits until the other side has carried all of them out (the executor's Sync; a
// closing entry and a semaphore for the queue). Registered when the process starts; the
// executable's main runs them with the other device benchmarks.

#include <benchmark/benchmark.h>

#include <boost/lockfree/spsc_queue.hpp>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <semaphore>
#include <thread>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vulkan/VKTaskExecutor.h"

namespace
{
constexpr int kBatch = 4096;
// The executor's ring holds 65,536 bytes of 16-byte records.
constexpr std::size_t kQueueCapacity = 4096;

class SharedObject : public GfxRefCountedObject
{
public:
    SharedObject() : GfxRefCountedObject(kMemGfxDevice) {}
};

VKContext& Context()
{
    static VKContext* context = []
    {
        VKContext* made = InitializeVulkanContext();
        if (made == nullptr)
        {
            std::fprintf(stderr, "GfxDeviceBenchmarks: no Vulkan device\n");
            std::abort();
        }
        return made;
    }();
    return *context;
}

void ExecutorRecords_engine(benchmark::State& state)
{
    VKTaskExecutor executor;
    if (!executor.Init(nullptr, Context().device, Context().graphicsQueue, kVKTaskExecutorThreaded, nullptr) ||
        !executor.Start())
    {
        state.SkipWithError("no submission thread");
        return;
    }
    SharedObject object;
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            object.AddRef();
            executor.ReleaseObject(&object);
        }
        executor.Sync();
    }
    executor.Shutdown();
    executor.Destroy();
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void ExecutorRecords_spsc(benchmark::State& state)
{
    boost::lockfree::spsc_queue<SharedObject*, boost::lockfree::capacity<kQueueCapacity>> queue;
    std::binary_semaphore done(0);
    std::atomic<int> references{1};
    SharedObject closing;
    std::atomic<bool> quit{false};
    std::thread consumer(
        [&]
        {
            SharedObject* entry = nullptr;
            while (!quit.load(std::memory_order_relaxed))
            {
                // A consumer with nothing to read gives its processor up, as the ring's reader
                // eventually sleeps.
                if (!queue.pop(entry))
                {
                    std::this_thread::yield();
                    continue;
                }
                if (entry == &closing)
                    done.release();
                else
                    references.fetch_sub(1, std::memory_order_acq_rel);
            }
        });
    SharedObject object;
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
        {
            references.fetch_add(1, std::memory_order_relaxed);
            while (!queue.push(&object))
                std::this_thread::yield();
        }
        while (!queue.push(&closing))
            std::this_thread::yield();
        done.acquire();
    }
    quit.store(true);
    consumer.join();
    state.SetItemsProcessed(state.iterations() * kBatch);
}

[[maybe_unused]] const bool s_Registered = []
{
    benchmark::RegisterBenchmark("ExecutorRecords/engine", ExecutorRecords_engine)->UseRealTime();
    benchmark::RegisterBenchmark("ExecutorRecords/spsc", ExecutorRecords_spsc)->UseRealTime();
    return true;
}();
} // namespace
