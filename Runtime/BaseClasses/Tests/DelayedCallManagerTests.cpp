#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ManagerTestFixture.h"
#include "Runtime/BaseClasses/Tests/TestGameClock.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
typedef DelayedCallManager DCM;

// What a test's calls did, in order: "name" for a callback, "~name" for a clean-up.
std::vector<std::string> s_Events;

// The user data of a test call: its name, the result its callback gives, and an optional action
// the callback performs.
struct TestCall
{
    std::string name;
    int result = 0;
    void (*action)(TestCall& self, Object* object) = nullptr;
    void* context = nullptr;
    bool freed = false;
    bool usedAfterFree = false;
};

int RecordCallback(Object*, void* userData)
{
    TestCall& call = *static_cast<TestCall*>(userData);
    s_Events.push_back(call.name);
    if (call.action != nullptr)
        call.action(call, nullptr);
    // The running call's user data must still be whole after whatever the action did.
    if (call.freed)
        call.usedAfterFree = true;
    return call.result;
}

int OtherCallback(Object*, void* userData)
{
    s_Events.push_back("other:" + static_cast<TestCall*>(userData)->name);
    return 0;
}

void RecordCleanup(void* userData)
{
    TestCall& call = *static_cast<TestCall*>(userData);
    s_Events.push_back("~" + call.name);
    call.freed = true;
}

class DelayedCallTest : public ManagerTest
{
public:
    void SetUp() override
    {
        ManagerTest::SetUp();
        s_Events.clear();
        m_Calls = MakeInSlot<DelayedCallManager>(kDelayedCallManagerIndex);
        m_Owner = Make<TestComponent>();
    }
    void TearDown() override
    {
        DeleteObject(m_Owner);
        ManagerTest::TearDown();
        m_Pool.clear();
    }

    // A call on behalf of the owner; the returned record lives until the test ends.
    TestCall& Queue(const std::string& name, int mode, float delay, float rate = 0.0f, int result = 1)
    {
        TestCall& call = NewCall(name, result);
        EXPECT_TRUE(m_Calls->CallDelayed(&RecordCallback, m_Owner->GetInstanceID(), &call, &RecordCleanup,
                                         mode, delay, rate));
        return call;
    }
    TestCall& NewCall(const std::string& name, int result = 1)
    {
        m_Pool.emplace_back(new TestCall());
        m_Pool.back()->name = name;
        m_Pool.back()->result = result;
        return *m_Pool.back();
    }

    // Moves the frame clock to the given time and counts one more frame.
    void FrameAt(double time) { m_Time->NextFrame(time - m_Time->GetFrameTime()); }

    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> events;
        events.swap(s_Events);
        return events;
    }

    TestGameClock m_Clock;
    TestGameClock* m_Time = &m_Clock;
    DelayedCallManager* m_Calls = nullptr;
    TestComponent* m_Owner = nullptr;
    std::vector<std::unique_ptr<TestCall>> m_Pool;
};

typedef std::vector<std::string> Events;

TEST_F(DelayedCallTest, DueCallsRunInTimeOrderAndEqualTimesInQueuingOrder)
{
    Queue("c", DCM::kRunInFrame, 2.0f);
    Queue("a1", DCM::kRunInFrame, 1.0f);
    Queue("b", DCM::kRunInFrame, 1.5f);
    Queue("a2", DCM::kRunInFrame, 1.0f);
    Queue("a3", DCM::kRunInFrame, 1.0f);
    Queue("late", DCM::kRunInFrame, 5.0f);

    FrameAt(2.0);
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(TakeEvents(), (Events{"a1", "~a1", "a2", "~a2", "a3", "~a3", "b", "~b", "c", "~c"}));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 1u);
}

TEST_F(DelayedCallTest, OnlyUpdatesSharingAModeBitRunACall)
{
    struct Case
    {
        int callMode;
        int updateMode;
        bool runs;
    };
    const Case cases[] = {
        {DCM::kRunAtStartup, DCM::kRunAtStartup, true},
        {DCM::kRunAtStartup, DCM::kRunInFrame, false},
        {DCM::kRunAfterAssetUnload, DCM::kRunAfterAssetUnload, true},
        {DCM::kRunAfterAssetUnload, DCM::kRunAtEndOfFrame, false},
        {DCM::kRunAtEndOfFrame, DCM::kRunAtEndOfFrame, true},
        {DCM::kRunInFixedStep | DCM::kRunInFrame | DCM::kRunAtStartup, DCM::kRunAtStartup, true},
        {DCM::kRunOnClear, DCM::kRunInFrame, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.callMode << " in update " << c.updateMode);
        Queue("x", c.callMode, 0.0f);
        m_Calls->Update(c.updateMode);
        EXPECT_EQ(TakeEvents(), c.runs ? (Events{"x", "~x"}) : Events{});
        m_Calls->ClearAll();
        TakeEvents();
    }
}

TEST_F(DelayedCallTest, ACallQueuedInsideACallbackWaitsForTheNextUpdate)
{
    TestCall& outer = Queue("outer", DCM::kRunInFrame, 0.0f);
    outer.context = this;
    outer.action = [](TestCall& self, Object*)
    {
        auto* test = static_cast<DelayedCallTest*>(self.context);
        test->Queue("inner", DCM::kRunInFrame | DCM::kRunInFixedStep, 0.0f);
    };
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(TakeEvents(), (Events{"outer", "~outer"})) << "already due, yet not run in the same update";
    m_Calls->Update(DCM::kRunAtEndOfFrame);
    EXPECT_TRUE(TakeEvents().empty()) << "an update of another mode does not run it";
    m_Calls->Update(DCM::kRunInFixedStep);
    EXPECT_EQ(TakeEvents(), (Events{"inner", "~inner"}));
}

TEST_F(DelayedCallTest, AFixedOrFrameCallRunsOnceInWhicheverUpdateComesFirst)
{
    Queue("both", DCM::kRunInFixedStep | DCM::kRunInFrame, 1.0f);
    m_Time->BeginFixedStep(1.0);
    m_Calls->Update(DCM::kRunInFixedStep);
    m_Time->EndFixedStep();
    FrameAt(1.0);
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(TakeEvents(), (Events{"both", "~both"}));
}

TEST_F(DelayedCallTest, BaseTimeComesFromTheClocksOfTheCallsMode)
{
    // The fixed-step clock runs ahead of the frame clock here.
    FrameAt(4.0);
    m_Time->BeginFixedStep(10.0);
    m_Time->EndFixedStep();
    EXPECT_EQ(ReadGameClocks().curTime, 4.0) << "outside a fixed step the current time is the frame time";

    Queue("fixed", DCM::kRunInFixedStep | DCM::kRunAtStartup, 1.0f); // due 11
    Queue("frame", DCM::kRunInFrame | DCM::kRunAtStartup, 1.0f);     // due 5
    Queue("both", DCM::kRunInFixedStep | DCM::kRunInFrame, 2.0f);    // due min(10, 4) + 2 = 6
    Queue("neither-outside", DCM::kRunAtStartup, 3.0f);              // due cur 4 + 3 = 7
    m_Time->BeginFixedStep(0.0);
    EXPECT_EQ(ReadGameClocks().curTime, 10.0) << "inside a fixed step the current time is the fixed time";
    Queue("neither-inside", DCM::kRunAtStartup, 0.5f); // due cur 10 + 0.5
    m_Time->EndFixedStep();

    const int all = DCM::kRunInFixedStep | DCM::kRunInFrame | DCM::kRunAtStartup;
    struct Step
    {
        double frameTime;
        Events expected;
    };
    const Step steps[] = {
        {4.9, {}},
        {5.0, {"frame", "~frame"}},
        {6.0, {"both", "~both"}},
        {7.0, {"neither-outside", "~neither-outside"}},
        {10.4, {}},
        {10.5, {"neither-inside", "~neither-inside"}},
        {11.0, {"fixed", "~fixed"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.frameTime);
        FrameAt(step.frameTime);
        m_Calls->Update(all);
        EXPECT_EQ(TakeEvents(), step.expected);
    }
}

TEST_F(DelayedCallTest, UpdatesInsideAFixedStepGoByTheFixedClock)
{
    Queue("fixed", DCM::kRunInFixedStep, 0.05f);
    FrameAt(1.0); // the frame clock is far ahead; a fixed update still reads the fixed clock
    m_Time->BeginFixedStep(0.02);
    m_Calls->Update(DCM::kRunInFixedStep);
    m_Time->EndFixedStep();
    EXPECT_TRUE(TakeEvents().empty());
    for (int i = 0; i < 2; ++i)
    {
        m_Time->BeginFixedStep(0.02);
        m_Calls->Update(DCM::kRunInFixedStep);
        m_Time->EndFixedStep();
    }
    EXPECT_EQ(TakeEvents(), (Events{"fixed", "~fixed"}));
}

TEST_F(DelayedCallTest, NotBeforeNextFrameWaitsForTheNextFrameCount)
{
    FrameAt(1.0);
    Queue("next", DCM::kRunInFrame | DCM::kNotBeforeNextFrame, 0.0f);
    m_Calls->Update(DCM::kRunInFrame);
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_TRUE(TakeEvents().empty()) << "still frame N";
    FrameAt(1.0); // frame N + 1, the clock standing still
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(TakeEvents(), (Events{"next", "~next"}));
}

TEST_F(DelayedCallTest, ALoneLateRepeatingCallRunsOncePerUpdateFromItsPreviousDueTime)
{
    Queue("tick", DCM::kRunInFrame, 1.0f, 0.5f);
    FrameAt(3.0); // two seconds late
    // Due at 1.0, then 1.5, 2.0, 2.5 and 3.0: one run per update, never a clean-up.
    for (int update = 0; update < 5; ++update)
    {
        m_Calls->Update(DCM::kRunInFrame);
        EXPECT_EQ(TakeEvents(), (Events{"tick"})) << update;
    }
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_TRUE(TakeEvents().empty()) << "next due at 3.5";
    FrameAt(3.5);
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(TakeEvents(), (Events{"tick"}));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 1u);
}

TEST_F(DelayedCallTest, LateRepeatingCallsBehindEachOtherCatchUpInOneUpdate)
{
    Queue("a", DCM::kRunInFrame, 1.0f, 1.0f);
    Queue("b", DCM::kRunInFrame, 1.0f, 1.0f);
    FrameAt(3.0);
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(TakeEvents(), (Events{"a", "b", "a", "b", "a", "b"}));
}

TEST_F(DelayedCallTest, ARepeatRateTooSmallToMoveTheDueTimeStillEndsTheUpdate)
{
    FrameAt(1000.0);
    Queue("a", DCM::kRunInFrame, 0.0f, 1e-30f);
    Queue("b", DCM::kRunInFrame, 0.0f, 1e-30f);
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(TakeEvents(), (Events{"a", "b"}));
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(TakeEvents(), (Events{"a", "b"}));
}

TEST_F(DelayedCallTest, ANegativeRateWithNotBeforeNextFrameRunsOncePerFrameUntilCancelled)
{
    Queue("poll", DCM::kRunInFrame | DCM::kNotBeforeNextFrame, 0.0f, -1.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        FrameAt(0.0);
        m_Calls->Update(DCM::kRunInFrame);
        m_Calls->Update(DCM::kRunInFrame);
        EXPECT_EQ(TakeEvents(), (Events{"poll"})) << frame;
    }
    m_Calls->CancelCallDelayed(m_Owner->GetInstanceID(), &RecordCallback, nullptr, nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"~poll"}));
    FrameAt(0.0);
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(DelayedCallTest, ASingleCallsResultDecidesWhoFreesItsUserData)
{
    Queue("kept", DCM::kRunInFrame, 0.0f, 0.0f, 0);
    Queue("freed", DCM::kRunInFrame, 0.0f, 0.0f, 1);
    Queue("other", DCM::kRunInFrame, 0.0f, 0.0f, 2);
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(TakeEvents(), (Events{"kept", "freed", "~freed", "other"}));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
}

TEST_F(DelayedCallTest, ADestroyedObjectsCallsAreCleanedUpWhenDueAndNeverRun)
{
    TestComponent* doomed = Make<TestComponent>();
    TestCall& call = NewCall("doomed");
    ASSERT_TRUE(m_Calls->CallDelayed(&RecordCallback, doomed->GetInstanceID(), &call, &RecordCleanup,
                                     DCM::kRunInFrame, 1.0f, 0.5f));
    TestCall& unowned = NewCall("unowned");
    ASSERT_TRUE(
        m_Calls->CallDelayed(&RecordCallback, 0, &unowned, &RecordCleanup, DCM::kRunInFrame, 1.0f, 0.0f));
    DeleteObject(doomed);
    EXPECT_TRUE(TakeEvents().empty()) << "nothing happens at destruction";
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_TRUE(TakeEvents().empty()) << "nor before the due time";
    FrameAt(1.0);
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(TakeEvents(), (Events{"~doomed", "~unowned"}));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
}

TEST_F(DelayedCallTest, CancellingMatchesObjectCallbackAndPredicate)
{
    TestComponent* other = Make<TestComponent>();
    Queue("a", DCM::kRunInFrame, 3.0f);
    Queue("b", DCM::kRunInFrame, 1.0f);
    Queue("a", DCM::kRunInFrame, 2.0f);
    TestCall& foreign = NewCall("a");
    ASSERT_TRUE(m_Calls->CallDelayed(&RecordCallback, other->GetInstanceID(), &foreign, &RecordCleanup,
                                     DCM::kRunInFrame, 1.0f, 0.0f));
    TestCall& viaOther = NewCall("o");
    ASSERT_TRUE(m_Calls->CallDelayed(&OtherCallback, m_Owner->GetInstanceID(), &viaOther, &RecordCleanup,
                                     DCM::kRunInFrame, 1.0f, 0.0f));

    auto nameIs = [](void* userData, void* matchData)
    { return static_cast<TestCall*>(userData)->name == *static_cast<std::string*>(matchData); };
    std::string a = "a";
    const InstanceID owner = m_Owner->GetInstanceID();
    EXPECT_TRUE(m_Calls->HasDelayedCall(owner, &RecordCallback, nameIs, &a));
    EXPECT_FALSE(m_Calls->HasDelayedCall(owner, &RecordCallback, nameIs, &viaOther.name));
    m_Calls->CancelCallDelayed(owner, &RecordCallback, nameIs, &a);
    EXPECT_EQ(TakeEvents(), (Events{"~a", "~a"})) << "both of the owner's, in time order";
    EXPECT_FALSE(m_Calls->HasDelayedCall(owner, &RecordCallback, nameIs, &a));
    EXPECT_TRUE(m_Calls->HasDelayedCall(other->GetInstanceID(), &RecordCallback, nullptr, nullptr));
    EXPECT_TRUE(m_Calls->HasDelayedCall(owner, &RecordCallback, nullptr, nullptr));

    m_Calls->CancelCallDelayed2(owner, &OtherCallback, &RecordCallback);
    EXPECT_EQ(TakeEvents(), (Events{"~b", "~o"}));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 1u);
    DeleteObject(other);
}

TEST_F(DelayedCallTest, CancellingFromACallbackIsSafeForTheNextAndTheRunningCall)
{
    // "first" cancels the call the walk would visit next; "self" cancels its own repeating call
    // and must still hold its user data until it returns.
    TestCall& first = Queue("first", DCM::kRunInFrame, 0.0f);
    TestCall& self = Queue("self", DCM::kRunInFrame, 0.0f, 1.0f);
    Queue("last", DCM::kRunInFrame, 0.0f);
    auto cancelMine = [](TestCall& call, Object*)
    {
        auto* test = static_cast<DelayedCallTest*>(call.context);
        auto byName = [](void* userData, void* matchData)
        { return static_cast<TestCall*>(userData)->name == static_cast<const char*>(matchData); };
        test->m_Calls->CancelCallDelayed(test->m_Owner->GetInstanceID(), &RecordCallback, byName,
                                         const_cast<char*>("self"));
    };
    first.context = this;
    first.action = cancelMine;
    self.context = this;
    self.action = cancelMine;

    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(TakeEvents(), (Events{"first", "~self", "~first", "last", "~last"}));

    // Now the running call cancels itself.
    TestCall& again = Queue("self", DCM::kRunInFrame, 0.0f, 1.0f);
    again.context = this;
    again.action = cancelMine;
    Queue("after", DCM::kRunInFrame, 0.0f);
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(TakeEvents(), (Events{"self", "~self", "after", "~after"}));
    EXPECT_FALSE(again.usedAfterFree) << "the clean-up waited for the callback to return";
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
}

TEST_F(DelayedCallTest, NonFiniteDelaysAndRatesAndNullCallbacksAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        DelayedCallback* callback;
        float delay;
        float rate;
    };
    const Case cases[] = {
        {"NaN delay", &RecordCallback, nan, 0.0f},        {"infinite delay", &RecordCallback, inf, 0.0f},
        {"-infinite delay", &RecordCallback, -inf, 0.0f}, {"NaN rate", &RecordCallback, 0.0f, nan},
        {"infinite rate", &RecordCallback, 0.0f, inf},    {"null callback", nullptr, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        TestCall& call = NewCall("bad");
        EXPECT_FALSE(m_Calls->CallDelayed(c.callback, m_Owner->GetInstanceID(), &call, &RecordCleanup,
                                          DCM::kRunInFrame, c.delay, c.rate));
        EXPECT_EQ(TakeEvents(), (Events{"~bad"})) << "the refused call's user data is freed";
        auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].mode, kLogModeError);
        EXPECT_EQ(entries[0].instanceID, m_Owner->GetInstanceID());
        EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
    }
}

TEST_F(DelayedCallTest, ClearingRunsOnClearCallsOfLiveObjectsAndFreesEveryCall)
{
    TestComponent* gone = Make<TestComponent>();
    TestCall& goneCall = NewCall("gone");
    ASSERT_TRUE(m_Calls->CallDelayed(&RecordCallback, gone->GetInstanceID(), &goneCall, &RecordCleanup,
                                     DCM::kRunInFrame | DCM::kRunOnClear, 1.0f, 0.0f));
    DeleteObject(gone);
    // "destroy" cancels a later call and queues a new one while the queue is being cleared.
    TestCall& destroy = Queue("destroy", DCM::kRunInFrame | DCM::kRunOnClear, 2.0f);
    destroy.context = this;
    destroy.action = [](TestCall& self, Object*)
    {
        auto* test = static_cast<DelayedCallTest*>(self.context);
        test->m_Calls->CancelCallDelayed2(test->m_Owner->GetInstanceID(), &OtherCallback, &OtherCallback);
        test->Queue("queued-while-clearing", DCM::kRunInFrame | DCM::kRunOnClear, 0.0f);
    };
    Queue("plain", DCM::kRunInFrame, 3.0f);
    TestCall& cancelled = NewCall("cancelled");
    ASSERT_TRUE(m_Calls->CallDelayed(&OtherCallback, m_Owner->GetInstanceID(), &cancelled, &RecordCleanup,
                                     DCM::kRunInFrame | DCM::kRunOnClear, 4.0f, 0.0f));

    m_Calls->ClearAll();
    // The call queued while clearing is due at 0, so the walk in time order frees it next, unrun.
    EXPECT_EQ(TakeEvents(),
              (Events{"~gone", "destroy", "~cancelled", "~destroy", "~queued-while-clearing", "~plain"}));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
    FrameAt(10.0);
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(DelayedCallTest, DeletingTheManagerClearsItsQueueAndItsSlot)
{
    Queue("pending-destroy", DCM::kRunInFrame | DCM::kRunOnClear, 5.0f);
    Queue("pending", DCM::kRunInFrame, 5.0f);
    DeleteObject(m_Calls);
    EXPECT_EQ(TakeEvents(), (Events{"pending-destroy", "~pending-destroy", "~pending"}));
    EXPECT_FALSE(IsManagerLoaded(kDelayedCallManagerIndex));
    EXPECT_EQ(GetManagerPtrFromContext(kDelayedCallManagerIndex), nullptr);
}

TEST_F(DelayedCallTest, AnUpdateFromInsideACallbackIsRefused)
{
    TestCall& nested = Queue("nested", DCM::kRunInFrame, 0.0f);
    nested.context = this;
    nested.action = [](TestCall& self, Object*)
    { static_cast<DelayedCallTest*>(self.context)->m_Calls->Update(DCM::kRunInFrame); };
    Queue("second", DCM::kRunInFrame, 0.0f);
    LogCapture log;
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(TakeEvents(), (Events{"nested", "~nested", "second", "~second"}));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
}
} // namespace
