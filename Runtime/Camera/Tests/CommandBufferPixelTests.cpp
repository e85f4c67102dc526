// Command buffers executed for real on the OpenGL device over llvmpipe, without a camera: a render
// texture set as target, cleared, a mesh drawn into it with a material, and the result blitted into
// a second texture with a material and with the default copy; the previously bound target is bound
// again afterwards, and a pass the shader lacks draws nothing. The immediate mesh draw needs a
// successful Material.SetPass before it and draws with the pass that applied.

#include <string>

#include "Runtime/Camera/Tests/CommandBufferPixelFixture.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using guitest::Pixel;

// A pass drawing each instance where its world matrix of the instancing buffer puts it, in its own
// colour of the buffer: four slots, so more instances draw in pieces.
SerializedPass InstancedPass()
{
    const std::string code =
        "#version 330\nuniform mat4 moxel_MatrixVP;\nuniform float moxel_BaseInstanceID;\n"
        "layout(std140) uniform MoxelInstancingBuffer { mat4 moxel_ObjectToWorldArray[4]; vec4 _Color[4]; };\n"
        "#ifdef VERTEX\nin vec3 in_POSITION0;\nflat out int slot;\n"
        "void main() { slot = gl_InstanceID + int(moxel_BaseInstanceID);\n"
        "  gl_Position = moxel_MatrixVP * (moxel_ObjectToWorldArray[slot] * vec4(in_POSITION0, 1.0)); }\n"
        "#endif\n#ifdef FRAGMENT\nflat in int slot;\nout vec4 c;\nvoid main() { c = _Color[slot]; }\n#endif\n";
    SerializedPass pass = shadertest::NormalPass("", "ALWAYS", code, "");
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

class CommandBufferPixelTest : public commandbuffertest::CommandBufferPixelTest
{
protected:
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

    // A square of two by two pixels in the target's lower left corner.
    Mesh* MakeCornerSquare()
    {
        auto* mesh =
            static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f corners[4] = {{-1.0f, -1.0f, 0}, {-1.0f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, -1.0f, 0}};
        const std::uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetVertices(corners, 4));
        EXPECT_TRUE(mesh->SetIndices16(triangles, 6, 0, kMeshTopologyTriangles));
        return mesh;
    }

    // A material of the instanced pass, its own colour grey.
    Material* MakeInstanced(bool instancing)
    {
        Shader* shader =
            MakeShader("Test/CommandInstanced",
                       {shadertest::Property("_Color", kSerializedPropVector, 0.5f, 0.5f, 0.5f, 1.0f)},
                       {shadertest::SubShaderOf(0, {InstancedPass()})});
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetEnableInstancing(instancing);
        return material;
    }
};

using commandbuffertest::kBlue;
using commandbuffertest::kRed;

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

// Six instances through a four-slot instancing buffer: two draws, each instance in the 2 x 2 block
// its matrix moves the square to and in its colour of the property block, the fifth and sixth from
// the second draw's own slices of the arrays; with only four colours given, the last two take the
// material's colour.
TEST_F(CommandBufferPixelTest, DrawMeshInstancedDrawsEveryInstanceWithItsOwnMatrixAndColour)
{
    const Pixel kColours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                               {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    Matrix4x4f matrices[6];
    Vector4f colours[6];
    for (int i = 0; i < 6; ++i)
    {
        matrices[i].SetIdentity();
        matrices[i].Get(0, 3) = 0.5f * static_cast<float>(i % 4);
        matrices[i].Get(1, 3) = 0.5f * static_cast<float>(i / 4);
        colours[i] = Vector4f(kColours[i][0] / 255.0f, kColours[i][1] / 255.0f, kColours[i][2] / 255.0f, 1.0f);
    }
    const int colourName = PropertyNameToID("_Color");
    for (const int given : {6, 4})
    {
        SCOPED_TRACE(given);
        RenderTexture* target = MakeTarget();
        Material* material = MakeInstanced(true);
        ShaderPropertyStore block(kMemTempAlloc);
        block.SetArray(colourName, kShaderPropVector, colours, given);
        const float black[4] = {0, 0, 0, 1};
        m_Buffer->Clear();
        m_Buffer->AddSetRenderTarget(Of(target), 0, -1, 0);
        m_Buffer->AddClearRenderTarget(false, true, black, 1.0f);
        m_Buffer->AddDrawMeshInstanced(MakeCornerSquare(), 0, material, 0, matrices, 6, &block);
        LogCapture log;
        Execute();
        for (int i = 0; i < 6; ++i)
        {
            const Pixel expected = i < given ? kColours[i] : Pixel{128, 128, 128, 255};
            EXPECT_EQ(PixelOf(target, 2 * (i % 4) + 1, 2 * (i / 4) + 1), expected) << "instance " << i;
        }
        EXPECT_EQ(PixelOf(target, 1, 5), (Pixel{0, 0, 0, 255})) << "no instance there";
        EXPECT_EQ(log.Output(), "");
    }
}

TEST_F(CommandBufferPixelTest, DrawMeshInstancedNeedsAMaterialThatEnablesInstancing)
{
    RenderTexture* target = MakeTarget();
    Material* material = MakeInstanced(false);
    Matrix4x4f identity;
    identity.SetIdentity();
    const float black[4] = {0, 0, 0, 1};
    m_Buffer->AddSetRenderTarget(Of(target), 0, -1, 0);
    m_Buffer->AddClearRenderTarget(false, true, black, 1.0f);
    m_Buffer->AddDrawMeshInstanced(MakeCornerSquare(), 0, material, 0, &identity, 1, nullptr);
    LogCapture log;
    Execute();
    EXPECT_EQ(PixelOf(target, 1, 1), (Pixel{0, 0, 0, 255}));
    EXPECT_NE(log.Output().find("CommandBuffer: material 'Test/CommandInstanced' cannot be used with "
                                "DrawMeshInstanced because it doesn't enable instancing."),
              std::string::npos)
        << log.Output();
}
} // namespace
