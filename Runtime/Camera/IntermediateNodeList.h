#pragma once
// IntermediateNodeList: the nodes and world bounds of renderers that exist for one frame's draws
// (intermediate renderers). The renderer scene holds one for draws meant for every camera; each
// camera holds one for draws meant for it alone. The list owns the renderers its nodes point to
// and destroys them when it is emptied. Main thread only, never during a cull.

#include <cstdint>

#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"

class IntermediateRenderer;

class IntermediateNodeList
{
public:
    explicit IntermediateNodeList(MemLabelIdentifier label = kMemDynamicArray);
    // Destroys every renderer still listed.
    ~IntermediateNodeList();
    IntermediateNodeList(const IntermediateNodeList&) = delete;
    IntermediateNodeList& operator=(const IntermediateNodeList&) = delete;

    // Appends a node for the initialised renderer (its layer, scene culling mask and shadow mode
    // are read now) and its world bounds; returns the bounds entry, or null when the arrays cannot
    // grow (the renderer is destroyed then, as the list owns it).
    AABB* AddNode(IntermediateRenderer& renderer);
    // Destroys the renderers of the nodes from n on and keeps n nodes (n at most the count); the
    // capacity stays.
    void Resize(std::size_t n);

    std::size_t GetNodeCount() const { return m_Nodes.size(); }
    SceneNode* GetNodes() { return m_Nodes.data(); }
    AABB* GetBounds() { return m_Bounds.data(); }
    const SceneNode& GetNode(std::size_t index) const { return m_Nodes[index]; }
    const AABB& GetNodeBounds(std::size_t index) const { return m_Bounds[index]; }

private:
    dynamic_array<SceneNode> m_Nodes;
    dynamic_array<AABB> m_Bounds;
};
