// Passes applied for real on the OpenGL device over llvmpipe, read back pixel by pixel: an unlit
// pass colours a quad with its material colour, the pass's culling, colour mask and depth write
// change what lands in the target, a lit pass follows the light direction of the global
// properties, and a global keyword picks its variant.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLContextFixture.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/DeferredShaderWork.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Shaders/RuntimeShaderBuild.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderSubProgram.h"
#include "Runtime/Shaders/Tests/ShaderTestFixture.h"

using namespace shadertest;

namespace
{
constexpr const char* kMatrices = "#version 330\nuniform mat4 moxel_ObjectToWorld;\nuniform mat4 moxel_MatrixVP;\n";

// Position and normal, the quad at depth z facing the viewer (counter-clockwise seen from it).
std::string UnlitCode(const char* colour = "_Color")
{
    return std::string(kMatrices) + "uniform vec4 _Color;\n#ifdef VERTEX\nin vec3 in_POSITION0;\n" +
           "void main() { gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); }\n" +
           "#endif\n#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = " + colour + "; }\n#endif\n";
}

std::string LitCode()
{
    return std::string(kMatrices) +
           "uniform vec4 _Color;\nuniform vec4 _TestLightDir;\n#ifdef VERTEX\nin vec3 in_POSITION0;\n"
           "in vec3 in_NORMAL0;\nout vec3 n;\n"
           "void main() { n = in_NORMAL0; "
           "gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); }\n"
           "#endif\n#ifdef FRAGMENT\nin vec3 n;\nout vec4 c;\n"
           "void main() { c = vec4(_Color.rgb * max(0.0, dot(normalize(n), normalize(_TestLightDir.xyz))), 1.0); }\n"
           "#endif\n";
}

struct Vertex
{
    float position[3];
    float normal[3];
};

// The shader objects' fixture (persistent manager, classes, built-in resources) with the same
// offscreen core context as GLContextTest.
class ShaderGLContextTest : public ShaderTest
{
protected:
    void SetUp() override
    {
        ShaderTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_TRUE(m_Platform.Create(kWidth, kHeight, false, 0, 0)) << SDL_GetError();
        KeepDriverLibrariesLoaded();
        m_Platform.Install();
        SetForcedGLContextLevel(0);
    }
    void TearDown() override
    {
        SDLGLPlatform::Uninstall();
        m_Platform.Destroy();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ShaderTest::TearDown();
    }
    ScopedEnvironmentVariable m_Driver{"SDL_VIDEODRIVER", "offscreen"};
    SDLGLPlatform m_Platform;
};

// The OpenGL device over the context of Base, drawing into a framebuffer of its own.
template <class Base>
class PassPixelFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        InitPropertyNameTable();
        SetShaderPropertyNameInterner(&PropertyNameToID);
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLCore));
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
        SetRealGfxDevice(m_Device);
        SetShaderSubProgramDestroy(&DeleteShaderSubProgram);
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        CallLayerGLES& layer = m_Device->GetApi();
        m_Color = layer.CreateRenderbuffer(GL_RGBA8, kWidth, kHeight);
        m_Depth = layer.CreateRenderbuffer(GL_DEPTH_COMPONENT24, kWidth, kHeight);
        m_Framebuffer = layer.CreateFramebuffer(m_Color, m_Depth, false);
        layer.BindFramebuffer(kGLFramebufferDraw, m_Framebuffer);
        layer.BindFramebuffer(kGLFramebufferRead, m_Framebuffer);
        m_Device->SetViewport(RectInt{0, 0, kWidth, kHeight});
        ClearTarget();
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetProjectionMatrix(identity);
        m_Device->SetViewMatrix(identity);
        m_Device->SetWorldMatrix(identity);
        VertexDeclaration declaration = {};
        declaration.key.channels[0] = {0, 0, 0, 3};
        declaration.key.channels[1] = {0, 12, 0, 3};
        m_Declaration = m_Device->GetVertexDeclaration(declaration.key);
        m_Context.stateFlag = 1;
    }

    void TearDown() override
    {
        for (ShaderPass* pass : m_Passes)
            pass->Release();
        m_Passes.clear();
        if (m_Device != nullptr)
        {
            CallLayerGLES& layer = m_Device->GetApi();
            for (GfxBuffer* buffer : m_Buffers)
                m_Device->DeleteBuffer(buffer);
            layer.DeleteFramebuffer(m_Framebuffer, m_Device->GetDefaultFramebuffer());
            layer.DeleteRenderbuffer(m_Color);
            layer.DeleteRenderbuffer(m_Depth);
            SetShaderSubProgramDestroy(nullptr);
            SetRealGfxDevice(nullptr);
            SetGfxDevice(nullptr);
            MOXEL_DELETE(m_Device, kMemGfxDevice);
        }
        SetShaderPropertyNameInterner(nullptr);
        Base::TearDown();
    }

    void ClearTarget(float depth = 1.0f)
    {
        m_Device->GetApi().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f),
                                 false, depth, 0);
    }

    ShaderPass* Build(const SerializedPass& stored)
    {
        ShaderPass* pass = BuildNormalPass(stored, nullptr);
        if (pass != nullptr)
            m_Passes.push_back(pass);
        return pass;
    }

    // A quad over the middle of the target at depth z, front-facing (clockwise as seen, the
    // engine's front faces) unless back is set.
    void DrawQuad(int channels, float z, bool back = false, float normalX = 0.0f)
    {
        const float nz = 1.0f;
        Vertex quad[4] = {{{-0.5f, -0.5f, z}, {normalX, 0, nz}},
                          {{0.5f, -0.5f, z}, {normalX, 0, nz}},
                          {{-0.5f, 0.5f, z}, {normalX, 0, nz}},
                          {{0.5f, 0.5f, z}, {normalX, 0, nz}}};
        const std::uint16_t front[6] = {0, 2, 1, 2, 3, 1};
        const std::uint16_t reversed[6] = {0, 1, 2, 2, 1, 3};
        GfxBuffer* vertices = m_Device->CreateBuffer(
            GfxBufferDesc{sizeof(quad), kGfxBufferTargetVertex, kGfxBufferUsageStatic, sizeof(Vertex)}, quad, 0);
        GfxBuffer* indices = m_Device->CreateBuffer(
            GfxBufferDesc{sizeof(front), kGfxBufferTargetIndex, kGfxBufferUsageStatic, 2}, back ? reversed : front,
            0);
        m_Buffers.push_back(vertices);
        m_Buffers.push_back(indices);
        const VertexStreamSource streams[] = {{vertices, sizeof(Vertex)}};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
        m_Device->DrawBuffers(indices, streams, 1, &range, 1, m_Declaration,
                              channels > 0 ? static_cast<std::uint32_t>(channels) : 3u);
    }

    std::vector<std::uint8_t> Centre()
    {
        std::vector<std::uint8_t> pixel(4, 0xCD);
        m_Device->GetApi().ReadPixels(kWidth / 2, kHeight / 2, 1, 1, pixel.data());
        return pixel;
    }

    int Apply(ShaderPass& pass, const ShaderPropertyStore* local)
    {
        return pass.ApplyPass(0, local, m_Context, nullptr, 0, nullptr, nullptr);
    }

    static void SetColour(ShaderPropertyStore& store, float r, float g, float b)
    {
        store.SetVector(PropertyID("_Color"), Vector4f(r, g, b, 1.0f), 0);
    }

    GfxDeviceGLES* m_Device = nullptr;
    GLuint m_Color = 0;
    GLuint m_Depth = 0;
    ContextBoundHandle m_Framebuffer;
    VertexDeclaration* m_Declaration = nullptr;
    ShaderPassContext m_Context{kMemShader};
    std::vector<ShaderPass*> m_Passes;
    std::vector<GfxBuffer*> m_Buffers;
};

class ShaderPassPixelTest : public PassPixelFixture<GLContextTest<false>>
{
};

class ErrorShaderPixelTest : public PassPixelFixture<ShaderGLContextTest>
{
protected:
    // The shaders' GPU programs go through the device: while it still exists.
    void TearDown() override
    {
        ProcessDeferredShaderWork();
        ReleaseErrorShaderData();
        dynamic_array<Object*> shaders(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Shader>(), shaders, true);
        for (Object* shader : shaders)
            DeleteObject(shader);
        PassPixelFixture<ShaderGLContextTest>::TearDown();
    }
};

SerializedPass UnlitPass(float culling = 0.0f, float colMask = 15.0f, float zWrite = 1.0f)
{
    SerializedPass pass = NormalPass("Unlit", "ALWAYS", UnlitCode(), "");
    pass.m_State.culling.val = culling;
    pass.m_State.rtBlend[0].colMask.val = colMask;
    pass.m_State.zWrite.val = zWrite;
    pass.m_State.zTest.val = 4.0f; // less or equal
    return pass;
}

TEST_F(ShaderPassPixelTest, UnlitPassColoursTheQuadWithTheMaterialColour)
{
    ShaderPass* pass = Build(UnlitPass());
    ASSERT_NE(pass, nullptr);
    ShaderPropertyStore colour(kMemShader);
    SetColour(colour, 1.0f, 0.5f, 0.0f);
    ShaderSubProgram* bound[6] = {};
    const int channels = pass->ApplyPass(0, &colour, m_Context, nullptr, 0, nullptr, bound);
    ASSERT_NE(bound[1], nullptr) << "the vertex variant is bound";
    ASSERT_NE(bound[1]->GetGpuProgram(), nullptr);
    EXPECT_TRUE(bound[1]->GetGpuProgram()->IsSupported());
    DrawQuad(channels, 0.0f);
    const std::vector<std::uint8_t> centre = Centre();
    EXPECT_EQ(centre[0], 255);
    EXPECT_NEAR(centre[1], 128, 1) << "0.5 within one step of rounding";
    EXPECT_EQ(centre[2], 0);
    std::vector<std::uint8_t> corner(4, 0xCD);
    m_Device->GetApi().ReadPixels(0, 0, 1, 1, corner.data());
    EXPECT_EQ(corner, std::vector<std::uint8_t>({0, 0, 0, 0})) << "outside the quad the clear stays";
}

TEST_F(ShaderPassPixelTest, CullingColourMaskAndDepthWriteChangeThePixels)
{
    ShaderPropertyStore red(kMemShader);
    SetColour(red, 1.0f, 0.0f, 0.0f);
    struct CullCase
    {
        float culling;
        bool backFacing;
        bool drawn;
    };
    // 0 off, 1 front faces culled, 2 back faces culled.
    for (const CullCase c : {CullCase{0, false, true}, CullCase{0, true, true}, CullCase{2, false, true},
                             CullCase{2, true, false}, CullCase{1, false, false}, CullCase{1, true, true}})
    {
        SCOPED_TRACE(testing::Message() << "culling " << c.culling << (c.backFacing ? " back" : " front"));
        ClearTarget();
        ShaderPass* pass = Build(UnlitPass(c.culling));
        DrawQuad(Apply(*pass, &red), 0.0f, c.backFacing);
        EXPECT_EQ(Centre()[0], c.drawn ? 255 : 0);
    }

    // The mask bits are alpha 1, blue 2, green 4, red 8.
    ShaderPropertyStore white(kMemShader);
    SetColour(white, 1.0f, 1.0f, 1.0f);
    struct MaskCase
    {
        float mask;
        std::vector<std::uint8_t> expected;
    };
    for (const MaskCase& c : {MaskCase{15, {255, 255, 255, 255}}, MaskCase{8, {255, 0, 0, 0}},
                              MaskCase{4, {0, 255, 0, 0}}, MaskCase{0, {0, 0, 0, 0}}})
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask);
        ClearTarget();
        ShaderPass* pass = Build(UnlitPass(0, c.mask));
        DrawQuad(Apply(*pass, &white), 0.0f);
        EXPECT_EQ(Centre(), c.expected);
    }

    // A near quad, then a far one under the less-equal test: it hides the far one only when it
    // wrote its depth.
    ShaderPropertyStore blue(kMemShader);
    SetColour(blue, 0.0f, 0.0f, 1.0f);
    for (float zWrite : {1.0f, 0.0f})
    {
        SCOPED_TRACE(testing::Message() << "depth write " << zWrite);
        ClearTarget();
        ShaderPass* near = Build(UnlitPass(0, 15, zWrite));
        DrawQuad(Apply(*near, &red), -0.5f);
        ShaderPass* far = Build(UnlitPass(0, 15, 1));
        DrawQuad(Apply(*far, &blue), 0.5f);
        const std::vector<std::uint8_t> centre = Centre();
        EXPECT_EQ(centre[0], zWrite != 0 ? 255 : 0);
        EXPECT_EQ(centre[2], zWrite != 0 ? 0 : 255);
    }
}

TEST_F(ShaderPassPixelTest, LitPassFollowsTheLightDirection)
{
    SerializedPass stored = NormalPass("Lit", "FORWARDBASE", LitCode(), "");
    // The variant reads positions and normals: the mesh channels the draw must bind.
    stored.m_Programs[1].m_SubPrograms[0].m_Channels.m_SourceMap = 0x3;
    stored.m_State.culling.val = 0.0f;
    stored.m_State.zTest.val = 8.0f;
    ShaderPass* pass = Build(stored);
    ShaderPropertyStore white(kMemShader);
    SetColour(white, 1.0f, 1.0f, 1.0f);
    const int light = PropertyID("_TestLightDir");
    struct LightCase
    {
        Vector4f direction;
        int red; // 255 x the cosine between the normal (0, 0, 1) and the light
    };
    for (const LightCase& c : {LightCase{Vector4f(0, 0, 1, 0), 255}, LightCase{Vector4f(1, 0, 1, 0), 180},
                               LightCase{Vector4f(1, 0, 0, 0), 0}, LightCase{Vector4f(0, 0, -1, 0), 0}})
    {
        SCOPED_TRACE(testing::Message() << "light " << c.direction.x << " " << c.direction.z);
        m_Context.properties.SetVector(light, c.direction, 0);
        ClearTarget();
        DrawQuad(Apply(*pass, &white), 0.0f);
        EXPECT_NEAR(Centre()[0], c.red, 1);
    }
}

TEST_F(ShaderPassPixelTest, GlobalKeywordSelectsItsVariant)
{
    SerializedPass stored = NormalPass("Keyed", "ALWAYS", UnlitCode("vec4(1.0, 0.0, 0.0, 1.0)"), "");
    stored.m_Programs[1].m_SubPrograms.push_back(
        TestSubProgram(UnlitCode("vec4(0.0, 1.0, 0.0, 1.0)"), "PIXEL_TEST_GREEN"));
    stored.m_Programs[2].m_SubPrograms.push_back(TestSubProgram("", "PIXEL_TEST_GREEN"));
    stored.m_State.culling.val = 0.0f;
    stored.m_State.zTest.val = 8.0f;
    ShaderPass* pass = Build(stored);
    const int green = RegisterShaderKeyword(core::string("PIXEL_TEST_GREEN"));
    ASSERT_GE(green, 0);
    DrawQuad(Apply(*pass, nullptr), 0.0f);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({255, 0, 0, 255})) << "no keyword: the plain variant";
    m_Context.keywords.Enable(green);
    ClearTarget();
    DrawQuad(Apply(*pass, nullptr), 0.0f);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({0, 255, 0, 255})) << "the keyword's variant";
}
} // namespace

namespace
{
TEST_F(ErrorShaderPixelTest, AVariantTheDeviceRejectsDrawsTheErrorShaderUntilTheShaderIsUnsupported)
{
    SerializedPass errorPass = NormalPass("", "ALWAYS", UnlitCode("vec4(1.0, 0.0, 1.0, 1.0)"), "");
    errorPass.m_State.culling.val = 0.0f;
    errorPass.m_State.zTest.val = 8.0f;
    Shader* error = MakeBuiltinShader(kErrorShaderResourceName, "Hidden/InternalErrorShader",
                                      {SubShaderOf(0, {errorPass})});
    ASSERT_EQ(GetErrorShader(), error);

    // The plain variant links; the keyed one does not compile, which the device finds out only
    // when the keyword first asks for it.
    SerializedPass stored = NormalPass("P", "ALWAYS", UnlitCode("vec4(0.0, 0.0, 1.0, 1.0)"), "");
    stored.m_Programs[1].m_SubPrograms[0].m_KeywordSet.FromString(core::string("PIXEL_PLAIN"));
    stored.m_Programs[1].m_SubPrograms.push_back(TestSubProgram("#version 330\nthis does not compile\n", "PIXEL_BROKEN"));
    stored.m_Programs[2].m_SubPrograms.push_back(TestSubProgram("", "PIXEL_BROKEN"));
    stored.m_State.culling.val = 0.0f;
    stored.m_State.zTest.val = 8.0f;
    Shader* shader = MakeShader("Pixel/Broken", {}, {SubShaderOf(0, {stored})});
    ASSERT_TRUE(shader->IsSupported());
    ShaderPass& pass = *shader->GetRuntimeShader()->GetSubShader(0).GetPass(0);

    DrawQuad(pass.ApplyPass(0, nullptr, m_Context, shader, 0, nullptr, nullptr), 0.0f);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({0, 0, 255, 255})) << "the plain variant";

    // The keyword asks for the broken variant: it is rejected and the plain one draws instead.
    m_Context.keywords.Enable(RegisterShaderKeyword(core::string("PIXEL_BROKEN")));
    ClearTarget();
    DrawQuad(pass.ApplyPass(0, nullptr, m_Context, shader, 0, nullptr, nullptr), 0.0f);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({0, 0, 255, 255})) << "retried with the next variant";
    EXPECT_FALSE(HasDeferredShaderWork());
    Program& vertex = *pass.GetState().GetProgram(1);
    ASSERT_EQ(vertex.GetSubProgramCount(), 1u) << "the rejected variant is gone";

    // With no vertex variant left only the fragment stage has a program, which the OpenGL device
    // cannot draw alone: the error shader's programs draw, and the shader is invalidated.
    vertex.RemoveVariants(dynamic_array<ShaderKeywordSet>(1, vertex.GetSubProgramAt(0)->GetKeywords(), kMemTempAlloc));
    ClearTarget();
    DrawQuad(pass.ApplyPass(0, nullptr, m_Context, shader, 0, nullptr, nullptr), 0.0f);
    EXPECT_EQ(Centre(), std::vector<std::uint8_t>({255, 0, 255, 255})) << "magenta from the error shader";
    EXPECT_TRUE(HasDeferredShaderWork());
    ProcessDeferredShaderWork();
    EXPECT_FALSE(shader->IsSupported());
}
} // namespace
