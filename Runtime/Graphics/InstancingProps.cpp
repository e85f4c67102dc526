#include "Runtime/Graphics/InstancingProps.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"

namespace
{
// The built-in per-instance arrays in flag-bit order, with their bytes per instance.
struct BuiltinArray
{
    const char* name;
    std::uint32_t bytes;
};
constexpr BuiltinArray kBuiltinArrays[] = {
    {"moxel_LODFadeArray", 4},          {"moxel_SpriteFlipArray", 16}, {"moxel_SpriteRendererColorArray", 16},
    {"moxel_ObjectToWorldArray", 64}, {"moxel_WorldToObjectArray", 64},
};

constexpr std::uint32_t kTypeBytes[] = {0, 4, 16, 64};
constexpr int kBuiltinCount = static_cast<int>(std::size(kBuiltinArrays));
// The kind of each built-in array, in flag-bit order.
constexpr ShaderPropertyKind kBuiltinKinds[] = {kShaderPropFloat, kShaderPropVector, kShaderPropVector,
                                                kShaderPropMatrix, kShaderPropMatrix};

int BuiltinIndex(int nameID)
{
    for (int i = 0; i < kBuiltinCount; ++i)
    {
        if (nameID != -1 && nameID == GetInstancingBuiltinName(i))
            return i;
    }
    return -1;
}

std::uint32_t TypeOfParameter(const ValueParameter& parameter)
{
    if ((parameter.flags & kValueParamMatrix) != 0)
        return kInstancedMatrixArray;
    return parameter.columnCount == 1 ? kInstancedFloatArray : kInstancedVectorArray;
}

// Stable sort by id, keeping the first entry of each id.
void SortAndKeepFirst(dynamic_array<InstancedProperty>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const InstancedProperty& a, const InstancedProperty& b) { return a.nameID < b.nameID; });
    auto end = std::unique(entries.begin(), entries.end(),
                           [](const InstancedProperty& a, const InstancedProperty& b) { return a.nameID == b.nameID; });
    entries.erase(end, entries.end());
}
// Written when a device's capabilities are initialised, before anything renders with it.
std::atomic<bool> s_InstancingSupported{false};

void RegisterInstancingCapsHook(void*)
{
    GetGlobalCallbackLists().graphicsCapsInitialized.Register(&CacheGPUInstancingSupport);
}

void RemoveInstancingCapsHook(void*)
{
    GetGlobalCallbackLists().graphicsCapsInitialized.Unregister(&CacheGPUInstancingSupport);
    s_InstancingSupported.store(false, std::memory_order_release);
}

RegisterRuntimeInitializeAndCleanup s_InstancingCapsHook(&RegisterInstancingCapsHook, &RemoveInstancingCapsHook);
} // namespace

void InstancingProps::Reset()
{
    std::fill(std::begin(initPrograms), std::end(initPrograms), nullptr);
    maxInstanceCount = 0;
    builtinFlags = 0;
    materialProperties = nullptr;
    entries.clear();
    instancedPropertyCount = 0;
    bytesPerInstance = 0;
}

void InstancingProps::InitIfChanged(const GpuProgramParameters* const programs[kInstancingStageCount])
{
    if (std::equal(programs, programs + kInstancingStageCount, initPrograms))
        return;
    const ShaderPropertyStore* material = materialProperties;
    Init(programs);
    materialProperties = material;
}

void InstancingProps::Init(const GpuProgramParameters* const programs[kInstancingStageCount])
{
    Reset();
    std::copy(programs, programs + kInstancingStageCount, initPrograms);
    for (int stage = 0; stage < kInstancingStageCount; ++stage)
    {
        if (programs[stage] == nullptr)
            continue;
        for (const ConstantBufferInfo& buffer : programs[stage]->GetConstantBuffers())
        {
            if (buffer.kind != kConstantBufferInstancing)
                continue;
            for (const ValueParameter& parameter : buffer.values)
            {
                if (parameter.arraySize <= 0)
                    continue;
                const std::uint32_t size = static_cast<std::uint32_t>(parameter.arraySize);
                if (maxInstanceCount == 0 || size < maxInstanceCount)
                    maxInstanceCount = size;
                const int builtin = BuiltinIndex(parameter.nameID);
                if (builtin >= 0)
                    builtinFlags |= 1u << builtin;
                else
                    entries.push_back(InstancedProperty{parameter.nameID, TypeOfParameter(parameter)});
            }
        }
    }
    if (maxInstanceCount == 0)
        return;
    // The instance stores' arrays hold at most 1023 elements: a larger count would fill past them.
    maxInstanceCount = std::min(maxInstanceCount, kMaxInstanceCount);
    SortAndKeepFirst(entries);
    instancedPropertyCount = static_cast<std::uint32_t>(std::popcount(builtinFlags) + entries.size());
    for (int i = 0; i < kBuiltinCount; ++i)
    {
        if ((builtinFlags & (1u << i)) != 0)
            bytesPerInstance += kBuiltinArrays[i].bytes;
    }
    for (const InstancedProperty& entry : entries)
        bytesPerInstance += kTypeBytes[entry.type];

    for (int stage = 0; stage < kInstancingStageCount; ++stage)
    {
        if (programs[stage] == nullptr)
            continue;
        for (const ValueParameter& parameter : programs[stage]->GetValueParams())
            entries.push_back(InstancedProperty{parameter.nameID, kInstancedNotInBuffer});
        for (const ConstantBufferInfo& buffer : programs[stage]->GetConstantBuffers())
        {
            if (buffer.kind == kConstantBufferInstancing)
                continue;
            for (const ValueParameter& parameter : buffer.values)
                entries.push_back(InstancedProperty{parameter.nameID, kInstancedNotInBuffer});
        }
    }
    // Instanced entries came first, so an id also used elsewhere stays instanced.
    SortAndKeepFirst(entries);
}

const InstancedProperty* InstancingProps::FindEntry(int nameID) const
{
    const auto found = std::lower_bound(entries.begin(), entries.end(), nameID,
                                        [](const InstancedProperty& entry, int id) { return entry.nameID < id; });
    return found != entries.end() && found->nameID == nameID ? &*found : nullptr;
}

bool InstancingProps::IsPropertyBlockCompatible(const ShaderPropertyStore& block) const
{
    if (block.GetPropertyCount() != block.GetGroupBegin(kShaderPropTexture))
        return false;
    const ShaderPropertySheetView view = block.GetSheetView();
    for (int kind = kShaderPropFloat; kind <= kShaderPropMatrix; ++kind)
    {
        for (int index = block.GetGroupBegin(static_cast<ShaderPropertyKind>(kind));
             index < block.GetGroupEnd(static_cast<ShaderPropertyKind>(kind)); ++index)
        {
            if (view.GetCount(index) != 1)
                return false;
            const InstancedProperty* entry = FindEntry(block.GetNameAt(index));
            if (entry != nullptr && entry->type != static_cast<std::uint32_t>(kind) + 1)
                return false;
        }
    }
    return true;
}

ShaderPropertyStore* InstancingProps::CreateInstanceStore(std::uint32_t capacity) const
{
    const int count = static_cast<int>(std::min(std::max(capacity, 1u), kMaxInstanceCount));
    ShaderPropertyStore* store = ShaderPropertyStore::Create(kMemTempJobAlloc);
    if (store == nullptr)
        return nullptr;
    store->ReserveProperties(static_cast<int>(instancedPropertyCount));
    store->ReserveData(static_cast<std::uint32_t>(count) * bytesPerInstance);
    for (const InstancedProperty& entry : entries)
    {
        if (entry.type != kInstancedNotInBuffer)
            store->AddArrayIfMissing(entry.nameID, static_cast<ShaderPropertyKind>(entry.type - 1), count);
    }
    for (int i = 0; i < kBuiltinCount; ++i)
    {
        if ((builtinFlags & (1u << i)) != 0)
            store->AddArrayIfMissing(GetInstancingBuiltinName(i), kBuiltinKinds[i], count);
    }
    return store;
}

void InstancingProps::FillMatrixFromMaterial(Matrix4x4f* destination, std::uint32_t count, int materialIndex) const
{
    Matrix4x4f value;
    if (materialProperties != nullptr && materialIndex >= 0)
        value = materialProperties->GetMatrixAt(materialIndex);
    else
        value.SetZero();
    for (std::uint32_t i = 0; i < count; ++i)
        destination[i] = value;
}

void InstancingProps::GetMaterialValue(int nameID, ShaderPropertyKind kind, void* out) const
{
    const std::uint32_t bytes = kTypeBytes[kind + 1];
    const int index = materialProperties != nullptr ? materialProperties->Find(nameID, kind) : -1;
    if (index >= 0)
        std::memcpy(out, materialProperties->GetValuesAt(index), bytes);
    else
        std::memset(out, 0, bytes);
}

void InstancingProps::FillWithMaterialValue(int nameID, ShaderPropertyKind kind, void* slots,
                                            std::uint32_t count) const
{
    if (count == 0)
        return;
    const std::uint32_t bytes = kTypeBytes[kind + 1];
    std::uint8_t* first = static_cast<std::uint8_t*>(slots);
    GetMaterialValue(nameID, kind, first);
    for (std::uint32_t i = 1; i < count; ++i)
        std::memcpy(first + i * bytes, first, bytes);
}

int GetInstancingBuiltinName(int flagBit)
{
    return InternShaderPropertyName(kBuiltinArrays[flagBit].name);
}

int GetBaseInstanceIDName()
{
    return InternShaderPropertyName("moxel_BaseInstanceID");
}

std::uint32_t GetInstancedTypeBytes(std::uint32_t type)
{
    return type < std::size(kTypeBytes) ? kTypeBytes[type] : 0;
}

void CacheGPUInstancingSupport()
{
    s_InstancingSupported.store(GetGraphicsCaps()->HasShaderCapabilities(kShaderFeatureInstancing),
                                std::memory_order_release);
}

bool IsGPUInstancingSupported()
{
    return s_InstancingSupported.load(std::memory_order_acquire);
}

float QuantizeLODFade(float fade)
{
    if (fade <= 0.0f)
        return -fade;
    return std::min(std::floor(16.0f * fade), 15.0f) / 16.0f;
}
