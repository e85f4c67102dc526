#pragma once
// PassStateCache: what a material keeps of the device calls its passes made, so that a later draw
// with the same keywords replays one recording instead of applying the pass again. Per pass seen
// (keyed by the pass's serial, never reused) up to four recordings, one per keyword set of the
// pass context, with the six stage sub-programs the recorded application bound. The order bytes
// keep the slots most recently stored or hit first; bit 7 marks a filled slot. Recordings are
// reference-counted display lists of the threaded device. The cache forgets everything when a
// shader variant has been freed since it was filled (ShaderVariantGeneration), so it never hands
// out freed sub-programs. One thread at a time; no lock.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class GfxDisplayList;
class ShaderSubProgram;

constexpr int kPassStateVariantCount = 4;
constexpr int kPassStateOutputCount = 6;
constexpr std::uint8_t kPassStateSlotValid = 0x80;

struct PassStateVariant
{
    GfxDisplayList* recording = nullptr; // one reference owned
    ShaderKeywordSet key;
    ShaderSubProgram* output[kPassStateOutputCount] = {};
};

struct PassStateCacheEntry
{
    PassStateVariant variants[kPassStateVariantCount];
    std::uint8_t order[kPassStateVariantCount] = {3, 2, 1, 0};

    // The filled slot recorded for key, moved to the front of the order; null on a miss.
    PassStateVariant* Find(const ShaderKeywordSet& key);
    // Stores a recording (its reference passes to the entry) in the slot used least recently,
    // releasing the recording that slot held.
    void Store(const ShaderKeywordSet& key, ShaderSubProgram* const* output, GfxDisplayList* recording);
    // Releases every recording and empties the slots.
    void Reset();
};

class PassStateCache
{
public:
    explicit PassStateCache(MemLabelIdentifier label) : m_Passes(label), m_Entries(label) {}
    ~PassStateCache() { Clear(); }
    PassStateCache(const PassStateCache&) = delete;
    PassStateCache& operator=(const PassStateCache&) = delete;

    // The entry of the pass with that serial, made when missing (null when memory ran out). Valid
    // until the next FindOrAdd or Clear.
    PassStateCacheEntry* FindOrAdd(std::uint64_t passSerial);
    // Releases every recording and removes every entry, keeping the storage.
    void Clear();
    std::size_t GetEntryCount() const { return m_Entries.size(); }

private:
    dynamic_array<std::uint64_t> m_Passes;
    dynamic_array<PassStateCacheEntry> m_Entries;
    std::uint64_t m_Generation = 0;
};
