#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Each test records the calls it sees here: the user data of a call names which entry ran.
std::vector<std::string> s_Calls;

void RecordPlain()
{
    s_Calls.push_back("plain");
}

void RecordPlainAgain()
{
    s_Calls.push_back("plainAgain");
}

void RecordName(void* userData)
{
    s_Calls.push_back(static_cast<const char*>(userData));
}

class CallbackArrayTest : public testing::Test
{
protected:
    void SetUp() override { s_Calls.clear(); }
    void TearDown() override { s_Calls.clear(); }
};

using Calls = std::vector<std::string>;

char s_NameA[] = "A";
char s_NameB[] = "B";
char s_NameC[] = "C";
char s_NameD[] = "D";

TEST_F(CallbackArrayTest, Invoke_CallsEntriesInRegistrationOrder_WithTheirOwnForm)
{
    CallbackArray<> list;
    EXPECT_EQ(list.GetNumRegistered(), 0u);
    list.Invoke(); // nothing registered: nothing to call

    EXPECT_TRUE(list.Register(RecordName, s_NameB));
    EXPECT_TRUE(list.Register(RecordPlain));
    EXPECT_TRUE(list.Register(RecordName, s_NameA));
    EXPECT_EQ(list.GetNumRegistered(), 3u);

    list.Invoke();
    EXPECT_EQ(s_Calls, (Calls{"B", "plain", "A"}));
}

struct ArgumentRecord
{
    void* userData;
    int number;
    std::string text;
    bool flag;
};
std::vector<ArgumentRecord> s_Arguments;

void TakeArguments(int number, const std::string& text, bool flag)
{
    s_Arguments.push_back({nullptr, number, text, flag});
}

void TakeArgumentsWithUserData(void* userData, int number, const std::string& text, bool flag)
{
    s_Arguments.push_back({userData, number, text, flag});
}

TEST_F(CallbackArrayTest, Invoke_PassesTheEventArguments_AfterTheUserData)
{
    s_Arguments.clear();
    CallbackArray<int, const std::string&, bool> list;
    list.Register(TakeArguments);
    list.Register(TakeArgumentsWithUserData, s_NameC);

    const std::string text = "payload";
    list.Invoke(7, text, true);

    ASSERT_EQ(s_Arguments.size(), 2u);
    EXPECT_EQ(s_Arguments[0].userData, nullptr);
    EXPECT_EQ(s_Arguments[1].userData, s_NameC);
    for (const ArgumentRecord& record : s_Arguments)
    {
        EXPECT_EQ(record.number, 7);
        EXPECT_EQ(record.text, "payload");
        EXPECT_TRUE(record.flag);
    }
    s_Arguments.clear();
}

std::atomic<int> s_CountedCalls{0};
void CountCall(void*)
{
    s_CountedCalls.fetch_add(1, std::memory_order_relaxed);
}

TEST_F(CallbackArrayTest, Register_Holds65Entries_AndRefusesThe66thWithItsMessage)
{
    CallbackArray<> list;
    static char userData[CallbackArrayStorage::kMaxCallback + 2];
    for (std::uint32_t i = 0; i <= CallbackArrayStorage::kMaxCallback; ++i)
        ASSERT_TRUE(list.Register(CountCall, &userData[i])) << "registration " << i + 1;
    EXPECT_EQ(list.GetNumRegistered(), 65u);

    LogCapture capture;
    ASSERT_TRUE(capture.IsValid());
    EXPECT_FALSE(list.Register(CountCall, &userData[65]));
    EXPECT_EQ(list.GetNumRegistered(), 65u);

    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Callback registration failed. Increase kMaxCallback.");
    EXPECT_EQ(entries[0].mode, 17);
    EXPECT_EQ(entries[0].file, "");
    EXPECT_EQ(entries[0].line, 172);
    EXPECT_EQ(entries[0].logType, kLogTypeError);
    EXPECT_EQ(capture.Output(),
              "Callback registration failed. Increase kMaxCallback.\n \n(Filename:  Line: 172)\n\n");

    // The refused entry is not stored: the earlier 65 still fire, and only they.
    s_CountedCalls = 0;
    list.Invoke();
    EXPECT_EQ(s_CountedCalls.load(), 65);
    list.Unregister(CountCall, &userData[65]);
    EXPECT_EQ(list.GetNumRegistered(), 65u);
}

TEST_F(CallbackArrayTest, Unregister_RemovesOnlyTheFirstMatchOfFunctionAndUserData)
{
    CallbackArray<> list;
    list.Register(RecordPlain);
    list.Register(RecordName, s_NameA);
    list.Register(RecordPlain);
    list.Register(RecordName, s_NameB);

    // A duplicate fires once per registration and is removed one registration at a time.
    list.Unregister(RecordPlain);
    list.Invoke();
    EXPECT_EQ(s_Calls, (Calls{"A", "plain", "B"}));

    // The same function with other user data, or another function, is a different entry.
    s_Calls.clear();
    list.Unregister(RecordName, s_NameC);
    list.Unregister(RecordPlainAgain);
    list.Unregister(RecordName, s_NameB);
    EXPECT_EQ(list.GetNumRegistered(), 2u);
    list.Invoke();
    EXPECT_EQ(s_Calls, (Calls{"A", "plain"}));
}

TEST_F(CallbackArrayTest, Unregister_OfTheMiddleEntry_KeepsTheOthersInOrder)
{
    CallbackArray<> list;
    list.Register(RecordName, s_NameA);
    list.Register(RecordName, s_NameB);
    list.Register(RecordName, s_NameC);
    list.Unregister(RecordName, s_NameB);
    list.Invoke();
    EXPECT_EQ(s_Calls, (Calls{"A", "C"}));

    // The freed slot is reused at the end.
    s_Calls.clear();
    list.Register(RecordName, s_NameD);
    list.Invoke();
    EXPECT_EQ(s_Calls, (Calls{"A", "C", "D"}));
}

// Changes made by callbacks while the list runs. Each action runs when its entry is called.
CallbackArray<>* s_ActiveList = nullptr;

void RegisterDuringInvoke(void* userData)
{
    RecordName(userData);
    s_ActiveList->Register(RecordName, s_NameD);
}

void UnregisterSelf(void* userData)
{
    RecordName(userData);
    s_ActiveList->Unregister(UnregisterSelf, userData);
}

void UnregisterC(void* userData)
{
    RecordName(userData);
    s_ActiveList->Unregister(RecordName, s_NameC);
}

void UnregisterA(void* userData)
{
    RecordName(userData);
    s_ActiveList->Unregister(RecordName, s_NameA);
}

TEST_F(CallbackArrayTest, Invoke_RunsAnEntryRegisteredByACallback_InTheSameRound)
{
    CallbackArray<> list;
    s_ActiveList = &list;
    list.Register(RecordName, s_NameA);
    list.Register(RegisterDuringInvoke, s_NameB);
    list.Invoke();
    EXPECT_EQ(s_Calls, (Calls{"A", "B", "D"}));
    s_ActiveList = nullptr;
}

TEST_F(CallbackArrayTest, Invoke_SkipsNoEntryWhenCallbacksUnregisterEntries)
{
    struct Case
    {
        const char* name;
        CallbackArray<>::FunctionWithUserData second; // registered as "B" between A and C
        Calls firstRound;
        Calls secondRound;
    };
    const Case cases[] = {
        // The entry moving into the removed slot still runs in this round.
        {"self", UnregisterSelf, {"A", "B", "C"}, {"A", "C"}},
        // A later entry that was unregistered is not called any more.
        {"later", UnregisterC, {"A", "B"}, {"A", "B"}},
        // Removing an earlier entry shifts the rest down; none is skipped or repeated.
        {"earlier", UnregisterA, {"A", "B", "C"}, {"B", "C"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CallbackArray<> list;
        s_ActiveList = &list;
        list.Register(RecordName, s_NameA);
        list.Register(c.second, s_NameB);
        list.Register(RecordName, s_NameC);
        s_Calls.clear();
        list.Invoke();
        EXPECT_EQ(s_Calls, c.firstRound);
        s_Calls.clear();
        list.Invoke();
        EXPECT_EQ(s_Calls, c.secondRound);
    }
    s_ActiveList = nullptr;
}

// A callback that fires its own list again, whose inner round removes the outer caller.
int s_NestingDepth = 0;
void InvokeAgainThenUnregisterSelf(void* userData)
{
    RecordName(userData);
    if (s_NestingDepth++ == 0)
    {
        s_ActiveList->Invoke();
        s_ActiveList->Unregister(InvokeAgainThenUnregisterSelf, userData);
    }
}

TEST_F(CallbackArrayTest, Invoke_NestedRoundsOfOneList_BothSeeTheRemoval)
{
    CallbackArray<> list;
    s_ActiveList = &list;
    s_NestingDepth = 0;
    list.Register(InvokeAgainThenUnregisterSelf, s_NameA);
    list.Register(RecordName, s_NameB);
    list.Invoke();
    // Outer: A (inner round: A, B), then the outer round continues with B, which moved to slot 0.
    EXPECT_EQ(s_Calls, (Calls{"A", "A", "B", "B"}));
    EXPECT_EQ(list.GetNumRegistered(), 1u);
    s_ActiveList = nullptr;
}

// Reports fire the thread-safe log list from any thread while the main thread changes it.
std::atomic<int> s_StableCalls{0};
void CountStable(void*, int, int)
{
    s_StableCalls.fetch_add(1, std::memory_order_relaxed);
}
void CountTransient(void*, int, int) {}

TEST_F(CallbackArrayTest, ThreadSafeList_InvokedFromThreads_WhileChanged_CallsStableEntriesOncePerRound)
{
    ThreadSafeCallbackArray<int, int> list;
    list.Register(CountTransient, s_NameA);
    list.Register(CountStable, s_NameB);
    s_StableCalls = 0;

    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&list, &go, t]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int round = 0; round < kRounds; ++round)
                    list.Invoke(t, round);
            });
    }
    go = true;
    // Entries before and after the stable one come and go while the rounds run.
    for (int i = 0; i < kRounds; ++i)
    {
        list.Unregister(CountTransient, s_NameA);
        list.Register(CountTransient, s_NameC);
        list.Register(CountTransient, s_NameA);
        list.Unregister(CountTransient, s_NameC);
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(s_StableCalls.load(), kThreads * kRounds);
    EXPECT_EQ(list.GetNumRegistered(), 2u);
}

// Registered by a static constructor of this file: the global lists are usable before main.
struct StaticRegistration
{
    StaticRegistration() { GetGlobalCallbackLists().dormant22.Register(RecordName, s_NameD); }
};
StaticRegistration s_StaticRegistration;

TEST_F(CallbackArrayTest, GlobalLists_AcceptRegistrationsFromStaticConstructors)
{
    CallbackArray<>& list = GetGlobalCallbackLists().dormant22;
    EXPECT_EQ(&GetGlobalCallbackLists().dormant22, &list);
    list.Invoke();
    EXPECT_EQ(s_Calls, (Calls{"D"}));
}

std::vector<int> s_DeviceEvents;
void OnDeviceEvent(int eventType)
{
    s_DeviceEvents.push_back(eventType);
}

TEST_F(CallbackArrayTest, GraphicsDeviceEvent_PluginRegistration_ReceivesTheEventType)
{
    s_DeviceEvents.clear();
    CallbackArray<int>& list = GetGlobalCallbackLists().graphicsDeviceEvent;
    const std::uint32_t before = list.GetNumRegistered();
    ASSERT_TRUE(RegisterGraphicsDeviceEventCallback(OnDeviceEvent));
    list.Invoke(0);
    list.Invoke(2);
    UnregisterGraphicsDeviceEventCallback(OnDeviceEvent);
    list.Invoke(1);
    EXPECT_EQ(s_DeviceEvents, (std::vector<int>{0, 2}));
    EXPECT_EQ(list.GetNumRegistered(), before);
}
} // namespace
