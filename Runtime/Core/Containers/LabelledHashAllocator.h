#pragma once
// The allocator the engine gives sparsehash's dense_hash_map tables: bucket arrays come from the
// memory manager under one fixed label, aligned to Align or the element's own alignment when that
// is larger, and go back under the same label.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"

template <typename T, MemLabelIdentifier Label, size_t Align = 16>
class LabelledHashAllocator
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
        using other = LabelledHashAllocator<U, Label, Align>;
    };

    LabelledHashAllocator() noexcept = default;
    template <typename U>
    LabelledHashAllocator(const LabelledHashAllocator<U, Label, Align>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n > max_size())
            return nullptr;
        constexpr size_t kAlignment = alignof(T) > Align ? alignof(T) : Align;
        return static_cast<T*>(
            AllocateWithLabel(n * sizeof(T), kAlignment, Label, kAllocDefault, "", __LINE__));
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, Label); }
    size_t max_size() const noexcept { return SIZE_MAX / sizeof(T); }

    template <typename U>
    bool operator==(const LabelledHashAllocator<U, Label, Align>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const LabelledHashAllocator<U, Label, Align>&) const noexcept
    {
        return false;
    }
};
