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

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"

class Renderer;

struct SceneNode
{
    // Null for a slot whose renderer is not loaded.
    Renderer* renderer;
    // Layer 0-31, tested against a camera's culling mask.
    std::int32_t layer;
    std::uint64_t sceneCullingMask;
    // Index in the occlusion data's static renderer list; -1 when absent from it.
    std::int32_t occlusionIndex;
    std::uint8_t lodMask;
    std::uint8_t lodTable;
    std::uint16_t reserved;
    // Bits 0-27 the LOD group index; bit 28 "OnWillRenderObject" present; bit 29 removal pending;
    // bits 30-31 the shadow casting mode.
    std::uint32_t packed;
};

class RendererScene
{
public:
    static constexpr std::uint64_t kDefaultSceneCullingMask = 0x8000000000000000ull;
    static constexpr std::uint32_t kRemovalPendingBit = 1u << 29;

    RendererScene();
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
