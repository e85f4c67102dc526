#include "Runtime/Renderers/RenderNodePreparation.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
constexpr std::uint32_t kNodeDataPageSize = 32768;
// Renderer types are the low six bits of the type byte.
constexpr std::uint8_t kRendererTypeMask = 0x3F;

RenderNodeCallbacks s_RenderNodeCallbacks[kRendererTypeMask + 1];
} // namespace

std::int32_t PrepareRenderNodeDefault(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry)
{
    BaseRenderer& renderer = *entry.renderer;
    const TransformInfo& transform = renderer.GetStoredTransformInfo();
    RenderNode node{};
    node.worldMatrix = transform.worldMatrix;
    node.transformType = transform.transformType;
    node.rendererType = static_cast<std::uint8_t>(renderer.GetRendererType());
    node.sortingEntry = renderer.GetSortingEntry(0);
    if (!nodes.push_back(node))
    {
        ErrorString("No memory for another render node");
        return -1;
    }
    return static_cast<std::int32_t>(nodes.size() - 1);
}

void* TakeRenderNodeData(PageAllocatedBuffer& buffer, std::uint32_t size)
{
    if (size > kNodeDataPageSize)
        return nullptr;
    // Blocks hold pointers: each starts at pointer alignment.
    const std::uint32_t start = (buffer.used + alignof(void*) - 1) & ~std::uint32_t(alignof(void*) - 1);
    if (buffer.page == nullptr || std::uint64_t{start} + size > buffer.capacity)
    {
        if (buffer.NewPage(kNodeDataPageSize) == nullptr)
            return nullptr;
    }
    else
        buffer.used = start;
    void* block = buffer.page + buffer.used;
    buffer.used += size;
    return block;
}

void RegisterRenderNodeCallbacks(std::uint8_t rendererType, const RenderNodeCallbacks& callbacks)
{
    s_RenderNodeCallbacks[rendererType & kRendererTypeMask] = callbacks;
}

const RenderNodeCallbacks& GetRenderNodeCallbacks(std::uint8_t rendererType)
{
    return s_RenderNodeCallbacks[rendererType & kRendererTypeMask];
}

std::int32_t PrepareRenderNodeOfType(dynamic_array<RenderNode>& nodes, const VisibleRendererEntry& entry)
{
    BaseRenderer& renderer = *entry.renderer;
    const PrepareRenderNodeFunc prepare =
        GetRenderNodeCallbacks(static_cast<std::uint8_t>(renderer.GetRendererType())).prepare;
    if (prepare != nullptr)
        return prepare(nodes, entry);
    if (renderer.GetRendererType() >= kRendererTypeIntermediate)
        return -1;
    return static_cast<Renderer&>(renderer).PrepareRenderNode(nodes, entry);
}
