#include <gtest/gtest.h>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/Camera/Camera.h"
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

namespace
{
// Script behaviours with "OnRenderImage" on a camera's game object are the camera's image filters
// while they run, in the list their attributes choose.
class ImageEffectBehaviourTest : public RenderObjectCallbackTest
{
protected:
    // The test runtime's object model has the camera class without its body.
    void SetUp() override
    {
        ASSERT_TRUE(AttachCoreClassFactory(kCameraClassID, &ProduceClassObject<Camera>, sizeof(Camera)));
        RenderObjectCallbackTest::SetUp();
    }

    void TearDown() override
    {
        RenderObjectCallbackTest::TearDown();
        AttachCoreClassFactory(kCameraClassID, nullptr, 0);
    }

    static constexpr ClassID kCameraClassID = 20;

    Camera* AddCamera(GameObject& go)
    {
        core::string error;
        auto* camera = static_cast<Camera*>(AddComponent(go, "Camera", &error));
        EXPECT_NE(camera, nullptr) << error.c_str();
        return camera;
    }
};

TEST_F(ImageEffectBehaviourTest, RunningEffectsAreTheCamerasFiltersInTheListTheirAttributesChoose)
{
    GameObject* go = MakeActiveGameObject("camera");
    Camera* camera = AddCamera(*go);
    ASSERT_NE(camera, nullptr);
    MonoBehaviour* final = AddProbe(*go, "FinalImageEffectProbe");
    MonoBehaviour* opaque = AddProbe(*go, "OpaqueLDRImageEffectProbe");
    ASSERT_NE(final, nullptr);
    ASSERT_NE(opaque, nullptr);
    TakeLog();

    const ImageFilters& filters = camera->GetImageFilters();
    ASSERT_EQ(filters.GetFinalFilters().size(), 1u);
    ASSERT_EQ(filters.GetAfterOpaqueFilters().size(), 1u);
    const ImageFilter finalFilter = filters.GetFinalFilters()[0];
    EXPECT_EQ(finalFilter.behaviour, final);
    EXPECT_FALSE(finalFilter.transformsToLDR);
    EXPECT_EQ(filters.GetAfterOpaqueFilters()[0].behaviour, opaque);
    EXPECT_TRUE(filters.GetAfterOpaqueFilters()[0].transformsToLDR) << "the method's attributes set the flags";

    finalFilter.function(finalFilter.behaviour, nullptr, nullptr);
    EXPECT_EQ(TakeLog(), "Start final screen screen") << "the start sequence runs before the first call";

    final->SetEnabled(false);
    EXPECT_EQ(filters.GetFinalFilters().size(), 0u) << "a stopped effect leaves the camera";
    final->SetEnabled(true);
    EXPECT_EQ(filters.GetFinalFilters().size(), 1u);
    DestroyObjectChecked(opaque, false);
    EXPECT_TRUE(filters.GetAfterOpaqueFilters().empty()) << "a destroyed effect leaves the camera";
}

TEST_F(ImageEffectBehaviourTest, AnEffectWithoutACameraRegistersNothing)
{
    GameObject* go = MakeActiveGameObject("plain");
    MonoBehaviour* effect = AddProbe(*go, "FinalImageEffectProbe");
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsAddedToManager());
    Camera* camera = AddCamera(*go);
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->HasImageFilters()) << "the effect registers when it starts running";
}
} // namespace
