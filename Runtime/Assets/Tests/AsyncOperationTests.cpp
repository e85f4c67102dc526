#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/VirtualFileSystem/Streams/Tests/CountedLabel.h"

namespace
{
// An operation that records its destruction and keeps the priority it is given.
class TestOperation : public AsyncOperation
{
public:
    TestOperation(MemLabelIdentifier label, std::atomic<int>* destroyed)
        : AsyncOperation(label), m_Destroyed(destroyed)
    {
    }
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.5f; }
    int GetPriority() const override { return m_Priority; }
    void SetPriority(int priority) override { m_Priority = priority; }

private:
    ~TestOperation() override { m_Destroyed->fetch_add(1); }
    std::atomic<int>* m_Destroyed;
    int m_Priority = 0;
};

// The base behaviours, seen through an operation that overrides only what it must.
class PlainOperation : public AsyncOperation
{
public:
    explicit PlainOperation(MemLabelIdentifier label) : AsyncOperation(label) {}
    bool IsDone() const override { return true; }
    float GetProgress() const override { return 1.0f; }
};

// What the callbacks saw, in order.
struct CallbackLog
{
    std::vector<std::string> events;
    std::vector<Object*> behaviours;
    AsyncOperation* operation = nullptr;
};

void RecordCallback(Object* behaviour, void* userData)
{
    auto* log = static_cast<CallbackLog*>(userData);
    log->events.push_back("callback");
    log->behaviours.push_back(behaviour);
}

void RecordCleanup(void* userData)
{
    static_cast<CallbackLog*>(userData)->events.push_back("cleanup");
}

// A resumed coroutine that completes the operation again from inside its callback.
void ReenteringCallback(Object* behaviour, void* userData)
{
    RecordCallback(behaviour, userData);
    static_cast<CallbackLog*>(userData)->operation->InvokeCoroutine();
}

class FakeLoadingBridge : public PersistentObjectBridge
{
public:
    Object* LoadObject(InstanceID id) override
    {
        ++loads;
        return id == loadableID ? loadable : nullptr;
    }
    Object* FindObjectForLoadingThread(InstanceID) override { return nullptr; }
    Object* FindObjectBeingLoaded(InstanceID) override { return nullptr; }
    bool IsObjectAvailableOnDisk(InstanceID) override { return false; }
    void MakeObjectUnpersistent(InstanceID, int) override {}

    InstanceID loadableID = 0;
    Object* loadable = nullptr;
    int loads = 0;
};

using AsyncOperationTest = ObjectModelTest;

TEST_F(AsyncOperationTest, LastOfTwoReferencesDestroysAndFreesUnderTheOperationsLabel)
{
    CountedLabel label;
    std::atomic<int> destroyed{0};
    TestOperation* operation = MOXEL_NEW(TestOperation, label.Label(), label.Label(), &destroyed);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    EXPECT_EQ(operation->GetMemoryLabel(), label.Label());

    operation->Retain(); // the owner's queue, beside the script wrapper
    EXPECT_EQ(operation->GetReferenceCount(), 2);
    operation->Release();
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_EQ(label.LiveAllocations(), 1);
    EXPECT_EQ(operation->GetReferenceCount(), 1);

    operation->Release();
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(label.LiveAllocations(), 0);
}

TEST_F(AsyncOperationTest, ReferencesTakenAndDroppedOnManyThreadsDestroyExactlyOnceAtTheEnd)
{
    CountedLabel label;
    std::atomic<int> destroyed{0};
    TestOperation* operation = MOXEL_NEW(TestOperation, label.Label(), label.Label(), &destroyed);
    ASSERT_NE(operation, nullptr);
    constexpr int kThreads = 4;
    constexpr int kIterations = 2000;
    // Each thread gets a reference of its own before it starts, as pipeline jobs do.
    for (int t = 0; t < kThreads; ++t)
        operation->Retain();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [operation]
            {
                for (int i = 0; i < kIterations; ++i)
                {
                    operation->Retain();
                    operation->Release();
                }
                operation->Release();
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    operation->Release();
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(label.LiveAllocations(), 0);
}

TEST_F(AsyncOperationTest, CompletionCallsTheLiveBehaviourOnceThenTheCleanup)
{
    TestBehaviour* alive = Make<TestBehaviour>();
    TestBehaviour* destroyedBeforeCompletion = Make<TestBehaviour>();

    struct Case
    {
        const char* what;
        Object* behaviour;
        bool deleteBehaviourFirst;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"live behaviour", alive, false, {"callback", "cleanup"}},
        {"behaviour destroyed before completion", destroyedBeforeCompletion, true, {"cleanup"}},
        {"no behaviour", nullptr, false, {"cleanup"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlainOperation* operation = MOXEL_NEW(PlainOperation, kMemSceneManager, kMemSceneManager);
        ASSERT_NE(operation, nullptr);
        CallbackLog log;
        operation->SetCoroutineCallback(&RecordCallback, c.behaviour, &log, &RecordCleanup);
        EXPECT_TRUE(operation->HasCoroutineCallback());
        if (c.deleteBehaviourFirst)
            DeleteObject(c.behaviour);

        operation->InvokeCoroutine();
        EXPECT_EQ(log.events, c.events);
        if (c.events.size() == 2)
        {
            EXPECT_EQ(log.behaviours, (std::vector<Object*>{c.behaviour}));
        }
        EXPECT_FALSE(operation->HasCoroutineCallback());
        // A second completion finds nothing to call.
        operation->InvokeCoroutine();
        EXPECT_EQ(log.events, c.events);
        operation->Release();
    }
    DeleteObject(alive);
}

TEST_F(AsyncOperationTest, BehaviourThatLivesOnlyInAFileIsLoadedForTheCallback)
{
    FakeLoadingBridge bridge;
    SetPersistentObjectBridge(&bridge);
    TestBehaviour* stored = Make<TestBehaviour>(8000, kCreateObjectUnregistered);
    bridge.loadableID = 8000;
    bridge.loadable = stored;

    PlainOperation* operation = MOXEL_NEW(PlainOperation, kMemSceneManager, kMemSceneManager);
    ASSERT_NE(operation, nullptr);
    CallbackLog log;
    operation->SetCoroutineCallback(&RecordCallback, stored, &log, &RecordCleanup);
    operation->InvokeCoroutine();
    EXPECT_EQ(bridge.loads, 1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"callback", "cleanup"}));
    EXPECT_EQ(log.behaviours, (std::vector<Object*>{stored}));
    operation->Release();
    DeleteObject(stored);
}

TEST_F(AsyncOperationTest, CancelRunsOnlyTheCleanupAndLeavesNothingToComplete)
{
    TestBehaviour* behaviour = Make<TestBehaviour>();
    PlainOperation* operation = MOXEL_NEW(PlainOperation, kMemSceneManager, kMemSceneManager);
    ASSERT_NE(operation, nullptr);
    CallbackLog log;
    operation->SetCoroutineCallback(&RecordCallback, behaviour, &log, &RecordCleanup);
    operation->CancelCoroutineCallback();
    EXPECT_EQ(log.events, (std::vector<std::string>{"cleanup"}));
    operation->CancelCoroutineCallback();
    operation->InvokeCoroutine();
    EXPECT_EQ(log.events, (std::vector<std::string>{"cleanup"}));
    operation->Release();
    DeleteObject(behaviour);
}

TEST_F(AsyncOperationTest, ReplacingOrClearingTheCallbackRunsNoEarlierCleanup)
{
    TestBehaviour* behaviour = Make<TestBehaviour>();
    PlainOperation* operation = MOXEL_NEW(PlainOperation, kMemSceneManager, kMemSceneManager);
    ASSERT_NE(operation, nullptr);
    CallbackLog first;
    CallbackLog second;
    operation->SetCoroutineCallback(&RecordCallback, behaviour, &first, &RecordCleanup);
    operation->SetCoroutineCallback(&RecordCallback, behaviour, &second, &RecordCleanup);
    operation->InvokeCoroutine();
    EXPECT_TRUE(first.events.empty());
    EXPECT_EQ(second.events, (std::vector<std::string>{"callback", "cleanup"}));

    CallbackLog cleared;
    operation->SetCoroutineCallback(&RecordCallback, behaviour, &cleared, &RecordCleanup);
    operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(operation->HasCoroutineCallback());
    operation->InvokeCoroutine();
    operation->CancelCoroutineCallback();
    EXPECT_TRUE(cleared.events.empty());
    operation->Release();
    DeleteObject(behaviour);
}

TEST_F(AsyncOperationTest, CompletionFromInsideTheCallbackDoesNotCallItAgain)
{
    TestBehaviour* behaviour = Make<TestBehaviour>();
    PlainOperation* operation = MOXEL_NEW(PlainOperation, kMemSceneManager, kMemSceneManager);
    ASSERT_NE(operation, nullptr);
    CallbackLog log;
    log.operation = operation;
    operation->SetCoroutineCallback(&ReenteringCallback, behaviour, &log, &RecordCleanup);
    operation->InvokeCoroutine();
    EXPECT_EQ(log.events, (std::vector<std::string>{"callback", "cleanup"}));
    operation->Release();
    DeleteObject(behaviour);
}

TEST_F(AsyncOperationTest, BaseStateAndTheScriptPrioritySetter)
{
    PlainOperation* plain = MOXEL_NEW(PlainOperation, kMemSceneManager, kMemSceneManager);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetPriority(), 0);
    plain->SetPriority(5);
    EXPECT_EQ(plain->GetPriority(), 0);
    EXPECT_TRUE(plain->GetAllowSceneActivation());
    plain->SetAllowSceneActivation(false);
    EXPECT_TRUE(plain->GetAllowSceneActivation());
    plain->Release();

    std::atomic<int> destroyed{0};
    TestOperation* operation = MOXEL_NEW(TestOperation, kMemSceneManager, kMemSceneManager, &destroyed);
    ASSERT_NE(operation, nullptr);
    LogCapture capture;
    SetAsyncOperationPriorityFromScript(*operation, 3);
    EXPECT_EQ(operation->GetPriority(), 3);
    EXPECT_TRUE(capture.Entries().empty());
    for (int attempt = 1; attempt <= 2; ++attempt)
    {
        SetAsyncOperationPriorityFromScript(*operation, 3);
        SetAsyncOperationPriorityFromScript(*operation, -1);
        EXPECT_EQ(operation->GetPriority(), 0) << "a negative priority is set as 0";
        const std::vector<LogCapture::Entry> entries = capture.Entries();
        ASSERT_EQ(entries.size(), static_cast<size_t>(attempt));
        EXPECT_EQ(entries.back().message, "Priority can't be set to negative value");
        EXPECT_EQ(entries.back().mode & kLogModeError, kLogModeError);
    }
    SetAsyncOperationPriorityFromScript(*operation, 7);
    EXPECT_EQ(operation->GetPriority(), 7);
    operation->Release();
    EXPECT_EQ(destroyed.load(), 1);
}
} // namespace
