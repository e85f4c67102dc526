#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DelayedDestroy.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestFixture.h"
#include "Runtime/BaseClasses/Tests/TestGameClock.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace gotest
{
namespace
{
typedef DelayedCallManager DCM;

// Game objects and components with the time and delayed-call managers in their slots.
class DelayedDestroyTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        EditorExtension::RegisterClass();
        GameObject::RegisterClass();
        Component::RegisterClass();
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        DelayedCallManager::RegisterClass();
        Register<TestRenderer>("TestRenderer", 9105, TypeOf<Component>());
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
        GetMessageHandler().ResolveCallbacks();
        GetTypeRegistry()->InitializeAllClasses();
        InitializeManagerContextTypes();
        m_Calls = MakeManager<DelayedCallManager>(kDelayedCallManagerIndex);
    }

    void TearDown() override
    {
        for (InstanceID id : m_Made)
        {
            if (auto* go = static_cast<GameObject*>(InstanceIDToObject(id, false)))
                DeleteGameObjectUnlocked(*go);
        }
        ManagerContext& context = GetManagerContext();
        for (int i = 0; i < kManagerCount; ++i)
        {
            if (Object* manager = context.m_Managers[i])
                DeleteObject(manager);
            context.m_Managers[i] = nullptr;
            context.m_ManagerTypes[i] = nullptr;
        }
        GameObjectTest::TearDown();
    }

    template <class T>
    static T* MakeManager(int slot)
    {
        T* manager = static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_TRUE(SetManagerPtrInContext(slot, manager));
        return manager;
    }

    // An active game object with a component, deleted at the end unless destroyed before.
    InstanceID Victim()
    {
        GameObject* go = MakeGameObject("victim");
        go->AddComponentInternal(Make<TestRenderer>());
        m_Made.push_back(go->GetInstanceID());
        return m_Made.back();
    }
    static Object* Find(InstanceID id) { return InstanceIDToObject(id, false); }
    static bool Alive(InstanceID id) { return Find(id) != nullptr; }

    void FrameAt(double time) { m_Time->NextFrame(time - m_Time->GetFrameTime()); }
    void FixedStepTo(double time)
    {
        m_Time->BeginFixedStep(time - m_Time->GetFixedTime());
        m_Calls->Update(DCM::kRunInFixedStep);
        m_Time->EndFixedStep();
    }

    TestGameClock m_Clock;
    TestGameClock* m_Time = &m_Clock;
    DelayedCallManager* m_Calls = nullptr;
    std::vector<InstanceID> m_Made;
};

TEST_F(DelayedDestroyTest, TheObjectGoesAtTheFirstFrameOrFixedStepRunDueAfterTheDelay)
{
    // Frame runs and fixed-step runs destroy; runs of other kinds leave the object.
    const InstanceID dueAtTwo = Victim();
    const InstanceID dueEarly = Victim();
    ASSERT_TRUE(DestroyObjectDelayed(Find(dueAtTwo), 2.0f));
    FrameAt(1.0);
    ASSERT_TRUE(DestroyObjectDelayed(Find(dueEarly), 1.5f)); // due at 1.5 (fixed clock 0)

    FrameAt(1.9);
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_TRUE(Alive(dueAtTwo));
    EXPECT_FALSE(Alive(dueEarly)) << "the earlier of the two clocks is the base";

    FrameAt(2.0);
    m_Calls->Update(DCM::kRunAtEndOfFrame | DCM::kRunAfterAssetUnload | DCM::kRunAtStartup);
    EXPECT_TRUE(Alive(dueAtTwo));
    FixedStepTo(2.0);
    EXPECT_FALSE(Alive(dueAtTwo));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
}

TEST_F(DelayedDestroyTest, ClearingTheQueueDestroysObjectsStillWaiting)
{
    const InstanceID waiting = Victim();
    ASSERT_TRUE(DestroyObjectDelayed(Find(waiting), 100.0f));
    m_Calls->ClearAll();
    EXPECT_FALSE(Alive(waiting));
}

TEST_F(DelayedDestroyTest, NullAndAlreadyDestroyedObjectsAreDroppedWhenDue)
{
    const InstanceID gone = Victim();
    ASSERT_TRUE(DestroyObjectDelayed(Find(gone), 1.0f));
    ASSERT_TRUE(DestroyObjectDelayed(nullptr, 1.0f));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 2u);
    DeleteGameObjectUnlocked(*static_cast<GameObject*>(Find(gone)));
    const InstanceID bystander = Victim();

    FrameAt(1.0);
    m_Calls->Update(DCM::kRunInFrame);
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);
    EXPECT_TRUE(Alive(bystander));
}

TEST_F(DelayedDestroyTest, RefusalsAreReportedAndQueueNothing)
{
    const InstanceID victim = Victim();
    Object* object = Find(victim);
    LogCapture log;
    EXPECT_FALSE(DestroyObjectDelayed(object, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(DestroyObjectDelayed(object, std::numeric_limits<float>::infinity()));
    EXPECT_EQ(m_Calls->GetQueuedCallCount(), 0u);

    ASSERT_TRUE(SetManagerPtrInContext(kDelayedCallManagerIndex, nullptr));
    EXPECT_FALSE(DestroyObjectDelayed(object, 1.0f));
    ASSERT_TRUE(SetManagerPtrInContext(kDelayedCallManagerIndex, m_Calls));

    ASSERT_EQ(log.Entries().size(), 3u);
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_NE(entry.mode & kLogModeError, 0) << entry.message;
    EXPECT_TRUE(Alive(victim));
}
} // namespace
} // namespace gotest
