#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/Jobs/JobBatchDispatcher.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadIdentity.h"

namespace
{
class JobBatchDispatcherTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 3)); }
    void TearDown() override { DestroyJobQueue(); }
};

struct Work
{
    std::atomic<int> runs{0};
    std::atomic<bool> ranOnMainThread{false};
    std::atomic<int> completions{0};
    std::vector<std::atomic<int>> indices = std::vector<std::atomic<int>>(8);
    const Work* mustBeDone = nullptr; // a job that must already have run
    std::atomic<bool> sawItUnfinished{false};
};

void RunWork(void* userData)
{
    Work* work = static_cast<Work*>(userData);
    if (work->mustBeDone != nullptr && work->mustBeDone->runs.load() == 0)
        work->sawItUnfinished.store(true);
    if (CurrentThreadIsMainThread())
        work->ranOnMainThread.store(true);
    work->runs.fetch_add(1);
}

void RunIndex(void* userData, unsigned index)
{
    static_cast<Work*>(userData)->indices[index].fetch_add(1);
}

void Complete(void* userData)
{
    static_cast<Work*>(userData)->completions.fetch_add(1);
}

// Waits without helping, so that only a worker can run the job: a job that was never submitted
// would keep this waiting until the bound.
bool WaitForWorkers(const Work& work, int runs)
{
    for (int i = 0; i < 100000 && work.runs.load() < runs; ++i)
        Thread::Sleep(0.0001);
    return work.runs.load() >= runs;
}

TEST_F(JobBatchDispatcherTest, GroupsStayHiddenUntilTheBatchFillsUp)
{
    Work work;
    JobFence fences[4];
    {
        JobBatchDispatcher dispatcher(0, 4);
        for (int i = 0; i < 3; ++i)
            dispatcher.ScheduleJobDepends(fences[i], &RunWork, &work);
        EXPECT_EQ(3, dispatcher.GetPendingJobCount());
        // Nothing was handed to the queue: there is no work to take.
        EXPECT_FALSE(ExecuteOneJob());
        EXPECT_EQ(0, work.runs.load());

        dispatcher.ScheduleJobDepends(fences[3], &RunWork, &work);
        EXPECT_EQ(0, dispatcher.GetPendingJobCount());
        ASSERT_TRUE(WaitForWorkers(work, 4));
        // An empty batch has nothing to submit.
        dispatcher.KickJobs();
        EXPECT_FALSE(ExecuteOneJob());
    }
    for (JobFence& fence : fences)
        SyncJobFence(fence);
    EXPECT_EQ(4, work.runs.load());
    EXPECT_FALSE(work.ranOnMainThread.load());
}

TEST_F(JobBatchDispatcherTest, KickAndDestructorSubmitTheBatch)
{
    Work kicked, destroyed;
    JobFence kickedFence, destroyedFence;
    JobBatchDispatcher dispatcher;
    dispatcher.ScheduleJobDepends(kickedFence, &RunWork, &kicked);
    dispatcher.KickJobs();
    EXPECT_EQ(0, dispatcher.GetPendingJobCount());
    ASSERT_TRUE(WaitForWorkers(kicked, 1));
    {
        JobBatchDispatcher scoped;
        scoped.ScheduleJobDepends(destroyedFence, &RunWork, &destroyed);
    }
    ASSERT_TRUE(WaitForWorkers(destroyed, 1));
    SyncJobFence(kickedFence);
    SyncJobFence(destroyedFence);
}

TEST_F(JobBatchDispatcherTest, FenceCanBeWaitedOnBeforeSubmission)
{
    Work work;
    JobFence fence;
    JobBatchDispatcher dispatcher;
    dispatcher.ScheduleJobDepends(fence, &RunWork, &work);
    SyncJobFence(fence); // the waiter takes the hidden group and runs it
    EXPECT_EQ(1, work.runs.load());
    EXPECT_TRUE(work.ranOnMainThread.load());
    // Submitting afterwards neither runs it again nor loses the group.
    dispatcher.KickJobs();
    while (ExecuteOneJob())
    {
    }
    EXPECT_EQ(1, work.runs.load());
}

TEST_F(JobBatchDispatcherTest, ForEachGroupsCountEveryJobAndRunTheirCompletionOnce)
{
    Work work;
    JobFence fence;
    JobBatchDispatcher dispatcher(0, 8);
    dispatcher.ScheduleJobForEachDepends(fence, &RunIndex, &work, 5, &Complete);
    EXPECT_EQ(5, dispatcher.GetPendingJobCount());
    JobFence more;
    dispatcher.ScheduleJobForEachDepends(more, &RunIndex, &work, 3, nullptr);
    EXPECT_EQ(0, dispatcher.GetPendingJobCount()); // 8 jobs fill the batch
    SyncJobFence(fence);
    SyncJobFence(more);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(i < 3 ? 2 : (i < 5 ? 1 : 0), work.indices[i].load()) << "index " << i;
    EXPECT_EQ(1, work.completions.load());

    JobFence none;
    dispatcher.ScheduleJobForEachDepends(none, &RunIndex, &work, 0, &Complete);
    EXPECT_EQ(nullptr, none.group);
    EXPECT_EQ(1, work.completions.load());
}

TEST_F(JobBatchDispatcherTest, JobsInOneBatchKeepTheirDependencies)
{
    Work first, second;
    second.mustBeDone = &first;
    JobFence firstFence, secondFence;
    {
        JobBatchDispatcher dispatcher;
        dispatcher.ScheduleJobDepends(firstFence, &RunWork, &first);
        dispatcher.ScheduleJobDepends(secondFence, &RunWork, &second, firstFence);
    }
    SyncJobFence(secondFence);
    EXPECT_EQ(1, second.runs.load());
    EXPECT_FALSE(second.sawItUnfinished.load());
    SyncJobFence(firstFence);
}

TEST_F(JobBatchDispatcherTest, WorkerCountLimitSubmitsEveryWorkerCountJobs)
{
    Work work;
    JobFence fences[3];
    JobBatchDispatcher dispatcher(kJobScheduleNoDefaultDependency, JobBatchDispatcher::kWorkerThreadCount);
    dispatcher.ScheduleJobDepends(fences[0], &RunWork, &work);
    dispatcher.ScheduleJobDepends(fences[1], &RunWork, &work);
    EXPECT_EQ(2, dispatcher.GetPendingJobCount());
    dispatcher.ScheduleJobDepends(fences[2], &RunWork, &work);
    EXPECT_EQ(0, dispatcher.GetPendingJobCount()); // 3 workers
    ASSERT_TRUE(WaitForWorkers(work, 3));
    for (JobFence& fence : fences)
        SyncJobFence(fence);
}

TEST(JobBatchDispatcher, WithoutAJobSystemJobsRunOnTheCallingThread)
{
    ASSERT_EQ(nullptr, GetJobQueue());
    Work work;
    JobFence fence;
    LogCapture capture;
    {
        JobBatchDispatcher dispatcher;
        dispatcher.ScheduleJobDepends(fence, &RunWork, &work);
        EXPECT_EQ(1, work.runs.load());
    }
    EXPECT_EQ(nullptr, fence.group);
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ(kLogTypeError, capture.Entries()[0].logType);
}
} // namespace
