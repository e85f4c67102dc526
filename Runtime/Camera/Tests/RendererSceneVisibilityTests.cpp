// Cameras cull the renderer scene when they render: renderers are told once when some camera first
// sees them and, at the start of the frame after the first frame no camera saw them, that they
// became invisible. Intermediate renderers (mesh draws for one frame) are culled from the scene's
// list by every camera and from a camera's own list by that camera alone; the camera's list is
// gone after it renders, the scene's at the frame's end, and a mesh destroyed in between leaves the
// renderer drawing nothing. An instanced draw is one renderer whose bounds enclose its instances.

#include <gtest/gtest.h>

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/CameraTestFixture.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Renderers/RenderNodePreparation.h"
#include "Runtime/Renderers/RendererMessages.h"
#include "Runtime/Renderers/Tests/MeshRendererTestFixture.h"

using rendertest::BoxRenderer;
using rendertest::NearBox;

namespace
{
// Counts the visibility messages its game object's renderer sends.
class VisibilityRecorder : public Component
{
public:
    explicit VisibilityRecorder(MemLabelIdentifier label) : Component(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;
    int becameVisible = 0;
    int becameInvisible = 0;
};

void RecordBecameVisible(Object* receiver, std::int32_t, MessageData&)
{
    ++static_cast<VisibilityRecorder*>(receiver)->becameVisible;
}

void RecordBecameInvisible(Object* receiver, std::int32_t, MessageData&)
{
    ++static_cast<VisibilityRecorder*>(receiver)->becameInvisible;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

class RendererSceneVisibilityTest : public rendertest::MeshRendererTest
{
protected:
    void SetUp() override
    {
        CreateRendererScene();
        CreateIntermediateRendererPools();
        MeshRendererTest::SetUp();
        SetScreenManager(&m_Screen);
        CreateGlobalShaderPassContext(false);
    }

    void TearDown() override
    {
        DestroyGlobalShaderPassContext();
        SetScreenManager(nullptr);
        MeshRendererTest::TearDown();
        EXPECT_EQ(Scene().GetNodeCount(), 0);
        DestroyRendererScene();
        DestroyIntermediateRendererPools();
    }

    void AttachClasses() override
    {
        MeshRendererTest::AttachClasses();
        ASSERT_TRUE(Camera::RegisterFactory());
    }

    void DetachClasses() override
    {
        AttachCoreClassHooks(20, nullptr, nullptr, nullptr);
        AttachCoreClassFactory(20, nullptr, 0);
        AttachCoreClassHooks(30, nullptr, nullptr, nullptr);
        MeshRendererTest::DetachClasses();
    }

    void RegisterTestClasses() override
    {
        MeshRendererTest::RegisterTestClasses();
        TypeRegistrationRecord record;
        record.base = TypeOf<Component>();
        record.factory = &ProduceClassObject<VisibilityRecorder>;
        record.name = "VisibilityRecorder";
        record.classID = 9603;
        record.size = sizeof(VisibilityRecorder);
        record.storage = &VisibilityRecorder::s_Type;
        GetTypeRegistry()->RegisterClass(&record);
    }

    void RegisterMessages(MessageHandler& handler) override
    {
        MeshRendererTest::RegisterMessages(handler);
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<VisibilityRecorder>(), kOnBecameVisible,
                                                    &RecordBecameVisible, nullptr));
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<VisibilityRecorder>(), kOnBecameInvisible,
                                                    &RecordBecameInvisible, nullptr));
    }

    static RendererScene& Scene() { return *GetRendererScene(); }

    // A renderer at the position (a point box), with a recorder beside it.
    BoxRenderer* MakeBox(const char* name, const Vector3f& position, int layer = 0)
    {
        GameObject* go = Make(name);
        if (go == nullptr)
            return nullptr;
        go->SetLayer(layer);
        TransformOf(*go).SetLocalPosition(position);
        AddComponent(*go, "VisibilityRecorder", nullptr);
        return static_cast<BoxRenderer*>(AddComponent(*go, "BoxRenderer", nullptr));
    }

    static VisibilityRecorder& RecorderOf(Renderer& renderer)
    {
        return *renderer.GetGameObject().QueryComponent<VisibilityRecorder>();
    }

    // A camera at the origin looking along +z.
    Camera* MakeCamera(const char* name)
    {
        GameObject* go = Make(name, "Camera");
        return go != nullptr ? go->QueryComponent<Camera>() : nullptr;
    }

    // The frame as the player runs it: the scene's per-frame pass, the cameras' renders, then the
    // frame's renderers cleared.
    static void RunFrameStart()
    {
        const PlayerLoopFunction step = GetPlayerLoopCallbacks().UpdateRendererScene;
        ASSERT_NE(step, nullptr) << "the renderer scene puts its pass into the loop";
        step();
    }
    static void RenderCameras() { GetRenderManager()->RenderCameras(0); }
    static void RunFrameEnd()
    {
        const PlayerLoopFunction step = GetPlayerLoopCallbacks().ClearFrameRenderers;
        ASSERT_NE(step, nullptr) << "the renderer scene clears the frame's renderers in the loop";
        step();
    }
    static void Frame()
    {
        RunFrameStart();
        RenderCameras();
        RunFrameEnd();
    }

    cameratest::FixedScreen m_Screen;
};
} // namespace

TEST_F(RendererSceneVisibilityTest, RenderersHearOnceThatTheyBecameVisibleAndAFrameLaterThatTheyBecameInvisible)
{
    Camera* first = MakeCamera("First");
    Camera* second = MakeCamera("Second");
    BoxRenderer* ahead = MakeBox("Ahead", Vector3f(0, 0, 10));
    BoxRenderer* behind = MakeBox("Behind", Vector3f(0, 0, -10));
    BoxRenderer* aside = MakeBox("Aside", Vector3f(200, 0, 10));
    BoxRenderer* masked = MakeBox("Masked", Vector3f(0, 1, 10), 8);
    ASSERT_TRUE(first && second && ahead && behind && aside && masked);
    first->SetCullingMask(~(1u << 8));
    second->SetCullingMask(~(1u << 8));

    Frame();
    EXPECT_EQ(RecorderOf(*ahead).becameVisible, 1) << "two cameras saw it: told once";
    EXPECT_TRUE(ahead->IsVisibleInScene());
    for (BoxRenderer* unseen : {behind, aside, masked})
    {
        EXPECT_EQ(RecorderOf(*unseen).becameVisible, 0) << unseen->GetGameObject().GetName();
        EXPECT_FALSE(unseen->IsVisibleInScene());
    }

    Frame();
    EXPECT_EQ(RecorderOf(*ahead).becameVisible, 1) << "seen in consecutive frames: nothing new";
    EXPECT_EQ(RecorderOf(*ahead).becameInvisible, 0);

    // Frame N: no camera sees it any more.
    first->SetCullingMask(0);
    second->SetCullingMask(0);
    Frame();
    EXPECT_EQ(RecorderOf(*ahead).becameInvisible, 0) << "told at the start of the next frame";
    EXPECT_TRUE(ahead->IsVisibleInScene());
    RunFrameStart();
    EXPECT_EQ(RecorderOf(*ahead).becameInvisible, 1);
    EXPECT_FALSE(ahead->IsVisibleInScene());
    RunFrameStart();
    EXPECT_EQ(RecorderOf(*ahead).becameInvisible, 1) << "once";

    // Seen again: told again.
    first->SetCullingMask(0xFFFFFFFFu);
    RenderCameras();
    EXPECT_EQ(RecorderOf(*ahead).becameVisible, 2);
    EXPECT_EQ(RecorderOf(*masked).becameVisible, 1) << "the first camera's mask now holds layer 8";

    // A visible renderer that leaves the scene is told at once.
    masked->SetEnabled(false);
    EXPECT_EQ(RecorderOf(*masked).becameInvisible, 1);
    EXPECT_FALSE(masked->IsVisibleInScene());
}

TEST_F(RendererSceneVisibilityTest, ACameraDisabledByItsPreCullScriptNeitherCullsNorRenders)
{
    Camera* camera = MakeCamera("Camera");
    BoxRenderer* ahead = MakeBox("Ahead", Vector3f(0, 0, 10));
    ASSERT_TRUE(camera && ahead);
    SceneCullResults results;
    ASSERT_TRUE(camera->Cull(results, 0));
    ASSERT_EQ(results.output.visible[kDynamicSceneNodes].count, 1);
    EXPECT_EQ(results.output.visible[kDynamicSceneNodes].indices[0], ahead->GetSceneHandle());

    camera->SetEnabled(false);
    SceneCullResults none;
    EXPECT_FALSE(camera->Cull(none, 0));
    EXPECT_TRUE(camera->Cull(none, kCameraCullStandalone)) << "a stand-alone cull runs all the same";
}

TEST_F(RendererSceneVisibilityTest, IntermediateMeshDrawsAreCulledForOneFrameThenDestroyed)
{
    Camera* camera = MakeCamera("Camera");
    Camera* other = MakeCamera("Other");
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(camera && other && mesh);

    // For every camera: one ahead, one behind. For the first camera only: one ahead.
    MeshIntermediateRenderer* ahead =
        AddMeshIntermediateRenderer(Translation(0, 0, 10), mesh, 0, 40, 1, true, 7, nullptr);
    MeshIntermediateRenderer* behind =
        AddMeshIntermediateRenderer(Translation(0, 0, -20), mesh, 0, 0, 1, true, 1, nullptr);
    MeshIntermediateRenderer* own = AddMeshIntermediateRenderer(Translation(0, 0, 10), mesh, 0, 0, 0, false, 0, camera);
    ASSERT_TRUE(ahead && behind && own);
    EXPECT_EQ(ahead->GetLayer(), 0) << "layers of 32 and above become 0";
    EXPECT_EQ(ahead->GetLayerMask(), 1u);
    EXPECT_EQ(ahead->GetSubMeshIndex(), 0) << "a sub-mesh outside the mesh's becomes 0";
    EXPECT_EQ(behind->GetSubMeshIndex(), 1);
    EXPECT_TRUE(ahead->IsVisibleInScene()) << "visible for its whole life";
    EXPECT_TRUE(ahead->GetReceiveShadows());
    EXPECT_EQ(ahead->GetRendererType(), kRendererTypeIntermediate);
    // The mesh spans (-1, 0, 0) to (2, 4, 6); moved 10 along z.
    EXPECT_TRUE(NearBox(rendertest::MinMax(Vector3f(-1, 0, 10), Vector3f(2, 4, 16)),
                        ahead->GetStoredTransformInfo().worldAABB));
    ASSERT_EQ(Scene().GetIntermediateNodes().GetNodeCount(), 2u);
    ASSERT_EQ(camera->GetIntermediateRenderers().GetNodeCount(), 1u);
    EXPECT_TRUE(NearBox(ahead->GetStoredTransformInfo().worldAABB, Scene().GetIntermediateNodes().GetNodeBounds(0)));
    EXPECT_EQ(Scene().GetIntermediateNodes().GetNode(0).GetShadowCastingMode(), 1u);
    EXPECT_EQ(camera->GetIntermediateRenderers().GetNode(0).GetShadowCastingMode(), 0u);

    SceneCullResults results;
    ASSERT_TRUE(camera->Cull(results, 0));
    ASSERT_EQ(results.output.visible[kSceneIntermediateNodes].count, 1);
    EXPECT_EQ(results.output.visible[kSceneIntermediateNodes].indices[0], 0) << "the one ahead";
    EXPECT_EQ(results.output.visible[kCameraIntermediateNodes].count, 1);
    SceneCullResults otherResults;
    ASSERT_TRUE(other->Cull(otherResults, 0));
    EXPECT_EQ(otherResults.output.visible[kSceneIntermediateNodes].count, 1);
    EXPECT_EQ(otherResults.output.visible[kCameraIntermediateNodes].count, 0) << "not the first camera's own";

    // The cameras render: the first camera's own draw is gone, the frame's draws stay until the
    // frame ends.
    RunFrameStart();
    RenderCameras();
    EXPECT_EQ(camera->GetIntermediateRenderers().GetNodeCount(), 0u);
    EXPECT_EQ(Scene().GetIntermediateNodes().GetNodeCount(), 2u);
    RunFrameEnd();
    EXPECT_EQ(Scene().GetIntermediateNodes().GetNodeCount(), 0u);
    EXPECT_TRUE(mesh->GetIntermediateUsers().IsEmpty()) << "destroyed renderers left the mesh's users";

    // Next frame: nothing is left to cull.
    ASSERT_TRUE(camera->Cull(results, 0));
    EXPECT_EQ(results.output.visible[kSceneIntermediateNodes].count, 0);
}

TEST_F(RendererSceneVisibilityTest, CamerasThatDoNotRenderStillLoseTheirOwnDrawsAtTheBatchModeStep)
{
    Camera* camera = MakeCamera("Camera");
    Camera* other = MakeCamera("Other");
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(camera && other && mesh);
    ASSERT_TRUE(AddMeshIntermediateRenderer(Translation(0, 0, 10), mesh, 0, 0, 1, true, 0, camera));
    ASSERT_TRUE(AddMeshIntermediateRenderer(Translation(0, 0, 10), mesh, 0, 0, 1, true, 0, other));
    ASSERT_TRUE(AddMeshIntermediateRenderer(Translation(0, 0, 10), mesh, 0, 0, 1, true, 0, nullptr));

    // What batch mode does in place of rendering: each camera's own draws go, the frame's stay
    // until the frame ends.
    GetRenderManager()->ClearCameraIntermediateRenderers();
    EXPECT_EQ(camera->GetIntermediateRenderers().GetNodeCount(), 0u);
    EXPECT_EQ(other->GetIntermediateRenderers().GetNodeCount(), 0u);
    EXPECT_EQ(Scene().GetIntermediateNodes().GetNodeCount(), 1u);
    RunFrameEnd();
    EXPECT_TRUE(mesh->GetIntermediateUsers().IsEmpty()) << "every renderer was destroyed";
}

TEST_F(RendererSceneVisibilityTest, AMeshDestroyedBeforeItsDrawLeavesTheRendererWithoutAMesh)
{
    Mesh* mesh = MakeMesh();
    ASSERT_NE(mesh, nullptr);
    MeshIntermediateRenderer* first = AddMeshIntermediateRenderer(Translation(0, 0, 10), mesh, 0, 0, 1, true, 0, nullptr);
    MeshIntermediateRenderer* second = AddMeshIntermediateRenderer(Translation(0, 0, 5), mesh, 0, 0, 1, true, 0, nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetMesh(), mesh);
    DestroyMesh(mesh);
    EXPECT_EQ(first->GetMesh(), nullptr);
    EXPECT_EQ(second->GetMesh(), nullptr);
    RunFrameEnd();
    EXPECT_EQ(Scene().GetIntermediateNodes().GetNodeCount(), 0u);

    // Without a mesh a draw has empty bounds at its matrix.
    MeshIntermediateRenderer* meshless =
        AddMeshIntermediateRenderer(Translation(1, 2, 3), nullptr, 0, 0, 1, true, 5, nullptr);
    ASSERT_NE(meshless, nullptr);
    EXPECT_EQ(meshless->GetSubMeshIndex(), 5) << "no check without a mesh";
    EXPECT_TRUE(NearBox(AABB(Vector3f(1, 2, 3), Vector3f(0, 0, 0)), meshless->GetStoredTransformInfo().worldAABB));
}

TEST_F(RendererSceneVisibilityTest, AnInstancedDrawsBoundsEncloseEveryInstanceAndItsNodeHoldsTheInstances)
{
    Camera* camera = MakeCamera("Camera");
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(camera && mesh);
    // The mesh spans (-1, 0, 0) to (2, 4, 6); three instances 10 apart along x, in front of the camera.
    const Matrix4x4f matrices[3] = {Translation(-10, 0, 20), Translation(0, 0, 20), Translation(10, 0, 20)};
    InstancedMeshIntermediateRenderer* instanced =
        InstancedMeshIntermediateRenderer::Create(*mesh, 1, 0, 1, true, 40, nullptr, matrices, 3, nullptr);
    ASSERT_NE(instanced, nullptr);
    const TransformInfo& transform = instanced->GetStoredTransformInfo();
    EXPECT_TRUE(rendertest::MatricesEqual(transform.worldMatrix, Translation(0.5f, 2, 23)))
        << "a translation to the centre of all instances";
    EXPECT_TRUE(NearBox(AABB(Vector3f(0, 0, 0), Vector3f(11.5f, 2, 3)), transform.localAABB));
    EXPECT_TRUE(NearBox(rendertest::MinMax(Vector3f(-11, 0, 20), Vector3f(12, 4, 26)), transform.worldAABB));
    EXPECT_EQ(instanced->GetLayer(), 0);
    EXPECT_EQ(instanced->GetSubMeshIndex(), 1);
    ASSERT_NE(instanced->GetInstanceProperties(), nullptr);
    ASSERT_EQ(Scene().GetIntermediateNodes().GetNodeCount(), 1u);

    EXPECT_EQ(InstancedMeshIntermediateRenderer::Create(*mesh, 0, 0, 1, true, 0, nullptr, matrices, 0, nullptr), nullptr)
        << "no instance: nothing queued";
    EXPECT_EQ(Scene().GetIntermediateNodes().GetNodeCount(), 1u);

    SceneCullResults results;
    ASSERT_TRUE(camera->Cull(results, 0));
    ASSERT_EQ(results.output.visible[kSceneIntermediateNodes].count, 1);

    // Its node keeps its own reference on the instances, dropped by the node's clean-up.
    PageAllocator pages;
    pages.Initialize("InstancedNodes", kMemTempAlloc);
    {
        PageAllocatedBuffer buffer(&pages);
        dynamic_array<RenderNode> nodes(kMemTempAlloc);
        ASSERT_EQ(PrepareRenderNodeOfType(nodes, VisibleRendererEntry{instanced, &buffer}), 0);
        EXPECT_EQ(nodes[0].customData, instanced->GetInstanceProperties());
        EXPECT_EQ(instanced->GetInstanceProperties()->GetRefCount(), 2);
        EXPECT_EQ(nodes[0].geometryKey, mesh->GetMeshID());
        nodes[0].cleanupFunc(nodes[0]);
        EXPECT_EQ(instanced->GetInstanceProperties()->GetRefCount(), 1);

        // The mesh goes before the frame is drawn: no node.
        DestroyMesh(mesh);
        EXPECT_EQ(instanced->GetMesh(), nullptr);
        nodes.clear();
        EXPECT_EQ(PrepareRenderNodeOfType(nodes, VisibleRendererEntry{instanced, &buffer}), -1);
        buffer.Clear();
    }
    pages.ReleaseAll();
    RunFrameEnd();
    EXPECT_EQ(Scene().GetIntermediateNodes().GetNodeCount(), 0u);
}
