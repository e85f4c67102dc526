#include "Runtime/Renderers/MeshRenderingDataNode.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/MeshBatchDrawing.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderingData.h"

void DrawMeshRenderingDataNode(const RenderNode* nodes, std::uint32_t nodeIndex, std::uint32_t channels,
                               std::int32_t subMeshIndex)
{
    const MeshRenderingData* data = nodes[nodeIndex].meshRenderingData;
    GfxDevice* device = GetCurrentGfxDevice();
    if (data == nullptr || device == nullptr)
        return;
    MeshBuffers buffers = {};
    DrawBuffersRange range = {};
    if (!data->GetMeshBuffersAndRange(channels, subMeshIndex, buffers, range))
        return;
    device->DrawBuffers(buffers.indexBuffer, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1,
                        buffers.vertexDecl, channels);
}

void ReleaseMeshRenderingDataNode(RenderNode& node)
{
    if (node.meshRenderingData == nullptr)
        return;
    node.meshRenderingData->Release();
    node.meshRenderingData = nullptr;
}

std::int32_t PrepareMeshRenderingDataNode(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry,
                                          Mesh& mesh, Mesh* additionalStreams, std::int32_t ownerInstanceID)
{
    UploadMeshForDraw(mesh);
    void* room = TakeRenderNodeData(*entry.nodeData, sizeof(MeshRenderingData));
    if (room == nullptr)
        return -1;
    const std::int32_t index = PrepareRenderNodeDefault(nodes, entry);
    if (index < 0)
        return -1;
    auto* data = static_cast<MeshRenderingData*>(room);
    data->Init(mesh, additionalStreams, ownerInstanceID, nullptr, nullptr);
    RenderNode& node = nodes[static_cast<std::size_t>(index)];
    node.geometryKey = mesh.GetMeshID();
    node.meshRenderingData = data;
    node.drawFunc = &DrawMeshRenderingDataNode;
    node.batchDrawFunc = &DrawMeshNodeBatch;
    node.cleanupFunc = &ReleaseMeshRenderingDataNode;
    return index;
}

void UploadMeshForDraw(Mesh& mesh)
{
    MeshPreUploadHook(mesh);
    if ((mesh.GetMeshFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        mesh.UploadMeshData();
}
