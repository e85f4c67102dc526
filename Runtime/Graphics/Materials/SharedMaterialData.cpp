#include "Runtime/Graphics/Materials/SharedMaterialData.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Shaders/SerializedPass.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderSubProgram.h"
#include "Runtime/Shaders/ShaderTags.h"

SharedMaterialData::SharedMaterialData(MemLabelIdentifier label)
    : memLabel(label), properties(label), disabledPasses(label), overrideTags(label), passStateCache(kMemDynamicArray)
{
}

SharedMaterialData::SharedMaterialData(MemLabelIdentifier label, const SharedMaterialData& source)
    : memLabel(label), shader(source.shader),
      properties(source.properties.GetMemoryLabel(), source.properties), keywords(source.keywords),
      shadowPassHash(source.shadowPassHash), renderStateKey(source.renderStateKey),
      flags(source.flags.load(std::memory_order_acquire)), materialInstanceID(source.materialInstanceID),
      disabledPasses(source.disabledPasses, label), overrideTags(source.overrideTags, label),
      passStateCache(kMemDynamicArray)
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

namespace
{
constexpr int kVertexOutput = 1;

int ChannelsOf(ShaderSubProgram* const* output)
{
    return output[kVertexOutput] != nullptr ? static_cast<int>(output[kVertexOutput]->GetChannelMask()) : -1;
}
} // namespace

int SharedMaterialData::ApplyPass(ShaderPassContext& context, Shader* shader, ShaderPass& pass, int passIndex,
                                  bool useCache, const GrabPassTextureSet* grabTextures, ShaderSubProgram** output)
{
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    PassStateCacheEntry* entry =
        useCache && context.graphicsJobs == 0 ? passStateCache.FindOrAdd(pass.GetSerial()) : nullptr;
    bool recording = false;
    if (entry != nullptr)
    {
        if (PassStateVariant* hit = entry->Find(context.keywords))
        {
            hit->recording->Call(&context.properties);
            if (output != nullptr)
                std::memcpy(output, hit->output, sizeof(hit->output));
            return ChannelsOf(hit->output);
        }
        recording = device != nullptr && pass.GetKind() != kSerializedPassGrab && !pass.GetState().IsDynamic() &&
                    device->BeginRecording();
    }
    ShaderSubProgram* applied[kPassStateOutputCount] = {};
    const int channels = pass.ApplyPass(static_cast<std::int32_t>(renderStateKey), &properties, context, shader,
                                        passIndex, grabTextures, applied);
    if (output != nullptr)
        std::memcpy(output, applied, sizeof(applied));
    GfxDisplayList* list = nullptr;
    if (recording && device->EndRecording(&list, &context.properties) && list != nullptr)
        entry->Store(context.keywords, applied, list);
    return channels;
}

int SharedMaterialData::ApplyPassWithMaterialKeywords(ShaderPassContext& context, Shader* shader, ShaderPass& pass,
                                                      int passIndex, bool useCache,
                                                      const GrabPassTextureSet* grabTextures,
                                                      ShaderSubProgram** output)
{
    const ShaderKeywordSet saved = context.keywords;
    for (int i = 0; i < 4; ++i)
        context.keywords.words[i] |= keywords.words[i];
    const int channels = ApplyPass(context, shader, pass, passIndex, useCache, grabTextures, output);
    context.keywords = saved;
    return channels;
}
