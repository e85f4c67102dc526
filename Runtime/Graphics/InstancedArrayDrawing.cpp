#include "Runtime/Graphics/InstancedArrayDrawing.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/InstancingProps.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// An instanced property of the pass the caller's store provides: its index there and length.
struct ProvidedArray
{
    int nameID;
    ShaderPropertyKind kind;
    int index;
    std::uint32_t elements;
};

// An instanced property the caller's store lacks: every instance takes the material's value.
struct MissingArray
{
    int nameID;
    ShaderPropertyKind kind;
};

ShaderPropertyKind KindOfType(std::uint32_t type)
{
    return static_cast<ShaderPropertyKind>(type - 1);
}

void ApplyBaseInstanceZero(GfxDevice& device)
{
    ShaderPropertyStore baseInstance(kMemTempAlloc);
    baseInstance.SetFloat(GetBaseInstanceIDName(), 0, 0.0f);
    device.SetShaderPropertiesCopied(baseInstance);
}

// One store of the material's values for the missing properties, count elements each; these stay
// in force for every draw of the set.
bool ApplyMissingArrays(GfxDevice& device, const InstancingProps& props, const dynamic_array<MissingArray>& missing,
                        std::uint32_t count, std::uint32_t bytesPerInstance)
{
    ShaderPropertyStore* store = ShaderPropertyStore::Create(kMemTempJobAlloc);
    if (store == nullptr)
        return false;
    store->ReserveProperties(static_cast<int>(missing.size()));
    store->ReserveData(count * bytesPerInstance);
    for (const MissingArray& array : missing)
    {
        const int index = store->AddArrayIfMissing(array.nameID, array.kind, static_cast<int>(count));
        std::uint8_t* slots = index >= 0 ? store->GetWritableValuesAt(index) : nullptr;
        if (slots != nullptr)
            props.FillWithMaterialValue(array.nameID, array.kind, slots, count);
    }
    device.SetShaderPropertiesShared(*store);
    store->Release();
    return true;
}

void WriteInverses(ShaderPropertyStore& store, int nameID, const Matrix4x4f* matrices, std::uint32_t count)
{
    const int index = store.AddArrayIfMissing(nameID, kShaderPropMatrix, static_cast<int>(count));
    Matrix4x4f* inverses = index >= 0 ? reinterpret_cast<Matrix4x4f*>(store.GetWritableValuesAt(index)) : nullptr;
    if (inverses == nullptr)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
        InvertMatrix3DAffine(matrices[i], inverses[i]);
}

// The arrays of instances first .. first + count - 1: the caller's elements where its arrays reach,
// the material's value past their ends, the world matrices and their inverses as the pass reads
// them. withProvided false builds only the inverses (the caller's store is applied as it is).
ShaderPropertyStore* BuildDrawArrays(const InstancingProps& props, const ShaderPropertyStore& arrays,
                                     const dynamic_array<ProvidedArray>& provided, std::uint32_t providedBytes,
                                     const Matrix4x4f* matrices, std::uint32_t first, std::uint32_t count,
                                     bool withProvided)
{
    ShaderPropertyStore* store = ShaderPropertyStore::Create(kMemTempJobAlloc);
    if (store == nullptr)
        return nullptr;
    store->ReserveProperties(static_cast<int>(provided.size()) + 2);
    store->ReserveData(count * (providedBytes + 128));
    if (withProvided)
    {
        for (const ProvidedArray& array : provided)
        {
            const int index = store->AddArrayIfMissing(array.nameID, array.kind, static_cast<int>(count));
            std::uint8_t* slots = index >= 0 ? store->GetWritableValuesAt(index) : nullptr;
            if (slots == nullptr)
                continue;
            const std::uint32_t bytes = GetInstancedTypeBytes(static_cast<std::uint32_t>(array.kind) + 1);
            const std::uint32_t available = array.elements > first ? std::min(count, array.elements - first) : 0;
            std::memcpy(slots, arrays.GetValuesAt(array.index) + std::size_t{first} * bytes,
                        std::size_t{available} * bytes);
            props.FillWithMaterialValue(array.nameID, array.kind, slots + std::size_t{available} * bytes,
                                        count - available);
        }
        if ((props.builtinFlags & kInstancingObjectToWorld) != 0)
            store->SetArray(GetInstancingBuiltinName(3), kShaderPropMatrix, matrices + first,
                            static_cast<int>(count));
    }
    if ((props.builtinFlags & kInstancingWorldToObject) != 0)
        WriteInverses(*store, GetInstancingBuiltinName(4), matrices + first, count);
    return store;
}
} // namespace

void DrawInstancedWithPropertyArrays(const InstancingProps& props, const ShaderPropertyStore& arrays,
                                     const InstancedGeometry& geometry, std::uint32_t channels)
{
    GfxDevice* device = GetCurrentGfxDevice();
    const std::uint32_t capacity = std::min(props.maxInstanceCount, kMaxInstanceCount);
    const int matrixIndex = arrays.Find(GetInstancingBuiltinName(3), kShaderPropMatrix);
    if (device == nullptr || capacity == 0 || matrixIndex < 0)
        return;
    const std::uint32_t instanceCount = static_cast<std::uint32_t>(arrays.GetElementCountAt(matrixIndex));
    const Matrix4x4f* matrices = reinterpret_cast<const Matrix4x4f*>(arrays.GetValuesAt(matrixIndex));
    ApplyBaseInstanceZero(*device);

    dynamic_array<ProvidedArray> provided(kMemTempAlloc);
    dynamic_array<MissingArray> missing(kMemTempAlloc);
    std::uint32_t providedBytes = 0;
    std::uint32_t missingBytes = 0;
    std::uint32_t shortestProvided = instanceCount;
    for (const InstancedProperty& entry : props.entries)
    {
        if (entry.type == kInstancedNotInBuffer)
            continue;
        const ShaderPropertyKind kind = KindOfType(entry.type);
        const int index = arrays.Find(entry.nameID, kind);
        if (index >= 0)
        {
            const std::uint32_t elements = static_cast<std::uint32_t>(arrays.GetElementCountAt(index));
            provided.push_back(ProvidedArray{entry.nameID, kind, index, elements});
            providedBytes += GetInstancedTypeBytes(entry.type);
            shortestProvided = std::min(shortestProvided, elements);
        }
        else
        {
            missing.push_back(MissingArray{entry.nameID, kind});
            missingBytes += GetInstancedTypeBytes(entry.type);
        }
    }
    if (!missing.empty() &&
        !ApplyMissingArrays(*device, props, missing, std::min(capacity, instanceCount), missingBytes))
    {
        ErrorString("No memory for the instance arrays of an instanced draw; nothing is drawn");
        return;
    }

    const bool needsInverses = (props.builtinFlags & kInstancingWorldToObject) != 0;
    for (std::uint32_t first = 0; first < instanceCount; first += capacity)
    {
        const std::uint32_t count = std::min(capacity, instanceCount - first);
        // The first draw reads the caller's arrays as they are when they reach far enough; only
        // the inverse matrices, which the caller never provides, are then built.
        const bool direct = first == 0 && shortestProvided >= count;
        if (direct)
            device->SetShaderPropertiesShared(arrays);
        if (!direct || needsInverses)
        {
            ShaderPropertyStore* store =
                BuildDrawArrays(props, arrays, provided, providedBytes, matrices, first, count, !direct);
            if (store == nullptr)
            {
                ErrorString("No memory for the instance arrays of an instanced draw; nothing more is drawn");
                return;
            }
            device->SetShaderPropertiesShared(*store);
            store->Release();
        }
        DrawBuffersRange range = geometry.range;
        range.instanceCount = count;
        device->DrawBuffers(geometry.buffers.indexBuffer, geometry.buffers.vertexStreams,
                            geometry.buffers.vertexStreamCount, &range, 1, geometry.buffers.vertexDecl, channels);
    }
}

void BuildInstancedDrawProperties(ShaderPropertyStore& store, const Matrix4x4f* matrices, int count,
                                  const ShaderPropertyStore* block)
{
    const std::uint32_t matrixBytes = static_cast<std::uint32_t>(std::max(count, 0)) * sizeof(Matrix4x4f);
    if (block != nullptr)
    {
        store.CopyFrom(*block);
        store.ReserveProperties(block->GetPropertyCount() + 1);
        store.ReserveData(static_cast<std::uint32_t>(block->GetSerializedSize()) + matrixBytes);
    }
    else
    {
        store.ReserveProperties(1);
        store.ReserveData(matrixBytes);
    }
    store.SetArray(GetInstancingBuiltinName(3), kShaderPropMatrix, matrices, count);
}
