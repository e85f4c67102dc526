#include "Runtime/Renderers/MeshRenderingDataNode.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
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

void UploadMeshForDraw(Mesh& mesh)
{
    MeshPreUploadHook(mesh);
    if ((mesh.GetMeshFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        mesh.UploadMeshData();
}
