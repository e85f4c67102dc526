// Graphics.DrawMesh from C# on Mono: each call queues an intermediate renderer in the list of the
// frame's draws (here a test stand-in for the renderer scene's), with its layer, sub-mesh, bounds,
// shadow settings and a private copy of the property block; a missing mesh raises.

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/IntermediateNodeList.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Materials/Material.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
// The frame's draws without a camera, as the renderer scene would hold them.
class FrameDraws final : public CullingSceneSource
{
public:
    void GetSceneNodeLists(CullingNodeList& staticNodes, CullingNodeList& dynamicNodes,
                           CullingNodeList& intermediateNodes) override
    {
        staticNodes = dynamicNodes = {nullptr, nullptr, 0};
        intermediateNodes = {list.GetBounds(), list.GetNodes(), list.GetNodeCount()};
    }
    IntermediateNodeList& GetSceneIntermediateNodes() override { return list; }
    IntermediateNodeList list;
};

class GraphicsDrawMeshBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        ASSERT_TRUE(Mesh::RegisterFactory());
        SetSharedMeshDataRelease([](SharedMeshData* data) { data->Release(); });
        if (!IsGfxDeviceCreated())
        {
            GfxDevice* device = CreateNullGfxDevice();
            ASSERT_NE(device, nullptr);
            SetGfxDevice(device);
            m_MadeDevice = true;
        }
        CreateIntermediateRendererPools();
        SetCullingSceneSource(&m_Draws);
    }
    void TearDown() override
    {
        SetCullingSceneSource(nullptr);
        m_Draws.list.Resize(0);
        DestroyIntermediateRendererPools();
        if (m_MadeDevice)
            DestroyGfxDevice();
    }

    FrameDraws m_Draws;
    bool m_MadeDevice = false;
};
} // namespace

TEST_F(GraphicsDrawMeshBindings, EachDrawQueuesARendererForTheFrameWithItsSettingsAndACopyOfItsBlock)
{
    ASSERT_EQ(CallTestsMethod("GraphicsDrawMeshProbe", "DrawTwo", {}), "drawn");
    ASSERT_EQ(m_Draws.list.GetNodeCount(), 2u);

    const SceneNode& first = m_Draws.list.GetNode(0);
    auto* quad = static_cast<MeshIntermediateRenderer*>(first.renderer);
    EXPECT_EQ(first.layer, 0) << "layer 40 became 0";
    EXPECT_EQ(quad->GetSubMeshIndex(), 0) << "the quad has one sub-mesh";
    EXPECT_EQ(first.GetShadowCastingMode(), 1u);
    EXPECT_TRUE(quad->GetReceiveShadows());
    EXPECT_EQ(quad->GetLightProbeUsage(), 1) << "light probes by default";
    EXPECT_EQ(quad->GetCustomProperties(), nullptr);
    const AABB& bounds = m_Draws.list.GetNodeBounds(0);
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 0.5f);
    EXPECT_FLOAT_EQ(bounds.m_Center.y, 0.5f);
    EXPECT_FLOAT_EQ(bounds.m_Center.z, 10.0f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, 0.5f);
    EXPECT_EQ(quad->GetMesh(), nullptr) << "the probe destroyed the quad after drawing it";

    const SceneNode& second = m_Draws.list.GetNode(1);
    auto* blocked = static_cast<MeshIntermediateRenderer*>(second.renderer);
    EXPECT_EQ(second.layer, 2);
    EXPECT_EQ(second.GetShadowCastingMode(), 3u);
    EXPECT_FALSE(blocked->GetReceiveShadows());
    const ShaderPropertyStore* copy = blocked->GetCustomProperties();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetPropertyCount(), 1);
    EXPECT_FLOAT_EQ(copy->GetFloatAt(0), 2.0f) << "the later change of the script's block did not reach it";
}

TEST_F(GraphicsDrawMeshBindings, InstancedDrawsQueueOneRendererAroundEveryInstanceAndRefuseACountPastTheArray)
{
    ASSERT_TRUE(Material::RegisterFactory());
    Material* material = Material::CreateMaterial(nullptr, 0);
    ASSERT_NE(material, nullptr);
    const std::string outcome =
        CallTestsMethod("GraphicsDrawMeshProbe", "DrawInstanced", {ScriptingWrapperForObject(material)});
    EXPECT_EQ(outcome.substr(0, outcome.find('|')),
              "drawn/drawn/threw System.ArgumentException") << outcome;
    ASSERT_EQ(m_Draws.list.GetNodeCount(), 1u) << "a count of 0 queues nothing";
    auto* instanced = static_cast<IntermediateRenderer*>(m_Draws.list.GetNode(0).renderer)->AsInstancedMeshRenderer();
    ASSERT_NE(instanced, nullptr);
    EXPECT_EQ(instanced->GetMaterialID(), material->GetInstanceID());
    // The quad spans (0, 0, 0) to (1, 1, 0); the instances sit 10 apart along x.
    const AABB& bounds = m_Draws.list.GetNodeBounds(0);
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 0.5f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, 10.5f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.y, 0.5f);
    m_Draws.list.Resize(0);
    DeleteObject(material);
}

TEST_F(GraphicsDrawMeshBindings, ADrawWithoutAMeshRaisesAndQueuesNothing)
{
    EXPECT_EQ(CallTestsMethod("GraphicsDrawMeshProbe", "DrawWithoutMesh", {}), "threw System.ArgumentNullException|Value cannot be null.\nParameter name: mesh|mesh");
    EXPECT_EQ(m_Draws.list.GetNodeCount(), 0u);
}
