#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tests/Support/BuildConfiguration.h"

namespace
{
// Fence waits go through the main queue, so both queues exist for every test.
class BackgroundJobQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 2));
        ASSERT_TRUE(CreateBackgroundJobQueue());
        m_Queue = GetBackgroundJobQueue();
        ASSERT_NE(nullptr, m_Queue);
    }

    void TearDown() override
    {
        DestroyBackgroundJobQueue();
        DestroyJobQueue();
    }

    BackgroundJobQueue* m_Queue = nullptr;
};

struct Recorder
{
    std::vector<int> order;
    bool allOnMainThread = true;
};

struct PostedJob
{
    Recorder* recorder;
    int id;
    PostedJob* postFromInside; // posted by this job while it runs
};

void RecordJob(void* userData)
{
    PostedJob* job = static_cast<PostedJob*>(userData);
    job->recorder->order.push_back(job->id);
    job->recorder->allOnMainThread = job->recorder->allOnMainThread && CurrentThreadIsMainThread();
    if (job->postFromInside != nullptr)
        GetBackgroundJobQueue()->ScheduleMainThreadJob(&RecordJob, job->postFromInside);
}

TEST_F(BackgroundJobQueueTest, MainThreadJobsRunInPostingOrderIncludingJobsPostedByJobs)
{
    Recorder recorder;
    PostedJob nested{&recorder, 4, nullptr};
    PostedJob jobs[] = {{&recorder, 1, nullptr}, {&recorder, 2, &nested}, {&recorder, 3, nullptr}};
    for (PostedJob& job : jobs)
        ASSERT_TRUE(m_Queue->ScheduleMainThreadJob(&RecordJob, &job));
    EXPECT_TRUE(recorder.order.empty()); // nothing runs before the frame's step

    m_Queue->ExecuteMainThreadJobs();
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), recorder.order);
    EXPECT_TRUE(recorder.allOnMainThread);

    // Every job ran once: a further frame has nothing to run; recycled nodes work as new ones.
    m_Queue->ExecuteMainThreadJobs();
    EXPECT_EQ(4u, recorder.order.size());
    ASSERT_TRUE(ScheduleMainThreadJob(&RecordJob, &jobs[0]));
    m_Queue->ExecuteMainThreadJobs();
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 1}), recorder.order);
}

struct CountingJob
{
    std::atomic<int>* counter;
    std::vector<int>* order; // main thread only
    int id;
};

void AppendId(void* userData)
{
    CountingJob* job = static_cast<CountingJob*>(userData);
    job->order->push_back(job->id);
}

TEST_F(BackgroundJobQueueTest, JobsPostedFromOtherThreadsRunOnceEachInTheirThreadsOrder)
{
    constexpr int kThreads = 3;
    constexpr int kJobsPerThread = 200;
    std::vector<int> order;
    std::vector<CountingJob> jobs(kThreads * kJobsPerThread);
    for (int i = 0; i < int(jobs.size()); ++i)
        jobs[i] = CountingJob{nullptr, &order, i};

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
    {
        posters.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kJobsPerThread; ++i)
                    GetBackgroundJobQueue()->ScheduleMainThreadJob(&AppendId, &jobs[t * kJobsPerThread + i]);
            });
    }
    for (std::thread& poster : posters)
        poster.join();
    m_Queue->ExecuteMainThreadJobs();

    ASSERT_EQ(jobs.size(), order.size());
    std::vector<int> lastSeen(kThreads, -1);
    std::vector<int> seen(jobs.size(), 0);
    for (int id : order)
    {
        const int thread = id / kJobsPerThread;
        EXPECT_LT(lastSeen[thread], id);
        lastSeen[thread] = id;
        ++seen[id];
    }
    for (int count : seen)
        EXPECT_EQ(1, count);
}

void MustNotRun(void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}

TEST_F(BackgroundJobQueueTest, DestroyingTheQueueDiscardsPendingMainThreadJobs)
{
    std::atomic<int> ran{0};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(m_Queue->ScheduleMainThreadJob(&MustNotRun, &ran));
    DestroyBackgroundJobQueue();
    EXPECT_EQ(nullptr, GetBackgroundJobQueue());
    EXPECT_EQ(0, ran.load());

    // Posting to a queue that no longer exists is reported and schedules nothing.
    LogCapture capture;
    EXPECT_FALSE(ScheduleMainThreadJob(&MustNotRun, &ran));
    JobFence fence = ScheduleBackgroundJob(&MustNotRun, &ran);
    EXPECT_EQ(nullptr, fence.group);
    const auto entries = capture.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("The background job queue does not exist: the job was not scheduled.", entries[0].message);
    EXPECT_EQ(kLogTypeError, entries[0].logType);
    EXPECT_EQ(0, ran.load());
}

struct BackgroundWork
{
    Semaphore done;
    std::atomic<bool> onMainThread{true};
    std::atomic<int> runs{0};
    int value = 0;
    size_t tempAllocatorSize = 0;
};

void BackgroundStep(void* userData)
{
    BackgroundWork* work = static_cast<BackgroundWork*>(userData);
    work->onMainThread.store(CurrentThreadIsMainThread());
    work->tempAllocatorSize = GetMemoryManager().GetTempAllocatorSize();
    work->value = work->value * 10 + 1;
    work->runs.fetch_add(1);
    work->done.Signal();
}

TEST_F(BackgroundJobQueueTest, BackgroundJobsRunOnTheBackgroundWorkers)
{
    BackgroundWork work;
    JobFence fence = m_Queue->ScheduleJob(&BackgroundStep, &work);
    ASSERT_NE(nullptr, fence.group);
    // Waiting on the semaphore, not the fence, leaves the job to a worker.
    ASSERT_TRUE(work.done.WaitForSignal());
    EXPECT_FALSE(work.onMainThread.load());
    SyncJobFence(fence);
    EXPECT_EQ(nullptr, fence.group);
    EXPECT_EQ(1, work.value);
    // Routed to the system heap, threads get no stack allocators of their own.
    if (!RunsOnTheSystemHeap())
    {
        EXPECT_EQ(32768u, work.tempAllocatorSize);
    }

    EXPECT_EQ(16, m_Queue->GetJobQueue()->GetThreadCount());
    EXPECT_STREQ("BackgroundWorker", m_Queue->GetJobQueue()->GetName());
}

TEST_F(BackgroundJobQueueTest, BackgroundJobWaitsForItsDependency)
{
    BackgroundWork work;
    JobFence first = m_Queue->ScheduleJob(&BackgroundStep, &work);
    JobFence second = m_Queue->ScheduleJob(&BackgroundStep, &work, first);
    SyncJobFence(second);
    EXPECT_EQ(11, work.value); // both ran, one after the other
    EXPECT_TRUE(IsJobFenceDone(first));
}

void BackgroundCount(void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}

TEST_F(BackgroundJobQueueTest, DestructionFinishesQueuedBackgroundWork)
{
    std::atomic<int> runs{0};
    constexpr int kJobs = 64;
    for (int i = 0; i < kJobs; ++i)
        m_Queue->ScheduleJob(&BackgroundCount, &runs);
    DestroyBackgroundJobQueue();
    EXPECT_EQ(kJobs, runs.load());
}
} // namespace
