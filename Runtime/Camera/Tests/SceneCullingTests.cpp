// Scene culling over node and bounds arrays: the per-node tests (layer, scene mask, missing
// renderer, removal pending, LOD, shadows only), the box-against-planes test with boxes inside,
// outside, straddling and touching, layer cull distances, the five visible lists and the
// after-culling callbacks; and the planes a projection matrix gives.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Culling/SceneCulling.h"

namespace
{
class LayerRenderer final : public BaseRenderer
{
public:
    LayerRenderer() : BaseRenderer(kRendererTypeMesh, 0) {}
    int GetLayer() const override { return 0; }
    const SortingEntry& GetSortingEntry(std::uint32_t) const override { return m_Entry; }
    SortingEntry m_Entry;
};

// The box [-10, 10] on every axis as six inward planes (left, right, bottom, top, near, far).
void SetBoxPlanes(SceneCullingParameters& parameters)
{
    parameters.cullingPlanes[0] = Plane(Vector3f(1, 0, 0), 10);
    parameters.cullingPlanes[1] = Plane(Vector3f(-1, 0, 0), 10);
    parameters.cullingPlanes[2] = Plane(Vector3f(0, 1, 0), 10);
    parameters.cullingPlanes[3] = Plane(Vector3f(0, -1, 0), 10);
    parameters.cullingPlanes[4] = Plane(Vector3f(0, 0, 1), 10);
    parameters.cullingPlanes[5] = Plane(Vector3f(0, 0, -1), 10);
    parameters.cullingPlaneCount = 6;
}

SceneNode NodeOn(BaseRenderer* renderer, int layer)
{
    return SceneNode{renderer, layer, SceneNode::kDefaultSceneCullingMask, -1, 0, 0, 0, 0};
}

struct CullCase
{
    const char* name;
    AABB box;
    bool visible;
};

const CullCase kBoxCases[] = {
    {"inside", AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), true},
    {"outside beyond the right plane", AABB(Vector3f(12, 0, 0), Vector3f(1, 1, 1)), false},
    {"outside beyond the near plane", AABB(Vector3f(0, 0, -30), Vector3f(5, 5, 5)), false},
    {"straddling the top plane", AABB(Vector3f(0, 10, 0), Vector3f(2, 2, 2)), true},
    {"larger than the whole box", AABB(Vector3f(0, 0, 0), Vector3f(100, 100, 100)), true},
    {"touching the left plane from outside", AABB(Vector3f(-11, 0, 0), Vector3f(1, 1, 1)), true},
    {"just past the left plane", AABB(Vector3f(-11.01f, 0, 0), Vector3f(1, 1, 1)), false},
    {"outside two planes at a corner", AABB(Vector3f(11.5f, 11.5f, 0), Vector3f(1, 1, 1)), false},
};
} // namespace

TEST(SceneCullingTest, BoxesInsideStraddlingOrTouchingThePlanesAreVisibleAndOthersAreNot)
{
    LayerRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    for (const CullCase& c : kBoxCases)
    {
        nodes.push_back(NodeOn(&renderer, 0));
        bounds.push_back(c.box);
    }
    SceneCullResults results;
    SetBoxPlanes(results.parameters);
    results.parameters.cullingMask = 0xFFFFFFFFu;
    results.parameters.nodeLists[kDynamicSceneNodes] = {bounds.data(), nodes.data(), nodes.size()};
    ASSERT_TRUE(results.ReserveOutput());
    CullScene(results);

    const VisibleNodeList& visible = results.output.visible[kDynamicSceneNodes];
    std::vector<bool> seen(nodes.size(), false);
    for (int i = 0; i < visible.count; ++i)
    {
        ASSERT_GE(visible.indices[i], 0);
        ASSERT_LT(visible.indices[i], static_cast<int>(nodes.size()));
        if (i > 0)
        {
            EXPECT_LT(visible.indices[i - 1], visible.indices[i]) << "visible lists ascend";
        }
        seen[visible.indices[i]] = true;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(seen[i], kBoxCases[i].visible) << kBoxCases[i].name;
    for (int list : {kStaticSceneNodes, kSceneIntermediateNodes, kCameraIntermediateNodes, kTerrainNodes})
        EXPECT_EQ(results.output.visible[list].count, 0) << "an empty node list has no visible nodes";
}

TEST(SceneCullingTest, TheBasicTestsDropNodesBeforeAnyBoxTest)
{
    LayerRenderer renderer;
    const std::uint8_t lodTable[] = {0, 0b01, 0b10};
    const std::uint8_t* lodTables[] = {lodTable};
    struct NodeCase
    {
        const char* name;
        SceneNode node;
        bool kept;
    } cases[] = {
        {"layer 31 with mask bit 31", NodeOn(&renderer, 31), true},
        {"layer 3 outside the mask", NodeOn(&renderer, 3), false},
        {"scene mask not shared", SceneNode{&renderer, 0, 0x1, -1, 0, 0, 0, 0}, false},
        {"no renderer (unloaded static slot)", NodeOn(nullptr, 0), false},
        {"removal pending", SceneNode{&renderer, 0, SceneNode::kDefaultSceneCullingMask, -1, 0, 0, 0,
                                      SceneNode::kRemovalPendingBit},
         false},
        {"shadows only", SceneNode{&renderer, 0, SceneNode::kDefaultSceneCullingMask, -1, 0, 0, 0, 3u << 30}, false},
        {"two-sided shadows", SceneNode{&renderer, 0, SceneNode::kDefaultSceneCullingMask, -1, 0, 0, 0, 2u << 30},
         true},
        {"LOD group 1, level active", SceneNode{&renderer, 0, SceneNode::kDefaultSceneCullingMask, -1, 0b01, 0, 0, 1},
         true},
        {"LOD group 2, level inactive",
         SceneNode{&renderer, 0, SceneNode::kDefaultSceneCullingMask, -1, 0b01, 0, 0, 2}, false},
        {"no LOD group ignores the tables", SceneNode{&renderer, 0, SceneNode::kDefaultSceneCullingMask, -1, 0, 0, 0, 0},
         true},
    };
    SceneCullingParameters parameters;
    parameters.cullingMask = 0x80000001u;
    parameters.lodTables = lodTables;
    std::vector<SceneNode> nodes;
    for (const NodeCase& c : cases)
        nodes.push_back(c.node);
    std::vector<int> out(nodes.size());
    const int kept = CullNodesBasic(parameters, nodes.data(), 0, static_cast<int>(nodes.size()), out.data());
    std::vector<bool> seen(nodes.size(), false);
    for (int i = 0; i < kept; ++i)
        seen[out[i]] = true;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(seen[i], cases[i].kept) << cases[i].name;
}

TEST(SceneCullingTest, LayerDistancesCullPlanarlyAlongTheFarNormalOrSphericallyAroundThePosition)
{
    SceneCullingParameters parameters;
    SetBoxPlanes(parameters);
    const AABB nearBox(Vector3f(0, 0, 2), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB farBox(Vector3f(0, 0, 8), Vector3f(0.5f, 0.5f, 0.5f));

    // Planar: the far plane's normal (0, 0, -1) with the layer's distance 5 keeps z <= 5.
    parameters.layerCullMode = kLayerCullPlanar;
    parameters.layerCullDistances[4] = 5;
    EXPECT_FALSE(IsLayerDistanceCulled(4, nearBox, parameters));
    EXPECT_TRUE(IsLayerDistanceCulled(4, farBox, parameters));
    EXPECT_TRUE(IsLayerDistanceCulled(4 + 32, farBox, parameters)) << "layers are taken modulo 32";

    parameters.layerCullMode = kLayerCullSpherical;
    parameters.cullingPosition = Vector3f(0, 0, 0);
    EXPECT_FALSE(IsLayerDistanceCulled(4, nearBox, parameters));
    EXPECT_TRUE(IsLayerDistanceCulled(4, farBox, parameters));
    parameters.layerCullDistances[4] = 0;
    EXPECT_FALSE(IsLayerDistanceCulled(4, AABB(Vector3f(0, 0, 1e6f), Vector3f(0, 0, 0)), parameters))
        << "a spherical distance of 0 keeps every distance";

    parameters.layerCullMode = 7;
    parameters.layerCullDistances[4] = 1;
    EXPECT_FALSE(IsLayerDistanceCulled(4, farBox, parameters)) << "unknown modes cull nothing";
}

TEST(SceneCullingTest, FivePlanesAreTestedAsTwoGroupsAndACustomFilterRunsLast)
{
    LayerRenderer renderer;
    SceneCullResults results;
    SetBoxPlanes(results.parameters);
    results.parameters.cullingPlaneCount = 5; // no far plane
    results.parameters.cullingMask = 1;
    const std::vector<SceneNode> nodes(3, NodeOn(&renderer, 0));
    const std::vector<AABB> bounds = {AABB(Vector3f(0, 0, 50), Vector3f(1, 1, 1)),
                                      AABB(Vector3f(0, 0, -50), Vector3f(1, 1, 1)),
                                      AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1))};
    results.parameters.nodeLists[kCameraIntermediateNodes] = {bounds.data(), nodes.data(), nodes.size()};
    ASSERT_TRUE(results.ReserveOutput());
    CullScene(results);
    const VisibleNodeList& visible = results.output.visible[kCameraIntermediateNodes];
    ASSERT_EQ(visible.count, 2) << "beyond the missing far plane is kept, behind the near plane is not";
    EXPECT_EQ(visible.indices[0], 0);
    EXPECT_EQ(visible.indices[1], 2);

    // A filter that keeps only the first survivor.
    results.parameters.customCullFunction = [](const SceneNode*, const AABB*, int*, int count, void* calls) {
        ++*static_cast<int*>(calls);
        return count > 0 ? 1 : 0;
    };
    int calls = 0;
    results.parameters.customCullUserData = &calls;
    CullScene(results);
    EXPECT_EQ(calls, 1) << "once per non-empty list";
    EXPECT_EQ(results.output.visible[kCameraIntermediateNodes].count, 1);
}

TEST(SceneCullingTest, AfterCullingCallbacksSeeEveryCullsOutput)
{
    static int s_Calls = 0;
    static int s_Visible = 0;
    s_Calls = 0;
    const auto record = [](const CullingOutput& output) {
        ++s_Calls;
        s_Visible = output.visible[kDynamicSceneNodes].count;
    };
    ASSERT_TRUE(GetAfterCullingCallbacks().Register(+record));
    LayerRenderer renderer;
    SceneCullResults results;
    SetBoxPlanes(results.parameters);
    results.parameters.cullingMask = 1;
    const SceneNode node = NodeOn(&renderer, 0);
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    results.parameters.nodeLists[kDynamicSceneNodes] = {&box, &node, 1};
    ASSERT_TRUE(results.ReserveOutput());
    CullScene(results);
    GetAfterCullingCallbacks().Unregister(+record);
    CullScene(results);
    EXPECT_EQ(s_Calls, 1);
    EXPECT_EQ(s_Visible, 1);
}

TEST(SceneCullingTest, ProjectionPlanesOfAnOrthographicMatrixAreItsSixFacesNormalisedInward)
{
    // Orthographic over x in [-2, 6], y in [-1, 3], z in [1, 9] (depth into -z, as views look).
    const float l = -2, r = 6, b = -1, t = 3, n = 1, f = 9;
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2 / (r - l);
    m.Get(0, 3) = -(r + l) / (r - l);
    m.Get(1, 1) = 2 / (t - b);
    m.Get(1, 3) = -(t + b) / (t - b);
    m.Get(2, 2) = -2 / (f - n);
    m.Get(2, 3) = -(f + n) / (f - n);
    Plane planes[6];
    ExtractProjectionPlanes(m, planes);
    const Plane expected[6] = {Plane(Vector3f(1, 0, 0), 2),  Plane(Vector3f(-1, 0, 0), 6),
                               Plane(Vector3f(0, 1, 0), 1),  Plane(Vector3f(0, -1, 0), 3),
                               Plane(Vector3f(0, 0, -1), -1), Plane(Vector3f(0, 0, 1), 9)};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(planes[i].normal.x, expected[i].normal.x, 1e-5f) << i;
        EXPECT_NEAR(planes[i].normal.y, expected[i].normal.y, 1e-5f) << i;
        EXPECT_NEAR(planes[i].normal.z, expected[i].normal.z, 1e-5f) << i;
        EXPECT_NEAR(planes[i].distance, expected[i].distance, 1e-5f) << i;
    }
    Plane nearPlane;
    ExtractProjectionNearPlane(m, nearPlane);
    EXPECT_NEAR(nearPlane.distance, planes[4].distance, 1e-6f);
    EXPECT_NEAR(nearPlane.normal.z, planes[4].normal.z, 1e-6f);
}
