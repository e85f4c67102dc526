#include <gtest/gtest.h>

#include "Tests/Support/BuildConfiguration.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

namespace
{
struct CapturedReport
{
    std::string message;
    std::string file;
    int line;
    int mode;
};

// Collects every log entry made while it exists, from any thread.
class ReportCapture
{
public:
    ReportCapture() { GetGlobalCallbackLists().logMessage.Register(&ReportCapture::OnLogMessage, this); }
    ~ReportCapture() { GetGlobalCallbackLists().logMessage.Unregister(&ReportCapture::OnLogMessage, this); }

    std::vector<CapturedReport> Reports()
    {
        Mutex::AutoLock lock(m_Lock);
        return m_Reports;
    }

private:
    static void OnLogMessage(void* userData, const LogMessageRecord& record, int, bool)
    {
        ReportCapture* capture = static_cast<ReportCapture*>(userData);
        Mutex::AutoLock lock(capture->m_Lock);
        capture->m_Reports.push_back({record.message, record.file, record.line, record.mode});
    }

    Mutex m_Lock;
    std::vector<CapturedReport> m_Reports;
};

double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Yields until the condition holds; the test's own timeout catches a condition that never does.
template <class Condition>
void WaitUntil(Condition condition)
{
    while (!condition())
        Thread::Sleep(0.001);
}

// The process's mapped address space, from the first field of /proc/self/statm (in pages).
unsigned long long MappedBytes()
{
    unsigned long long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

void* StoreArgumentPlusOne(void* userData)
{
    int* value = static_cast<int*>(userData);
    *value += 1;
    return nullptr;
}

TEST(Thread, NeverStartedThreadWaitsAtOnceAndStaysIdle)
{
    Thread thread;
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    // Quit is only requested from a running thread.
    EXPECT_FALSE(thread.IsQuitSignaled());
    // A second wait has nothing to join either.
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, RunsBodyWithUserDataAndCanBeRestartedAfterWaiting)
{
    Thread thread;
    int value = 41;
    ASSERT_TRUE(thread.Run(&StoreArgumentPlusOne, &value));
    thread.WaitForExit(true);
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(thread.IsRunning());

    // The quit request of the last wait must not leak into the next run.
    struct Observation
    {
        Thread* thread;
        bool quitSeenAtStart;
    } observation{&thread, true};
    ASSERT_TRUE(thread.Run(
        [](void* userData) -> void*
        {
            Observation* o = static_cast<Observation*>(userData);
            o->quitSeenAtStart = o->thread->IsQuitSignaled();
            return nullptr;
        },
        &observation));
    thread.WaitForExit(false);
    EXPECT_FALSE(observation.quitSeenAtStart);
}

struct PollingBody
{
    Thread* thread;
    std::atomic<int> iterations{0};
};

void* PollUntilQuit(void* userData)
{
    PollingBody* body = static_cast<PollingBody*>(userData);
    while (!body->thread->IsQuitSignaled())
    {
        body->iterations.fetch_add(1);
        Thread::Sleep(0);
    }
    return nullptr;
}

TEST(Thread, WaitForExitWithSignalQuitStopsAPollingBody)
{
    Thread thread;
    PollingBody body{&thread};
    ASSERT_TRUE(thread.Run(&PollUntilQuit, &body));
    WaitUntil([&] { return body.iterations.load() > 0; });
    EXPECT_TRUE(thread.IsRunning());
    thread.WaitForExit(true);
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, WaitForExitWithoutSignalQuitLeavesTheFlagAlone)
{
    struct Body
    {
        Thread* thread = nullptr;
        Semaphore release;
        bool quitSeen = true;
    };
    Thread thread;
    Body body;
    body.thread = &thread;
    ASSERT_TRUE(thread.Run(
        [](void* userData) -> void*
        {
            Body* b = static_cast<Body*>(userData);
            b->release.WaitForSignal();
            b->quitSeen = b->thread->IsQuitSignaled();
            return nullptr;
        },
        &body));

    // Released by another thread while this one is already waiting for the body.
    Thread releaser;
    ASSERT_TRUE(releaser.Run(
        [](void* userData) -> void*
        {
            Thread::Sleep(0.01);
            static_cast<Body*>(userData)->release.Signal();
            return nullptr;
        },
        &body));
    thread.WaitForExit(false);
    releaser.WaitForExit(false);
    EXPECT_FALSE(body.quitSeen);
    EXPECT_FALSE(thread.IsQuitSignaled());
}

TEST(Thread, RunningTurnsFalseWhenTheBodyReturnsAndPublishesItsWrites)
{
    struct Body
    {
        std::vector<int> written; // plain data: its visibility rides on the running flag
    };
    Thread thread;
    Body body;
    ASSERT_TRUE(thread.Run(
        [](void* userData) -> void*
        {
            static_cast<Body*>(userData)->written.assign({1, 2, 3});
            return nullptr;
        },
        &body));
    WaitUntil([&] { return !thread.IsRunning(); });
    EXPECT_EQ(body.written, (std::vector<int>{1, 2, 3}));
    thread.WaitForExit(true);
}

TEST(Thread, JoiningItselfIsReportedWithoutBlocking)
{
    struct Body
    {
        Thread* thread;
        bool returnedFromWait = false;
        bool runningInsideWait = false;
    };
    ReportCapture capture;
    Thread thread;
    thread.SetName("SelfJoiner");
    Body body{&thread};
    ASSERT_TRUE(thread.Run(
        [](void* userData) -> void*
        {
            Body* b = static_cast<Body*>(userData);
            b->thread->WaitForExit(true);
            b->returnedFromWait = true;
            b->runningInsideWait = b->thread->IsRunning();
            return nullptr;
        },
        &body));
    thread.WaitForExit(false);

    EXPECT_TRUE(body.returnedFromWait);
    EXPECT_TRUE(body.runningInsideWait);
    std::vector<CapturedReport> reports = capture.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "***Thread 'SelfJoiner' tried to join itself!***");
    EXPECT_EQ(reports[0].file, "");
    EXPECT_EQ(reports[0].line, 80);
    EXPECT_EQ(reports[0].mode, kLogModeError);
}

TEST(Thread, AFailedJoinIsReportedAndClearsTheHandle)
{
    if (kThreadSanitizerBuild)
        GTEST_SKIP() << "the thread sanitizer does not allow joining a detached thread";
    struct Body
    {
        Semaphore detached;
        Semaphore release;
    };
    // The body outlives the failed join, so neither object may go away with the test.
    static Thread thread;
    static Body body;
    ASSERT_TRUE(thread.Run(
        [](void* userData) -> void*
        {
            Body* b = static_cast<Body*>(userData);
            pthread_detach(pthread_self());
            b->detached.Signal();
            b->release.WaitForSignal();
            return nullptr;
        },
        &body));
    ASSERT_TRUE(body.detached.WaitForSignal());

    ReportCapture capture;
    thread.WaitForExit(false);
    thread.WaitForExit(false); // the handle is gone: nothing is joined or reported again
    body.release.Signal();

    std::vector<CapturedReport> reports = capture.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Error joining threads: " + std::to_string(EINVAL));
    EXPECT_EQ(reports[0].file, "");
    EXPECT_EQ(reports[0].line, 87);
    EXPECT_EQ(reports[0].mode, kLogModeError);
}

TEST(ThreadDeathTest, AFailedCreationIsReportedAndLeavesTheThreadIdle)
{
    if (kThreadSanitizerBuild)
        GTEST_SKIP() << "the thread sanitizer needs address space that this test takes away";
    // In a child process: the address space is capped 1 GB above what is mapped now, so that a 4 GB
    // stack cannot be mapped.
    EXPECT_EXIT(
        {
            ReportCapture capture;
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = MappedBytes() + (1ull << 30);
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(10);
            Thread thread;
            thread.SetName("TooBig");
            int value = 0;
            const bool started = thread.Run(&StoreArgumentPlusOne, &value, UINT_MAX);
            if (started)
                _exit(11);
            if (thread.IsRunning())
                _exit(12);
            thread.WaitForExit(true);
            std::vector<CapturedReport> reports = capture.Reports();
            if (reports.size() != 1 ||
                reports[0].message.rfind("Failed to create thread 'TooBig' (", 0) != 0 ||
                reports[0].mode != kLogModeError)
                _exit(13);
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Thread, RunWithoutAnEntryFunctionIsRefused)
{
    ReportCapture capture;
    Thread thread;
    thread.SetName("NoBody");
    EXPECT_FALSE(thread.Run(nullptr, nullptr));
    EXPECT_FALSE(thread.IsRunning());
    thread.WaitForExit(true);
    std::vector<CapturedReport> reports = capture.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "Failed to create thread 'NoBody' (no entry function)");
    EXPECT_EQ(reports[0].mode, kLogModeError);
}

TEST(Thread, CurrentThreadIdIsThePlatformIdentityOfTheCaller)
{
    struct Body
    {
        ThreadId seen;
        pthread_t self;
    };
    EXPECT_TRUE(pthread_equal(Thread::GetCurrentThreadID(), pthread_self()));
    EXPECT_TRUE(pthread_equal(Thread::GetCurrentThreadID(), GetMainThreadIdentity()));

    Thread thread;
    Body body{};
    ASSERT_TRUE(thread.Run(
        [](void* userData) -> void*
        {
            Body* b = static_cast<Body*>(userData);
            b->seen = Thread::GetCurrentThreadID();
            b->self = pthread_self();
            return nullptr;
        },
        &body));
    thread.WaitForExit(true);
    EXPECT_TRUE(pthread_equal(body.seen, body.self));
    EXPECT_FALSE(pthread_equal(body.seen, GetMainThreadIdentity()));
}

TEST(Thread, BodyRunsWithItsOwnTemporaryAllocatorSize)
{
    if (RunsOnTheSystemHeap())
        GTEST_SKIP() << "every label is served by the system heap in this run";
    struct Body
    {
        size_t seenSize;
    };
    const size_t sizes[] = {32768, Thread::kDefaultTempAllocatorSize, 262144};
    for (size_t size : sizes)
    {
        Thread thread;
        thread.SetTempAllocatorSize(size);
        Body body{0};
        ASSERT_TRUE(thread.Run(
            [](void* userData) -> void*
            {
                static_cast<Body*>(userData)->seenSize = GetMemoryManager().GetTempAllocatorSize();
                return nullptr;
            },
            &body));
        thread.WaitForExit(true);
        EXPECT_EQ(body.seenSize, size);
    }
    // The main thread keeps its own.
    EXPECT_EQ(GetMemoryManager().GetTempAllocatorSize(), MemoryManager::kMainThreadTempAllocatorSize);
}

TEST(Thread, StackSizeIsGivenToTheNewThread)
{
    struct Body
    {
        size_t stackSize;
    };
    // Larger than the platform default, so that a default stack cannot pass; the system may hand
    // out a cached stack that is larger still.
    const unsigned requested = 24 * 1024 * 1024;
    Thread thread;
    Body body{0};
    ASSERT_TRUE(thread.Run(
        [](void* userData) -> void*
        {
            pthread_attr_t attributes;
            if (pthread_getattr_np(pthread_self(), &attributes) == 0)
            {
                pthread_attr_getstacksize(&attributes, &static_cast<Body*>(userData)->stackSize);
                pthread_attr_destroy(&attributes);
            }
            return nullptr;
        },
        &body, requested));
    thread.WaitForExit(true);
    EXPECT_GE(body.stackSize, requested);
}

TEST(ThreadPriority, LevelsMapOntoTheSchedulerRange)
{
    struct Case
    {
        int level;
        int minimum;
        int maximum;
        int normal;
        int expected;
    };
    const Case cases[] = {
        {kThreadPriorityNormal, 1, 99, 0, 0},
        {kThreadPriorityHighest, 1, 99, 0, 99},
        {kThreadPriorityLowest, 1, 99, 0, 1},
        {3, 1, 99, 0, 1}, // undefined levels behave as the lowest
        {7, 1, 99, 0, 1},
        {-1, 1, 99, 0, 1},
        {kThreadPriorityBelowNormal, 1, 99, 50, 25}, // halfway between minimum and normal
        {kThreadPriorityBelowNormal, -20, 19, 0, -10},
        {kThreadPriorityBelowNormal, -5, 19, 0, -3}, // (0 - -5) / 2 truncates to 2
        {kThreadPriorityBelowNormal, 1, 99, 0, 1},   // (0 - 1) / 2 truncates toward zero, not down
        {kThreadPriorityBelowNormal, 0, 0, 0, 0},
        {kThreadPriorityHighest, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetSchedulerPriorityForLevel(c.level, c.minimum, c.maximum, c.normal), c.expected)
            << "level " << c.level << " in [" << c.minimum << ", " << c.maximum << "], normal " << c.normal;
    }
}

TEST(ThreadPriority, SetPriorityBeforeRunOnlyStoresTheLevel)
{
    Thread thread;
    EXPECT_EQ(thread.GetPriority(), kThreadPriorityNormal);
    thread.SetPriority(kThreadPriorityNormal);
    EXPECT_EQ(thread.GetPriority(), kThreadPriorityNormal);
    thread.SetPriority(kThreadPriorityLowest);
    EXPECT_EQ(thread.GetPriority(), kThreadPriorityLowest);
    EXPECT_FALSE(thread.IsRunning());
}

// Runs a thread at the given level and reports the scheduler priority it saw at its start.
struct PriorityProbe
{
    Semaphore started;
    Semaphore check;
    Semaphore checked;
    Semaphore finish;
    std::atomic<int> seenPriority{INT_MIN};
    std::atomic<int> seenPolicy{-1};
};

void ReadOwnSchedule(PriorityProbe& probe)
{
    int policy = 0;
    sched_param parameter{};
    pthread_getschedparam(pthread_self(), &policy, &parameter);
    probe.seenPolicy.store(policy);
    probe.seenPriority.store(parameter.sched_priority);
}

void* ProbePriority(void* userData)
{
    PriorityProbe* probe = static_cast<PriorityProbe*>(userData);
    probe->started.WaitForSignal();
    ReadOwnSchedule(*probe);
    probe->checked.Signal();
    probe->check.WaitForSignal();
    ReadOwnSchedule(*probe);
    probe->checked.Signal();
    probe->finish.WaitForSignal();
    return nullptr;
}

struct PolicyTestResult
{
    bool policyAvailable = false;
    std::vector<std::string> failures;
};

// Under the default time-sharing policy every level maps to 0, so the levels are checked under the
// round-robin real-time policy (1 to 99), which engine threads inherit from their creator.
void* CheckLevelsUnderRoundRobin(void* userData)
{
    PolicyTestResult* result = static_cast<PolicyTestResult*>(userData);
    sched_param parameter{};
    parameter.sched_priority = sched_get_priority_min(SCHED_RR);
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &parameter) != 0)
        return nullptr;
    result->policyAvailable = true;
    const int minimum = sched_get_priority_min(SCHED_RR);
    const int maximum = sched_get_priority_max(SCHED_RR);

    auto expect = [&](bool condition, const std::string& what)
    {
        if (!condition)
            result->failures.push_back(what);
    };

    struct Case
    {
        int level;
        int expected;
    };
    const Case cases[] = {{kThreadPriorityHighest, maximum},
                          {kThreadPriorityLowest, minimum},
                          {kThreadPriorityBelowNormal, minimum + (0 - minimum) / 2},
                          {3, minimum},
                          {9, minimum}};
    for (const Case& c : cases)
    {
        Thread thread;
        PriorityProbe probe;
        thread.SetPriority(c.level);
        expect(thread.Run(&ProbePriority, &probe), "run");
        probe.started.Signal();
        probe.checked.WaitForSignal();
        expect(probe.seenPolicy.load() == SCHED_RR, "policy kept for level " + std::to_string(c.level));
        expect(probe.seenPriority.load() == c.expected, "level " + std::to_string(c.level) + " gave " +
                                                            std::to_string(probe.seenPriority.load()) +
                                                            ", expected " + std::to_string(c.expected));

        // Changing the level of the running thread applies it at once.
        thread.SetPriority(kThreadPriorityHighest);
        probe.check.Signal();
        probe.checked.WaitForSignal();
        expect(probe.seenPriority.load() == maximum,
               "raised to highest from level " + std::to_string(c.level));
        probe.finish.Signal();
        thread.WaitForExit(true);
    }
    return nullptr;
}

TEST(ThreadPriority, LevelsAreAppliedToTheSchedulerOnRunAndWhileRunning)
{
    PolicyTestResult result;
    pthread_t helper;
    ASSERT_EQ(pthread_create(&helper, nullptr, &CheckLevelsUnderRoundRobin, &result), 0);
    pthread_join(helper, nullptr);
    if (!result.policyAvailable)
        GTEST_SKIP() << "this process may not use a real-time scheduling policy";
    for (const std::string& failure : result.failures)
        ADD_FAILURE() << failure;
}

TEST(ThreadSleep, SleepsAtLeastTheWholeAndFractionalTime)
{
    const double durations[] = {0.02, 0.0505};
    for (double duration : durations)
    {
        const double before = MonotonicSeconds();
        Thread::Sleep(duration);
        EXPECT_GE(MonotonicSeconds() - before, duration - 1e-6) << duration;
    }
}

TEST(ThreadSleep, NegativeAndNonFiniteTimesReturnAtOnce)
{
    const double durations[] = {-1.0,
                                -1000.0,
                                -0.25,
                                -1e30,
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                0.0};
    const double before = MonotonicSeconds();
    for (double duration : durations)
        Thread::Sleep(duration);
    // Not a speed check: any of these taken as a real interval would sleep for at least 1000 s.
    EXPECT_LT(MonotonicSeconds() - before, 100.0);
}
} // namespace
