#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobGroup.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Threads/SpinPause.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tests/Support/BuildConfiguration.h"

namespace
{
// Spins until the flag is set; gives up after a long safety bound so that a broken wake-up
// fails the test instead of hanging it.
bool SpinUntil(const std::atomic<bool>& flag)
{
    for (long i = 0; i < 2000000000L; ++i)
    {
        if (flag.load())
            return true;
        if ((i & 1023) == 1023)
            Thread::Sleep(0.0001);
        else
            SpinPause();
        if (i > 100000000L)
            break;
    }
    return flag.load();
}

class JobQueueTest : public ::testing::Test
{
protected:
    void CreateQueue(int workers)
    {
        ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", workers));
    }
    void TearDown() override { DestroyJobQueue(); }
};

// A job that occupies a worker until released, so that later work stays unstarted.
struct Gate
{
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};

    static void Run(void* userData)
    {
        Gate* gate = static_cast<Gate*>(userData);
        gate->entered.store(true);
        SpinUntil(gate->released);
    }
};

void Increment(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
}

TEST(JobWorkerCount, ClampsTheRequestedCount)
{
    struct Case
    {
        int requested;
        int processors;
        int expected;
    };
    const Case cases[] = {
        {-1, 1, 1}, {-1, 0, 1}, {-1, 2, 1}, {-1, 8, 7},    {-1, 129, 128}, {-1, 200, 128},
        {0, 8, 1},  {-7, 8, 1}, {3, 1, 3},  {128, 4, 128}, {500, 4, 128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeJobWorkerThreadCount(c.requested, c.processors), c.expected)
            << c.requested << " on " << c.processors << " processors";
}

TEST_F(JobQueueTest, StartsOneWorkerPerProcessorButOneWithinTheLimits)
{
    const int processors[] = {1, 200};
    const int expected[] = {1, 128};
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", -1, processors[i]));
        EXPECT_EQ(GetJobWorkerThreadCount(), expected[i]);
        // Every worker runs: as many jobs that each wait for all the others finish only then.
        std::atomic<int> started{0};
        struct Barrier
        {
            std::atomic<int>* started;
            int count;
        } barrier = {&started, expected[i]};
        JobFence fence;
        ScheduleJobForEach(
            fence,
            [](void* userData, unsigned)
            {
                Barrier* b = static_cast<Barrier*>(userData);
                b->started->fetch_add(1);
                while (b->started->load() < b->count)
                    Thread::Sleep(0);
            },
            &barrier, expected[i], nullptr);
        SyncJobFence(fence);
        EXPECT_EQ(started.load(), expected[i]);
        DestroyJobQueue();
        EXPECT_EQ(GetJobQueue(), nullptr);
    }
}

TEST_F(JobQueueTest, SecondMainQueueIsRefused)
{
    CreateQueue(1);
    EXPECT_FALSE(CreateJobQueue("Another", "Worker Thread", 1));
    EXPECT_EQ(GetJobWorkerThreadCount(), 1);
}

TEST_F(JobQueueTest, SingleAndDifferentJobsRunOnceAndFencesClear)
{
    CreateQueue(3);
    const int flagCases[] = {kJobScheduleDefault, kJobScheduleImmediate, kJobScheduleNoDefaultDependency,
                             kJobScheduleImmediate | kJobScheduleNoDefaultDependency};
    for (int flags : flagCases)
    {
        std::atomic<int> single{0};
        JobFence fence;
        JobFence::ScheduleJob(fence, &Increment, &single, flags);
        EXPECT_NE(fence.group, nullptr);
        SyncJobFence(fence);
        EXPECT_EQ(single.load(), 1) << "flags " << flags;
        EXPECT_EQ(fence.group, nullptr);
        EXPECT_TRUE(IsJobFenceDone(fence));
        // A second wait on the cleared fence returns at once.
        SyncJobFence(fence);

        std::atomic<int> counters[4] = {};
        JobInfo jobs[4];
        for (int i = 0; i < 4; ++i)
            jobs[i] = {&Increment, &counters[i]};
        JobFence::ScheduleDifferentJobs(fence, jobs, 4, flags);
        SyncJobFence(fence);
        for (std::atomic<int>& counter : counters)
            EXPECT_EQ(counter.load(), 1) << "flags " << flags;

        JobFence::ScheduleDifferentJobs(fence, jobs, 0, flags);
        EXPECT_EQ(fence.group, nullptr);
    }
}

TEST_F(JobQueueTest, SchedulingIntoASetFenceFirstFinishesItsWork)
{
    CreateQueue(2);
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    JobFence fence;
    JobFence::ScheduleJob(fence, &Increment, &first);
    JobFence::ScheduleJob(fence, &Increment, &second);
    // The first fence was waited for before it was replaced.
    EXPECT_EQ(first.load(), 1);
    SyncJobFence(fence);
    EXPECT_EQ(second.load(), 1);
}

struct ForEachRecord
{
    int count = 0;
    std::vector<std::atomic<int>> runs;
    std::atomic<int> finished{0};
    std::atomic<int> completions{0};
    std::atomic<int> finishedAtCompletion{-1};
    std::atomic<bool> fenceDoneDuringCompletion{true};
    std::atomic<bool> fencePublished{false};
    JobFence fence;

    explicit ForEachRecord(int n) : count(n), runs(n) {}

    static void Job(void* userData, unsigned index)
    {
        ForEachRecord* record = static_cast<ForEachRecord*>(userData);
        record->runs[index].fetch_add(1);
        record->finished.fetch_add(1);
    }
    static void Completion(void* userData)
    {
        ForEachRecord* record = static_cast<ForEachRecord*>(userData);
        record->finishedAtCompletion.store(record->finished.load());
        SpinUntil(record->fencePublished);
        record->fenceDoneDuringCompletion.store(IsJobFenceDone(record->fence));
        record->completions.fetch_add(1);
    }
};

TEST_F(JobQueueTest, ForEachCompletionRunsOnceAfterTheLastJobAndBeforeTheFenceIsDone)
{
    CreateQueue(3);
    const int counts[] = {1, 2, 7, 1000};
    const int flagCases[] = {kJobScheduleDefault, kJobScheduleImmediate};
    for (int flags : flagCases)
        for (int count : counts)
        {
            ForEachRecord record(count);
            JobFence fence;
            ScheduleJobForEach(fence, &ForEachRecord::Job, &record, count, &ForEachRecord::Completion, flags);
            record.fence = fence;
            record.fencePublished.store(true);
            SyncJobFence(fence);

            EXPECT_EQ(record.completions.load(), 1) << count << " jobs, flags " << flags;
            EXPECT_EQ(record.finishedAtCompletion.load(), count) << count << " jobs, flags " << flags;
            EXPECT_FALSE(record.fenceDoneDuringCompletion.load()) << count << " jobs, flags " << flags;
            EXPECT_TRUE(IsJobFenceDone(record.fence));
            int wrongRuns = 0;
            for (std::atomic<int>& runs : record.runs)
                wrongRuns += runs.load() != 1;
            EXPECT_EQ(wrongRuns, 0) << count << " jobs, flags " << flags;
        }
}

TEST_F(JobQueueTest, ForEachOfNoJobsRunsNeitherJobsNorCompletion)
{
    CreateQueue(1);
    ForEachRecord record(0);
    JobFence fence;
    ScheduleJobForEach(fence, &ForEachRecord::Job, &record, 0, &ForEachRecord::Completion);
    EXPECT_EQ(fence.group, nullptr);
    SyncJobFence(fence);
    EXPECT_EQ(record.completions.load(), 0);
}

// Records, for each job, whether the job it must follow had already finished.
struct Step
{
    std::atomic<bool> done{false};
    std::atomic<bool> sawPredecessorDone{false};
    Step* predecessor = nullptr;

    static void Run(void* userData)
    {
        Step* step = static_cast<Step*>(userData);
        if (step->predecessor != nullptr)
            step->sawPredecessorDone.store(step->predecessor->done.load());
        step->done.store(true);
    }
};

TEST_F(JobQueueTest, DependentGroupsWaitForDependenciesThatHaveNotStarted)
{
    CreateQueue(1);
    const int flagCases[] = {kJobScheduleDefault, kJobScheduleImmediate};
    for (int flags : flagCases)
    {
        // The only worker is held, so the whole chain is scheduled before any of it starts.
        Gate gate;
        JobFence gateFence;
        JobFence::ScheduleJob(gateFence, &Gate::Run, &gate);
        ASSERT_TRUE(SpinUntil(gate.entered));

        Step first;
        Step second;
        Step third;
        second.predecessor = &first;
        third.predecessor = &second;
        JobFence firstFence;
        JobFence secondFence;
        JobFence thirdFence;
        JobFence::ScheduleJob(firstFence, &Step::Run, &first);
        JobFence::ScheduleJobDepends(secondFence, &Step::Run, &second, firstFence, flags);
        JobFence::ScheduleJobDepends(thirdFence, &Step::Run, &third, secondFence, flags);
        EXPECT_FALSE(IsJobFenceDone(firstFence));
        EXPECT_FALSE(IsJobFenceDone(thirdFence));

        // Waiting on the last one makes this thread start the chain from its beginning.
        SyncJobFence(thirdFence);
        EXPECT_TRUE(third.done.load()) << "flags " << flags;
        EXPECT_TRUE(third.sawPredecessorDone.load()) << "flags " << flags;
        EXPECT_TRUE(second.sawPredecessorDone.load()) << "flags " << flags;
        EXPECT_TRUE(IsJobFenceDone(firstFence));
        EXPECT_TRUE(IsJobFenceDone(secondFence));

        gate.released.store(true);
        SyncJobFence(gateFence);
        SyncJobFence(firstFence);
        SyncJobFence(secondFence);
    }
}

TEST_F(JobQueueTest, DependentScheduledWhileItsDependencyRunsStartsAfterIt)
{
    CreateQueue(2);
    Gate gate;
    JobFence gateFence;
    JobFence::ScheduleJob(gateFence, &Gate::Run, &gate);
    ASSERT_TRUE(SpinUntil(gate.entered));

    std::atomic<bool> ranBeforeRelease{false};
    struct After
    {
        Gate* gate;
        std::atomic<bool>* ranBeforeRelease;
    } after = {&gate, &ranBeforeRelease};
    JobFence dependent;
    JobFence::ScheduleJobDepends(
        dependent,
        [](void* userData)
        {
            After* a = static_cast<After*>(userData);
            if (!a->gate->released.load())
                a->ranBeforeRelease->store(true);
        },
        &after, gateFence);
    // The other worker and this thread have nothing to run until the gate job finishes.
    for (int i = 0; i < 100; ++i)
        ExecuteOneJob();
    EXPECT_FALSE(IsJobFenceDone(dependent));
    gate.released.store(true);
    SyncJobFence(dependent);
    EXPECT_FALSE(ranBeforeRelease.load());
    SyncJobFence(gateFence);
}

TEST_F(JobQueueTest, MainThreadSleepsInTheWaitAndIsWokenByTheCompletion)
{
    ASSERT_TRUE(CurrentThreadIsMainThread());
    CreateQueue(1);
    struct Sleeper
    {
        std::atomic<bool> started{false};
        std::atomic<bool> sawWaiterAsleep{false};
        JobGroup* group = nullptr;
        std::atomic<bool> groupKnown{false};
    } sleeper;
    JobFence fence;
    JobFence::ScheduleJob(
        fence,
        [](void* userData)
        {
            Sleeper* s = static_cast<Sleeper*>(userData);
            s->started.store(true);
            SpinUntil(s->groupKnown);
            // A blocking waiter hangs its wake-up entry on the running group's list; finishing
            // only after seeing it proves the waiter went to sleep and that completion woke it.
            for (int i = 0; i < 200000 && s->group->jobs.LoadHead() == nullptr; ++i)
                Thread::Sleep(0.00005);
            s->sawWaiterAsleep.store(s->group->jobs.LoadHead() != nullptr);
        },
        &sleeper);
    sleeper.group = fence.group;
    sleeper.groupKnown.store(true);
    ASSERT_TRUE(SpinUntil(sleeper.started));
    SyncJobFence(fence);
    EXPECT_TRUE(sleeper.sawWaiterAsleep.load());
}

TEST_F(JobQueueTest, OtherThreadsScheduleAndWaitConcurrently)
{
    CreateQueue(3);
    constexpr int kThreads = 4;
    const int rounds = kSanitizerBuild ? 30 : 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                for (int r = 0; r < rounds; ++r)
                {
                    ForEachRecord record(16);
                    record.fencePublished.store(true);
                    Step step;
                    JobFence forEach;
                    JobFence after;
                    ScheduleJobForEach(forEach, &ForEachRecord::Job, &record, 16, nullptr, r & 1);
                    step.predecessor = nullptr;
                    struct Check
                    {
                        ForEachRecord* record;
                        std::atomic<bool> sawAll{false};
                    } check = {&record};
                    JobFence::ScheduleJobDepends(
                        after,
                        [](void* userData)
                        {
                            Check* c = static_cast<Check*>(userData);
                            c->sawAll.store(c->record->finished.load() == c->record->count);
                        },
                        &check, forEach, r & 1);
                    SyncJobFence(after);
                    SyncJobFence(forEach);
                    if (!check.sawAll.load() || record.finished.load() != 16)
                        failures.fetch_add(1);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(JobQueueTest, ExecuteOneJobRunsQueuedWorkOnTheCallingThread)
{
    CreateQueue(1);
    Gate gate;
    JobFence gateFence;
    JobFence::ScheduleJob(gateFence, &Gate::Run, &gate);
    ASSERT_TRUE(SpinUntil(gate.entered));

    std::atomic<int> counter{0};
    JobFence fence;
    JobFence::ScheduleJob(fence, &Increment, &counter);
    EXPECT_TRUE(ExecuteOneJob());
    EXPECT_EQ(counter.load(), 1);
    EXPECT_TRUE(IsJobFenceDone(fence));
    EXPECT_FALSE(ExecuteOneJob());

    gate.released.store(true);
    SyncJobFence(gateFence);
    SyncJobFence(fence);
}

TEST_F(JobQueueTest, ShutdownWhenNoWorkIsLeftRunsEveryQueuedJob)
{
    CreateQueue(1);
    constexpr int kJobs = 500;
    std::atomic<int> counter{0};
    JobQueue* queue = MOXEL_NEW(JobQueue, kMemThread, 2, JobQueue::kWorkerTempAllocatorSize, -1,
                                "Drain Queue", "Drain Worker");
    ASSERT_NE(queue, nullptr);
    for (int i = 0; i < kJobs; ++i)
        queue->ScheduleJobInternal(
            [](void* userData)
            {
                Thread::Sleep(0);
                Increment(userData);
            },
            &counter, nullptr, 0, i & 1);
    queue->Shutdown(kJobQueueStopWhenNoWork);
    EXPECT_EQ(counter.load(), kJobs);
    // A second shutdown, also the destructor's, does nothing.
    queue->Shutdown(kJobQueueStopWhenNoWork);
    MOXEL_DELETE(queue, kMemThread);
    EXPECT_EQ(counter.load(), kJobs);
}

TEST_F(JobQueueTest, GroupsAndEntriesReleasedOnWorkersAreFreedWithThePools)
{
    // Workers keep what they release and hand it back in batches; whatever a worker still holds
    // when it stops must reach the pools, or destroying them would leak it.
    const size_t before = GetMemoryManager().GetTotalAllocatedMemory();
    CreateQueue(3);
    std::atomic<int> counter{0};
    for (int round = 0; round < 20; ++round)
    {
        JobFence fences[8];
        for (JobFence& fence : fences)
            JobFence::ScheduleJob(fence, &Increment, &counter);
        JobFence forEach;
        ScheduleJobForEach(
            forEach, [](void* userData, unsigned) { Increment(userData); }, &counter, 37, nullptr);
        for (JobFence& fence : fences)
            SyncJobFence(fence);
        SyncJobFence(forEach);
    }
    EXPECT_EQ(counter.load(), 20 * (8 + 37));
    DestroyJobQueue();
    EXPECT_EQ(GetMemoryManager().GetTotalAllocatedMemory(), before);
}

TEST(JobFenceWithoutQueue, WorkRunsOnTheCallingThreadAndIsReported)
{
    ASSERT_EQ(GetJobQueue(), nullptr);
    std::atomic<int> counter{0};
    JobFence fence;
    {
        LogCapture capture;
        JobFence::ScheduleJob(fence, &Increment, &counter);
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].mode, kLogModeError);
        EXPECT_NE(entries[0].message.find("job system does not exist"), std::string::npos);
    }
    EXPECT_EQ(counter.load(), 1);
    EXPECT_TRUE(IsJobFenceDone(fence));
    EXPECT_FALSE(ExecuteOneJob());
    EXPECT_EQ(GetJobWorkerThreadCount(), 0);
}
} // namespace
