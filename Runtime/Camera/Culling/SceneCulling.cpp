#include "Runtime/Camera/Culling/SceneCulling.h"

#include <cmath>

#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kFarPlane = 5;

// How far the box reaches to the plane's negative side: negative when wholly outside.
inline float BoxPlaneReach(const Plane& plane, const AABB& box)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    return Dot(plane.normal, c) + plane.distance + std::fabs(plane.normal.x) * e.x +
           std::fabs(plane.normal.y) * e.y + std::fabs(plane.normal.z) * e.z;
}

// Four planes in structure-of-arrays form, so each box is tested against four at a step.
struct PlaneGroup
{
    float nx[4], ny[4], nz[4], d[4];
};

int GroupPlanes(const SceneCullingParameters& parameters, PlaneGroup groups[3])
{
    const int count = parameters.cullingPlaneCount < 0 ? 0
                      : parameters.cullingPlaneCount > SceneCullingParameters::kMaxCullingPlanes
                          ? SceneCullingParameters::kMaxCullingPlanes
                          : parameters.cullingPlaneCount;
    const int groupCount = (count + 3) / 4;
    for (int g = 0; g < groupCount; ++g)
    {
        for (int k = 0; k < 4; ++k)
        {
            // A last incomplete group repeats the last plane.
            const int index = g * 4 + k < count ? g * 4 + k : count - 1;
            const Plane& plane = parameters.cullingPlanes[index];
            groups[g].nx[k] = plane.normal.x;
            groups[g].ny[k] = plane.normal.y;
            groups[g].nz[k] = plane.normal.z;
            groups[g].d[k] = plane.distance;
        }
    }
    return groupCount;
}

bool IsBoxInsideGroups(const PlaneGroup* groups, int groupCount, const AABB& box)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int g = 0; g < groupCount; ++g)
    {
        const PlaneGroup& p = groups[g];
        bool outside = false;
        for (int k = 0; k < 4; ++k)
        {
            const float reach = p.nx[k] * c.x + p.ny[k] * c.y + p.nz[k] * c.z + p.d[k] + std::fabs(p.nx[k]) * e.x +
                                std::fabs(p.ny[k]) * e.y + std::fabs(p.nz[k]) * e.z;
            outside |= reach < 0.0f;
        }
        if (outside)
            return false;
    }
    return true;
}

bool IsLODVisible(const SceneCullingParameters& parameters, const SceneNode& node)
{
    const std::uint32_t group = node.GetLODGroup();
    if (group == 0 || parameters.lodTables == nullptr)
        return true;
    return (parameters.lodTables[node.lodTable][group] & node.lodMask) != 0;
}

Plane MakePlane(const Matrix4x4f& m, int row, float sign)
{
    // Row 3 plus or minus the given row of the column-major matrix, normalised.
    Vector3f normal(m[3] + sign * m[row], m[7] + sign * m[4 + row], m[11] + sign * m[8 + row]);
    float distance = m[15] + sign * m[12 + row];
    const float length = Magnitude(normal);
    if (length > 0.0f)
    {
        normal = normal / length;
        distance /= length;
    }
    return Plane(normal, distance);
}
} // namespace

SceneCullResults::SceneCullResults()
    : m_IndexStorage{dynamic_array<int>(kMemCulling), dynamic_array<int>(kMemCulling), dynamic_array<int>(kMemCulling),
                     dynamic_array<int>(kMemCulling), dynamic_array<int>(kMemCulling)}
{
}

bool SceneCullResults::ReserveOutput()
{
    for (int list = 0; list < kCullingNodeListCount; ++list)
    {
        if (!m_IndexStorage[list].resize(parameters.nodeLists[list].count))
            return false;
        output.visible[list].indices = m_IndexStorage[list].data();
        output.visible[list].count = 0;
    }
    return true;
}

AfterCullingCallbacks& GetAfterCullingCallbacks()
{
    static AfterCullingCallbacks s_Callbacks;
    return s_Callbacks;
}

int CullNodesBasic(const SceneCullingParameters& parameters, const SceneNode* nodes, int begin, int end, int* out)
{
    int kept = 0;
    for (int i = begin; i < end; ++i)
    {
        const SceneNode& node = nodes[i];
        if ((parameters.cullingMask & (1u << (node.layer & 31))) == 0)
            continue;
        if ((parameters.sceneCullingMask & node.sceneCullingMask) == 0)
            continue;
        if (node.renderer == nullptr || (node.packed & SceneNode::kRemovalPendingBit) != 0)
            continue;
        if (!IsLODVisible(parameters, node))
            continue;
        // Shadows-only renderers are found by shadow culling, never by a camera.
        if (node.GetShadowCastingMode() == 3)
            continue;
        out[kept++] = i;
    }
    return kept;
}

int CullNodesByFrustum(const SceneCullingParameters& parameters, const AABB* bounds, int* indices, int count)
{
    PlaneGroup groups[3];
    const int groupCount = GroupPlanes(parameters, groups);
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        if (IsBoxInsideGroups(groups, groupCount, bounds[indices[i]]))
            indices[kept++] = indices[i];
    }
    return kept;
}

bool IsLayerDistanceCulled(int layer, const AABB& box, const SceneCullingParameters& parameters)
{
    const float distance = parameters.layerCullDistances[layer & 31];
    switch (parameters.layerCullMode)
    {
        case kLayerCullPlanar:
        {
            if (parameters.cullingPlaneCount <= kFarPlane)
                return false;
            const Plane layerPlane(parameters.cullingPlanes[kFarPlane].normal, distance);
            return BoxPlaneReach(layerPlane, box) < 0.0f;
        }
        case kLayerCullSpherical:
        {
            if (distance == 0.0f)
                return false;
            return SqrMagnitude(box.m_Center - parameters.cullingPosition) > distance * distance;
        }
        default:
            return false;
    }
}

int CullNodesByLayerDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds,
                             int* indices, int count)
{
    if (parameters.layerCullMode != kLayerCullPlanar && parameters.layerCullMode != kLayerCullSpherical)
        return count;
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const int index = indices[i];
        if (!IsLayerDistanceCulled(nodes[index].layer, bounds[index], parameters))
            indices[kept++] = index;
    }
    return kept;
}

void CullScene(SceneCullResults& results)
{
    const SceneCullingParameters& parameters = results.parameters;
    for (int list = 0; list < kCullingNodeListCount; ++list)
    {
        const CullingNodeList& nodes = parameters.nodeLists[list];
        VisibleNodeList& visible = results.output.visible[list];
        visible.count = 0;
        if (nodes.count == 0 || visible.indices == nullptr)
            continue;
        int count = CullNodesBasic(parameters, nodes.nodes, 0, static_cast<int>(nodes.count), visible.indices);
        count = CullNodesByFrustum(parameters, nodes.bounds, visible.indices, count);
        count = CullNodesByLayerDistance(parameters, nodes.nodes, nodes.bounds, visible.indices, count);
        if (parameters.customCullFunction != nullptr)
            count = parameters.customCullFunction(nodes.nodes, nodes.bounds, visible.indices, count,
                                                  parameters.customCullUserData);
        visible.count = count;
    }
    GetAfterCullingCallbacks().Invoke(results.output);
}

void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6])
{
    planes[0] = MakePlane(m, 0, 1.0f);
    planes[1] = MakePlane(m, 0, -1.0f);
    planes[2] = MakePlane(m, 1, 1.0f);
    planes[3] = MakePlane(m, 1, -1.0f);
    planes[4] = MakePlane(m, 2, 1.0f);
    planes[5] = MakePlane(m, 2, -1.0f);
}

void ExtractProjectionNearPlane(const Matrix4x4f& m, Plane& plane)
{
    plane = MakePlane(m, 2, 1.0f);
}

namespace
{
CullingSceneSource* s_CullingSceneSource = nullptr;
}

CullingSceneSource* GetCullingSceneSource()
{
    return s_CullingSceneSource;
}

void SetCullingSceneSource(CullingSceneSource* source)
{
    s_CullingSceneSource = source;
}
