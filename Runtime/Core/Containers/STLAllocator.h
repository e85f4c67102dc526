#pragma once
// stl_allocator: lets standard containers allocate under a memory label, e.g.
// std::vector<int, stl_allocator<int, kMemSTL>>. Allocation of n elements asks for n element
// sizes at the given alignment; memory goes back under the same label. Allocators of the same
// label and alignment are interchangeable, whatever their element type.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"

template <typename T, MemLabelIdentifier Label, size_t Align = 16>
class stl_allocator
{
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;

    template <typename U>
    struct rebind
    {
        using other = stl_allocator<U, Label, Align>;
    };

    stl_allocator() noexcept = default;
    template <typename U>
    stl_allocator(const stl_allocator<U, Label, Align>&) noexcept
    {
    }

    // A refused request has already been reported by the memory manager; the container gets null
    // (the engine is built without exceptions).
    T* allocate(size_t n)
    {
        if (n > SIZE_MAX / sizeof(T))
            return nullptr;
        return static_cast<T*>(
            AllocateWithLabel(n * sizeof(T), Align, Label, kAllocDefault, __FILE__, __LINE__));
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, Label); }

    static constexpr MemLabelIdentifier GetLabel() { return Label; }

    template <typename U>
    bool operator==(const stl_allocator<U, Label, Align>&) const noexcept
    {
        return true;
    }
};
