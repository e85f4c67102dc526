#include "Runtime/Renderers/IntermediateRendererNodes.h"

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Renderers/MeshRenderingDataNode.h"

namespace
{
// The node's own reference on the property block, then the mesh record's.
void ReleaseIntermediateMeshNode(RenderNode& node)
{
    if (node.customProperties != nullptr)
        const_cast<ShaderPropertyStore*>(node.customProperties)->Release();
    node.customProperties = nullptr;
    ReleaseMeshRenderingDataNode(node);
}
} // namespace

std::int32_t PrepareIntermediateRendererNode(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry)
{
    MeshIntermediateRenderer* renderer = static_cast<IntermediateRenderer*>(entry.renderer)->AsMeshRenderer();
    if (renderer == nullptr || renderer->GetMesh() == nullptr)
        return -1;
    // Intermediate renderers have no owning object.
    const std::int32_t index = PrepareMeshRenderingDataNode(nodes, entry, *renderer->GetMesh(), nullptr, 0);
    if (index < 0)
        return -1;
    RenderNode& node = nodes[static_cast<std::size_t>(index)];
    if (const ShaderPropertyStore* properties = renderer->GetCustomProperties())
    {
        const_cast<ShaderPropertyStore*>(properties)->AddRef();
        node.customProperties = properties;
        node.customPropertiesLayoutHash = properties->GetLayoutHash();
    }
    node.cleanupFunc = &ReleaseIntermediateMeshNode;
    return index;
}

void RegisterIntermediateRendererNodeCallbacks()
{
    RegisterRenderNodeCallbacks(kRendererTypeIntermediate, RenderNodeCallbacks{&PrepareIntermediateRendererNode});
}

void UnregisterIntermediateRendererNodeCallbacks()
{
    RegisterRenderNodeCallbacks(kRendererTypeIntermediate, RenderNodeCallbacks{nullptr});
}
