#pragma once
// The heaps the allocator benchmarks compare, each as a type with static Allocate and Free so that
// a case is compiled once per heap with one direct (or, for the loaded anchors, one indirect) call
// per operation. Free is never given null. BindAnchorHeaps must run before an anchor heap is used.

#include <cstddef>
#include <cstdlib>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Tools/Benchmarks/CoreRuntime/AnchorAllocators.h"

// The engine's general heap as engine code uses it: label Default, 16-byte alignment.
struct EngineHeap
{
    static constexpr const char* kName = "engine";
    // Workers are engine threads, so that they own their temporary allocator like any engine thread.
    static constexpr bool kUsesEngineThreads = true;

    static void* Allocate(size_t size)
    {
        return AllocateWithLabel(size, kDefaultMemoryAlignment, kMemDefault, kAllocDefault, "", __LINE__);
    }
    static void Free(void* ptr) { FreeWithLabel(ptr, kMemDefault); }
};

struct GlibcHeap
{
    static constexpr const char* kName = "glibc";
    static constexpr bool kUsesEngineThreads = false;

    static void* Allocate(size_t size) { return std::malloc(size); }
    static void Free(void* ptr) { std::free(ptr); }
};

struct MimallocHeap
{
    static constexpr const char* kName = "mimalloc";
    static constexpr bool kUsesEngineThreads = false;
    static inline MimallocAnchor::AllocateFunction s_Allocate = nullptr;
    static inline MimallocAnchor::FreeFunction s_Free = nullptr;

    static void* Allocate(size_t size) { return s_Allocate(size); }
    static void Free(void* ptr) { s_Free(ptr); }
};

struct JemallocHeap
{
    static constexpr const char* kName = "jemalloc";
    static constexpr bool kUsesEngineThreads = false;
    static inline JemallocAnchor::AllocateFunction s_Allocate = nullptr;
    static inline JemallocAnchor::FreeFunction s_Free = nullptr;

    // Flags 0: the default alignment (16 bytes for these sizes), the thread's cache and arena.
    static void* Allocate(size_t size) { return s_Allocate(size, 0); }
    static void Free(void* ptr) { s_Free(ptr, 0); }
};

inline void BindAnchorHeaps(const AnchorAllocators& anchors)
{
    MimallocHeap::s_Allocate = anchors.mimalloc.allocate;
    MimallocHeap::s_Free = anchors.mimalloc.deallocate;
    JemallocHeap::s_Allocate = anchors.jemalloc.mallocx;
    JemallocHeap::s_Free = anchors.jemalloc.dallocx;
}

template <class Heap>
struct HeapTag
{
    using Type = Heap;
};

// Calls visit(HeapTag<Heap>{}) for the engine heap first, then glibc and every available anchor.
template <class Visitor>
void ForEachHeap(const AnchorAllocators& anchors, Visitor&& visit)
{
    visit(HeapTag<EngineHeap>{});
    visit(HeapTag<GlibcHeap>{});
    if (anchors.mimalloc.available)
        visit(HeapTag<MimallocHeap>{});
    if (anchors.jemalloc.available)
        visit(HeapTag<JemallocHeap>{});
}
