#include "Runtime/Renderers/CommandBufferRendererDrawing.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CommandBufferRendererNodes.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
class RendererNodeList final : public CommandBufferRendererNodes
{
public:
    std::int32_t PrepareNode(std::int32_t rendererID) override
    {
        Renderer* renderer = rendererID != 0 ? PPtr<Renderer>(rendererID).GetIfOfType() : nullptr;
        if (renderer == nullptr)
            return -1;
        // The renderer's world matrix as its transform now stands, as the loop's update would leave it.
        renderer->UpdateTransformInfo();
        if (PrepareRenderNodesForRenderers(&renderer, 1, m_Queue) != 1)
            return -1;
        const StaticBatchInfo& batch = renderer->GetStaticBatchInfo();
        m_SubMeshRanges.push_back(SubMeshRange{batch.firstSubMesh, batch.subMeshCount});
        return static_cast<std::int32_t>(m_Queue.GetNodeCount()) - 1;
    }

    void ApplyNodeTransform(std::int32_t node, GfxDevice& device) override
    {
        const RenderNode& drawn = m_Queue.GetNodes()[node];
        device.SetWorldMatrixAndType(drawn.worldMatrix, drawn.transformType);
    }

    void DrawNode(std::int32_t node, std::uint32_t channels, int subMesh) override
    {
        const RenderNode* nodes = m_Queue.GetNodes();
        if (nodes[node].drawFunc == nullptr)
            return;
        // A statically batched renderer's sub-meshes are its range of the combined mesh: the index
        // stays within it.
        const SubMeshRange& range = m_SubMeshRanges[static_cast<std::size_t>(node)];
        if (range.count != 0 && subMesh >= range.count)
            subMesh = range.count - 1;
        nodes[node].drawFunc(nodes, static_cast<std::uint32_t>(node), channels, subMesh + range.first);
    }

    void Release() override { MOXEL_DELETE(this, kMemRenderer); }

private:
    struct SubMeshRange
    {
        int first;
        int count;
    };

    RenderNodeQueue m_Queue{kMemRenderer};
    dynamic_array<SubMeshRange> m_SubMeshRanges{kMemRenderer};
};

CommandBufferRendererNodes* CreateRendererNodeList()
{
    return MOXEL_NEW(RendererNodeList, kMemRenderer);
}
} // namespace

void InstallCommandBufferRendererDrawing()
{
    SetCommandBufferRendererNodesFactory(&CreateRendererNodeList);
}

void UninstallCommandBufferRendererDrawing()
{
    SetCommandBufferRendererNodesFactory(nullptr);
}
