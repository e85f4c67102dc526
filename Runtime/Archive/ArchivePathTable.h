#pragma once
// The string-keyed hash table of the archive handlers: sparsehash's dense_hash_map hashed with
// xxHash32 (seed 0x8F37154B) over the key's bytes, keys equal when length and bytes are. Buckets
// come from the memory manager under the label File. The empty string is the empty key and "<>"
// the deleted key, so neither can be stored: MakeArchivePathTable sets them up, and callers test
// IsReservedArchivePathKey before inserting.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include <sparsehash/dense_hash_map>
#include <xxhash.h>

#include "Runtime/Core/Containers/LabelledHashAllocator.h"
#include "Runtime/Core/Containers/String.h"

constexpr std::uint32_t kArchivePathHashSeed = 0x8F37154Bu;
constexpr size_t kArchivePathTableInitialBuckets = 32;

struct ArchivePathHash
{
    size_t operator()(const core::string& key) const
    {
        return XXH32(key.c_str(), key.size(), kArchivePathHashSeed);
    }
};

struct ArchivePathEqual
{
    bool operator()(const core::string& a, const core::string& b) const
    {
        return a.size() == b.size() && std::memcmp(a.c_str(), b.c_str(), a.size()) == 0;
    }
};

template <typename Value>
using ArchivePathTable =
    google::dense_hash_map<core::string, Value, ArchivePathHash, ArchivePathEqual,
                           LabelledHashAllocator<std::pair<const core::string, Value>, kMemFile>>;

inline const char* const kArchivePathDeletedKey = "<>";

// The two keys the table reserves for itself.
inline bool IsReservedArchivePathKey(const char* key, size_t length)
{
    return length == 0 || (length == 2 && key[0] == '<' && key[1] == '>');
}

// Sets the empty key and then the deleted key, with 32 buckets to start.
template <typename Value>
void SetUpArchivePathTable(ArchivePathTable<Value>& table)
{
    table.set_empty_key(core::string(kMemString));
    table.set_deleted_key(core::string(kArchivePathDeletedKey, kMemString));
    table.resize(kArchivePathTableInitialBuckets);
}
