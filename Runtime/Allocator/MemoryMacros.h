#pragma once
// The engine's allocation entry points. Every allocation names a memory label and an alignment
// (a power of two; the manager raises it to at least 16). Each call builds the memory manager on
// first use, so these work from static constructors before the entry point runs.
// Failures return null; without kAllocNullOnFailure they also write the out-of-memory report.

#include <cstddef>
#include <new>
#include <utility>

#include "Runtime/Allocator/MemoryLabels.h"

void* AllocateWithLabel(size_t size, size_t align, MemLabelIdentifier label, int options, const char* file,
                        int line);
void* AllocateZeroedWithLabel(size_t count, size_t size, size_t align, MemLabelIdentifier label, int options,
                              const char* file, int line);
void* ReallocateWithLabel(void* ptr, size_t size, size_t align, MemLabelIdentifier label, int options,
                          const char* file, int line);
void FreeWithLabel(void* ptr, MemLabelIdentifier label);
// The allocation behind the engine's labelled object creation (options 0).
void* NewWithLabel(size_t size, MemLabelIdentifier label, size_t align, const char* file, int line);

constexpr size_t kDefaultMemoryAlignment = 16;

#define MOXEL_MALLOC(label, size)                                                                            \
    AllocateWithLabel((size), kDefaultMemoryAlignment, (label), kAllocDefault, "", __LINE__)
#define MOXEL_MALLOC_ALIGNED(label, size, align)                                                             \
    AllocateWithLabel((size), (align), (label), kAllocDefault, "", __LINE__)
#define MOXEL_MALLOC_NULL(label, size)                                                                       \
    AllocateWithLabel((size), kDefaultMemoryAlignment, (label), kAllocNullOnFailure, "", __LINE__)
#define MOXEL_REALLOC_ALIGNED(label, ptr, size, align)                                                       \
    ReallocateWithLabel((ptr), (size), (align), (label), kAllocDefault, "", __LINE__)
#define MOXEL_FREE(label, ptr) FreeWithLabel((ptr), (label))

// Labelled object creation and destruction: the object's memory comes from NewWithLabel under the
// given label and goes back under the same label.
template <class T, class... Args>
T* NewObjectWithLabel(MemLabelIdentifier label, const char* file, int line, Args&&... args)
{
    void* memory = NewWithLabel(sizeof(T), label, alignof(T) > 16 ? alignof(T) : 16, file, line);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void DeleteObjectWithLabel(T* object, MemLabelIdentifier label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(object, label);
}

#define MOXEL_NEW(type, label, ...) NewObjectWithLabel<type>((label), "", __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define MOXEL_DELETE(ptr, label) DeleteObjectWithLabel((ptr), (label))
