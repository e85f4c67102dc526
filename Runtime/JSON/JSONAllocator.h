#pragma once
// The memory of JSON documents. A document's values and strings come from an arena that hands out
// TempAlloc blocks and returns them all at once when the document dies, so destroying a document
// never walks its values (a deeply nested one cannot exhaust the stack) and its memory belongs to
// the thread that made it; documents are short-lived objects of one thread. The parser's own
// stack grows by reallocation through the second allocator, which frees as it goes.

#include <cstddef>

#include "Runtime/Core/Containers/DynamicArray.h"

class JSONAllocator
{
public:
    // Values are never freed one by one: the arena is freed as a whole.
    static const bool kNeedFree = false;

    JSONAllocator() = default;
    ~JSONAllocator();
    JSONAllocator(const JSONAllocator&) = delete;
    JSONAllocator& operator=(const JSONAllocator&) = delete;

    void* Malloc(size_t size);
    // The last block handed out grows in place while its chunk has room; anything else is copied.
    void* Realloc(void* original, size_t originalSize, size_t newSize);
    static void Free(void*) {}

    // Bytes taken from the system for this arena.
    size_t GetCapacity() const { return m_Capacity; }

private:
    struct Chunk
    {
        char* data;
        size_t size;
        size_t used;
    };
    bool AddChunk(size_t minimumSize);

    dynamic_array<Chunk> m_Chunks{kMemTempAlloc};
    void* m_LastBlock = nullptr;
    size_t m_Capacity = 0;
};

// The parser's stack.
class JSONStackAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size);
    void* Realloc(void* original, size_t originalSize, size_t newSize);
    static void Free(void* block);
};
