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

#include "Runtime/Allocator/MemoryMacros.h"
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

template <typename T>
class ArchivePathTableAllocator
{
public:
    using value_type = T;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;

    template <typename U>
    struct rebind
    {
        using other = ArchivePathTableAllocator<U>;
    };

    ArchivePathTableAllocator() noexcept = default;
    template <typename U>
    ArchivePathTableAllocator(const ArchivePathTableAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n > max_size())
            return nullptr;
        return static_cast<T*>(AllocateWithLabel(n * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemFile,
                                                 kAllocDefault, "", __LINE__));
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, kMemFile); }
    size_t max_size() const noexcept { return SIZE_MAX / sizeof(T); }

    template <typename U>
    bool operator==(const ArchivePathTableAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const ArchivePathTableAllocator<U>&) const noexcept
    {
        return false;
    }
};

template <typename Value>
using ArchivePathTable =
    google::dense_hash_map<core::string, Value, ArchivePathHash, ArchivePathEqual,
                           ArchivePathTableAllocator<std::pair<const core::string, Value>>>;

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
