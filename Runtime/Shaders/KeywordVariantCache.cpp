#include "Runtime/Shaders/KeywordVariantCache.h"

#include <xxhash.h>

#include <cstring>

namespace
{
constexpr size_t kMinimumBuckets = 32;
constexpr std::uint32_t kKeywordHashSeed = 0x8F37154Bu;
} // namespace

std::uint32_t KeywordSetHash(const ShaderKeywordSet& keywords)
{
    std::uint8_t bytes[sizeof(keywords.words)];
    std::memcpy(bytes, keywords.words, sizeof(bytes));
    return XXH32(bytes, sizeof(bytes), kKeywordHashSeed);
}

KeywordVariantCache::KeywordVariantCache()
{
    Clear();
}

void KeywordVariantCache::Clear()
{
    dynamic_array<Bucket> fresh(kMemShader);
    fresh.resize(kMinimumBuckets);
    m_Buckets.swap(fresh);
    m_Entries = 0;
}

size_t KeywordVariantCache::Probe(const ShaderKeywordSet& key, std::uint32_t hash) const
{
    const size_t mask = m_Buckets.size() - 1;
    size_t index = hash & mask;
    // Triangular steps visit every bucket of a power-of-two table.
    for (size_t step = 1;; ++step)
    {
        const Bucket& bucket = m_Buckets[index];
        if (!bucket.occupied || (bucket.hash == hash && bucket.key == key))
            return index;
        index = (index + step) & mask;
    }
}

bool KeywordVariantCache::Find(const ShaderKeywordSet& key, std::uint32_t hash,
                               ShaderSubProgram** value) const
{
    if (m_Entries == 0)
        return false;
    const Bucket& bucket = m_Buckets[Probe(key, hash)];
    if (!bucket.occupied)
        return false;
    *value = bucket.value;
    return true;
}

void KeywordVariantCache::Insert(const ShaderKeywordSet& key, std::uint32_t hash, ShaderSubProgram* value)
{
    if (m_Buckets[Probe(key, hash)].occupied)
        return;
    if (m_Entries + 1 > m_Buckets.size() / 2)
    {
        size_t count = kMinimumBuckets;
        while (m_Entries + 1 >= count / 2)
            count *= 2;
        Rebuild(count);
    }
    Bucket& bucket = m_Buckets[Probe(key, hash)];
    bucket.key = key;
    bucket.hash = hash;
    bucket.value = value;
    bucket.occupied = true;
    ++m_Entries;
}

void KeywordVariantCache::Rebuild(size_t bucketCount)
{
    dynamic_array<Bucket> old(kMemShader);
    old.swap(m_Buckets);
    m_Buckets.resize(bucketCount);
    for (const Bucket& bucket : old)
        if (bucket.occupied)
            m_Buckets[Probe(bucket.key, bucket.hash)] = bucket;
}
