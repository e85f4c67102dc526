#include "Runtime/Graphics/Materials/PassStateCache.h"

#include <cstring>

#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"
#include "Runtime/Shaders/ShaderVariantGeneration.h"

PassStateVariant* PassStateCacheEntry::Find(const ShaderKeywordSet& key)
{
    for (int position = 0; position < kPassStateVariantCount; ++position)
    {
        const std::uint8_t named = order[position];
        if ((named & kPassStateSlotValid) == 0)
            return nullptr;
        // The slot the order byte names, so that the slot that hit is the one moved forward.
        PassStateVariant& variant = variants[named & 0x7F];
        if (!(variant.key == key))
            continue;
        for (int i = position; i > 0; --i)
            order[i] = order[i - 1];
        order[0] = named;
        return &variant;
    }
    return nullptr;
}

void PassStateCacheEntry::Store(const ShaderKeywordSet& key, ShaderSubProgram* const* output,
                                GfxDisplayList* recording)
{
    const std::uint8_t slot = order[kPassStateVariantCount - 1] & 0x7F;
    PassStateVariant& variant = variants[slot];
    if (variant.recording != nullptr)
        variant.recording->Release();
    variant.recording = recording;
    variant.key = key;
    std::memcpy(variant.output, output, sizeof(variant.output));
    for (int i = kPassStateVariantCount - 1; i > 0; --i)
        order[i] = order[i - 1];
    order[0] = static_cast<std::uint8_t>(slot | kPassStateSlotValid);
}

void PassStateCacheEntry::Reset()
{
    for (int slot = 0; slot < kPassStateVariantCount; ++slot)
    {
        PassStateVariant& variant = variants[slot];
        if (variant.recording != nullptr)
            variant.recording->Release();
        variant.recording = nullptr;
        std::memset(variant.output, 0, sizeof(variant.output));
        order[slot] = static_cast<std::uint8_t>(kPassStateVariantCount - 1 - slot);
    }
}

PassStateCacheEntry* PassStateCache::FindOrAdd(std::uint64_t passSerial)
{
    // A variant freed since the entries were made may be one their slots name.
    const std::uint64_t generation = GetShaderVariantGeneration();
    if (generation != m_Generation)
    {
        Clear();
        m_Generation = generation;
    }
    for (std::size_t i = 0; i < m_Passes.size(); ++i)
        if (m_Passes[i] == passSerial)
            return &m_Entries[i];
    if (!m_Passes.push_back(passSerial))
        return nullptr;
    if (!m_Entries.push_back(PassStateCacheEntry()))
    {
        m_Passes.pop_back();
        return nullptr;
    }
    return &m_Entries.back();
}

void PassStateCache::Clear()
{
    for (PassStateCacheEntry& entry : m_Entries)
        entry.Reset();
    m_Passes.resize(0);
    m_Entries.resize(0);
}
