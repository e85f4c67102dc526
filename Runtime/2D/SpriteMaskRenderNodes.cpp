#include "Runtime/2D/SpriteMaskRenderNodes.h"

#include <new>

#include "Runtime/2D/SpriteMask.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Renderers/RenderNodePreparation.h"

namespace
{
void ReleaseNodeMesh(RenderNode& node)
{
    auto* data = static_cast<SpriteMaskNodeData*>(node.customData);
    if (data != nullptr && data->mesh != nullptr)
    {
        data->mesh->Release();
        data->mesh = nullptr;
    }
}

std::int32_t PrepareSpriteMaskRenderNode(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry)
{
    return static_cast<SpriteMask*>(entry.renderer)->PrepareRenderNode(nodes, entry);
}
} // namespace

void SpriteMask::RegisterRenderNodeCallbacks()
{
    ::RegisterRenderNodeCallbacks(kRendererTypeSpriteMask, RenderNodeCallbacks{&PrepareSpriteMaskRenderNode});
}

std::int32_t SpriteMask::PrepareRenderNode(dynamic_array<RenderNode>& nodes,
                                           const VisibleRendererEntry& entry)
{
    if (m_CachedSprite == nullptr)
        return -1;
    void* data = TakeRenderNodeData(*entry.nodeData, kSpriteMaskNodeDataSize);
    if (data == nullptr)
        return -1;
    const std::int32_t index = PrepareRenderNodeDefault(nodes, entry);
    if (index < 0)
        return -1;
    RenderNode& node = nodes[static_cast<std::size_t>(index)];
    node.customData = new (data) SpriteMaskNodeData{nullptr, 0};
    FillRenderNode(node, *this, 1);
    return index;
}

void SpriteMask::FillRenderNode(RenderNode& node, SpriteMask& mask, std::uint32_t entry)
{
    auto& data = *static_cast<SpriteMaskNodeData*>(node.customData);
    const Sprite* sprite = mask.GetCachedSprite();
    data.mesh = sprite != nullptr ? sprite->GetRenderData().AcquireReadOnlyData() : nullptr;
    data.isBackEntry = entry == 0 ? 1 : 0;
    node.sortingEntry = mask.GetSortingEntry(entry);
    node.cleanupFunc = &ReleaseNodeMesh;
}
