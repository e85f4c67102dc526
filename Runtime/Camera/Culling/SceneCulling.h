#pragma once
// Scene culling: one view's culling parameters (filled from a camera) turned into the visible
// nodes of that view, one ascending list of node indices per node list: the renderer scene's
// static and dynamic nodes, its intermediate nodes, the camera's own intermediate nodes, and the
// terrain's. A node is visible when its layer is in the culling mask, its scene mask meets the
// view's, it has a renderer not being removed, its LOD level is active, it does not only cast
// shadows, its box is inside every culling plane and its layer's cull distance keeps it. After a
// cull the after-culling callbacks see the result (the renderer scene tells renderers they became
// visible there). Main thread.

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"

enum CullingNodeListIndex
{
    kStaticSceneNodes = 0,
    kDynamicSceneNodes = 1,
    kSceneIntermediateNodes = 2,
    kCameraIntermediateNodes = 3,
    kTerrainNodes = 4,
    kCullingNodeListCount = 5,
};

enum LayerCullMode : std::int32_t
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

struct CullingNodeList
{
    const AABB* bounds;
    const SceneNode* nodes;
    std::size_t count;
};

// Visible index lists filtered further by a caller's own test: (nodes, bounds, indices, count)
// keeps a prefix of indices and returns its length.
using CustomCullFunction = int (*)(const SceneNode* nodes, const AABB* bounds, int* indices, int count,
                                   void* userData);

struct SceneCullingParameters
{
    static constexpr int kMaxCullingPlanes = 10;
    static constexpr int kLayerCount = 32;

    // World space; a box is outside when it lies wholly on the negative side of any plane.
    Plane cullingPlanes[kMaxCullingPlanes];
    int cullingPlaneCount = 0;
    // Bit (layer & 31) must be set for a node to be considered.
    std::uint32_t cullingMask = 0;
    std::uint64_t sceneCullingMask = SceneNode::kDefaultSceneCullingMask;
    float layerCullDistances[kLayerCount] = {};
    std::int32_t layerCullMode = kLayerCullNone;
    Vector3f cullingPosition = Vector3f(0, 0, 0);
    CullingNodeList nodeLists[kCullingNodeListCount] = {};
    // LOD visibility tables, each a byte per LOD group index; null: no LOD groups.
    const std::uint8_t* const* lodTables = nullptr;
    CustomCullFunction customCullFunction = nullptr;
    void* customCullUserData = nullptr;
};

struct VisibleNodeList
{
    int* indices;
    int count;
};

struct CullingOutput
{
    VisibleNodeList visible[kCullingNodeListCount] = {};
};

// The parameters and result of one cull, with the storage of the visible lists.
struct SceneCullResults
{
    SceneCullResults();
    SceneCullingParameters parameters;
    CullingOutput output;
    // Sizes each visible list's storage to its node list (false when memory is short).
    bool ReserveOutput();

private:
    dynamic_array<int> m_IndexStorage[kCullingNodeListCount];
};

// Called after every scene cull with its output, on the main thread.
using AfterCullingCallbacks = CallbackArray<const CullingOutput&>;
AfterCullingCallbacks& GetAfterCullingCallbacks();

// The whole cull: every node list into its visible list (whose storage the caller reserved), then
// the after-culling callbacks.
void CullScene(SceneCullResults& results);

// The cheap per-node tests over nodes [begin, end): surviving indices are written to out; returns
// their number.
int CullNodesBasic(const SceneCullingParameters& parameters, const SceneNode* nodes, int begin, int end, int* out);
// Keeps, in order, the indices whose box is inside every culling plane; returns the count kept.
int CullNodesByFrustum(const SceneCullingParameters& parameters, const AABB* bounds, int* indices, int count);
// True when the layer's cull distance drops the box.
bool IsLayerDistanceCulled(int layer, const AABB& box, const SceneCullingParameters& parameters);
int CullNodesByLayerDistance(const SceneCullingParameters& parameters, const SceneNode* nodes, const AABB* bounds,
                             int* indices, int count);

// The six planes (left, right, bottom, top, near, far) of a projection or world-to-clip matrix,
// each normalised, inside positive.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane planes[6]);
void ExtractProjectionNearPlane(const Matrix4x4f& m, Plane& plane);

class IntermediateNodeList;

// What cameras cull: the renderer scene lends its node lists through this interface (it builds
// above the camera and installs itself while it exists).
class CullingSceneSource
{
public:
    // The static and dynamic scene nodes and the scene's own intermediate nodes.
    virtual void GetSceneNodeLists(CullingNodeList& staticNodes, CullingNodeList& dynamicNodes,
                                   CullingNodeList& intermediateNodes) = 0;
    // The intermediate renderers drawn by every camera of the current frame.
    virtual IntermediateNodeList& GetSceneIntermediateNodes() = 0;

protected:
    ~CullingSceneSource() = default;
};

// Null while no renderer scene exists.
CullingSceneSource* GetCullingSceneSource();
void SetCullingSceneSource(CullingSceneSource* source);
