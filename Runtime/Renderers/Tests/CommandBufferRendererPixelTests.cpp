// A command buffer's DrawRenderer executed for real on the OpenGL device over llvmpipe: the mesh
// renderer's own node, prepared by the renderers' library, draws its mesh with the command's
// material; a statically batched renderer draws its own sub-mesh of the combined mesh; a renderer
// destroyed after recording, and a pass the shader lacks, draw nothing.

#include <string>

#include "Runtime/Camera/Tests/ImageBlitPixelFixture.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Renderers/CommandBufferRendererDrawing.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/Renderers/MeshRenderer.h"

namespace
{
using guitest::Pixel;

constexpr int kSize = 8;
constexpr ClassID kMeshClassID = 43;
constexpr ClassID kMeshRendererClassID = 23;

const Pixel kRed = {255, 0, 0, 255};
const Pixel kBlue = {0, 0, 255, 255};

SerializedPass UnlitPass()
{
    SerializedPass pass = shadertest::NormalPass("", "ALWAYS", shadertest::UnlitCode(), "");
    pass.m_Programs[1].m_SubPrograms[0].m_Channels.Bind(kShaderChannelVertex, 0);
    pass.m_State.culling.val = 0.0f;
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.zWrite.val = 0.0f;
    return pass;
}

class CommandBufferRendererPixelTest : public guitest::ImageBlitPixelTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(Mesh::RegisterFactory());
        ASSERT_TRUE(AttachCoreClassFactory(kMeshRendererClassID, &ProduceClassObject<MeshRenderer>,
                                           static_cast<std::int32_t>(sizeof(MeshRenderer))));
        ImageBlitPixelTest::RegisterTestClasses();
    }

    void SetUp() override
    {
        ImageBlitPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        SetSharedMeshDataRelease([](SharedMeshData* data) { data->Release(); });
        InstallCommandBufferRendererDrawing();
        m_Buffer = RenderingCommandBuffer::Create(kMemRenderer);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Buffer->Release();
            for (const TypeInfo* type : {TypeOf<MeshRenderer>(), TypeOf<Mesh>()})
            {
                dynamic_array<Object*> left(kMemTempAlloc);
                Object::FindObjectsOfType(type, left, true);
                for (Object* object : left)
                    DeleteObject(object);
            }
            SetSharedMeshDataRelease(nullptr);
        }
        UninstallCommandBufferRendererDrawing();
        ImageBlitPixelTest::TearDown();
        AttachCoreClassFactory(kMeshClassID, nullptr, 0);
        AttachCoreClassFactory(kMeshRendererClassID, nullptr, 0);
    }

    RenderTexture* MakeTarget()
    {
        auto* texture = static_cast<RenderTexture*>(
            ProduceObject(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetWidth(kSize);
        texture->SetHeight(kSize);
        texture->SetDepthFormat(kRTDepthNone);
        texture->AwakeFromLoad(0);
        return texture;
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

    Material* MakeRed()
    {
        Shader* shader =
            MakeShader("Test/RendererRed",
                       {shadertest::Property("_Color", kSerializedPropVector, 1.0f, 0.0f, 0.0f, 1.0f)},
                       {shadertest::SubShaderOf(0, {UnlitPass()})});
        return Material::CreateMaterial(shader, 0);
    }

    // Clears the target blue, then draws the renderer's sub-mesh with the pass.
    std::string DrawInto(RenderTexture* target, Object* renderer, Material* material, int subMesh, int pass)
    {
        const float blue[4] = {0, 0, 1, 1};
        m_Buffer->Clear();
        m_Buffer->AddSetRenderTarget(RenderTargetRef{target->GetInstanceID(), 20, -1}, 0, -1, 0);
        m_Buffer->AddClearRenderTarget(false, true, blue, 1.0f);
        m_Buffer->AddDrawRenderer(renderer, material, subMesh, pass);
        LogCapture log;
        m_Buffer->ExecuteCommandBuffer(*GetGlobalShaderPassContext(), CommandBufferCameraTargets(), 0,
                                       nullptr);
        m_Buffer->ReleaseTemporaryResources();
        return log.Output();
    }

    RenderingCommandBuffer* m_Buffer = nullptr;
};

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
    m_Buffer->AddSetRenderTarget(RenderTargetRef{target->GetInstanceID(), 20, -1}, 0, -1, 0);
    m_Buffer->AddClearRenderTarget(false, true, blue, 1.0f);
    m_Buffer->AddDrawRenderer(gone, red, 0, 0);
    DeleteObject(gone);
    m_Buffer->ExecuteCommandBuffer(*GetGlobalShaderPassContext(), CommandBufferCameraTargets(), 0, nullptr);
    EXPECT_EQ(PixelOf(target, 1, 4), kBlue);

    const std::string log = DrawInto(target, MakeRenderer(mesh), red, 0, 4);
    EXPECT_NE(log.find("RenderingCommandBuffer: invalid pass index 4 in DrawRenderer"), std::string::npos) << log;
    EXPECT_EQ(PixelOf(target, 1, 4), kBlue);
}
} // namespace
