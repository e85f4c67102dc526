#include "Runtime/Renderers/LineTrailVertexLayout.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexFormatManager.h"
#include "Runtime/Renderers/LineGeometry.h"

namespace
{
const VertexFormat* FindFormat(bool lit)
{
    VertexChannelLayout channels[kShaderChannelCount] = {};
    channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    if (lit)
    {
        channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
        channels[kShaderChannelColor] = {0, 24, kChannelFormatColor, 4};
        channels[kShaderChannelTexCoord0] = {0, 28, kChannelFormatFloat, 2};
        channels[kShaderChannelTangent] = {0, 36, kChannelFormatFloat, 4};
    }
    else
    {
        channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
        channels[kShaderChannelTexCoord0] = {0, 16, kChannelFormatFloat, 2};
    }
    return GetVertexFormatManager().GetVertexFormat(channels);
}

const LineGeometryDrawBlock* DrawBlockOf(const RenderNode& node)
{
    return static_cast<const LineGeometryDrawBlock*>(node.customData);
}

DynamicGeometryDrawRange RangeOf(const LineGeometryDrawBlock& block)
{
    const std::uint32_t stride = block.cache.litLayout != 0 ? kLineLitVertexStride : kLineVertexStride;
    return {static_cast<std::int32_t>(stride), static_cast<std::int32_t>(block.cache.byteOffset / stride),
            static_cast<std::int32_t>(block.vertexCount), 0, 0};
}

void ApplyNodeProperties(GfxDevice& device, const RenderNode& node)
{
    if (node.customProperties != nullptr)
        device.SetShaderPropertiesShared(*node.customProperties);
}

// The identity world matrix; the buffer, null when the device has none.
DynamicGeometryBuffer* BeginStripDraw(GfxDevice& device)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrixAndType(identity, 0);
    return device.GetDynamicGeometryBuffer();
}
} // namespace

const VertexFormat* GetLineVertexFormat(bool lit)
{
    return FindFormat(lit);
}

void DrawDynamicGeometryNode(const RenderNode* nodes, std::uint32_t nodeIndex, std::uint32_t channels,
                             std::int32_t)
{
    const RenderNode& node = nodes[nodeIndex];
    const LineGeometryDrawBlock* block = DrawBlockOf(node);
    GfxDevice* device = GetCurrentGfxDevice();
    if (block == nullptr || device == nullptr)
        return;
    DynamicGeometryBuffer* buffer = BeginStripDraw(*device);
    if (buffer == nullptr || !buffer->IsChunkValid(block->cache.chunk))
        return;
    ApplyNodeProperties(*device, node);
    const VertexFormat* format = GetLineVertexFormat(block->cache.litLayout != 0);
    if (format == nullptr)
        return;
    const DynamicGeometryDrawRange range = RangeOf(*block);
    // The handle is copied: drawing takes it by reference and the node's data is read-only here.
    DynamicGeometryChunk chunk = block->cache.chunk;
    buffer->DrawChunk(chunk, channels, format->GetChannelMask(), format->GetVertexDeclaration(channels, nullptr, 0),
                      &range, 1);
}

void DrawDynamicGeometryNodesBatched(const RenderNode* nodes, const MeshNodeBatch& batch, std::uint32_t channels)
{
    if (batch.entryCount == 0)
        return;
    GfxDevice* device = GetCurrentGfxDevice();
    const LineGeometryDrawBlock* first = DrawBlockOf(nodes[batch.entries[0].nodeIndex]);
    const VertexFormat* format = first != nullptr ? GetLineVertexFormat(first->cache.litLayout != 0) : nullptr;
    if (device == nullptr || format == nullptr)
        return;
    DynamicGeometryBuffer* buffer = BeginStripDraw(*device);
    if (buffer == nullptr || !buffer->IsChunkValid(first->cache.chunk))
        return;
    // Up to 99 ranges on the stack, more in a temporary block.
    constexpr std::uint32_t kStackRanges = 99;
    DynamicGeometryDrawRange stackRanges[kStackRanges];
    DynamicGeometryDrawRange* ranges = stackRanges;
    if (batch.entryCount > kStackRanges)
    {
        ranges = static_cast<DynamicGeometryDrawRange*>(MOXEL_MALLOC_ALIGNED(
            kMemTempAlloc, sizeof(DynamicGeometryDrawRange) * batch.entryCount, alignof(DynamicGeometryDrawRange)));
        if (ranges == nullptr)
            return;
    }
    int count = 0;
    for (std::uint32_t i = 0; i < batch.entryCount; ++i)
    {
        const RenderNode& node = nodes[batch.entries[i].nodeIndex];
        const LineGeometryDrawBlock* block = DrawBlockOf(node);
        if (block == nullptr)
            continue;
        ApplyNodeProperties(*device, node);
        ranges[count++] = RangeOf(*block);
    }
    DynamicGeometryChunk chunk = first->cache.chunk;
    buffer->DrawChunk(chunk, channels, format->GetChannelMask(), format->GetVertexDeclaration(channels, nullptr, 0),
                      ranges, count);
    if (ranges != stackRanges)
        MOXEL_FREE(kMemTempAlloc, ranges);
}
