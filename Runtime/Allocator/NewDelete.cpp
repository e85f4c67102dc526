// The global allocation operators of the process, replaced so that every C++ allocation goes
// through the memory manager under the label NewDelete.

#include <cstddef>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
void* NewWithSize(size_t size, size_t align, const char* file)
{
    return AllocateWithLabel(size, align, kMemNewDelete, kAllocDefault, file, 0);
}
} // namespace

// A size of 0 becomes 4 for the throwing forms; the nothrow forms pass it on (the manager makes 1).
void* operator new(size_t size)
{
    return NewWithSize(size == 0 ? 4 : size, 16, "Overloaded New");
}

void* operator new[](size_t size)
{
    return NewWithSize(size == 0 ? 4 : size, 16, "Overloaded New[]");
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewWithSize(size, 16, "Overloaded New");
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewWithSize(size, 16, "Overloaded New[]");
}

void* operator new(size_t size, std::align_val_t align)
{
    return NewWithSize(size == 0 ? 4 : size, static_cast<size_t>(align), "Overloaded New");
}

void* operator new[](size_t size, std::align_val_t align)
{
    return NewWithSize(size == 0 ? 4 : size, static_cast<size_t>(align), "Overloaded New[]");
}

void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewWithSize(size, static_cast<size_t>(align), "Overloaded New");
}

void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewWithSize(size, static_cast<size_t>(align), "Overloaded New[]");
}

void operator delete(void* ptr) noexcept
{
    FreeWithLabel(ptr, kMemNewDelete);
}

void operator delete[](void* ptr) noexcept
{
    FreeWithLabel(ptr, kMemNewDelete);
}

void operator delete(void* ptr, const std::nothrow_t&) noexcept
{
    FreeWithLabel(ptr, kMemNewDelete);
}

void operator delete[](void* ptr, const std::nothrow_t&) noexcept
{
    FreeWithLabel(ptr, kMemNewDelete);
}

void operator delete(void* ptr, size_t) noexcept
{
    FreeWithLabel(ptr, kMemNewDelete);
}

void operator delete[](void* ptr, size_t) noexcept
{
    FreeWithLabel(ptr, kMemNewDelete);
}

void operator delete(void* ptr, std::align_val_t) noexcept
{
    FreeWithLabel(ptr, kMemNewDelete);
}

void operator delete[](void* ptr, std::align_val_t) noexcept
{
    FreeWithLabel(ptr, kMemNewDelete);
}

void operator delete(void* ptr, size_t, std::align_val_t) noexcept
{
    FreeWithLabel(ptr, kMemNewDelete);
}

void operator delete[](void* ptr, size_t, std::align_val_t) noexcept
{
    FreeWithLabel(ptr, kMemNewDelete);
}
