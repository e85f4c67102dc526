// The completion signal of a batch of render jobs: the job that brings the count to zero posts the
// semaphore, once, whichever thread it runs on.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/vulkan/VKJobSignal.h"
#include "Runtime/Threads/Semaphore.h"

TEST(VKJobSignal, TheThirdOfThreeJobsPostsOnce)
{
    VKJobSignal* signal = CreateJobSignal();
    ResetJobSignal(*signal, 3);
    EXPECT_FALSE(SignalJobDone(*signal));
    EXPECT_FALSE(SignalJobDone(*signal));
    EXPECT_TRUE(SignalJobDone(*signal));
    EXPECT_TRUE(signal->semaphore->WaitForSignal());
    DestroyJobSignal(signal);
}

TEST(VKJobSignal, ACountOfZeroIsPostedByTheFirstJob)
{
    VKJobSignal* signal = CreateJobSignal();
    EXPECT_EQ(signal->count.load(), 0);
    EXPECT_TRUE(SignalJobDone(*signal));
    EXPECT_TRUE(signal->semaphore->WaitForSignal());
    DestroyJobSignal(signal);
}

TEST(VKJobSignal, JobsOnManyThreadsPostExactlyOnceAndResetStartsAnew)
{
    VKJobSignal* signal = CreateJobSignal();
    for (int round = 0; round < 20; ++round)
    {
        constexpr int kJobs = 8;
        ResetJobSignal(*signal, kJobs);
        std::atomic<int> posts{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kJobs; ++i)
            threads.emplace_back([&] { posts += SignalJobDone(*signal) ? 1 : 0; });
        // The waiter is woken by the last job, whenever it comes.
        EXPECT_TRUE(signal->semaphore->WaitForSignal());
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(posts.load(), 1) << "round " << round;
        EXPECT_EQ(signal->count.load(), 0);
    }
    DestroyJobSignal(signal);
}
