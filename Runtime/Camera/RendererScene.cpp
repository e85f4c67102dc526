#include "Runtime/Camera/RendererScene.h"

#include <algorithm>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
RendererScene* s_RendererScene = nullptr;

void CreateRendererSceneEntry(void*)
{
    CreateRendererScene();
}

void DestroyRendererSceneEntry(void*)
{
    DestroyRendererScene();
}

RegisterRuntimeInitializeAndCleanup s_RendererSceneEntry(&CreateRendererSceneEntry, &DestroyRendererSceneEntry, 0);

// The loop's step early in the frame: renderers no camera saw in the last frame are told so.
void UpdateRendererSceneStep()
{
    if (s_RendererScene != nullptr)
        s_RendererScene->UpdateFrameVisibility();
}

// The loop's step after the frame is presented: this frame's draws without a camera are gone.
void ClearFrameRenderersStep()
{
    if (s_RendererScene != nullptr)
        s_RendererScene->ClearIntermediateNodes();
}
} // namespace

RendererScene* GetRendererScene()
{
    return s_RendererScene;
}

void CreateRendererScene()
{
    if (s_RendererScene == nullptr)
        s_RendererScene = MOXEL_NEW(RendererScene, kMemRenderer);
}

void DestroyRendererScene()
{
    MOXEL_DELETE(s_RendererScene, kMemRenderer);
    s_RendererScene = nullptr;
}

RendererScene::RendererScene()
    : m_PendingAdditions(kMemDynamicArray), m_PendingRemovals(kMemDynamicArray), m_Nodes(kMemDynamicArray),
      m_Bounds(kMemDynamicArray), m_VisibilityStates(kMemDynamicArray)
{
    GetAfterCullingCallbacks().Register(&NotifyRendererSceneVisibility);
    SetCullingSceneSource(this);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.UpdateRendererScene = &UpdateRendererSceneStep;
    loop.ClearFrameRenderers = &ClearFrameRenderersStep;
}

RendererScene::~RendererScene()
{
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    if (loop.UpdateRendererScene == &UpdateRendererSceneStep)
        loop.UpdateRendererScene = nullptr;
    if (loop.ClearFrameRenderers == &ClearFrameRenderersStep)
        loop.ClearFrameRenderers = nullptr;
    if (GetCullingSceneSource() == this)
        SetCullingSceneSource(nullptr);
    GetAfterCullingCallbacks().Unregister(&NotifyRendererSceneVisibility);
    m_IntermediateNodes.Resize(0);
}

void RendererScene::NotifyRendererSceneVisibility(const CullingOutput& output)
{
    if (s_RendererScene != nullptr)
        s_RendererScene->NotifyVisible(output);
}

Renderer* RendererScene::ComponentOf(BaseRenderer* renderer)
{
    // The scene's own nodes hold renderer components only; intermediate renderers have lists of
    // their own.
    return static_cast<Renderer*>(renderer);
}

void RendererScene::GetSceneNodeLists(CullingNodeList& staticNodes, CullingNodeList& dynamicNodes,
                                      CullingNodeList& intermediateNodes)
{
    const std::size_t staticCount = static_cast<std::size_t>(GetStaticNodeCount());
    staticNodes = {m_Bounds.data(), m_Nodes.data(), staticCount};
    dynamicNodes = {m_Bounds.data() + staticCount, m_Nodes.data() + staticCount, m_Nodes.size() - staticCount};
    intermediateNodes = {m_IntermediateNodes.GetBounds(), m_IntermediateNodes.GetNodes(),
                         m_IntermediateNodes.GetNodeCount()};
}

void RendererScene::NotifyVisible(const CullingOutput& output)
{
    const std::int32_t nodeCount = GetNodeCount();
    const std::int32_t staticCount = GetStaticNodeCount();
    const VisibleNodeList& visibleStatic = output.visible[kStaticSceneNodes];
    for (int i = 0; i < visibleStatic.count; ++i)
    {
        if (visibleStatic.indices[i] >= 0 && visibleStatic.indices[i] < staticCount)
            m_VisibilityStates[visibleStatic.indices[i]] |= kSeenThisFrame;
    }
    const VisibleNodeList& visibleDynamic = output.visible[kDynamicSceneNodes];
    for (int i = 0; i < visibleDynamic.count; ++i)
    {
        const std::int32_t handle = staticCount + visibleDynamic.indices[i];
        if (handle >= staticCount && handle < nodeCount)
            m_VisibilityStates[handle] |= kSeenThisFrame;
    }
    SetLocked(true);
    // The count is read again each step: nodes stay in place while locked, but stay safe if not.
    for (std::int32_t i = 0; i < GetNodeCount(); ++i)
    {
        if (m_VisibilityStates[i] != kSeenThisFrame || m_Nodes[i].renderer == nullptr)
            continue;
        m_VisibilityStates[i] |= kBecameVisibleSent;
        m_Nodes[i].renderer->RendererBecameVisible();
    }
    SetLocked(false);
}

void RendererScene::UpdateFrameVisibility()
{
    SetLocked(true);
    for (std::int32_t i = 0; i < GetNodeCount(); ++i)
    {
        std::uint8_t& state = m_VisibilityStates[i];
        if (state == kSeenLastFrame && m_Nodes[i].renderer != nullptr)
            m_Nodes[i].renderer->RendererBecameInvisible();
        state = (state & kSeenThisFrame) != 0 ? kSeenLastFrame : 0;
    }
    SetLocked(false);
    ApplyPendingNodes();
}

void RendererScene::UpdatePreviousMatrices(std::int32_t stamp)
{
    for (const SceneNode& node : m_Nodes)
    {
        if (node.renderer != nullptr && node.renderer->GetLastUpdateStamp() == stamp)
            node.renderer->UpdatePreviousMatrix();
    }
}

std::int32_t RendererScene::AddRenderer(Renderer& renderer)
{
    if (IsLocked())
    {
        AddLater(renderer);
        return -1;
    }
    const std::int32_t handle = AddNode(&renderer, renderer.GetLayer());
    if (handle >= 0)
        m_Nodes[handle].packed |= static_cast<std::uint32_t>(renderer.GetShadowCastingMode())
                                  << SceneNode::kShadowModeShift;
    return handle;
}

std::int32_t RendererScene::AddNode(Renderer* renderer, std::int32_t layer)
{
    const SceneNode node{renderer, layer, kDefaultSceneCullingMask, -1, 0, 0, 0, 0};
    if (!m_Nodes.push_back(node))
        return -1;
    if (!m_Bounds.push_back(AABB()) || !m_VisibilityStates.push_back(0))
    {
        // Out of memory: the three arrays stay parallel.
        m_Nodes.pop_back();
        if (m_Bounds.size() > m_Nodes.size())
            m_Bounds.pop_back();
        return -1;
    }
    return GetNodeCount() - 1;
}

Renderer* RendererScene::RemoveRenderer(std::int32_t handle)
{
    if (handle < 0 || handle >= GetNodeCount())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    Renderer* renderer = ComponentOf(m_Nodes[handle].renderer);
    if (IsLocked())
        RemoveLater(handle);
    else
        RemoveNow(handle);
    return renderer;
}

Renderer* RendererScene::RemoveNow(std::int32_t handle)
{
    Renderer* renderer = ComponentOf(m_Nodes[handle].renderer);
    const std::int32_t last = GetNodeCount() - 1;
    if (handle != last && m_Nodes[last].renderer != nullptr)
    {
        m_Nodes[handle] = m_Nodes[last];
        m_Bounds[handle] = m_Bounds[last];
        m_VisibilityStates[handle] = m_VisibilityStates[last];
        ComponentOf(m_Nodes[handle].renderer)->SetSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_VisibilityStates.pop_back();
    return renderer;
}

void RendererScene::RemoveLater(std::int32_t handle)
{
    for (PendingAddition& addition : m_PendingAdditions)
    {
        if (addition.renderer != nullptr && addition.renderer->GetSceneHandle() == handle)
        {
            addition.renderer = nullptr;
            break;
        }
    }
    m_Nodes[handle].packed |= kRemovalPendingBit;
    if (std::find(m_PendingRemovals.begin(), m_PendingRemovals.end(), handle) == m_PendingRemovals.end())
        m_PendingRemovals.push_back(handle);
}

void RendererScene::AddLater(Renderer& renderer)
{
    PendingAddition* entry = nullptr;
    for (PendingAddition& addition : m_PendingAdditions)
    {
        if (addition.renderer == &renderer)
            entry = &addition;
    }
    if (entry == nullptr)
        entry = m_PendingAdditions.emplace_back(PendingAddition{&renderer, true});
    if (entry == nullptr)
        return;
    // A renderer removed and re-added within one lock joins again after its removal.
    entry->addBeforeRemovals = !IsPendingRemoval(&renderer);
}

bool RendererScene::IsPendingRemoval(const Renderer* renderer) const
{
    for (std::int32_t handle : m_PendingRemovals)
    {
        if (ComponentOf(m_Nodes[handle].renderer) == renderer)
            return true;
    }
    return false;
}

void RendererScene::CancelPendingAdd(const Renderer* renderer)
{
    for (PendingAddition& addition : m_PendingAdditions)
    {
        if (addition.renderer == renderer)
        {
            addition.renderer = nullptr;
            return;
        }
    }
}

void RendererScene::ReevaluatePendingAdditions(bool addBeforeRemovals)
{
    // Re-evaluation may add to the scene; indices stay valid while the array grows.
    for (std::size_t i = 0; i < m_PendingAdditions.size(); ++i)
    {
        const PendingAddition addition = m_PendingAdditions[i];
        if (addition.renderer != nullptr && addition.addBeforeRemovals == addBeforeRemovals)
            addition.renderer->UpdateSceneMembership();
    }
}

void RendererScene::ApplyPendingNodes()
{
    ReevaluatePendingAdditions(true);
    if (!m_PendingRemovals.empty())
    {
        std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
        // Highest first, so the swap with the last node never moves a node still to be removed.
        for (std::size_t i = m_PendingRemovals.size(); i-- > 0;)
            RemoveNow(m_PendingRemovals[i]);
        m_PendingRemovals.clear();
    }
    ReevaluatePendingAdditions(false);
    m_PendingAdditions.clear();
}
