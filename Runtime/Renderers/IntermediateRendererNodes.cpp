#include "Runtime/Renderers/IntermediateRendererNodes.h"

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Graphics/InstancedArrayDrawing.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"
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
// An instanced node draws only in a batch that carries the pass's instancing layout.
void DrawNothingAlone(const RenderNode*, std::uint32_t, std::uint32_t, std::int32_t)
{
}

// Each node of the batch draws its instances from its own instance properties.
void DrawInstancedNodeBatch(const RenderNode* nodes, const MeshNodeBatch& batch, std::uint32_t channels)
{
    if (batch.instancingData == nullptr)
        return;
    const auto& props = *static_cast<const InstancingProps*>(batch.instancingData);
    for (std::uint32_t i = 0; i < batch.entryCount; ++i)
    {
        const RenderNode& node = nodes[batch.entries[i].nodeIndex];
        const auto* instances = static_cast<const ShaderPropertyStore*>(node.customData);
        InstancedGeometry geometry = {};
        if (node.meshRenderingData == nullptr || instances == nullptr ||
            !node.meshRenderingData->GetMeshBuffersAndRange(channels,
                                                            static_cast<std::int32_t>(batch.entries[i].subMeshIndex),
                                                            geometry.buffers, geometry.range))
            continue;
        DrawInstancedWithPropertyArrays(props, *instances, geometry, channels);
    }
}

void ReleaseInstancedMeshNode(RenderNode& node)
{
    if (node.customData != nullptr)
        static_cast<ShaderPropertyStore*>(node.customData)->Release();
    node.customData = nullptr;
    ReleaseMeshRenderingDataNode(node);
}

std::int32_t PrepareInstancedNode(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry,
                                  InstancedMeshIntermediateRenderer& renderer)
{
    if (renderer.GetMesh() == nullptr || renderer.GetInstanceProperties() == nullptr)
        return -1;
    const std::int32_t index = PrepareMeshRenderingDataNode(nodes, entry, *renderer.GetMesh(), nullptr, 0);
    if (index < 0)
        return -1;
    RenderNode& node = nodes[static_cast<std::size_t>(index)];
    // The node holds its own reference: the renderer may go before the node is drawn.
    renderer.GetInstanceProperties()->AddRef();
    node.customData = renderer.GetInstanceProperties();
    node.drawFunc = &DrawNothingAlone;
    node.batchDrawFunc = &DrawInstancedNodeBatch;
    node.cleanupFunc = &ReleaseInstancedMeshNode;
    return index;
}
} // namespace

std::int32_t PrepareIntermediateRendererNode(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry)
{
    auto& intermediate = *static_cast<IntermediateRenderer*>(entry.renderer);
    if (InstancedMeshIntermediateRenderer* instanced = intermediate.AsInstancedMeshRenderer())
        return PrepareInstancedNode(nodes, entry, *instanced);
    MeshIntermediateRenderer* renderer = intermediate.AsMeshRenderer();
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
