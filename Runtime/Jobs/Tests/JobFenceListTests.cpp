#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/Jobs/JobFenceList.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Threads/SpinPause.h"

namespace
{
class JobFenceListTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 2)); }
    void TearDown() override { DestroyJobQueue(); }
};

// One parallel loop: every index marks its slot, the completion counts itself.
struct Loop
{
    explicit Loop(int count) : hits(count) {}

    std::vector<std::atomic<int>> hits;
    std::atomic<int> completions{0};
    const std::atomic<bool>* gate = nullptr; // when set, index 0 waits until it opens

    bool AllDoneOnce() const
    {
        for (const std::atomic<int>& hit : hits)
        {
            if (hit.load() != 1)
                return false;
        }
        return completions.load() == 1;
    }
};

void RunIndex(void* userData, unsigned index)
{
    Loop* loop = static_cast<Loop*>(userData);
    if (index == 0 && loop->gate != nullptr)
    {
        while (!loop->gate->load())
            SpinPause();
    }
    loop->hits[index].fetch_add(1);
}

void CompleteLoop(void* userData)
{
    static_cast<Loop*>(userData)->completions.fetch_add(1);
}

TEST_F(JobFenceListTest, HolderStandsForEveryListedLoop)
{
    Loop first(40), second(7), third(1);
    std::atomic<bool> gate{false};
    second.gate = &gate;

    JobFence holder;
    ASSERT_TRUE(BeginJobFenceList(holder, 3));
    JobFence none;
    ASSERT_TRUE(ScheduleJobForEachIntoList(holder, &RunIndex, &first, 40, none, &CompleteLoop));
    ASSERT_TRUE(ScheduleJobForEachIntoList(holder, &RunIndex, &second, 7, none, &CompleteLoop));
    ASSERT_TRUE(ScheduleJobForEachIntoList(holder, &RunIndex, &third, 1, none, &CompleteLoop));
    EndJobFenceList(holder);
    ASSERT_NE(nullptr, holder.group);

    // The second loop cannot finish while its gate is shut, so neither can the whole list.
    while (!first.AllDoneOnce())
        SpinPause();
    EXPECT_FALSE(IsJobFenceDone(holder));
    gate.store(true);
    SyncJobFence(holder);
    EXPECT_TRUE(first.AllDoneOnce());
    EXPECT_TRUE(second.AllDoneOnce());
    EXPECT_TRUE(third.AllDoneOnce());
}

TEST_F(JobFenceListTest, ListedLoopsKeepTheirDependencies)
{
    Loop before(5);
    JobFence dependency;
    ScheduleJobForEach(dependency, &RunIndex, &before, 5, &CompleteLoop);

    struct Check
    {
        Loop* before;
        std::atomic<int> sawUnfinished{0};
    } check{&before};
    JobFence holder;
    ASSERT_TRUE(BeginJobFenceList(holder, 1));
    ASSERT_TRUE(ScheduleJobForEachIntoList(
        holder,
        [](void* userData, unsigned)
        {
            Check* c = static_cast<Check*>(userData);
            if (!c->before->AllDoneOnce())
                c->sawUnfinished.fetch_add(1);
        },
        &check, 8, dependency, nullptr));
    EndJobFenceList(holder);
    SyncJobFence(holder);
    EXPECT_EQ(0, check.sawUnfinished.load());
    SyncJobFence(dependency);
}

TEST_F(JobFenceListTest, EmptyListsGiveADoneFence)
{
    JobFence holder;
    ASSERT_TRUE(BeginJobFenceList(holder, 4));
    EndJobFenceList(holder);
    EXPECT_EQ(nullptr, holder.group);
    EXPECT_TRUE(IsJobFenceDone(holder));

    ASSERT_TRUE(BeginJobFenceList(holder, 0));
    EXPECT_EQ(nullptr, holder.group);
    EndJobFenceList(holder);
    EXPECT_TRUE(IsJobFenceDone(holder));
}

TEST_F(JobFenceListTest, WorkBeyondTheCapacityIsReportedAndDoneAtOnce)
{
    Loop listed(6), extra(6), unlisted(3);
    JobFence none;
    JobFence holder;
    LogCapture capture;
    ASSERT_TRUE(BeginJobFenceList(holder, 1));
    ASSERT_TRUE(ScheduleJobForEachIntoList(holder, &RunIndex, &listed, 6, none, &CompleteLoop));
    EXPECT_FALSE(ScheduleJobForEachIntoList(holder, &RunIndex, &extra, 6, none, &CompleteLoop));
    EXPECT_TRUE(extra.AllDoneOnce());
    EndJobFenceList(holder);
    SyncJobFence(holder);
    EXPECT_TRUE(listed.AllDoneOnce());

    // A holder without a list (capacity 0, or never begun) is refused the same way.
    EXPECT_FALSE(ScheduleJobForEachIntoList(holder, &RunIndex, &unlisted, 3, none, &CompleteLoop));
    EXPECT_TRUE(unlisted.AllDoneOnce());
    EXPECT_FALSE(BeginJobFenceList(holder, -1));
    EXPECT_EQ(nullptr, holder.group);

    const auto entries = capture.Entries();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("The job fence list is full: the jobs were run before returning.", entries[0].message);
    EXPECT_EQ("The job fence has no fence list: the jobs were run before returning.", entries[1].message);
    EXPECT_EQ("A job fence list needs a capacity of 0 or more.", entries[2].message);
    EXPECT_EQ(kLogTypeError, entries[0].logType);
}

TEST_F(JobFenceListTest, BeginningAgainFinishesWhatTheHolderStoodFor)
{
    Loop plain(4), listed(4);
    JobFence holder;
    ScheduleJobForEach(holder, &RunIndex, &plain, 4, &CompleteLoop);
    ASSERT_TRUE(BeginJobFenceList(holder, 2));
    EXPECT_TRUE(plain.AllDoneOnce());

    JobFence none;
    ASSERT_TRUE(ScheduleJobForEachIntoList(holder, &RunIndex, &listed, 4, none, &CompleteLoop));
    // A list that was never ended is waited for, not leaked, when the holder starts a new one.
    ASSERT_TRUE(BeginJobFenceList(holder, 1));
    EXPECT_TRUE(listed.AllDoneOnce());
    EndJobFenceList(holder);
    EXPECT_TRUE(IsJobFenceDone(holder));
}
} // namespace
