// A mesh renderer's render node drawn on the OpenGL device over llvmpipe: the node of a game object
// draws the mesh its mesh filter holds (uploaded while the node is made), the same pixels as the
// mesh's own buffers give, and after the filter is handed another mesh the node draws that one.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"
#include "Runtime/Graphics/Mesh/Tests/MeshColorDrawTarget.h"
#include "Runtime/Graphics/Mesh/Tests/MeshDrawPixelCases.h"
#include "Runtime/Renderers/RenderNodePreparation.h"
#include "Runtime/Renderers/Tests/MeshRendererTestFixture.h"

namespace
{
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
        m_Target.Create(*m_Device);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The meshes' buffers go while their device is still there.
            for (InstanceID id : m_Meshes)
                DeleteObject(InstanceIDToObject(id, false));
            m_Meshes.clear();
            m_Target.Destroy();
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

    // The renderer's node made as a camera's node queue makes it, drawn through its batch callback
    // as one batch of one, then cleaned up.
    std::vector<std::uint8_t> DrawThroughRenderer(MeshRenderer& renderer, std::uint32_t& geometryKey)
    {
        m_Target.ClearTarget();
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
        m_Target.ApplyProgram();
        node.batchDrawFunc(nodes.data(), batch, m_Target.ProgramChannels());
        std::vector<std::uint8_t> pixels = m_Target.ReadBack();
        node.cleanupFunc(node);
        EXPECT_EQ(node.meshRenderingData, nullptr);
        buffer.Clear();
        return pixels;
    }

    static std::size_t Covered(const std::vector<std::uint8_t>& pixels) { return meshdraw::Covered(pixels); }

    ScopedEnvironmentVariable m_Driver{"SDL_VIDEODRIVER", "offscreen"};
    SDLGLPlatform m_Platform;
    bool m_VideoStarted = false;
    PageAllocator m_Pages;
    GfxDeviceGLES* m_Device = nullptr;
    MeshColorDrawTarget m_Target;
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
    EXPECT_TRUE(drawn == m_Target.DrawSubMesh(*quad, 0)) << "the node draws other pixels than the quad's own buffers";

    // The filter's new mesh is what the renderer draws next.
    filter->SetSharedMeshObject(triangle);
    const std::vector<std::uint8_t> redrawn = DrawThroughRenderer(*renderer, key);
    EXPECT_EQ(key, triangle->GetMeshID());
    ASSERT_GT(Covered(redrawn), 0u);
    EXPECT_FALSE(redrawn == drawn);
    EXPECT_TRUE(redrawn == m_Target.DrawSubMesh(*triangle, 0)) << "the node draws other pixels than the triangle";

    // Without a mesh no node is made.
    filter->SetSharedMeshObject(nullptr);
    PageAllocatedBuffer buffer(&m_Pages);
    dynamic_array<RenderNode> nodes(kMemTempAlloc);
    EXPECT_EQ(PrepareRenderNodeOfType(nodes, VisibleRendererEntry{renderer, &buffer}), -1);
    EXPECT_TRUE(nodes.empty());
}
