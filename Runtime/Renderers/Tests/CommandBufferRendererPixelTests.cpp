// A command buffer's DrawRenderer executed for real on the OpenGL device over llvmpipe: the mesh
// renderer's own node, prepared by the renderers' library, draws its mesh with the command's
// material; a statically batched renderer draws its own sub-mesh of the combined mesh; a renderer
// destroyed after recording, and a pass the shader lacks, draw nothing.

#include <string>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/Camera/Tests/CommandBufferPixelFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Renderers/CommandBufferRendererDrawing.h"
#include "Runtime/Renderers/MeshRenderer.h"

namespace
{
constexpr ClassID kMeshRendererClassID = 23;

class CommandBufferRendererPixelTest : public commandbuffertest::CommandBufferPixelTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(AttachCoreClassFactory(kMeshRendererClassID, &ProduceClassObject<MeshRenderer>,
                                           static_cast<std::int32_t>(sizeof(MeshRenderer))));
        CommandBufferPixelTest::RegisterTestClasses();
    }

    void SetUp() override
    {
        CommandBufferPixelTest::SetUp();
        if (!HasFatalFailure())
            InstallCommandBufferRendererDrawing();
    }

    void TearDown() override
    {
        // The renderers let go of their meshes before the meshes go.
        dynamic_array<Object*> renderers(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<MeshRenderer>(), renderers, true);
        for (Object* renderer : renderers)
            DeleteObject(renderer);
        UninstallCommandBufferRendererDrawing();
        CommandBufferPixelTest::TearDown();
        AttachCoreClassFactory(kMeshRendererClassID, nullptr, 0);
    }

    // Sub-mesh 0 covers the left half of clip space, sub-mesh 1 the right half.
    Mesh* MakeHalves()
    {
        auto* mesh =
            static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f corners[6] = {{-1.0f, -1.0f, 0}, {-1.0f, 1.0f, 0}, {0.0f, 1.0f, 0},
                                     {0.0f, -1.0f, 0},  {1.0f, 1.0f, 0},  {1.0f, -1.0f, 0}};
        const std::uint16_t left[6] = {0, 1, 2, 0, 2, 3};
        const std::uint16_t right[6] = {3, 2, 4, 3, 4, 5};
        EXPECT_TRUE(mesh->SetVertices(corners, 6));
        mesh->SetSubMeshCount(2, false);
        EXPECT_TRUE(mesh->SetIndices16(left, 6, 0, kMeshTopologyTriangles));
        EXPECT_TRUE(mesh->SetIndices16(right, 6, 1, kMeshTopologyTriangles));
        return mesh;
    }

    MeshRenderer* MakeRenderer(Mesh* mesh)
    {
        auto* renderer = static_cast<MeshRenderer*>(
            ProduceObject(TypeOf<MeshRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
        renderer->Reset();
        renderer->SetSharedMesh(mesh->GetInstanceID());
        return renderer;
    }

    // Clears the target blue, then draws the renderer's sub-mesh with the pass.
    std::string DrawInto(RenderTexture* target, Object* renderer, Material* material, int subMesh, int pass)
    {
        const float blue[4] = {0, 0, 1, 1};
        m_Buffer->Clear();
        m_Buffer->AddSetRenderTarget(Of(target), 0, -1, 0);
        m_Buffer->AddClearRenderTarget(false, true, blue, 1.0f);
        m_Buffer->AddDrawRenderer(renderer, material, subMesh, pass);
        LogCapture log;
        Execute();
        return log.Output();
    }
};

using commandbuffertest::kBlue;
using commandbuffertest::kRed;

TEST_F(CommandBufferRendererPixelTest, TheRenderersNodeDrawsItsMeshWithTheCommandsMaterial)
{
    Mesh* mesh = MakeHalves();
    MeshRenderer* renderer = MakeRenderer(mesh);
    Material* red = MakeRed();
    RenderTexture* target = MakeTarget();

    EXPECT_EQ(DrawInto(target, renderer, red, 0, 0), "");
    EXPECT_EQ(PixelOf(target, 1, 4), kRed) << "sub-mesh 0";
    EXPECT_EQ(PixelOf(target, 6, 4), kBlue);

    EXPECT_EQ(DrawInto(target, renderer, red, 1, -1), "") << "every pass";
    EXPECT_EQ(PixelOf(target, 1, 4), kBlue);
    EXPECT_EQ(PixelOf(target, 6, 4), kRed) << "sub-mesh 1";
}

TEST_F(CommandBufferRendererPixelTest, AStaticallyBatchedRendererDrawsWithinItsOwnSubMeshes)
{
    MeshRenderer* renderer = MakeRenderer(MakeHalves());
    renderer->SetStaticBatchInfo(1, 1);
    RenderTexture* target = MakeTarget();
    EXPECT_EQ(DrawInto(target, renderer, MakeRed(), 3, 0), "");
    EXPECT_EQ(PixelOf(target, 1, 4), kBlue);
    EXPECT_EQ(PixelOf(target, 6, 4), kRed) << "its one sub-mesh, the combined mesh's second";
}

TEST_F(CommandBufferRendererPixelTest, ADestroyedRendererAndAMissingPassDrawNothing)
{
    Mesh* mesh = MakeHalves();
    Material* red = MakeRed();
    RenderTexture* target = MakeTarget();

    MeshRenderer* gone = MakeRenderer(mesh);
    const float blue[4] = {0, 0, 1, 1};
    m_Buffer->AddSetRenderTarget(Of(target), 0, -1, 0);
    m_Buffer->AddClearRenderTarget(false, true, blue, 1.0f);
    m_Buffer->AddDrawRenderer(gone, red, 0, 0);
    DeleteObject(gone);
    Execute();
    EXPECT_EQ(PixelOf(target, 1, 4), kBlue);

    const std::string log = DrawInto(target, MakeRenderer(mesh), red, 0, 4);
    EXPECT_NE(log.find("RenderingCommandBuffer: invalid pass index 4 in DrawRenderer"), std::string::npos) << log;
    EXPECT_EQ(PixelOf(target, 1, 4), kBlue);
}
} // namespace
