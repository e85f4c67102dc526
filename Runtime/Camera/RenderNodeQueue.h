#pragma once
// RenderNodeQueue: the render nodes of one preparation (a camera's cull, or renderers drawn without
// one) and the pages their renderer types' own data lives in. Nodes keep what they took from their
// renderers (references on meshes and the like) until ReleaseNodes, which runs each node's
// clean-up; the pages stay until the queue goes. Main thread.
//
// This file builds into the renderers' library (Tools/Layers.txt): preparation asks each renderer
// for its node, and the renderers sit above the camera.

#include <cstdint>

#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class Renderer;

class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemLabelIdentifier label);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Each node's clean-up in order, then no nodes (the array's memory is freed).
    void ReleaseNodes();

    const RenderNode* GetNodes() const { return m_Nodes.data(); }
    std::uint32_t GetNodeCount() const { return static_cast<std::uint32_t>(m_Nodes.size()); }
    // Nodes made by preparation.
    std::uint32_t GetPreparedCount() const { return m_PreparedCount; }

private:
    friend int PrepareRenderNodesForRenderers(Renderer* const* renderers, int count, RenderNodeQueue& queue);

    dynamic_array<RenderNode> m_Nodes;
    PageAllocator m_Pages;
    std::uint32_t m_PreparedCount = 0;
};

// Main-thread preparation of renderers given explicitly, without a cull: each renderer's node is
// appended after the queue's prepared nodes (PrepareRenderNodeOfType: its type's registered
// callback, else its own preparation), its own data taken from one page buffer over the
// queue's pages; a renderer that makes no node (a sprite mask without a sprite) leaves no gap.
// Returns the number of nodes made.
int PrepareRenderNodesForRenderers(Renderer* const* renderers, int count, RenderNodeQueue& queue);
