// Command buffers executed for real on the OpenGL device over llvmpipe, without a camera: a render
// texture set as target, cleared, a mesh drawn into it with a material, and the result blitted into
// a second texture with a material and with the default copy; the previously bound target is bound
// again afterwards, and a pass the shader lacks draws nothing. The immediate mesh draw needs a
// successful Material.SetPass before it and draws with the pass that applied.

#include "Runtime/Camera/Tests/ImageBlitPixelFixture.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using guitest::Pixel;

constexpr int kSize = 8;

// A pass over clip-space positions: the colour of _Color.
SerializedPass UnlitPass()
{
    SerializedPass pass = shadertest::NormalPass("", "ALWAYS", shadertest::UnlitCode(), "");
    pass.m_Programs[1].m_SubPrograms[0].m_Channels.Bind(kShaderChannelVertex, 0);
    pass.m_State.culling.val = 0.0f;
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.zWrite.val = 0.0f;
    return pass;
}

// A blit pass sampling "_MainTex".
SerializedPass BlitPass(const std::string& fragment)
{
    return guitest::BlitPass(fragment, "uniform sampler2D _MainTex;\n");
}

class CommandBufferPixelTest : public guitest::ImageBlitPixelTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(Mesh::RegisterFactory());
        ImageBlitPixelTest::RegisterTestClasses();
    }

    void SetUp() override
    {
        ImageBlitPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        SetSharedMeshDataRelease([](SharedMeshData* data) { data->Release(); });
        m_Buffer = RenderingCommandBuffer::Create(kMemRenderer);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            m_Buffer->ReleaseTemporaryResources();
            m_Buffer->Release();
            dynamic_array<Object*> meshes(kMemTempAlloc);
            Object::FindObjectsOfType(TypeOf<Mesh>(), meshes, true);
            for (Object* mesh : meshes)
                DeleteObject(mesh);
            SetSharedMeshDataRelease(nullptr);
        }
        ImageBlitPixelTest::TearDown();
        AttachCoreClassFactory(43, nullptr, 0);
    }

    static RenderTexture* MakeTarget() { return MakeColorTarget(kSize, kSize); }

    // The left half of clip space.
    Mesh* MakeLeftHalf()
    {
        auto* mesh =
            static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f corners[4] = {{-1.0f, -1.0f, 0}, {-1.0f, 1.0f, 0}, {0.0f, 1.0f, 0}, {0.0f, -1.0f, 0}};
        const std::uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetVertices(corners, 4));
        EXPECT_TRUE(mesh->SetIndices16(triangles, 6, 0, kMeshTopologyTriangles));
        return mesh;
    }

    Material* MakeRed()
    {
        Shader* shader =
            MakeShader("Test/CommandRed",
                       {shadertest::Property("_Color", kSerializedPropVector, 1.0f, 0.0f, 0.0f, 1.0f)},
                       {shadertest::SubShaderOf(0, {UnlitPass()})});
        return Material::CreateMaterial(shader, 0);
    }

    void Execute()
    {
        m_Buffer->ExecuteCommandBuffer(*GetGlobalShaderPassContext(), CommandBufferCameraTargets(), 0,
                                       nullptr);
        m_Buffer->ReleaseTemporaryResources();
    }

    static RenderTargetRef Of(RenderTexture* texture)
    {
        return RenderTargetRef{texture->GetInstanceID(), 20, -1};
    }

    RenderingCommandBuffer* m_Buffer = nullptr;
};

const Pixel kRed = {255, 0, 0, 255};
const Pixel kBlue = {0, 0, 255, 255};

TEST_F(CommandBufferPixelTest, ATargetIsClearedDrawnIntoAndBlittedAndThePreviousTargetComesBack)
{
    MakeGUIShader("Hidden/BlitCopy", {BlitPass("c = texture(_MainTex, uv);")});
    Shader* swap = MakeGUIShader("Test/SwapRedBlue", {BlitPass("c = texture(_MainTex, uv).bgra;")});
    Material* swapMaterial = Material::CreateMaterial(swap, 0);
    RenderTexture* drawn = MakeTarget();
    RenderTexture* swapped = MakeTarget();
    RenderTexture* copied = MakeTarget();
    RenderTexture* previous = MakeTarget();
    Matrix4x4f identity;
    identity.SetIdentity();
    const float blue[4] = {0, 0, 1, 1};
    const float one[2] = {1, 1};
    const float zero[2] = {0, 0};
    m_Buffer->AddSetRenderTarget(Of(drawn), 0, -1, 0);
    m_Buffer->AddClearRenderTarget(true, true, blue, 1.0f);
    m_Buffer->AddDrawMesh(MakeLeftHalf(), identity, MakeRed(), 0, 0, nullptr);
    m_Buffer->AddBlit(Of(drawn), Of(swapped), swapMaterial, 0, one, zero);
    m_Buffer->AddBlit(Of(drawn), Of(copied), nullptr, -1, one, zero);
    ASSERT_TRUE(RenderTexture::SetActive(previous));
    LogCapture log;
    Execute();
    EXPECT_EQ(RenderTexture::GetActive(0), previous) << "the target bound before the run";
    EXPECT_EQ(PixelOf(drawn, 1, 4), kRed) << "the mesh's half";
    EXPECT_EQ(PixelOf(drawn, 6, 4), kBlue) << "the cleared half";
    EXPECT_EQ(PixelOf(swapped, 1, 4), kBlue) << "the material blit swapped red and blue";
    EXPECT_EQ(PixelOf(swapped, 6, 4), kRed);
    EXPECT_EQ(PixelOf(copied, 1, 4), kRed) << "the default blit copies";
    EXPECT_EQ(PixelOf(copied, 6, 4), kBlue);
    EXPECT_EQ(log.Output(), "");
}

TEST_F(CommandBufferPixelTest, APassTheShaderLacksAndADestroyedMeshDrawNothing)
{
    RenderTexture* target = MakeTarget();
    Matrix4x4f identity;
    identity.SetIdentity();
    const float blue[4] = {0, 0, 1, 1};
    Mesh* gone = MakeLeftHalf();
    Material* red = MakeRed();
    m_Buffer->AddSetRenderTarget(Of(target), 0, -1, 0);
    m_Buffer->AddClearRenderTarget(false, true, blue, 1.0f);
    m_Buffer->AddDrawMesh(MakeLeftHalf(), identity, red, 0, 5, nullptr);
    m_Buffer->AddDrawMesh(gone, identity, red, 0, 0, nullptr);
    DeleteObject(gone);
    LogCapture log;
    Execute();
    EXPECT_EQ(PixelOf(target, 1, 4), kBlue);
    EXPECT_NE(log.Output().find("RenderingCommandBuffer: invalid pass index 5 in DrawMesh"),
              std::string::npos)
        << log.Output();
}
TEST_F(CommandBufferPixelTest, DrawMeshNowNeedsASuccessfulSetPassAndDrawsWithIt)
{
    RenderTexture* target = MakeTarget();
    Mesh* mesh = MakeLeftHalf();
    Material* red = MakeRed();
    Matrix4x4f identity;
    identity.SetIdentity();
    ASSERT_TRUE(RenderTexture::SetActive(target));
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    ShaderPassContext& context = *GetGlobalShaderPassContext();

    RecordScriptSetPass(0, -1);
    {
        LogCapture log;
        DrawMeshNow(*mesh, 0, identity, 1);
        EXPECT_NE(log.Output().find("DrawMesh requires material.SetPass before!"), std::string::npos)
            << log.Output();
    }
    {
        LogCapture log;
        RecordScriptSetPass(red->GetInstanceID(), red->SetPass(5, context, 0, 1));
        DrawMeshNow(*mesh, 0, identity, 1);
        EXPECT_NE(log.Output().find("DrawMesh requires a successful material.SetPass before!"),
                  std::string::npos)
            << log.Output();
    }
    EXPECT_EQ(PixelOf(target, 1, 4), kBlue);

    ASSERT_TRUE(RenderTexture::SetActive(target));
    const int channels = red->SetPass(0, context, 0, 1);
    ASSERT_NE(channels, -1);
    RecordScriptSetPass(red->GetInstanceID(), channels);
    DrawMeshNow(*mesh, -1, identity, 1);
    EXPECT_EQ(PixelOf(target, 1, 4), kRed);
    EXPECT_EQ(PixelOf(target, 6, 4), kBlue);
    RecordScriptSetPass(0, -1);
}
} // namespace
