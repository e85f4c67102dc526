// Meshes uploaded to the OpenGL device on llvmpipe and drawn with back faces culled: the shared
// mesh pixel cases (MeshDrawPixelCases.h) over the OpenGL device.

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
#include "Runtime/Graphics/Mesh/Tests/MeshDrawPixelCases.h"

namespace
{
class MeshDrawGLTest : public GLContextTest<false>
{
public:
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

    // What the shared mesh pixel cases ask of their fixture, with StartDevice and StopDevice.
    Mesh* MakeMesh()
    {
        Mesh* mesh = static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(mesh);
        return mesh;
    }
    std::vector<std::uint8_t> DrawSubMesh(Mesh& mesh, int subMesh) { return m_Target.DrawSubMesh(mesh, subMesh); }
    static constexpr bool kWindingSettled = true;
    static int Width() { return kWidth; }
    static int Height() { return kHeight; }

    GfxDeviceGLES* m_Device = nullptr;
    MeshColorDrawTarget m_Target;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(MeshDrawGLTest, QuadAndStripSubMeshesDrawAsTheirTriangleListsDo)
{
    meshdraw::QuadAndStripSubMeshesDrawAsTheirTriangleListsDo(*this);
}

TEST_F(MeshDrawGLTest, AMeshWithoutColoursReadsTheDefaultStream)
{
    meshdraw::AMeshWithoutColoursReadsTheDefaultStream(*this);
}

TEST_F(MeshDrawGLTest, FloatColoursDrawTheSamePixelsAsByteColours)
{
    meshdraw::FloatColoursDrawTheSamePixelsAsByteColours(*this);
}

TEST_F(MeshDrawGLTest, AMeshDrawsAgainOnADeviceMadeAfterItsFirstOneWasDestroyed)
{
    meshdraw::AMeshDrawsAgainOnADeviceMadeAfterItsFirstOneWasDestroyed(*this);
}
