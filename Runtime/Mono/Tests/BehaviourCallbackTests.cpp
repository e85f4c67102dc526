#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/Tests/BehaviourFrameTestFixture.h"

namespace
{
class BehaviourCallbackTest : public BehaviourFrameTest
{
protected:
    // The exception entries of the capture.
    static std::vector<LogCapture::Entry> Exceptions(const LogCapture& capture)
    {
        std::vector<LogCapture::Entry> found;
        for (const LogCapture::Entry& entry : capture.Entries())
        {
            if (entry.mode == 0x20104)
                found.push_back(entry);
        }
        return found;
    }
};

TEST_F(BehaviourCallbackTest, ABehaviourWokenByActivationRunsItsCallbacksInOrderThroughDisableAndDestroy)
{
    GameObject* go = MakeInactiveGameObject("probe");
    MonoBehaviour* behaviour = AddProbe(*go, "CallbackProbe");
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(TakeLog(), "") << "an inactive game object wakes nothing";
    RunFrame();
    EXPECT_EQ(TakeLog(), "");

    go->SetActive(true);
    EXPECT_EQ(TakeLog(), "Awake OnEnable");
    EXPECT_TRUE(behaviour->DidAwake());
    EXPECT_FALSE(behaviour->DidStart());
    RunFrame();
    EXPECT_EQ(TakeLog(), "Start FixedUpdate Update LateUpdate") << "Start comes in the first pass of the frame";
    RunFrame(2);
    EXPECT_EQ(TakeLog(), "FixedUpdate FixedUpdate Update LateUpdate");
    RunFrame(0);
    EXPECT_EQ(TakeLog(), "Update LateUpdate");

    behaviour->SetEnabled(false);
    EXPECT_EQ(TakeLog(), "OnDisable");
    RunFrame();
    EXPECT_EQ(TakeLog(), "");
    behaviour->SetEnabled(true);
    EXPECT_EQ(TakeLog(), "OnEnable") << "Awake and Start are not repeated";
    RunFrame();
    EXPECT_EQ(TakeLog(), "FixedUpdate Update LateUpdate");

    go->SetActive(false);
    EXPECT_EQ(TakeLog(), "OnDisable");
    RunFrame();
    EXPECT_EQ(TakeLog(), "");
    go->SetActive(true);
    EXPECT_EQ(TakeLog(), "OnEnable");

    DestroyObjectChecked(behaviour, false);
    EXPECT_EQ(TakeLog(), "OnDisable OnDestroy");
    RunFrame();
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(BehaviourCallbackTest, ADisabledBehaviourOnAnActiveGameObjectIsAwokenButNotEnabled)
{
    GameObject* go = MakeActiveGameObject("probe");
    MonoBehaviour* behaviour = AddProbe(*go, "CallbackProbe", false);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(TakeLog(), "Awake");
    RunFrame();
    EXPECT_EQ(TakeLog(), "");
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(TakeLog(), "") << "activation runs nothing of a disabled behaviour";

    behaviour->SetEnabled(true);
    EXPECT_EQ(TakeLog(), "OnEnable");
    RunFrame();
    EXPECT_EQ(TakeLog(), "Start FixedUpdate Update LateUpdate");
    DestroyObjectChecked(go, false);
    EXPECT_EQ(TakeLog(), "OnDisable OnDestroy");
}

TEST_F(BehaviourCallbackTest, ABehaviourNeverAwokenGetsNeitherOnDisableNorOnDestroy)
{
    GameObject* go = MakeInactiveGameObject("probe");
    MonoBehaviour* behaviour = AddProbe(*go, "CallbackProbe");
    ASSERT_NE(behaviour, nullptr);
    DestroyObjectChecked(behaviour, false);
    EXPECT_EQ(TakeLog(), "");

    // A disabled behaviour on an active object was awoken, but never enabled: no OnDisable.
    GameObject* active = MakeActiveGameObject("active");
    MonoBehaviour* disabled = AddProbe(*active, "CallbackProbe", false);
    ASSERT_NE(disabled, nullptr);
    EXPECT_EQ(TakeLog(), "Awake");
    DestroyObjectChecked(disabled, false);
    EXPECT_EQ(TakeLog(), "OnDestroy");
}

TEST_F(BehaviourCallbackTest, AThrowingAwakeIsLoggedOnceWithTheBehaviourAndDisablesIt)
{
    GameObject* go = MakeInactiveGameObject("probe");
    MonoBehaviour* behaviour = AddProbe(*go, "ThrowingAwakeProbe");
    ASSERT_NE(behaviour, nullptr);
    LogCapture capture;
    go->SetActive(true);
    EXPECT_EQ(TakeLog(), "Awake") << "no OnEnable after a failed Awake";
    const std::vector<LogCapture::Entry> exceptions = Exceptions(capture);
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_EQ(exceptions[0].instanceID, behaviour->GetInstanceID());
    EXPECT_NE(exceptions[0].message.find("awake refused"), std::string::npos) << exceptions[0].message;
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAddedToManager());
    RunFrame();
    RunFrame();
    EXPECT_EQ(TakeLog(), "") << "neither Start nor Update";
    DestroyObjectChecked(behaviour, false);
    EXPECT_EQ(TakeLog(), "OnDestroy") << "Awake did run";
}

TEST_F(BehaviourCallbackTest, DisablingInsideAwakeStopsTheEnableSequence)
{
    GameObject* go = MakeInactiveGameObject("probe");
    MonoBehaviour* behaviour = AddProbe(*go, "DisablingAwakeProbe");
    ASSERT_NE(behaviour, nullptr);
    go->SetActive(true);
    EXPECT_EQ(TakeLog(), "Awake");
    EXPECT_FALSE(behaviour->GetEnabled());
    RunFrame();
    EXPECT_EQ(TakeLog(), "") << "the update registration was undone";
    behaviour->SetEnabled(true);
    RunFrame();
    EXPECT_EQ(TakeLog(), "OnEnable Update");
}

TEST_F(BehaviourCallbackTest, AThrowingUpdateIsLoggedEachFrameWithItsBehaviourAndTheNextOneStillRuns)
{
    GameObject* go = MakeActiveGameObject("probe");
    MonoBehaviour* next = AddProbe(*go, "DefaultOrderProbe");
    MonoBehaviour* throwing = AddProbe(*go, "ThrowingUpdateProbe");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(throwing, nullptr);
    LogCapture capture;
    for (int frame = 1; frame <= 3; ++frame)
    {
        RunFrame();
        EXPECT_EQ(TakeLog(), "throwing default") << frame;
        const std::vector<LogCapture::Entry> exceptions = Exceptions(capture);
        ASSERT_EQ(exceptions.size(), static_cast<std::size_t>(frame));
        EXPECT_EQ(exceptions.back().instanceID, throwing->GetInstanceID());
        EXPECT_NE(exceptions.back().message.find("update refused"), std::string::npos);
    }
    EXPECT_TRUE(throwing->GetEnabled()) << "an Update exception leaves the behaviour as it was";
}

TEST_F(BehaviourCallbackTest, UpdatesRunInExecutionOrderThenInTheOrderTheyJoined)
{
    GameObject* go = MakeActiveGameObject("probe");
    // Added latest order first; the second default one joins after the first.
    for (const char* name : {"LateOrderProbe", "DefaultOrderProbe", "EarlyProbe", "SecondDefaultProbe"})
        ASSERT_NE(AddProbe(*go, name), nullptr);
    RunFrame();
    EXPECT_EQ(TakeLog(), "early default default2 late");

    // Re-enabling the first default one files it behind the other.
    auto* first = static_cast<MonoBehaviour*>(go->GetComponentPtrAtIndex(2));
    ASSERT_EQ(first->GetExecutionOrder(), 0);
    first->SetEnabled(false);
    first->SetEnabled(true);
    RunFrame();
    EXPECT_EQ(TakeLog(), "early default2 default late");
    EXPECT_EQ(static_cast<MonoBehaviour*>(go->GetComponentPtrAtIndex(1))->GetExecutionOrder(), 5);
    EXPECT_EQ(static_cast<MonoBehaviour*>(go->GetComponentPtrAtIndex(3))->GetExecutionOrder(), -5);
}

TEST_F(BehaviourCallbackTest, AStartOnlyScriptStartsInTheFirstDelayedCallPassAndOnce)
{
    GameObject* go = MakeActiveGameObject("probe");
    MonoBehaviour* behaviour = AddProbe(*go, "StartOnlyProbe");
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 1u) << "the start call is queued";
    // The start-up pass alone runs it.
    m_Calls->Update(DelayedCallManager::kRunAtStartup);
    EXPECT_EQ(TakeLog(), "Start");
    EXPECT_TRUE(behaviour->DidStart());
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
    RunFrame();
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    RunFrame();
    EXPECT_EQ(TakeLog(), "") << "Start runs once";

    // Disabled before its pass, the start call is cancelled; it comes when enabled again.
    MonoBehaviour* second = AddProbe(*go, "StartOnlyProbe");
    ASSERT_NE(second, nullptr);
    second->SetEnabled(false);
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
    RunFrame();
    EXPECT_EQ(TakeLog(), "");
    second->SetEnabled(true);
    RunFrame();
    EXPECT_EQ(TakeLog(), "Start");
}
} // namespace
