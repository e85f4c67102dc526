#include <gtest/gtest.h>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Mono/Tests/BehaviourFrameTestFixture.h"

namespace
{
// Script behaviours with "OnRenderObject" over the real runtime, called the way a camera's render
// calls them.
class RenderObjectCallbackTest : public BehaviourFrameTest
{
protected:
    void SetUp() override
    {
        CreateRenderManager();
        BehaviourFrameTest::SetUp();
    }

    void TearDown() override
    {
        BehaviourFrameTest::TearDown();
        DestroyRenderManager();
    }

    static std::string RenderOnce()
    {
        GetRenderManager()->InvokeOnRenderObjectCallbacks();
        return TakeLog();
    }
};

TEST_F(RenderObjectCallbackTest, RunningBehavioursAreCalledInTheOrderTheyJoinedAfterTheirStart)
{
    GameObject* go = MakeActiveGameObject("renderer");
    MonoBehaviour* first = AddProbe(*go, "RenderObjectProbe");
    MonoBehaviour* second = AddProbe(*go, "SecondRenderObjectProbe");
    AddProbe(*go, "UpdateOnlyProbe");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    TakeLog();

    EXPECT_EQ(RenderOnce(), "Start first second") << "the start sequence runs before the first call";
    EXPECT_EQ(RenderOnce(), "first second") << "the walk leaves the order as it was";

    second->SetEnabled(false);
    EXPECT_EQ(RenderOnce(), "first");
    second->SetEnabled(true);
    EXPECT_EQ(RenderOnce(), "first second");
    first->SetEnabled(false);
    first->SetEnabled(true);
    EXPECT_EQ(RenderOnce(), "second first") << "a behaviour enabled again joins as the newest";

    go->SetActive(false);
    EXPECT_EQ(RenderOnce(), "");
    go->SetActive(true);
    TakeLog();
    EXPECT_EQ(RenderOnce(), "first second") << "activation starts the components in their order";

    DestroyObjectChecked(first, false);
    TakeLog();
    EXPECT_EQ(RenderOnce(), "second") << "a destroyed behaviour leaves the list";
}

TEST_F(RenderObjectCallbackTest, ChangesMadeDuringTheWalkApplyToThePendingCallsAndTheNextWalk)
{
    GameObject* go = MakeActiveGameObject("renderer");
    ASSERT_NE(AddProbe(*go, "SwitchingRenderObjectProbe"), nullptr);
    ASSERT_NE(AddProbe(*go, "SecondRenderObjectProbe"), nullptr);
    ASSERT_NE(AddProbe(*go, "LateRenderObjectProbe", false), nullptr);
    TakeLog();

    EXPECT_EQ(RenderOnce(), "switching")
        << "the behaviour disabled before its turn is not called; the one enabled waits for the next walk";
    EXPECT_EQ(RenderOnce(), "switching late");
}

TEST_F(RenderObjectCallbackTest, WithoutARenderManagerABehaviourRunsWithoutJoiningOne)
{
    DestroyRenderManager();
    GameObject* go = MakeActiveGameObject("renderer");
    MonoBehaviour* probe = AddProbe(*go, "SecondRenderObjectProbe");
    ASSERT_NE(probe, nullptr);
    EXPECT_TRUE(probe->IsAddedToManager());
    CreateRenderManager();
    EXPECT_EQ(RenderOnce(), "") << "only behaviours that start running while it exists join";
    probe->SetEnabled(false);
    probe->SetEnabled(true);
    EXPECT_EQ(RenderOnce(), "second");
}
} // namespace
