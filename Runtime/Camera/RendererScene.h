#pragma once
// RendererScene: the one registry of what culling may find. Every enabled renderer whose game
// object is active in the hierarchy holds one node here, and the node's index is the renderer's
// scene handle. Nodes, world bounds and visibility states are three parallel dense arrays that
// culling streams through; each renderer writes its own bounds entry through its handle (the
// renderers' transform jobs write theirs on job workers, each only its own entry).
//
// Removal swaps the last node into the freed slot and writes the new handle into the moved
// renderer. While the scene is locked (culling or rendering calling out to scripts), additions and
// removals wait until ApplyPendingNodes. Main thread only for every change.
//
// This file builds into the renderers' library (Tools/Layers.txt): the scene hands handles back to
// the renderers and asks them to re-evaluate their membership, and the renderers sit above the
// camera.

#include <cstdint>

#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Camera/IntermediateNodeList.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"

class Renderer;

class RendererScene final : public CullingSceneSource
{
public:
    static constexpr std::uint64_t kDefaultSceneCullingMask = SceneNode::kDefaultSceneCullingMask;
    static constexpr std::uint32_t kRemovalPendingBit = SceneNode::kRemovalPendingBit;

    // Visibility state bits of a node.
    static constexpr std::uint8_t kSeenThisFrame = 1;
    static constexpr std::uint8_t kSeenLastFrame = 2;
    static constexpr std::uint8_t kBecameVisibleSent = 4;

    // Lends its node lists to the cameras and takes every cull's result (NotifyVisible) while it
    // exists.
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // Unlocked: a node for the renderer (its game object's layer), whose index is returned; the
    // bounds entry is left for the renderer to fill. Locked: the addition waits and -1 is returned.
    std::int32_t AddRenderer(Renderer& renderer);
    // Appends a node with default fields, an unfilled bounds entry and visibility state 0.
    std::int32_t AddNode(Renderer* renderer, std::int32_t layer);
    // The renderer the node held; null with "Invalid SceneHandle" for a handle outside the nodes.
    // Locked: the node is marked and removed by ApplyPendingNodes.
    Renderer* RemoveRenderer(std::int32_t handle);
    // Forgets a waiting addition of a renderer that leaves before it got a handle.
    void CancelPendingAdd(const Renderer* renderer);

    void SetLocked(bool locked) { m_LockCount += locked ? 1 : -1; }
    bool IsLocked() const { return m_LockCount > 0; }
    // The waiting changes, in order: additions of renderers being re-added that are not also being
    // removed, the removals from the highest handle down, then the other additions. Each addition
    // has its renderer re-evaluate its membership. Call unlocked.
    void ApplyPendingNodes();

    // The per-frame pass, early in the frame: each renderer seen before the last pass and by no
    // camera since is told it became invisible; then "seen since" becomes "seen before".
    void UpdateFrameVisibility();
    // One cull's visible scene nodes are marked seen; each renderer seen now and by no camera in
    // the last frame, not yet told this frame, is told it became visible. With the scene locked:
    // changes the renderers make wait until ApplyPendingNodes.
    void NotifyVisible(const CullingOutput& output);
    // Destroys the renderers drawn by every camera of this frame (after the frame is rendered).
    void ClearIntermediateNodes() { m_IntermediateNodes.Resize(0); }
    IntermediateNodeList& GetIntermediateNodes() { return m_IntermediateNodes; }
    // Renderers whose transform data changed in the update with this stamp take their world matrix
    // as the previous one (called when the next update starts, so that a renderer that stopped
    // moving shows no motion).
    void UpdatePreviousMatrices(std::int32_t stamp);

    void GetSceneNodeLists(CullingNodeList& staticNodes, CullingNodeList& dynamicNodes,
                           CullingNodeList& intermediateNodes) override;
    IntermediateNodeList& GetSceneIntermediateNodes() override { return m_IntermediateNodes; }

    // Nodes below this index are the static nodes of occlusion data; none is loaded, so every node
    // is dynamic.
    std::int32_t GetStaticNodeCount() const { return 0; }
    std::int32_t GetNodeCount() const { return static_cast<std::int32_t>(m_Nodes.size()); }
    const SceneNode& GetNode(std::int32_t handle) const { return m_Nodes[handle]; }
    AABB* GetBoundsArray() { return m_Bounds.data(); }
    const AABB* GetBoundsArray() const { return m_Bounds.data(); }
    std::uint8_t GetVisibilityState(std::int32_t handle) const { return m_VisibilityStates[handle]; }

private:
    struct PendingAddition
    {
        // Null once cancelled.
        Renderer* renderer;
        bool addBeforeRemovals;
    };

    Renderer* RemoveNow(std::int32_t handle);
    void RemoveLater(std::int32_t handle);
    void AddLater(Renderer& renderer);
    bool IsPendingRemoval(const Renderer* renderer) const;
    void ReevaluatePendingAdditions(bool addBeforeRemovals);
    static Renderer* ComponentOf(BaseRenderer* renderer);
    static void NotifyRendererSceneVisibility(const CullingOutput& output);

    IntermediateNodeList m_IntermediateNodes;

    dynamic_array<PendingAddition> m_PendingAdditions;
    dynamic_array<std::int32_t> m_PendingRemovals;
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<std::uint8_t> m_VisibilityStates;
    std::int32_t m_LockCount = 0;
};

// The process-wide scene, made at run-time initialisation and destroyed at its clean-up (the pair
// below, order 0); null outside that span.
RendererScene* GetRendererScene();
void CreateRendererScene();
void DestroyRendererScene();
