// Meshes uploaded to the OpenGL device on llvmpipe and drawn with back faces culled: quad and strip
// sub-meshes draw the pixels of the same quad as a triangle list, a channel the mesh lacks reads
// the device's default stream (white for colours), float colours draw as byte colours do, and a
// mesh draws again on a device made after its first one was destroyed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/Tests/GLContextFixture.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshColorDrawTarget.h"

namespace
{
class MeshDrawGLTest : public GLContextTest<false>
{
protected:
    void SetUp() override
    {
        InitBuiltinShaderParamNames();
        GLContextTest<false>::SetUp();
        if (HasFatalFailure())
            return;
        SetShaderPropertyNameInterner(&InternTestName);
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(Mesh::RegisterFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        SetSharedMeshDataRelease([](SharedMeshData* data) { data->Release(); });
        StartDevice();
    }

    // A new OpenGL device, current, with the test's program and colour target.
    void StartDevice()
    {
        m_Device = MOXEL_NEW(GfxDeviceGLES, kMemGfxDevice);
        ASSERT_TRUE(m_Device->Init(GLDefaultContextLevelForRenderer(kGfxRendererOpenGLCore)));
        m_Target.Create(*m_Device);
    }

    void StopDevice()
    {
        if (m_Device == nullptr)
            return;
        m_Target.Destroy();
        MOXEL_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
    }

    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
        StopDevice();
        SetSharedMeshDataRelease(nullptr);
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(43, nullptr, 0);
        SetShaderPropertyNameInterner(nullptr);
        GLContextTest<false>::TearDown();
        CleanupBuiltinShaderParamNames();
    }

    Mesh* MakeMesh()
    {
        Mesh* mesh = static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(mesh);
        return mesh;
    }

    std::vector<std::uint8_t> DrawSubMesh(Mesh& mesh, int subMesh) { return m_Target.DrawSubMesh(mesh, subMesh); }
    static std::size_t Covered(const std::vector<std::uint8_t>& pixels) { return MeshColorDrawTarget::Covered(pixels); }

    GfxDeviceGLES* m_Device = nullptr;
    MeshColorDrawTarget m_Target;
    std::vector<Object*> m_Objects;
};

// A quad turning clockwise on screen (the engine's front faces), with a colour per corner.
const Vector3f kCorners[4] = {{-0.8f, -0.7f, 0}, {-0.6f, 0.8f, 0}, {0.8f, 0.6f, 0}, {0.7f, -0.8f, 0}};
const std::uint8_t kColors[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
} // namespace

TEST_F(MeshDrawGLTest, QuadAndStripSubMeshesDrawAsTheirTriangleListsDo)
{
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
    ASSERT_TRUE(mesh->SetColors32(kColors, 4));
    mesh->SetSubMeshCount(3, false);
    const std::uint16_t list[] = {0, 1, 2, 0, 2, 3};
    const std::uint16_t quad[] = {0, 1, 2, 3};
    // The list's two triangles as a strip; its second window (2, 0, 3) turns anticlockwise: only the
    // strip rule's flip keeps it drawn.
    const std::uint16_t strip[] = {1, 2, 0, 3};
    ASSERT_TRUE(mesh->SetIndices16(list, 6, 0, kMeshTopologyTriangles));
    ASSERT_TRUE(mesh->SetIndices16(quad, 4, 1, kMeshTopologyQuads));
    ASSERT_TRUE(mesh->SetIndices16(strip, 4, 2, kMeshTopologyTriangleStrip));

    const std::vector<std::uint8_t> listed = DrawSubMesh(*mesh, 0);
    const std::size_t pixels = listed.size() / 4;
    EXPECT_GT(Covered(listed), pixels / 2) << "the quad covers most of the target";
    EXPECT_LT(Covered(listed), pixels) << "and not all of it";
    const std::vector<std::uint8_t> quads = DrawSubMesh(*mesh, 1);
    EXPECT_TRUE(quads == listed) << "the quad sub-mesh draws other pixels";
    const std::vector<std::uint8_t> strips = DrawSubMesh(*mesh, 2);
    EXPECT_TRUE(strips == listed) << "the strip sub-mesh draws other pixels";

    // Listed the other way round, the same quad is culled away entirely.
    const std::uint16_t reversed[] = {0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(mesh->SetIndices16(reversed, 6, 0, kMeshTopologyTriangles));
    EXPECT_EQ(Covered(DrawSubMesh(*mesh, 0)), 0u);
}

TEST_F(MeshDrawGLTest, AMeshWithoutColoursReadsTheDefaultStream)
{
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
    const std::uint16_t list[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetIndices16(list, 6, 0, kMeshTopologyTriangles));
    const std::vector<std::uint8_t> drawn = DrawSubMesh(*mesh, 0);
    ASSERT_GT(Covered(drawn), drawn.size() / 8);
    for (std::size_t i = 0; i < drawn.size(); i += 4)
    {
        if (drawn[i + 3] == 0)
            continue;
        ASSERT_EQ(drawn[i], 255) << "pixel " << i / 4 << " is not white";
        ASSERT_EQ(drawn[i + 1], 255);
        ASSERT_EQ(drawn[i + 2], 255);
    }
    // With colours the same pixels take them.
    ASSERT_TRUE(mesh->SetColors32(kColors, 4));
    const std::vector<std::uint8_t> colored = DrawSubMesh(*mesh, 0);
    EXPECT_EQ(Covered(colored), Covered(drawn));
    EXPECT_FALSE(colored == drawn);
}

TEST_F(MeshDrawGLTest, FloatColoursDrawTheSamePixelsAsByteColours)
{
    const std::uint16_t list[] = {0, 1, 2, 0, 2, 3};
    Mesh* bytes = MakeMesh();
    ASSERT_TRUE(bytes->SetVertices(kCorners, 4));
    ASSERT_TRUE(bytes->SetColors32(kColors, 4));
    ASSERT_TRUE(bytes->SetIndices16(list, 6, 0, kMeshTopologyTriangles));
    Mesh* floats = MakeMesh();
    ASSERT_TRUE(floats->SetVertices(kCorners, 4));
    float colors[16];
    for (int i = 0; i < 16; ++i)
        colors[i] = kColors[i] / 255.0f;
    ASSERT_TRUE(floats->SetColors(colors, 4));
    ASSERT_TRUE(floats->SetIndices16(list, 6, 0, kMeshTopologyTriangles));
    ASSERT_EQ(floats->GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
    // Woken as loaded meshes are: formats the device reads, colours in its byte order, uploaded.
    bytes->AwakeFromLoad(kDefaultAwakeFromLoad);
    floats->AwakeFromLoad(kDefaultAwakeFromLoad);

    const std::vector<std::uint8_t> fromBytes = DrawSubMesh(*bytes, 0);
    ASSERT_GT(Covered(fromBytes), fromBytes.size() / 8);
    const std::vector<std::uint8_t> fromFloats = DrawSubMesh(*floats, 0);
    EXPECT_TRUE(fromFloats == fromBytes) << "float colours draw other pixels than byte colours";
    // The corner under vertex 0 takes its red.
    const std::size_t nearCorner = (std::size_t(kHeight) * 3 / 16 * kWidth + std::size_t(kWidth) * 2 / 16) * 4;
    ASSERT_NE(fromBytes[nearCorner + 3], 0);
    EXPECT_GT(fromBytes[nearCorner], fromBytes[nearCorner + 2]);
}

TEST_F(MeshDrawGLTest, AMeshDrawsAgainOnADeviceMadeAfterItsFirstOneWasDestroyed)
{
    // As the meshes' class start installs them.
    ASSERT_TRUE(GetGfxDeviceDestroyCallbacks().Register(&Mesh::UnloadAllFromGfxDevice));
    ASSERT_TRUE(GetGfxDeviceCreateCallbacks().Register(&Mesh::ReloadAllToGfxDevice));
    Mesh* mesh = MakeMesh();
    ASSERT_TRUE(mesh->SetVertices(kCorners, 4));
    ASSERT_TRUE(mesh->SetColors32(kColors, 4));
    const std::uint16_t list[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetIndices16(list, 6, 0, kMeshTopologyTriangles));
    mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
    const std::vector<std::uint8_t> before = DrawSubMesh(*mesh, 0);
    ASSERT_GT(Covered(before), before.size() / 8);

    // The device goes: its destroy callbacks run while it is still current.
    GetGfxDeviceDestroyCallbacks().Invoke();
    EXPECT_EQ(mesh->GetMeshFlags() & (kMeshVerticesDirty | kMeshIndicesDirty), kMeshVerticesDirty | kMeshIndicesDirty)
        << "the buffers on the old device are gone";
    StopDevice();
    StartDevice();
    ASSERT_FALSE(HasFatalFailure());
    GetGfxDeviceCreateCallbacks().Invoke();
    EXPECT_EQ(mesh->GetMeshFlags() & (kMeshVerticesDirty | kMeshIndicesDirty), 0) << "reloaded at once";

    const std::vector<std::uint8_t> after = DrawSubMesh(*mesh, 0);
    EXPECT_TRUE(after == before) << "the reloaded mesh draws other pixels";
    GetGfxDeviceCreateCallbacks().Unregister(&Mesh::ReloadAllToGfxDevice);
    GetGfxDeviceDestroyCallbacks().Unregister(&Mesh::UnloadAllFromGfxDevice);
}
