#include "Runtime/Graphics/Materials/SharedMaterialData.h"

#include <algorithm>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Shaders/ShaderTags.h"

SharedMaterialData::SharedMaterialData(MemLabelIdentifier label)
    : memLabel(label), properties(label), disabledPasses(label), overrideTags(label)
{
}

SharedMaterialData::SharedMaterialData(MemLabelIdentifier label, const SharedMaterialData& source)
    : memLabel(label), shader(source.shader),
      properties(source.properties.GetMemoryLabel(), source.properties), keywords(source.keywords),
      shadowPassHash(source.shadowPassHash), renderStateKey(source.renderStateKey),
      flags(source.flags.load(std::memory_order_acquire)), materialInstanceID(source.materialInstanceID),
      disabledPasses(source.disabledPasses, label), overrideTags(source.overrideTags, label)
{
}

SharedMaterialData* SharedMaterialData::Create(MemLabelIdentifier label)
{
    void* memory =
        AllocateWithLabel(sizeof(SharedMaterialData), 16, label, kAllocDefault, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) SharedMaterialData(label) : nullptr;
}

SharedMaterialData* SharedMaterialData::CreateCopy(MemLabelIdentifier label, const SharedMaterialData& source)
{
    void* memory =
        AllocateWithLabel(sizeof(SharedMaterialData), 16, label, kAllocDefault, __FILE__, __LINE__);
    return memory != nullptr ? new (memory) SharedMaterialData(label, source) : nullptr;
}

void SharedMaterialData::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelIdentifier label = memLabel;
    this->~SharedMaterialData();
    FreeWithLabel(this, label);
}

int SharedMaterialData::GetOverrideTag(int tagName) const
{
    return FindShaderTagValue(overrideTags, tagName);
}

void SharedMaterialData::SetOverrideTag(int tagName, int valueID)
{
    auto* position = std::lower_bound(overrideTags.begin(), overrideTags.end(), tagName,
                                      [](const std::pair<std::int32_t, std::int32_t>& e, int key)
                                      { return e.first < key; });
    const bool present = position != overrideTags.end() && position->first == tagName;
    if (valueID <= 0)
    {
        if (present)
            overrideTags.erase(position);
        return;
    }
    if (present)
        position->second = valueID;
    else
        overrideTags.insert(position, std::pair<std::int32_t, std::int32_t>(tagName, valueID));
}
