// The render manager's camera lists: running cameras in ascending depth (equal depths in the order
// they joined), re-sorted on a depth change, left on disabling; a pass renders the enabled cameras
// of a display in list order, and cameras enabled, disabled or made by a camera's callbacks during
// a pass are added or removed at its end. Rendering here has no device: what a pass reaches is
// recorded by a component that handles "OnPreRender". Implicit aspects follow the screen's
// resolution changes.

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Camera/CameraMessages.h"
#include "Runtime/Camera/Tests/CameraTestFixture.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
std::vector<std::string>& Rendered()
{
    static std::vector<std::string> rendered;
    return rendered;
}

// Records the name of its game object each time the camera there renders, then runs its action
// once.
class RenderRecorder : public Component
{
public:
    explicit RenderRecorder(MemLabelIdentifier label) : Component(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;
    std::function<void()> action;
};

void RecordPreRender(Object* receiver, std::int32_t, MessageData&)
{
    auto* recorder = static_cast<RenderRecorder*>(receiver);
    Rendered().push_back(recorder->GetGameObject().GetName());
    if (recorder->action)
    {
        const std::function<void()> action = std::move(recorder->action);
        recorder->action = nullptr;
        action();
    }
}

// A behaviour in the render manager's render-object list while it runs; each call records the
// camera being rendered.
class RenderObjectRecorder : public Behaviour
{
public:
    explicit RenderObjectRecorder(MemLabelIdentifier label) : Behaviour(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

    void CallOnRenderObject() override
    {
        const Camera* camera = GetRenderManager()->GetCurrentCamera();
        Rendered().push_back("object after " + std::string(camera != nullptr ? camera->GetName() : "none"));
    }

protected:
    void AddToManager() override { GetRenderManager()->AddRenderObjectCallback(m_Node); }
    void RemoveFromManager() override { m_Node.RemoveFromList(); }

private:
    BehaviourListNode m_Node{this};
};

class RenderManagerTest : public cameratest::CameraTest
{
protected:
    void SetUp() override
    {
        Rendered().clear();
        CameraTest::SetUp();
        CreateGlobalShaderPassContext(false);
    }

    void TearDown() override
    {
        DestroyGlobalShaderPassContext();
        CameraTest::TearDown();
    }

    void RegisterTestClasses() override
    {
        RegisterTestComponent<RenderRecorder>("RenderRecorder", 9701);
        RegisterTestComponent<RenderObjectRecorder, Behaviour>("RenderObjectRecorder", 9702);
    }

    void RegisterTestMessages(MessageHandler& handler) override
    {
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<RenderRecorder>(), kOnPreRender, &RecordPreRender, nullptr));
    }

    Camera* MakeRecordedCamera(const char* name, float depth)
    {
        Camera* camera = MakeCamera(name);
        if (camera == nullptr)
            return nullptr;
        AddComponent(camera->GetGameObject(), "RenderRecorder", nullptr);
        camera->SetDepth(depth);
        return camera;
    }

    static RenderRecorder& RecorderOf(Camera& camera)
    {
        return *camera.GetGameObject().QueryComponent<RenderRecorder>();
    }

    static std::vector<InstanceID> OnscreenList()
    {
        const dynamic_array<InstanceID>& list = GetRenderManager()->GetOnscreenCameras();
        return std::vector<InstanceID>(list.begin(), list.end());
    }

    static std::vector<std::string> RenderPass(int display = 0)
    {
        Rendered().clear();
        GetRenderManager()->RenderCameras(display);
        return Rendered();
    }

    using Names = std::vector<std::string>;
};
} // namespace

TEST_F(RenderManagerTest, CamerasAreKeptInAscendingDepthAndEqualDepthsInTheOrderTheyJoined)
{
    Camera* a = MakeRecordedCamera("A", 2.0f);
    Camera* b = MakeRecordedCamera("B", -1.0f);
    Camera* c = MakeRecordedCamera("C", 0.0f);
    Camera* d = MakeRecordedCamera("D", 0.0f);
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(OnscreenList(),
              (std::vector<InstanceID>{b->GetInstanceID(), c->GetInstanceID(), d->GetInstanceID(), a->GetInstanceID()}));
    EXPECT_EQ(RenderPass(), (Names{"B", "C", "D", "A"}));
    EXPECT_EQ(GetRenderManager()->GetCurrentCamera(), a) << "the last rendered camera stays current";

    // A depth change re-sorts; a camera of equal depth goes after the ones already there.
    c->SetDepth(2.0f);
    EXPECT_EQ(RenderPass(), (Names{"B", "D", "A", "C"}));
    // Disabled cameras leave the lists; enabled again they join by their depth.
    d->SetEnabled(false);
    EXPECT_EQ(RenderPass(), (Names{"B", "A", "C"}));
    d->SetEnabled(true);
    EXPECT_EQ(RenderPass(), (Names{"B", "D", "A", "C"}));
    EXPECT_TRUE(GetRenderManager()->GetOffscreenCameras().empty());
}

TEST_F(RenderManagerTest, ChangesMadeByCallbacksDuringAPassApplyAtItsEnd)
{
    Camera* first = MakeRecordedCamera("First", 0.0f);
    Camera* second = MakeRecordedCamera("Second", 1.0f);
    Camera* third = MakeRecordedCamera("Third", 2.0f);
    Camera* late = MakeRecordedCamera("Late", -5.0f);
    ASSERT_TRUE(first && second && third && late);
    late->SetEnabled(false);
    Camera* made = nullptr;
    RecorderOf(*first).action = [&] {
        // Disabled before its turn: not rendered in this pass.
        second->SetEnabled(false);
        // Enabled or made during the pass: rendered from the next pass on.
        late->SetEnabled(true);
        made = MakeRecordedCamera("Made", 1.5f);
        third->SetDepth(-10.0f);
    };
    EXPECT_EQ(RenderPass(), (Names{"First", "Third"}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(RenderPass(), (Names{"Third", "Late", "First", "Made"}));
    EXPECT_EQ(OnscreenList().size(), 4u) << "the disabled camera left, the others are listed once";
}

TEST_F(RenderManagerTest, ACameraDestroyedDuringAPassIsSkippedAndDropped)
{
    Camera* first = MakeRecordedCamera("First", 0.0f);
    Camera* second = MakeRecordedCamera("Second", 1.0f);
    ASSERT_TRUE(first && second);
    GameObject* doomed = &second->GetGameObject();
    RecorderOf(*first).action = [&] { DestroyGameObjectHierarchy(*doomed); };
    EXPECT_EQ(RenderPass(), (Names{"First"}));
    EXPECT_EQ(OnscreenList(), (std::vector<InstanceID>{first->GetInstanceID()}));
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraMakesTheFirstOnscreenCameraCurrent)
{
    Camera* first = MakeRecordedCamera("First", 0.0f);
    Camera* second = MakeRecordedCamera("Second", 1.0f);
    ASSERT_TRUE(first && second);
    RenderPass();
    ASSERT_EQ(GetRenderManager()->GetCurrentCamera(), second);
    second->SetEnabled(false);
    EXPECT_EQ(GetRenderManager()->GetCurrentCamera(), first);
    first->SetEnabled(false);
    EXPECT_EQ(GetRenderManager()->GetCurrentCamera(), nullptr);
}

TEST_F(RenderManagerTest, ADisplayPassRendersOnlyTheCamerasOfThatActiveDisplay)
{
    Camera* main = MakeRecordedCamera("Main", 0.0f);
    Camera* second = MakeRecordedCamera("SecondDisplay", 1.0f);
    ASSERT_TRUE(main && second);
    second->SetTargetDisplay(1);
    EXPECT_EQ(RenderPass(0), (Names{"Main"}));
    EXPECT_EQ(RenderPass(1), Names{}) << "display 1 is not active";
    EXPECT_TRUE(GetRenderManager()->HasEnabledCameraOnDisplay(1));
    EXPECT_FALSE(GetRenderManager()->HasEnabledCameraOnDisplay(2));
    // Off-screen passes render only cameras with a target texture.
    Rendered().clear();
    GetRenderManager()->RenderOffscreenCameras();
    EXPECT_TRUE(Rendered().empty());
}

TEST_F(RenderManagerTest, ACameraMadeInvalidByItsPreRenderCallbackWarnsAndRendersAgainLater)
{
    Camera* camera = MakeRecordedCamera("Main", 0.0f);
    ASSERT_NE(camera, nullptr);
    RecorderOf(*camera).action = [&] { camera->SetNormalizedViewportRect(Rectf{0, 0, 0, 1}); };
    {
        LogCapture log;
        EXPECT_EQ(RenderPass(), (Names{"Main"}));
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, "After executing OnPreRender callback Camera is no longer valid to render.");
        EXPECT_EQ(entries[0].instanceID, camera->GetInstanceID());
    }
    // An invalid rectangle renders nothing, silently; a valid one renders again, not as "rendering".
    EXPECT_EQ(RenderPass(), Names{});
    camera->SetNormalizedViewportRect(Rectf{0, 0, 1, 1});
    LogCapture log;
    EXPECT_EQ(RenderPass(), (Names{"Main"}));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(camera->IsRendering());
}

TEST_F(RenderManagerTest, AResolutionChangeGivesImplicitAspectsTheNewScreenShape)
{
    Camera* implicit = MakeRecordedCamera("Implicit", 0.0f);
    Camera* fixed = MakeRecordedCamera("Fixed", 1.0f);
    ASSERT_TRUE(implicit && fixed);
    fixed->SetAspect(3.0f);
    EXPECT_FLOAT_EQ(implicit->GetAspect(), 800.0f / 600.0f);
    m_Screen.width = 400;
    m_Screen.height = 800;
    GetGlobalCallbackLists().screenResolutionChanged.Invoke(400, 800, false);
    EXPECT_FLOAT_EQ(implicit->GetAspect(), 0.5f);
    EXPECT_FLOAT_EQ(implicit->GetProjectionMatrix().Get(0, 0), 1.7320508f / 0.5f);
    EXPECT_EQ(fixed->GetAspect(), 3.0f);
}

TEST_F(RenderManagerTest, MotionVectorsNeedDepthAndTheHistoryShiftsOncePerFrame)
{
    Camera* plain = MakeRecordedCamera("Plain", 0.0f);
    Camera* moving = MakeRecordedCamera("Moving", 1.0f);
    ASSERT_TRUE(plain && moving);
    EXPECT_FALSE(GetRenderManager()->AnyCameraUsesMotionVectors());
    struct ModeCase
    {
        int mode;
        int stored;
        std::size_t warnings;
    };
    // Depth and normals (2) is not the depth texture: with motion vectors it gets depth too.
    for (const ModeCase& c : {ModeCase{4, 5, 1}, ModeCase{5, 5, 0}, ModeCase{6, 7, 1}, ModeCase{2, 2, 0}})
    {
        SCOPED_TRACE(c.mode);
        LogCapture log;
        moving->SetDepthTextureMode(c.mode);
        EXPECT_EQ(moving->GetDepthTextureMode(), c.stored);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), c.warnings);
        if (c.warnings != 0)
        {
            EXPECT_EQ(entries[0].message, "Motion vectors require depth texture. Adding this flag to depthTexureMode");
            EXPECT_EQ(entries[0].instanceID, moving->GetInstanceID());
        }
    }
    moving->SetDepthTextureMode(5);
    EXPECT_TRUE(GetRenderManager()->AnyCameraUsesMotionVectors());
    moving->SetEnabled(false);
    EXPECT_FALSE(GetRenderManager()->AnyCameraUsesMotionVectors()) << "a disabled camera asks for nothing";
    moving->SetEnabled(true);

    // Joining the manager started the history at the current view-projection (no device here, so
    // in the camera's own convention).
    Matrix4x4f current;
    MultiplyMatrices4x4(moving->GetProjectionMatrix(), moving->GetWorldToCameraMatrix(), current);
    EXPECT_TRUE(CompareApproximately(moving->GetPreviousViewProjectionMatrix(), current, 1e-6f));
    Matrix4x4f recorded;
    recorded.SetTranslate(Vector3f(1, 2, 3));
    moving->RecordViewProjectionMatrix(recorded);
    EXPECT_TRUE(CompareApproximately(moving->GetPreviousViewProjectionMatrix(), current, 1e-6f));
    GetRenderManager()->StorePreviousViewProjections();
    EXPECT_TRUE(CompareApproximately(moving->GetPreviousViewProjectionMatrix(), recorded, 0.0f));
}

TEST_F(RenderManagerTest, RenderObjectCallbacksRunOncePerRenderedCameraAfterItsScene)
{
    Camera* near = MakeRecordedCamera("near", 0.0f);
    Camera* far = MakeRecordedCamera("far", 1.0f);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    auto* recorder = static_cast<RenderObjectRecorder*>(AddComponent(near->GetGameObject(), "RenderObjectRecorder", nullptr));
    ASSERT_NE(recorder, nullptr);
    recorder->SetEnabled(true);

    EXPECT_EQ(RenderPass(), (Names{"near", "object after near", "far", "object after far"}));

    // A camera that its own pre-render callback disables still draws, but its frame ends there.
    RecorderOf(*far).action = [far]() { far->SetEnabled(false); };
    EXPECT_EQ(RenderPass(), (Names{"near", "object after near", "far"}));

    recorder->SetEnabled(false);
    EXPECT_EQ(RenderPass(), (Names{"near"}));
}
