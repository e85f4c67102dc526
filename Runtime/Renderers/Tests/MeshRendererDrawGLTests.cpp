// A mesh renderer's render node drawn on the OpenGL device over llvmpipe: the node of a game object
// draws the mesh its mesh filter holds (uploaded while the node is made), the same pixels as the
// mesh's own buffers give, and after the filter is handed another mesh the node draws that one.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLContextFixture.h"
#include "Runtime/GfxDevice/opengles/Tests/GLProgramTestSupport.h"
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"
#include "Runtime/Renderers/RenderNodePreparation.h"
#include "Runtime/Renderers/Tests/MeshRendererTestFixture.h"

namespace
{
constexpr const char* kShared = "#version 410\nuniform mat4 moxel_ObjectToWorld;\nuniform mat4 moxel_MatrixVP;\n";
constexpr const char* kVertex =
    "in vec3 in_POSITION0;\nin vec4 in_COLOR0;\nout vec4 vColor;\n"
    "void main() { gl_Position = moxel_MatrixVP * (moxel_ObjectToWorld * vec4(in_POSITION0, 1.0)); "
    "vColor = in_COLOR0; }\n";
constexpr const char* kFragment = "in vec4 vColor;\nout vec4 color;\nvoid main() { color = vColor; }\n";

// A quad turning clockwise on screen (the engine's front faces), a colour per corner, and a
// triangle covering its left part.
const Vector3f kQuad[4] = {{-0.8f, -0.7f, 0}, {-0.6f, 0.8f, 0}, {0.8f, 0.6f, 0}, {0.7f, -0.8f, 0}};
const Vector3f kTriangle[3] = {{-0.9f, -0.9f, 0}, {-0.9f, 0.9f, 0}, {0.0f, 0.0f, 0}};
const std::uint8_t kColors[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};

class MeshRendererDrawGLTest : public rendertest::MeshRendererTest
{
protected:
    void SetUp() override
    {
        InitBuiltinShaderParamNames();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_VideoStarted = true;
        ASSERT_TRUE(m_Platform.Create(kWidth, kHeight, false, 0, 0)) << SDL_GetError();
        KeepDriverLibrariesLoaded();
        m_Platform.Install();
        SetForcedGLContextLevel(0);
        SetShaderPropertyNameInterner(&InternTestName);
        MeshRendererTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Pages.Initialize("MeshRendererDrawGLTest", kMemTempAlloc);
        // Blocks an upload hands the device come back through this, as the meshes' start installs it.
        SetSharedMeshDataRelease([](SharedMeshData* data) { data->Release(); });

        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLCore));
        ASSERT_NE(m_Device, nullptr);
        SetCurrentThreadGfxDevice(m_Device);
        const std::string source = Combined(kShared, kVertex, kFragment);
        m_Program = MOXEL_NEW(GlslGpuProgramGLES, kMemGfxDevice, *m_Device, 6, source.c_str(), source.size(),
                              m_Output);
        ASSERT_TRUE(m_Program->IsSupported());
        m_State.programs[kShaderStageVertex] = m_Program;
        m_State.parameters[kShaderStageVertex] = m_Output.parameters;

        m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        CallLayerGLES& layer = m_Device->GetApi();
        m_Renderbuffer = layer.CreateRenderbuffer(GL_RGBA8, kWidth, kHeight);
        m_Framebuffer = layer.CreateFramebuffer(m_Renderbuffer, 0, false);
        layer.BindFramebuffer(kGLFramebufferDraw, m_Framebuffer);
        layer.BindFramebuffer(kGLFramebufferRead, m_Framebuffer);
        m_Device->SetViewport(RectInt{0, 0, kWidth, kHeight});
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{2, 0, 0.0f}));
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetProjectionMatrix(identity);
        m_Device->SetViewMatrix(identity);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The meshes' buffers go while their device is still there.
            for (InstanceID id : m_Meshes)
                DeleteObject(InstanceIDToObject(id, false));
            m_Meshes.clear();
            CallLayerGLES& layer = m_Device->GetApi();
            layer.DeleteFramebuffer(m_Framebuffer, m_Device->GetDefaultFramebuffer());
            layer.DeleteRenderbuffer(m_Renderbuffer);
            m_Device->DestroyGpuProgram(m_Program);
            MOXEL_DELETE(m_Output.parameters, kMemGfxDevice);
            SetCurrentThreadGfxDevice(nullptr);
            MOXEL_DELETE(m_Device, kMemGfxDevice);
        }
        m_Pages.ReleaseAll();
        SetSharedMeshDataRelease(nullptr);
        MeshRendererTest::TearDown();
        SetShaderPropertyNameInterner(nullptr);
        SDLGLPlatform::Uninstall();
        SetForcedGLContextLevel(0);
        m_Platform.Destroy();
        if (m_VideoStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        CleanupBuiltinShaderParamNames();
    }

    Mesh* MakeColoredMesh(const Vector3f* positions, std::uint32_t count, const std::uint16_t* indices,
                          std::uint32_t indexCount)
    {
        Mesh* mesh = MakeMesh();
        mesh->Clear(false);
        EXPECT_TRUE(mesh->SetVertices(positions, count));
        EXPECT_TRUE(mesh->SetColors32(kColors, count));
        EXPECT_TRUE(mesh->SetIndices16(indices, static_cast<int>(indexCount), 0, kMeshTopologyTriangles));
        return mesh;
    }

    std::vector<std::uint8_t> ReadBack()
    {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 0xCD);
        m_Device->GetApi().ReadPixels(0, 0, kWidth, kHeight, pixels.data());
        return pixels;
    }

    void ClearTarget()
    {
        m_Device->GetApi().Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), false, 1.0f, 0);
    }

    // The renderer's node made as a camera's node queue makes it, drawn through its batch callback
    // as one batch of one, then cleaned up.
    std::vector<std::uint8_t> DrawThroughRenderer(MeshRenderer& renderer, std::uint32_t& geometryKey)
    {
        ClearTarget();
        renderer.UpdateTransformInfo();
        PageAllocatedBuffer buffer(&m_Pages);
        dynamic_array<RenderNode> nodes(kMemTempAlloc);
        const std::int32_t index = PrepareRenderNodeOfType(nodes, VisibleRendererEntry{&renderer, &buffer});
        EXPECT_EQ(index, 0);
        if (index < 0)
            return {};
        RenderNode& node = nodes[static_cast<std::size_t>(index)];
        geometryKey = node.geometryKey;
        EXPECT_NE(node.meshRenderingData, nullptr);
        const MeshNodeBatchEntry entry{static_cast<std::uint32_t>(index), 0};
        const MeshNodeBatch batch{&entry, 1, false, nullptr};
        m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
        node.batchDrawFunc(nodes.data(), batch, m_Output.channelMask);
        std::vector<std::uint8_t> pixels = ReadBack();
        node.cleanupFunc(node);
        EXPECT_EQ(node.meshRenderingData, nullptr);
        buffer.Clear();
        return pixels;
    }

    // The mesh's own buffers and its first sub-mesh drawn straight to the device.
    std::vector<std::uint8_t> DrawDirectly(Mesh& mesh)
    {
        ClearTarget();
        MeshBuffers buffers = {};
        EXPECT_TRUE(mesh.GetMeshBuffers(buffers, m_Output.channelMask, nullptr, false));
        const SubMesh& range = mesh.GetSubMesh(0);
        const DrawBuffersRange draw = {
            kPrimitiveTriangles, range.firstByte, range.indexCount, 0, 0, mesh.GetVertexCount(), 1, 0};
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetWorldMatrix(identity);
        m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
        m_Device->DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &draw, 1,
                              buffers.vertexDecl, m_Output.channelMask);
        return ReadBack();
    }

    static std::size_t Covered(const std::vector<std::uint8_t>& pixels)
    {
        std::size_t covered = 0;
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            covered += pixels[i] != 0 ? 1 : 0;
        return covered;
    }

    ScopedEnvironmentVariable m_Driver{"SDL_VIDEODRIVER", "offscreen"};
    SDLGLPlatform m_Platform;
    bool m_VideoStarted = false;
    PageAllocator m_Pages;
    GfxDeviceGLES* m_Device = nullptr;
    CreateGpuProgramOutput m_Output;
    GlslGpuProgramGLES* m_Program = nullptr;
    GpuProgramState m_State;
    GLuint m_Renderbuffer = 0;
    ContextBoundHandle m_Framebuffer;
};
} // namespace

TEST_F(MeshRendererDrawGLTest, TheRendererDrawsTheMeshItsFilterHolds)
{
    const std::uint16_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
    Mesh* quad = MakeColoredMesh(kQuad, 4, quadIndices, 6);
    const std::uint16_t triangleIndices[3] = {0, 1, 2};
    Mesh* triangle = MakeColoredMesh(kTriangle, 3, triangleIndices, 3);
    GameObject* go = CreateGameObject(core::string("Shown"), "Transform", "MeshFilter", "MeshRenderer", nullptr);
    ASSERT_NE(go, nullptr);
    m_Kept.push_back(go->GetInstanceID());
    auto* filter = go->QueryComponent<MeshFilter>();
    auto* renderer = go->QueryComponent<MeshRenderer>();
    ASSERT_TRUE(filter != nullptr && renderer != nullptr);

    filter->SetSharedMeshObject(quad);
    ASSERT_NE(quad->GetMeshFlags() & kMeshVerticesDirty, 0) << "not uploaded before the node is made";
    std::uint32_t key = 0;
    const std::vector<std::uint8_t> drawn = DrawThroughRenderer(*renderer, key);
    EXPECT_EQ(quad->GetMeshFlags() & (kMeshVerticesDirty | kMeshIndicesDirty), 0) << "uploaded for the node";
    EXPECT_EQ(key, quad->GetMeshID());
    ASSERT_GT(Covered(drawn), drawn.size() / 8);
    EXPECT_TRUE(drawn == DrawDirectly(*quad)) << "the node draws other pixels than the quad's own buffers";

    // The filter's new mesh is what the renderer draws next.
    filter->SetSharedMeshObject(triangle);
    const std::vector<std::uint8_t> redrawn = DrawThroughRenderer(*renderer, key);
    EXPECT_EQ(key, triangle->GetMeshID());
    ASSERT_GT(Covered(redrawn), 0u);
    EXPECT_FALSE(redrawn == drawn);
    EXPECT_TRUE(redrawn == DrawDirectly(*triangle)) << "the node draws other pixels than the triangle";

    // Without a mesh no node is made.
    filter->SetSharedMeshObject(nullptr);
    PageAllocatedBuffer buffer(&m_Pages);
    dynamic_array<RenderNode> nodes(kMemTempAlloc);
    EXPECT_EQ(PrepareRenderNodeOfType(nodes, VisibleRendererEntry{renderer, &buffer}), -1);
    EXPECT_TRUE(nodes.empty());
}
