#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/Tests/BehaviourFrameTestFixture.h"

namespace
{
class CoroutineTest : public BehaviourFrameTest
{
protected:
    static int GetStaticInt(const char* className, const char* field)
    {
        MonoClass* klass = TestClass(className);
        int value = -1;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass),
                                    mono_class_get_field_from_name(klass, field), &value);
        return value;
    }
    static std::vector<LogCapture::Entry> WithText(const LogCapture& capture, const std::string& text)
    {
        std::vector<LogCapture::Entry> found;
        for (const LogCapture::Entry& entry : capture.Entries())
        {
            if (entry.message.find(text) != std::string::npos)
                found.push_back(entry);
        }
        return found;
    }
    // The probe's frames before the first (Start runs in the first one).
    MonoBehaviour* StartProbe(const char* className, const char* goName = "probe")
    {
        GameObject* go = MakeActiveGameObject(goName);
        return AddProbe(*go, className);
    }
};

TEST_F(CoroutineTest, EachYieldKindResumesAtItsPointOfTheFrame)
{
    MonoBehaviour* behaviour = StartProbe("YieldKindsProbe");
    ASSERT_NE(behaviour, nullptr);
    RunFrame();
    EXPECT_EQ(TakeLog(), "c0 U L") << "the first step runs inside StartCoroutine";
    RunFrame();
    EXPECT_EQ(TakeLog(), "U null L endOfFrame") << "null: the next frame after Update; end of frame: the same frame";
    RunFrame();
    EXPECT_EQ(TakeLog(), "fixed U L") << "the next fixed step, before Update";
    RunFrame();
    EXPECT_EQ(TakeLog(), "U L") << "0.05 s are not over after one more frame of 0.02 s";
    RunFrame();
    EXPECT_EQ(TakeLog(), "U seconds L");
    RunFrame();
    EXPECT_EQ(TakeLog(), "U L");
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
}

TEST_F(CoroutineTest, ACoroutineWaitingForAnotherResumesInTheFrameTheOtherFinishes)
{
    struct Case
    {
        int kind;
        const char* firstFrame;
        const char* secondFrame;
    };
    const Case cases[] = {
        {0, "o0 i0 U L", "U i1 o1 L"}, // yielding a started Coroutine
        {1, "o0 i0 U L", "U i1 o1 L"}, // yielding an enumerator runs it nested
        // A finished Coroutine yielded resumes at once; one that yields nothing never runs past
        // StartCoroutine.
        {2, "running n0 over U L", "U q1 a1 a2 L"},
    };
    for (const Case& c : cases)
    {
        int kind = c.kind;
        CallTestsMethod("NestedProbe", "SetKind", {&kind});
        MonoBehaviour* behaviour = StartProbe("NestedProbe");
        ASSERT_NE(behaviour, nullptr);
        RunFrame();
        EXPECT_EQ(TakeLog(), c.firstFrame) << c.kind;
        RunFrame();
        EXPECT_EQ(TakeLog(), c.secondFrame) << c.kind;
        RunFrame();
        EXPECT_EQ(TakeLog(), "U L") << c.kind;
        EXPECT_FALSE(behaviour->HasActiveCoroutines()) << c.kind;
        DestroyObjectChecked(behaviour->GetGameObjectPtr(), false);
    }
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
}

TEST_F(CoroutineTest, ASecondCoroutineWaitingForTheSameOneIsRefusedAndEnds)
{
    LogCapture capture;
    MonoBehaviour* behaviour = StartProbe("SecondWaiterProbe");
    ASSERT_NE(behaviour, nullptr);
    RunFrame();
    EXPECT_EQ(TakeLog(), "w10 w20");
    const std::vector<LogCapture::Entry> refused = WithText(capture, "Another coroutine is already waiting");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].message,
              "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for "
              "another coroutine!");
    EXPECT_EQ(refused[0].mode, kLogModeLog);
    EXPECT_EQ(refused[0].instanceID, behaviour->GetInstanceID());
    RunFrame();
    EXPECT_EQ(TakeLog(), "slow w11") << "the first waiter goes on, the second never";
    RunFrame();
    EXPECT_EQ(TakeLog(), "");
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
}

TEST_F(CoroutineTest, StoppingByNameEnumeratorRecordOrAllStopsOnlyThoseCoroutines)
{
    MonoBehaviour* behaviour = StartProbe("StoppingProbe");
    ASSERT_NE(behaviour, nullptr);
    RunFrame();
    EXPECT_EQ(TakeLog(), "byName byEnumerator byRecord");
    RunFrame();
    EXPECT_EQ(TakeLog(), "byName byEnumerator byRecord");

    ASSERT_TRUE(behaviour->CallMethodByName("StopByName"));
    RunFrame();
    EXPECT_EQ(TakeLog(), "byEnumerator byRecord") << "a name never matches one started from an enumerator";
    ASSERT_TRUE(behaviour->CallMethodByName("StopByEnumerator"));
    RunFrame();
    EXPECT_EQ(TakeLog(), "byRecord");
    ASSERT_TRUE(behaviour->CallMethodByName("StopByRecord"));
    RunFrame();
    EXPECT_EQ(TakeLog(), "");
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);

    ASSERT_TRUE(behaviour->CallMethodByName("StartAgain"));
    EXPECT_EQ(TakeLog(), "byName byEnumerator byRecord");
    ASSERT_TRUE(behaviour->CallMethodByName("StopAll"));
    RunFrame();
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);

    // Deactivating the game object stops them too; activating it starts none again.
    ASSERT_TRUE(behaviour->CallMethodByName("StartAgain"));
    EXPECT_EQ(TakeLog(), "byName byEnumerator byRecord");
    behaviour->GetGameObjectPtr()->SetActive(false);
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    behaviour->GetGameObjectPtr()->SetActive(true);
    RunFrame();
    EXPECT_EQ(TakeLog(), "");
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
}

TEST_F(CoroutineTest, AnInactiveGameObjectStartsNoCoroutine)
{
    GameObject* go = MakeInactiveGameObject("sleeper");
    MonoBehaviour* behaviour = AddProbe(*go, "RefusedStartProbe");
    ASSERT_NE(behaviour, nullptr);
    LogCapture capture;
    ASSERT_TRUE(behaviour->CallMethodByName("StartByEnumerator"));
    ASSERT_TRUE(behaviour->CallMethodByName("StartByName"));
    EXPECT_EQ(TakeLog(), "none none");
    const std::vector<LogCapture::Entry> byEnumerator =
        WithText(capture, "Coroutine couldn't be started because the the game object 'sleeper' is inactive!");
    ASSERT_EQ(byEnumerator.size(), 1u);
    EXPECT_EQ(byEnumerator[0].mode, kLogModeError);
    EXPECT_EQ(byEnumerator[0].instanceID, behaviour->GetInstanceID());
    EXPECT_EQ(WithText(capture, "Coroutine 'Counting' couldn't be started because the the game object 'sleeper' is "
                                "inactive!")
                  .size(),
              1u);
    EXPECT_FALSE(behaviour->HasActiveCoroutines());

    go->SetActive(true);
    ASSERT_TRUE(behaviour->CallMethodByName("StartByName"));
    EXPECT_EQ(TakeLog(), "counting started");
    RunFrame();
    EXPECT_EQ(TakeLog(), "counted");
}

TEST_F(CoroutineTest, ANotANumberWaitIsReportedAndNeverEnds)
{
    MonoBehaviour* behaviour = StartProbe("RefusedStartProbe");
    ASSERT_NE(behaviour, nullptr);
    LogCapture capture;
    ASSERT_TRUE(behaviour->CallMethodByName("StartNotANumber"));
    const std::vector<LogCapture::Entry> reported =
        WithText(capture, "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].mode, kLogModeError);
    EXPECT_EQ(reported[0].instanceID, behaviour->GetInstanceID());
    for (int i = 0; i < 5; ++i)
        RunFrame();
    EXPECT_EQ(TakeLog(), "nan0");
    EXPECT_FALSE(behaviour->HasActiveCoroutines()) << "nothing holds the coroutine any more";
}

TEST_F(CoroutineTest, AThrowingStepIsLoggedWithItsBehaviourAndEndsTheCoroutine)
{
    MonoBehaviour* behaviour = StartProbe("RefusedStartProbe");
    ASSERT_NE(behaviour, nullptr);
    LogCapture capture;
    ASSERT_TRUE(behaviour->CallMethodByName("StartThrowing"));
    RunFrame();
    RunFrame();
    EXPECT_EQ(TakeLog(), "t0");
    const std::vector<LogCapture::Entry> thrown = WithText(capture, "step refused");
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0].mode, 0x20104);
    EXPECT_EQ(thrown[0].instanceID, behaviour->GetInstanceID());
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
}

TEST_F(CoroutineTest, EnumeratorsHeldOnlyByTheEngineSurviveForcedCollections)
{
    CallTestsMethod("CollectedEnumeratorsProbe", "ResetSteps", {});
    MonoBehaviour* behaviour = StartProbe("CollectedEnumeratorsProbe");
    ASSERT_NE(behaviour, nullptr);
    for (int frame = 1; frame <= 5; ++frame)
    {
        mono_gc_collect(mono_gc_max_generation());
        RunFrame();
        EXPECT_EQ(GetStaticInt("CollectedEnumeratorsProbe", "s_Steps"), 50 * std::min(frame, 4)) << frame;
    }
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
}

// An operation the test completes by hand.
class ManualOperation final : public AsyncOperation
{
public:
    explicit ManualOperation(MemLabelIdentifier label) : AsyncOperation(label) {}
    bool IsDone() const override { return m_Done; }
    float GetProgress() const override { return m_Done ? 1.0f : 0.0f; }
    bool m_Done = false;
};

TEST_F(CoroutineTest, AnAsynchronousOperationResumesItsWaiterWhenDoneAndASecondWaiterNextFrame)
{
    MonoBehaviour* behaviour = StartProbe("AsyncOperationProbe");
    ASSERT_NE(behaviour, nullptr);
    auto* operation = MOXEL_NEW(ManualOperation, kMemSceneManager, kMemSceneManager);
    ScriptingObjectPtr managed = NewScriptingObject(GetCommonScriptingClasses()->asyncOperation);
    ASSERT_NE(managed, nullptr);
    AsyncOperation* address = operation;
    std::memcpy(reinterpret_cast<char*>(managed) + kScriptingWrapperNativePointerOffset, &address, sizeof(address));
    ScriptingGCHandle keep;
    keep.AcquireStrong(managed);

    LogCapture capture;
    EXPECT_NE(behaviour->StartCoroutineByName("WaitFor", managed), nullptr);
    EXPECT_EQ(operation->GetReferenceCount(), 2) << "the waiting coroutine holds the operation";
    EXPECT_TRUE(operation->HasCoroutineCallback());
    EXPECT_NE(behaviour->StartCoroutineByName("AlsoWaitFor", managed), nullptr);
    EXPECT_EQ(TakeLog(), "a0 b0");
    EXPECT_EQ(WithText(capture,
                       "This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                       "operation can only be yielded once.")
                  .size(),
              1u);
    RunFrame();
    EXPECT_EQ(TakeLog(), "b1") << "the second waiter goes on next frame";
    RunFrame();
    EXPECT_EQ(TakeLog(), "");

    operation->m_Done = true;
    operation->InvokeCoroutine();
    EXPECT_EQ(TakeLog(), "a1");
    EXPECT_FALSE(behaviour->HasActiveCoroutines());
    EXPECT_EQ(operation->GetReferenceCount(), 1) << "the finished coroutine let go of the operation";
    // The managed object holds no reference of its own here, so its finalizer must find none.
    AsyncOperation* none = nullptr;
    std::memcpy(reinterpret_cast<char*>(managed) + kScriptingWrapperNativePointerOffset, &none, sizeof(none));
    operation->Release();
    keep.Release();
}
} // namespace
