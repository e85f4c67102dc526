// Meshes uploaded to the Vulkan device on lavapipe (under the validation layer) and drawn with back
// faces culled: the shared mesh pixel cases (MeshDrawPixelCases.h) over the Vulkan device. The
// device has no default-channel mask of its own: a channel the program reads and the mesh lacks is
// fed by the device's default vertex data at a binding of its own.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/opengles/Tests/GLProgramTestSupport.h"
#include "Runtime/GfxDevice/vulkan/Tests/GfxDeviceVKTest.h"
#include "Runtime/Graphics/Mesh/Tests/MeshColorDrawTargetVK.h"
#include "Runtime/Graphics/Mesh/Tests/MeshDrawPixelCases.h"
#include "Tests/Support/DriverLeakSuppressions.h"

// SDL's X11 video start keeps D-Bus blocks for the process, and the drivers theirs: not leaks of
// the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return MOXEL_DRIVER_LEAK_SUPPRESSIONS;
}

namespace
{
class MeshDrawVKTest : public GfxDeviceVKTest
{
public:
    void SetUp() override
    {
        InitBuiltinShaderParamNames();
        GfxDeviceVKTest::SetUp();
        if (HasFatalFailure())
            return;
        SetShaderPropertyNameInterner(&InternTestName);
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(Mesh::RegisterFactory());
        RegisterAllClasses();
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        SetSharedMeshDataRelease([](SharedMeshData* data) { data->Release(); });
        ASSERT_TRUE(StartSwapChain());
        m_Target.Create(*m_Device);
    }

    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Target.Destroy();
        SetSharedMeshDataRelease(nullptr);
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(43, nullptr, 0);
        SetShaderPropertyNameInterner(nullptr);
        GfxDeviceVKTest::TearDown();
        CleanupBuiltinShaderParamNames();
    }

    // What the shared mesh pixel cases ask of their fixture.
    Mesh* MakeMesh()
    {
        Mesh* mesh = static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(mesh);
        return mesh;
    }
    std::vector<std::uint8_t> DrawSubMesh(Mesh& mesh, int subMesh) { return m_Target.DrawSubMesh(mesh, subMesh); }
    // The device does not yet flip its clip space's y (Vulkan's points down): what it draws comes
    // out mirrored in y, with every triangle turning the other way.
    static constexpr bool kWindingSettled = false;
    static int Width() { return MeshColorDrawTargetVK::kWidth; }
    static int Height() { return MeshColorDrawTargetVK::kHeight; }

    // A new device (and Vulkan context) on the window, current, with the test's program and target.
    void StartDevice()
    {
        m_Device = static_cast<GfxDeviceVK*>(CreateVulkanGfxDevice());
        ASSERT_NE(m_Device, nullptr);
        ASSERT_TRUE(StartSwapChain());
        m_Target.Create(*m_Device);
    }

    void StopDevice()
    {
        m_Target.Destroy();
        DestroyDevice();
    }

    MeshColorDrawTargetVK m_Target;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(MeshDrawVKTest, QuadAndStripSubMeshesDrawAsTheirTriangleListsDo)
{
    meshdraw::QuadAndStripSubMeshesDrawAsTheirTriangleListsDo(*this);
}

TEST_F(MeshDrawVKTest, AMeshWithoutColoursReadsTheDefaultStream)
{
    EXPECT_EQ(m_Device->GetDefaultVertexChannels(), 0u) << "the device feeds missing channels itself";
    meshdraw::AMeshWithoutColoursReadsTheDefaultStream(*this);
}

TEST_F(MeshDrawVKTest, FloatColoursDrawTheSamePixelsAsByteColours)
{
    meshdraw::FloatColoursDrawTheSamePixelsAsByteColours(*this);
}

TEST_F(MeshDrawVKTest, AMeshDrawsAgainOnADeviceMadeAfterItsFirstOneWasDestroyed)
{
    meshdraw::AMeshDrawsAgainOnADeviceMadeAfterItsFirstOneWasDestroyed(*this);
}
