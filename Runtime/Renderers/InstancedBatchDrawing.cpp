#include "Runtime/Renderers/InstancedBatchDrawing.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/InstancingProps.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr std::uint32_t kElementBytes[] = {4, 16, 64};

// Items [first, first + count) whose values go to array slots from firstSlot.
struct PropertyBatch
{
    std::uint32_t first;
    std::uint32_t count;
    std::uint32_t firstSlot;
};

// Items [first, first + count) drawn by one instanced draw from array slot baseInstance.
struct DrawBatch
{
    std::uint32_t first;
    std::uint32_t count;
    std::uint32_t baseInstance;
    bool geometryChanged;
};

const RenderNode& NodeOf(const RenderNode* nodes, const MeshNodeBatchEntry& item)
{
    return nodes[item.nodeIndex];
}

// A property each node's block holds at the layout block's index: every instance its own value.
// A node without a block (or a shorter one) gets the material's value.
void FillFromNodeBlocks(const InstancingProps& props, int nameID, ShaderPropertyKind kind, int blockIndex,
                        std::uint8_t* slots, const MeshNodeBatchEntry* items, std::uint32_t count,
                        const RenderNode* nodes)
{
    const std::uint32_t bytes = kElementBytes[kind];
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const ShaderPropertyStore* block = NodeOf(nodes, items[i]).customProperties;
        if (block != nullptr && blockIndex < block->GetGroupEnd(kind) &&
            block->GetNameAt(blockIndex) == nameID)
            std::memcpy(slots + i * bytes, block->GetValuesAt(blockIndex), bytes);
        else
            props.GetMaterialValue(nameID, kind, slots + i * bytes);
    }
}

void FillInverses(Matrix4x4f* slots, const MeshNodeBatchEntry* items, std::uint32_t count,
                  const RenderNode* nodes)
{
    for (std::uint32_t i = 0; i < count; ++i)
        InvertMatrix3DAffine(NodeOf(nodes, items[i]).worldMatrix, slots[i]);
}

// Whether two nodes' property blocks may share a property batch: equal data size and layout.
bool SameBlockLayout(const RenderNode& a, const RenderNode& b)
{
    if ((a.customProperties == nullptr) != (b.customProperties == nullptr))
        return false;
    if (a.customProperties == nullptr)
        return true;
    return a.customProperties->GetSerializedSize() == b.customProperties->GetSerializedSize() &&
           a.customPropertiesLayoutHash == b.customPropertiesLayoutHash;
}

bool DrawStateDiffers(const RenderNode* nodes, const MeshNodeBatchEntry& a, const MeshNodeBatchEntry& b)
{
    return NodeOf(nodes, a).geometryKey != NodeOf(nodes, b).geometryKey || a.subMeshIndex != b.subMeshIndex;
}
} // namespace

void FillInstanceArrays(const InstancingProps& props, ShaderPropertyStore& store, std::uint32_t firstSlot,
                        const MeshNodeBatchEntry* items, std::uint32_t count, const RenderNode* nodes)
{
    if (count == 0)
        return;
    const ShaderPropertyStore* layout = NodeOf(nodes, items[0]).customProperties;
    const int lodFadeName = GetInstancingBuiltinName(0);
    const int spriteFlipName = GetInstancingBuiltinName(1);
    const int spriteColorName = GetInstancingBuiltinName(2);
    const int objectToWorldName = GetInstancingBuiltinName(3);
    const int worldToObjectName = GetInstancingBuiltinName(4);
    const bool inverseInUse = (props.builtinFlags & kInstancingWorldToObject) != 0;

    for (int kindIndex = kShaderPropFloat; kindIndex <= kShaderPropMatrix; ++kindIndex)
    {
        const ShaderPropertyKind kind = static_cast<ShaderPropertyKind>(kindIndex);
        for (int index = store.GetGroupBegin(kind); index < store.GetGroupEnd(kind); ++index)
        {
            const int name = store.GetNameAt(index);
            const std::uint32_t elements = static_cast<std::uint32_t>(store.GetElementCountAt(index));
            // An array shorter than the range takes what fits.
            const std::uint32_t written = firstSlot < elements ? std::min(count, elements - firstSlot) : 0;
            std::uint8_t* values = store.GetWritableValuesAt(index);
            if (values == nullptr || written == 0)
                continue;
            std::uint8_t* slots = values + firstSlot * kElementBytes[kind];
            if (kind == kShaderPropFloat && name == lodFadeName)
            {
                float* fades = reinterpret_cast<float*>(slots);
                for (std::uint32_t i = 0; i < written; ++i)
                    fades[i] = QuantizeLODFade(NodeOf(nodes, items[i]).lodFade);
            }
            else if (kind == kShaderPropVector && (name == spriteColorName || name == spriteFlipName))
            {
                Vector4f* vectors = reinterpret_cast<Vector4f*>(slots);
                for (std::uint32_t i = 0; i < written; ++i)
                {
                    const SpriteInstanceData* sprite =
                        static_cast<const SpriteInstanceData*>(NodeOf(nodes, items[i]).customData);
                    if (sprite == nullptr)
                        props.GetMaterialValue(name, kind, &vectors[i]);
                    else if (name == spriteColorName)
                        vectors[i] =
                            Vector4f(sprite->color[0], sprite->color[1], sprite->color[2], sprite->color[3]);
                    else
                        vectors[i] = Vector4f(1.0f - 2.0f * float(sprite->flipX != 0),
                                              1.0f - 2.0f * float(sprite->flipY != 0), 0.0f, 0.0f);
                }
            }
            else if (kind == kShaderPropMatrix && name == objectToWorldName)
            {
                Matrix4x4f* matrices = reinterpret_cast<Matrix4x4f*>(slots);
                for (std::uint32_t i = 0; i < written; ++i)
                    matrices[i] = NodeOf(nodes, items[i]).worldMatrix;
                // The inverse array follows the world array: filled from the same nodes in this pass.
                const int next = index + 1;
                if (inverseInUse && next < store.GetGroupEnd(kind) &&
                    store.GetNameAt(next) == worldToObjectName)
                {
                    const std::uint32_t nextElements =
                        static_cast<std::uint32_t>(store.GetElementCountAt(next));
                    std::uint8_t* inverses = store.GetWritableValuesAt(next);
                    if (inverses != nullptr && firstSlot < nextElements)
                        FillInverses(reinterpret_cast<Matrix4x4f*>(inverses) + firstSlot, items,
                                     std::min(count, nextElements - firstSlot), nodes);
                    index = next;
                }
            }
            else if (kind == kShaderPropMatrix && name == worldToObjectName)
            {
                FillInverses(reinterpret_cast<Matrix4x4f*>(slots), items, written, nodes);
            }
            else
            {
                const int blockIndex = layout != nullptr ? layout->Find(name, kind) : -1;
                if (blockIndex >= 0)
                    FillFromNodeBlocks(props, name, kind, blockIndex, slots, items, written, nodes);
                else
                    props.FillWithMaterialValue(name, kind, slots, written);
            }
        }
    }
}

void RenderInstancedBatch(const InstancingProps& props, const RenderNode* nodes,
                          const MeshNodeBatchEntry* items, std::uint32_t itemCount, std::uint32_t channels,
                          InstancedGeometryFunc geometry)
{
    GfxDevice* device = GetCurrentGfxDevice();
    const std::uint32_t capacity = std::min(props.maxInstanceCount, kMaxInstanceCount);
    if (device == nullptr || itemCount == 0 || capacity == 0 || geometry == nullptr)
        return;
    device->SetOddNegativeScale((NodeOf(nodes, items[0]).transformType & kTransformTypeOddNegativeScale) !=
                                0);

    dynamic_array<PropertyBatch> propertyBatches(kMemTempAlloc);
    dynamic_array<DrawBatch> drawBatches(kMemTempAlloc);
    PropertyBatch property{0, 0, 0};
    DrawBatch draw{0, 0, 0, true};
    for (std::uint32_t i = 1; i < itemCount; ++i)
    {
        const bool drawStateChanged = DrawStateDiffers(nodes, items[i], items[draw.first]);
        if (i - property.first + property.firstSlot >= capacity)
        {
            // The arrays are full: a new array set starts here.
            property.count = i - property.first;
            propertyBatches.push_back(property);
            draw.count = i - draw.first;
            drawBatches.push_back(draw);
            property = PropertyBatch{i, 0, 0};
            draw = DrawBatch{i, 0, 0, drawStateChanged};
            continue;
        }
        if (!SameBlockLayout(NodeOf(nodes, items[i]), NodeOf(nodes, items[property.first])))
        {
            property.count = i - property.first;
            propertyBatches.push_back(property);
            property = PropertyBatch{i, 0, property.firstSlot + property.count};
        }
        if (drawStateChanged)
        {
            draw.count = i - draw.first;
            drawBatches.push_back(draw);
            draw = DrawBatch{i, 0, draw.baseInstance + draw.count, true};
        }
    }
    property.count = itemCount - property.first;
    propertyBatches.push_back(property);
    draw.count = itemCount - draw.first;
    drawBatches.push_back(draw);

    std::size_t nextProperty = 0;
    bool geometryReady = false;
    InstancedGeometry prepared{};
    const int baseInstanceName = GetBaseInstanceIDName();
    for (const DrawBatch& batch : drawBatches)
    {
        if (batch.baseInstance == 0)
        {
            const std::uint32_t setSize = std::min(capacity, itemCount - batch.first);
            ShaderPropertyStore* store = props.CreateInstanceStore(setSize);
            std::uint32_t filled = 0;
            while (filled < setSize && nextProperty < propertyBatches.size())
            {
                const PropertyBatch& fill = propertyBatches[nextProperty++];
                if (store != nullptr)
                    FillInstanceArrays(props, *store, fill.firstSlot, items + fill.first, fill.count, nodes);
                filled += fill.count;
            }
            if (store == nullptr)
            {
                ErrorString(
                    "No memory for the instance arrays of an instanced batch; the batch is not drawn");
                return;
            }
            device->SetShaderPropertiesShared(*store);
            store->Release();
        }
        if (batch.geometryChanged)
            geometryReady = geometry(NodeOf(nodes, items[batch.first]), channels,
                                     items[batch.first].subMeshIndex, prepared);
        if (!geometryReady)
            continue;
        ShaderPropertyStore baseInstance(kMemTempAlloc);
        baseInstance.SetFloat(baseInstanceName, 0, static_cast<float>(batch.baseInstance) + 0.5f);
        device->SetShaderPropertiesCopied(baseInstance);
        DrawBuffersRange range = prepared.range;
        range.instanceCount = batch.count;
        device->DrawBuffers(prepared.buffers.indexBuffer, prepared.buffers.vertexStreams,
                            prepared.buffers.vertexStreamCount, &range, 1, prepared.buffers.vertexDecl,
                            channels);
    }
}
