// The preload manager with operations that record what runs where: the thread's choice by
// priority, completion in the order the thread took operations, activation holding the queue,
// the per-frame budgets, the blocking wait, the thread waiting for a completion, and stopping with
// work queued. The thread starts only at the first integration step, so everything queued before
// it is ordered by priority alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/GrowableRingQueue.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Events from both threads, in the order they happened.
class Journal
{
public:
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(event);
    }
    std::vector<std::string> Get() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    bool Has(const std::string& event) const
    {
        const std::vector<std::string> events = Get();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    // The events that start with prefix, prefix removed.
    std::vector<std::string> With(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& event : Get())
        {
            if (event.rfind(prefix, 0) == 0)
                out.push_back(event.substr(prefix.size()));
        }
        return out;
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

class FakeOperation : public PreloadOperation
{
public:
    FakeOperation(Journal& journal, const char* name, int priority)
        : PreloadOperation(kMemFile), m_Journal(journal), m_Name(name)
    {
        SetPriority(priority);
    }

    void RunOnPreloadThread() override
    {
        m_Journal.Add("start " + m_Name);
        while (gate != nullptr && !gate->load())
            std::this_thread::yield();
        m_Journal.Add("run " + m_Name);
    }
    bool IntegrateIncrementally(int budgetMs) override
    {
        budgets.push_back(budgetMs);
        return true;
    }
    void CompleteOnMainThread() override
    {
        m_Journal.Add("complete " + m_Name);
        if (onComplete)
            onComplete();
    }
    bool GetAllowSceneActivation() const override { return allowActivation.load(); }
    bool LetsThreadContinue() const override { return continues; }
    bool DemandsImmediateCompletion() const override { return demands; }

    // Observes how the operation ended: its completion callback's cleanup runs on completion
    // (state 2) and on cancellation (state 0).
    void WatchEnd()
    {
        SetCoroutineCallback([](Object*, void*) {}, nullptr, this,
                             [](void* self)
                             {
                                 FakeOperation* operation = static_cast<FakeOperation*>(self);
                                 operation->m_Journal.Add("end " + operation->m_Name + " " +
                                                          std::to_string(operation->GetState()));
                             });
    }

    std::atomic<bool>* gate = nullptr;
    std::atomic<bool> allowActivation{true};
    bool continues = true;
    bool demands = false;
    std::vector<int> budgets;
    std::function<void()> onComplete;

private:
    Journal& m_Journal;
    std::string m_Name;
};

class PreloadManagerTest : public testing::Test
{
protected:
    void TearDown() override
    {
        DestroyPreloadManager();
        EXPECT_EQ(GetPreloadManagerIfExists(), nullptr);
        for (FakeOperation* operation : m_Operations)
        {
            EXPECT_EQ(operation->GetReferenceCount(), 1) << "the manager kept its reference";
            operation->Release();
        }
    }

    FakeOperation* Make(const char* name, int priority = 0)
    {
        FakeOperation* operation = MOXEL_NEW(FakeOperation, kMemFile, m_Journal, name, priority);
        m_Operations.push_back(operation);
        return operation;
    }
    FakeOperation* Queue(const char* name, int priority = 0)
    {
        FakeOperation* operation = Make(name, priority);
        GetPreloadManager()->AddToQueue(operation);
        return operation;
    }
    // Frames until the condition holds; fails instead of hanging.
    template <class Condition>
    bool RunFramesUntil(Condition condition)
    {
        // Bounded by time, not by a frame count: a loaded machine may need many frames.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (condition())
                return true;
            GetPreloadManager()->UpdatePreloading();
            std::this_thread::yield();
        }
        return condition();
    }

    Journal m_Journal;
    std::vector<FakeOperation*> m_Operations;
};

TEST_F(PreloadManagerTest, HighestPriorityRunsFirstAndTiesKeepQueueOrder)
{
    struct Case
    {
        std::vector<int> priorities; // of A, B, C, queued in that order
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {{0, 5, 5}, {"B", "C", "A"}},
        {{3, 1, 2}, {"A", "C", "B"}},
        {{0, 0, 0}, {"A", "B", "C"}},
        {{-2, 0, 7}, {"C", "B", "A"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.priorities));
        // No thread runs while the case queues: the first step of the wait starts it.
        GetPreloadManager()->Stop();
        Journal journal;
        std::vector<FakeOperation*> operations;
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < 3; ++i)
        {
            operations.push_back(MOXEL_NEW(FakeOperation, kMemFile, journal, names[i], c.priorities[i]));
            GetPreloadManager()->AddToQueue(operations.back());
        }
        EXPECT_TRUE(GetPreloadManager()->IsLoadingOrQueued());
        GetPreloadManager()->WaitForAllOperations();
        EXPECT_FALSE(GetPreloadManager()->IsLoadingOrQueued());
        EXPECT_EQ(journal.With("run "), c.order);
        EXPECT_EQ(journal.With("complete "), c.order);
        for (FakeOperation* operation : operations)
        {
            EXPECT_TRUE(operation->IsDone());
            operation->Release();
        }
    }
}

TEST_F(PreloadManagerTest, LaterHigherPriorityRunsNextButCompletesAfterTheRunningOne)
{
    std::atomic<bool> gate{false};
    FakeOperation* a = Queue("A", 0);
    a->gate = &gate;
    ASSERT_TRUE(RunFramesUntil([&] { return m_Journal.Has("start A"); }));
    Queue("B", 0);
    Queue("C", 9);
    gate = true;
    GetPreloadManager()->WaitForAllOperations();
    EXPECT_EQ(m_Journal.With("run "), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(m_Journal.With("complete "), (std::vector<std::string>{"A", "C", "B"}));
}

TEST_F(PreloadManagerTest, AnOperationRefusingActivationHoldsEveryLaterCompletion)
{
    FakeOperation* a = Queue("A");
    a->allowActivation = false;
    Queue("B");
    FakeOperation* c = Queue("C");
    ASSERT_TRUE(RunFramesUntil([&] { return c->GetState() == PreloadOperation::kStatePerformed; }));
    for (int frame = 0; frame < 10; ++frame)
        GetPreloadManager()->UpdatePreloading();
    EXPECT_EQ(m_Journal.With("run "), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(m_Journal.With("complete ").empty()) << "nothing passes the blocked head";
    EXPECT_EQ(a->GetState(), PreloadOperation::kStatePerformed);
    EXPECT_FALSE(a->IsDone());

    a->allowActivation = true;
    ASSERT_TRUE(RunFramesUntil([&] { return c->IsDone(); }));
    EXPECT_EQ(m_Journal.With("complete "), (std::vector<std::string>{"A", "B", "C"}));

    // The blocking wait completes an operation that never allows activation.
    FakeOperation* d = Queue("D");
    d->allowActivation = false;
    GetPreloadManager()->WaitForAllOperations();
    EXPECT_TRUE(d->IsDone());
}

TEST_F(PreloadManagerTest, FrameBudgetFollowsTheThreadPriority)
{
    const struct
    {
        int priority;
        int budget;
    } cases[] = {{0, 2}, {1, 4}, {2, 10}, {4, 50}, {3, 4}, {-1, 4}, {7, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.priority);
        EXPECT_EQ(GetPreloadTimeSliceMs(c.priority), c.budget);
    }
    EXPECT_EQ(GetPreloadManager()->GetThreadPriority(), kThreadPriorityBelowNormal) << "the default";

    // A frame hands the head its whole budget; a blocking wait steps with 16 ms and restores the
    // priority afterwards.
    for (int priority : {0, 1, 2, 4})
    {
        SCOPED_TRACE(priority);
        GetPreloadManager()->SetThreadPriority(priority);
        FakeOperation* framed = Queue("framed");
        ASSERT_TRUE(RunFramesUntil([&] { return framed->IsDone(); }));
        ASSERT_FALSE(framed->budgets.empty());
        for (int budget : framed->budgets)
            EXPECT_EQ(budget, GetPreloadTimeSliceMs(priority));

        FakeOperation* waited = Queue("waited");
        GetPreloadManager()->WaitForAllOperations();
        ASSERT_FALSE(waited->budgets.empty());
        for (int budget : waited->budgets)
            EXPECT_EQ(budget, PreloadManager::kWaitStepBudgetMs);
        EXPECT_EQ(GetPreloadManager()->GetThreadPriority(), priority);
    }
}

std::vector<bool> s_ProgressReports;
void RecordProgress(bool pending)
{
    s_ProgressReports.push_back(pending);
}

TEST_F(PreloadManagerTest, IdleFrameStartsNoThreadAndStillReportsTheStep)
{
    s_ProgressReports.clear();
    GetGlobalCallbackLists().loadingProgressed.Register(&RecordProgress);
    GetPreloadManager()->UpdatePreloading();
    EXPECT_FALSE(GetPreloadManager()->IsThreadRunning());
    EXPECT_EQ(s_ProgressReports, std::vector<bool>{false});

    // The blocking wait reports whether work is left after each step.
    Queue("A");
    s_ProgressReports.clear();
    GetPreloadManager()->WaitForAllOperations();
    GetGlobalCallbackLists().loadingProgressed.Unregister(&RecordProgress);
    ASSERT_FALSE(s_ProgressReports.empty());
    EXPECT_FALSE(s_ProgressReports.back());
    EXPECT_TRUE(GetPreloadManager()->IsThreadRunning());
}

TEST_F(PreloadManagerTest, StopCompletesTakenOperationsCancelsTheRestAndCanStartAgain)
{
    // Nothing taken yet: both are cancelled, their callbacks never run, only their cleanups.
    FakeOperation* a = Queue("A");
    FakeOperation* b = Queue("B");
    a->WatchEnd();
    b->WatchEnd();
    GetPreloadManager()->Stop();
    EXPECT_EQ(m_Journal.With("end "), (std::vector<std::string>{"A 0", "B 0"}));
    EXPECT_TRUE(m_Journal.With("run ").empty());
    EXPECT_FALSE(GetPreloadManager()->IsLoadingOrQueued());
    EXPECT_FALSE(a->IsDone());

    // The thread starts again on demand. C is taken and held (no activation, and the thread waits
    // for its completion); D stays queued behind it.
    FakeOperation* c = Queue("C");
    c->allowActivation = false;
    c->continues = false;
    c->WatchEnd();
    ASSERT_TRUE(RunFramesUntil([&] { return c->GetState() == PreloadOperation::kStatePerformed; }));
    FakeOperation* d = Queue("D");
    d->WatchEnd();
    GetPreloadManager()->Stop();
    EXPECT_FALSE(GetPreloadManager()->IsThreadRunning());
    EXPECT_EQ(m_Journal.With("end "), (std::vector<std::string>{"A 0", "B 0", "C 2", "D 0"}));
    EXPECT_EQ(m_Journal.With("complete "), std::vector<std::string>{"C"});

    FakeOperation* e = Queue("E");
    ASSERT_TRUE(RunFramesUntil([&] { return e->IsDone(); }));
}

TEST_F(PreloadManagerTest, AbandonedStopCompletesNothingAndDestructionDropsWhatWasTaken)
{
    FakeOperation* taken = Queue("taken");
    taken->allowActivation = false;
    taken->WatchEnd();
    ASSERT_TRUE(RunFramesUntil([&] { return taken->GetState() == PreloadOperation::kStatePerformed; }));
    AbandonPreloadManager();
    EXPECT_FALSE(GetPreloadManager()->IsThreadRunning());
    EXPECT_TRUE(m_Journal.With("complete ").empty());
    EXPECT_TRUE(m_Journal.With("end ").empty());
    // Queued after the thread has gone: cancelled by the stop of the destruction.
    FakeOperation* pending = Queue("pending");
    pending->WatchEnd();
    DestroyPreloadManager();
    EXPECT_EQ(m_Journal.With("end "), (std::vector<std::string>{"pending 0", "taken 1"}));
    EXPECT_FALSE(taken->IsDone());
}

TEST_F(PreloadManagerTest, ThreadWaitsForACompletionItAsksForAndABlockingWaitInsideItIsRefused)
{
    FakeOperation* x = Queue("X", 1);
    x->continues = false;
    Queue("Y", 0);
    bool yRanBeforeX = true;
    std::vector<std::string> refusal;
    x->onComplete = [&]
    {
        yRanBeforeX = m_Journal.Has("run Y");
        LogCapture log;
        GetPreloadManager()->WaitForAllOperations();
        for (const LogCapture::Entry& entry : log.Entries())
            refusal.push_back(entry.message);
    };
    GetPreloadManager()->WaitForAllOperations();
    EXPECT_FALSE(yRanBeforeX) << "the thread went on before X was completed";
    EXPECT_EQ(refusal, std::vector<std::string>{"Cannot wait for all loading operations while completing an "
                                                "operation the preload thread waits for."});
    EXPECT_EQ(m_Journal.With("complete "), (std::vector<std::string>{"X", "Y"}));
}

TEST_F(PreloadManagerTest, AnOperationDemandingCompletionMakesTheFrameWaitForEverything)
{
    FakeOperation* held = Queue("held", 5);
    held->allowActivation = false;
    FakeOperation* urgent = Queue("urgent");
    urgent->demands = true;
    GetPreloadManager()->UpdatePreloading();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_FALSE(GetPreloadManager()->IsLoadingOrQueued());
}

TEST(GrowableRingQueueTest, GrowsByDoublingAndKeepsOrder)
{
    GrowableRingQueue<std::int32_t> queue(kMemSerialization, 1024);
    EXPECT_EQ(queue.GetCapacityBytes(), 4096u);
    std::int32_t value = 0;
    EXPECT_FALSE(queue.Peek(value));
    const struct
    {
        int count;
        size_t capacity;
    } steps[] = {{1024, 4096}, {1025, 8192}, {2048, 8192}, {2049, 16384}, {5000, 32768}};
    int pushed = 0;
    for (const auto& step : steps)
    {
        for (; pushed < step.count; ++pushed)
            ASSERT_TRUE(queue.Push(pushed));
        EXPECT_EQ(queue.GetCapacityBytes(), step.capacity) << step.count;
    }
    for (int expected = 0; expected < pushed; ++expected)
    {
        ASSERT_TRUE(queue.Peek(value));
        ASSERT_EQ(value, expected);
        queue.Pop();
    }
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Peek(value));
}

TEST(GrowableRingQueueTest, OneProducerAndOneConsumerSeeEveryEntryOnceInOrder)
{
    // 12-byte entries: chunk sizes in bytes are powers of two, so a chunk's room is no multiple of
    // the entry size; a small first chunk makes the producer append several.
    struct Record
    {
        std::int32_t sequence;
        std::int32_t check;
        std::int32_t pad;
    };
    GrowableRingQueue<Record> queue(kMemSerialization, 16);
    constexpr int kCount = 50000;
    std::thread producer(
        [&queue]
        {
            for (int i = 0; i < kCount; ++i)
                queue.Push(Record{i, ~i, 0});
        });
    int next = 0;
    bool ordered = true;
    while (next < kCount)
    {
        Record record;
        if (!queue.Peek(record))
        {
            std::this_thread::yield();
            continue;
        }
        ordered = ordered && record.sequence == next && record.check == ~next;
        queue.Pop();
        ++next;
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(queue.IsEmpty());
}
} // namespace
