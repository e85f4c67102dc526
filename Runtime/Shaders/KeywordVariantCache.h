#pragma once
// The variant cache of a stage program: requested keyword set -> chosen sub-program (null is an
// answer too). Open addressing over a power-of-two table of at least 32 buckets, home bucket
// hash & (count - 1), probe steps 1, 2, 3, ...; the table doubles before an insertion would take
// the entries above half the buckets. Every bucket has an occupied flag, so no keyword set (the
// all-ones one included) is mistaken for an empty bucket. No lock: the program guards it.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class ShaderSubProgram;

// XXH32 over the set's 32 bytes (its four words, little-endian), seed 0x8F37154B.
std::uint32_t KeywordSetHash(const ShaderKeywordSet& keywords);

class KeywordVariantCache
{
public:
    KeywordVariantCache();

    // True with the cached answer in *value when key is present.
    bool Find(const ShaderKeywordSet& key, std::uint32_t hash, ShaderSubProgram** value) const;
    // Adds key unless present (a present entry keeps its answer).
    void Insert(const ShaderKeywordSet& key, std::uint32_t hash, ShaderSubProgram* value);
    // Back to 32 empty buckets.
    void Clear();

    size_t GetEntryCount() const { return m_Entries; }
    size_t GetBucketCount() const { return m_Buckets.size(); }

private:
    struct Bucket
    {
        ShaderKeywordSet key;
        std::uint32_t hash = 0;
        bool occupied = false;
        ShaderSubProgram* value = nullptr;
    };

    // The bucket holding key, or the empty one where it would go.
    size_t Probe(const ShaderKeywordSet& key, std::uint32_t hash) const;
    void Rebuild(size_t bucketCount);

    dynamic_array<Bucket> m_Buckets{kMemShader};
    size_t m_Entries = 0;
};
