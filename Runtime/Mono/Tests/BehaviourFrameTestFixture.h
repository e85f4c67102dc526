#pragma once
// Test helper for script behaviours over real frames: a delayed-call manager in its slot, game
// clocks the test sets, and RunFrame, which runs the behaviour managers and the delayed-call
// passes in the order of the player loop's steps (start-up calls; per fixed step the fixed
// updates and fixed calls; the updates, the frame calls, the late updates, the frame calls again,
// the end-of-frame calls). Script classes record their callbacks in the test assembly's
// CallbackLog, which TakeLog empties.

#include <string>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"

class BehaviourFrameTest : public ScriptObjectTest
{
protected:
    // The manager is made before the fixture counts the live objects and deleted after it
    // compared the count again.
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptingTestRuntime().started);
        m_Calls = static_cast<DelayedCallManager*>(
            ProduceObject(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Calls, nullptr);
        ASSERT_TRUE(SetManagerPtrInContext(kDelayedCallManagerIndex, m_Calls));
        ScriptObjectTest::SetUp();
        SetWorldPlaying(true);
        s_Clocks = GameClockReadings();
        SetGameClockReader(&ReadClocks);
        TakeLog();
    }

    void TearDown() override
    {
        ScriptObjectTest::TearDown();
        DeleteObject(m_Calls);
        GetManagerContext().m_Managers[kDelayedCallManagerIndex] = nullptr;
        SetGameClockReader(nullptr);
        TakeLog();
    }

    // One frame of frameStep seconds with the given number of fixed steps.
    void RunFrame(int fixedSteps = 1, double frameStep = 0.02)
    {
        s_Clocks.frameCount += 1;
        s_Clocks.curTime = s_Clocks.frameTime;
        m_Calls->Update(DelayedCallManager::kRunAtStartup);
        for (int i = 0; i < fixedSteps; ++i)
        {
            s_Clocks.fixedTime += frameStep / fixedSteps;
            s_Clocks.curTime = s_Clocks.fixedTime;
            GetFixedBehaviourManager()->Update();
            m_Calls->Update(DelayedCallManager::kRunInFixedStep);
        }
        s_Clocks.frameTime += frameStep;
        s_Clocks.curTime = s_Clocks.frameTime;
        GetBehaviourManager()->Update();
        m_Calls->Update(DelayedCallManager::kRunInFrame);
        GetLateBehaviourManager()->Update();
        m_Calls->Update(DelayedCallManager::kRunInFrame);
        m_Calls->Update(DelayedCallManager::kRunAtEndOfFrame);
    }

    // The callbacks recorded since the last take, space-separated.
    static std::string TakeLog() { return CallTestsMethod("CallbackLog", "Take", {}); }

    // A game object (active or not) with a script component of the test class, enabled as a
    // loaded one is.
    MonoBehaviour* AddProbe(GameObject& go, const char* className, bool enabled = true)
    {
        auto* behaviour =
            static_cast<MonoBehaviour*>(AddComponent(go, GetScriptBehaviourType(), TestClass(className), nullptr));
        EXPECT_NE(behaviour, nullptr) << className;
        if (behaviour != nullptr && enabled)
            behaviour->SetEnabled(true);
        return behaviour;
    }

    GameObject* MakeActiveGameObject(const char* name)
    {
        GameObject* go = MakeGameObject(name);
        go->SetActive(true);
        return go;
    }
    GameObject* MakeInactiveGameObject(const char* name)
    {
        GameObject* go = MakeGameObject(name);
        go->SetActive(false);
        return go;
    }

    static GameClockReadings ReadClocks() { return s_Clocks; }

    static inline GameClockReadings s_Clocks;
    DelayedCallManager* m_Calls = nullptr;
};
