#pragma once
// Drawing fixtures for passes applied for real on the OpenGL device over llvmpipe (SDL2's
// offscreen driver), read back pixel by pixel: the device over a bare context, or over the shader
// objects' fixture (persistent manager, classes, built-in resources) for tests that build shaders
// and materials.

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
#include "Tests/Support/DriverLeakSuppressions.h"

namespace shadertest
{
inline constexpr const char* kMatrices = "#version 330\nuniform mat4 moxel_ObjectToWorld;\nuniform mat4 moxel_MatrixVP;\n";

// Position and normal, the quad at depth z facing the viewer (counter-clockwise seen from it).
inline std::string UnlitCode(const char* colour = "_Color")
{
    return std::string(kMatrices) + "uniform vec4 _Color;\n#ifdef VERTEX\nin vec3 in_POSITION0;\n" +
           "void main() { gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); }\n" +
           "#endif\n#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = " + colour + "; }\n#endif\n";
}

inline std::string LitCode()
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

// Identity world, view and projection (positions are clip-space), and the declaration of Vertex.
inline VertexDeclaration* PrepareClipSpaceDraws(GfxDevice& device)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(identity);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    VertexDeclaration declaration = {};
    declaration.key.channels[0] = {0, 0, 0, 3};
    declaration.key.channels[1] = {0, 12, 0, 3};
    return device.GetVertexDeclaration(declaration.key);
}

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
    // Mesa unloads its driver with the last context; pinned before the first one, the driver's
    // thread-local blocks stay valid for the leak checker at exit.
    static void SetUpTestSuite() { PinGraphicsDrivers(); }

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
        SetShaderSubProgramDestroy(&DeleteShaderSubProgramOn);
        m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        CallLayerGLES& layer = m_Device->GetApi();
        m_Color = layer.CreateRenderbuffer(GL_RGBA8, kWidth, kHeight);
        m_Depth = layer.CreateRenderbuffer(GL_DEPTH_COMPONENT24, kWidth, kHeight);
        m_Framebuffer = layer.CreateFramebuffer(m_Color, m_Depth, false);
        layer.BindFramebuffer(kGLFramebufferDraw, m_Framebuffer);
        layer.BindFramebuffer(kGLFramebufferRead, m_Framebuffer);
        m_Device->SetViewport(RectInt{0, 0, kWidth, kHeight});
        ClearTarget();
        m_Declaration = PrepareClipSpaceDraws(*m_Device);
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

// The device over the shader objects' fixture; the shaders' GPU programs go through the device, so
// they are destroyed while it still exists.
class ShaderObjectsPixelTest : public PassPixelFixture<ShaderGLContextTest>
{
protected:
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
} // namespace shadertest
