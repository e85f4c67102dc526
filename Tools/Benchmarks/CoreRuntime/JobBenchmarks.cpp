// Job system benchmarks. Each case runs for the engine and, in the same process, for its anchors:
// oneTBB (task_group, parallel_for) and a plain std::thread pool with one mutex and condition
// variable. Names follow "<case>/<implementation>[/<items>]" so compare_ratios.py pairs them.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_group.h>

#include "Platform/Linux/Services/ProcessorCount.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
// Workers plus the waiting thread: the same parallelism for every implementation. The processors
// are those the process may run on (taskset narrows them; oneTBB follows the same mask).
int WorkerCount()
{
    const int processors = GetProcessorCount();
    return processors > 1 ? processors - 1 : 1;
}

void EnsureJobQueue()
{
    if (GetJobQueue() == nullptr)
        CreateJobQueue("Moxel Job System", "Worker Thread", WorkerCount());
}

tbb::global_control& TbbLimit()
{
    static tbb::global_control limit(tbb::global_control::max_allowed_parallelism, WorkerCount() + 1);
    return limit;
}

// The plain pool: one locked deque, one condition variable, a counter per batch.
class ConditionVariablePool
{
public:
    explicit ConditionVariablePool(int threads)
    {
        for (int i = 0; i < threads; ++i)
            m_Threads.emplace_back([this] { Work(); });
    }
    ~ConditionVariablePool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_Wake.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }

    struct Batch
    {
        std::atomic<int> remaining{0};
        std::mutex mutex;
        std::condition_variable done;
    };

    void Submit(Batch& batch, std::function<void()> task)
    {
        batch.remaining.fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Tasks.push_back({std::move(task), &batch});
        }
        m_Wake.notify_one();
    }
    void Wait(Batch& batch)
    {
        std::unique_lock<std::mutex> lock(batch.mutex);
        batch.done.wait(lock, [&] { return batch.remaining.load() == 0; });
    }

    static ConditionVariablePool& Get()
    {
        static ConditionVariablePool pool(WorkerCount());
        return pool;
    }

private:
    struct Task
    {
        std::function<void()> function;
        Batch* batch;
    };
    void Work()
    {
        for (;;)
        {
            Task task;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Wake.wait(lock, [&] { return m_Quit || !m_Tasks.empty(); });
                if (m_Tasks.empty())
                    return;
                task = std::move(m_Tasks.front());
                m_Tasks.pop_front();
            }
            task.function();
            if (task.batch->remaining.fetch_sub(1) == 1)
            {
                std::lock_guard<std::mutex> lock(task.batch->mutex);
                task.batch->done.notify_all();
            }
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<Task> m_Tasks;
    bool m_Quit = false;
    std::vector<std::thread> m_Threads;
};

constexpr int kEmptyJobsPerBatch = 256;

void EmptyJob(void*) {}

// ---- Empty-job throughput: one batch of separate jobs, then one wait ----

void EmptyJobs_Engine(benchmark::State& state)
{
    EnsureJobQueue();
    std::vector<JobFence> fences(kEmptyJobsPerBatch);
    for (auto _ : state)
    {
        for (JobFence& fence : fences)
            JobFence::ScheduleJob(fence, &EmptyJob, nullptr);
        for (JobFence& fence : fences)
            SyncJobFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobsPerBatch);
}

void EmptyJobs_Tbb(benchmark::State& state)
{
    TbbLimit();
    tbb::task_group group;
    for (auto _ : state)
    {
        for (int i = 0; i < kEmptyJobsPerBatch; ++i)
            group.run([] {});
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobsPerBatch);
}

void EmptyJobs_CvPool(benchmark::State& state)
{
    ConditionVariablePool& pool = ConditionVariablePool::Get();
    for (auto _ : state)
    {
        ConditionVariablePool::Batch batch;
        for (int i = 0; i < kEmptyJobsPerBatch; ++i)
            pool.Submit(batch, [] {});
        pool.Wait(batch);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobsPerBatch);
}

// ---- Latency of one job scheduled and waited for ----

void ScheduleAndWait_Engine(benchmark::State& state)
{
    EnsureJobQueue();
    JobFence fence;
    for (auto _ : state)
    {
        JobFence::ScheduleJob(fence, &EmptyJob, nullptr);
        SyncJobFence(fence);
    }
}

void ScheduleAndWait_Tbb(benchmark::State& state)
{
    TbbLimit();
    tbb::task_group group;
    for (auto _ : state)
    {
        group.run([] {});
        group.wait();
    }
}

void ScheduleAndWait_CvPool(benchmark::State& state)
{
    ConditionVariablePool& pool = ConditionVariablePool::Get();
    for (auto _ : state)
    {
        ConditionVariablePool::Batch batch;
        pool.Submit(batch, [] {});
        pool.Wait(batch);
    }
}

// ---- Parallel for: a light per-item update, cut into ranges as the engine's parallel loops cut ----

// The items one job takes at least: an update this light costs less than scheduling a job for
// fewer.
constexpr int kMinItemsPerJob = 64;

struct ForData
{
    float* values;
    BlockRange ranges[kMaxJobBlockRanges];
};

void UpdateRange(float* values, std::int64_t begin, std::int64_t end)
{
    for (std::int64_t i = begin; i < end; ++i)
        values[i] = values[i] * 0.5f + 1.0f;
}

// The ranges of ConfigureJobBlockRanges for the case's workers: min(ceil(items / 64), 16, 2w + 2)
// equal ranges, the last taking the rest.
int CutIntoRanges(std::int64_t items, BlockRange* ranges)
{
    const int count = static_cast<int>(items);
    return ConfigureJobBlockRangesForJobCount(
        ranges, count, CalculateJobCountForWorkers(count, kMinItemsPerJob, WorkerCount()));
}

void ParallelFor_Engine(benchmark::State& state)
{
    EnsureJobQueue();
    const std::int64_t items = state.range(0);
    std::vector<float> values(static_cast<size_t>(items), 1.0f);
    ForData data;
    data.values = values.data();
    const int rangeCount = CutIntoRanges(items, data.ranges);
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(
            fence,
            [](void* userData, unsigned index)
            {
                const ForData* d = static_cast<const ForData*>(userData);
                const BlockRange& range = d->ranges[index];
                UpdateRange(d->values, static_cast<std::int64_t>(range.startIndex),
                            static_cast<std::int64_t>(range.startIndex + range.rangeSize));
            },
            &data, rangeCount, nullptr);
        SyncJobFence(fence);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void ParallelFor_Tbb(benchmark::State& state)
{
    TbbLimit();
    const std::int64_t items = state.range(0);
    std::vector<float> values(static_cast<size_t>(items), 1.0f);
    for (auto _ : state)
    {
        tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, items),
                          [&](const tbb::blocked_range<std::int64_t>& range)
                          { UpdateRange(values.data(), range.begin(), range.end()); });
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void ParallelFor_CvPool(benchmark::State& state)
{
    ConditionVariablePool& pool = ConditionVariablePool::Get();
    const std::int64_t items = state.range(0);
    std::vector<float> values(static_cast<size_t>(items), 1.0f);
    BlockRange ranges[kMaxJobBlockRanges];
    const int rangeCount = CutIntoRanges(items, ranges);
    for (auto _ : state)
    {
        ConditionVariablePool::Batch batch;
        for (int r = 0; r < rangeCount; ++r)
        {
            const std::int64_t begin = static_cast<std::int64_t>(ranges[r].startIndex);
            const std::int64_t end = begin + static_cast<std::int64_t>(ranges[r].rangeSize);
            pool.Submit(batch, [&values, begin, end] { UpdateRange(values.data(), begin, end); });
        }
        pool.Wait(batch);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * items);
}

} // namespace

BENCHMARK(EmptyJobs_Engine)->Name("JobEmptyThroughput/engine")->UseRealTime();
BENCHMARK(EmptyJobs_Tbb)->Name("JobEmptyThroughput/tbb")->UseRealTime();
BENCHMARK(EmptyJobs_CvPool)->Name("JobEmptyThroughput/cvpool")->UseRealTime();
BENCHMARK(ScheduleAndWait_Engine)->Name("JobScheduleAndWait/engine")->UseRealTime();
BENCHMARK(ScheduleAndWait_Tbb)->Name("JobScheduleAndWait/tbb")->UseRealTime();
BENCHMARK(ScheduleAndWait_CvPool)->Name("JobScheduleAndWait/cvpool")->UseRealTime();
BENCHMARK(ParallelFor_Engine)
    ->Name("JobParallelFor/engine")
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->UseRealTime();
BENCHMARK(ParallelFor_Tbb)
    ->Name("JobParallelFor/tbb")
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->UseRealTime();
BENCHMARK(ParallelFor_CvPool)
    ->Name("JobParallelFor/cvpool")
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->UseRealTime();
