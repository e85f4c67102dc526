#include "Runtime/JSON/JSONAllocator.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
constexpr size_t kAlignment = 16;
constexpr size_t kFirstChunkSize = 64 * 1024;

size_t AlignUp(size_t size)
{
    return (size + kAlignment - 1) & ~(kAlignment - 1);
}
} // namespace

JSONAllocator::~JSONAllocator()
{
    for (const Chunk& chunk : m_Chunks)
        MOXEL_FREE(kMemTempAlloc, chunk.data);
}

bool JSONAllocator::AddChunk(size_t minimumSize)
{
    // Chunks double so that a large document needs few of them.
    const size_t size = std::max({kFirstChunkSize, AlignUp(minimumSize), m_Capacity});
    char* data = static_cast<char*>(
        AllocateWithLabel(size, kAlignment, kMemTempAlloc, kAllocNullOnFailure, __FILE__, __LINE__));
    if (data == nullptr)
        return false;
    if (!m_Chunks.push_back(Chunk{data, size, 0}))
    {
        MOXEL_FREE(kMemTempAlloc, data);
        return false;
    }
    m_Capacity += size;
    return true;
}

void* JSONAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    const size_t aligned = AlignUp(size);
    if (m_Chunks.empty() || m_Chunks.back().size - m_Chunks.back().used < aligned)
    {
        if (!AddChunk(aligned))
            return nullptr;
    }
    Chunk& chunk = m_Chunks.back();
    void* block = chunk.data + chunk.used;
    chunk.used += aligned;
    m_LastBlock = block;
    return block;
}

void* JSONAllocator::Realloc(void* original, size_t originalSize, size_t newSize)
{
    if (original == nullptr)
        return Malloc(newSize);
    if (newSize == 0)
        return nullptr;
    if (original == m_LastBlock)
    {
        Chunk& chunk = m_Chunks.back();
        const size_t start = static_cast<size_t>(static_cast<char*>(original) - chunk.data);
        if (start + AlignUp(newSize) <= chunk.size)
        {
            chunk.used = start + AlignUp(newSize);
            return original;
        }
    }
    if (newSize <= originalSize)
        return original;
    void* block = Malloc(newSize);
    if (block != nullptr)
        std::memcpy(block, original, originalSize);
    return block;
}

void* JSONStackAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return AllocateWithLabel(size, kAlignment, kMemTempAlloc, kAllocNullOnFailure, __FILE__, __LINE__);
}

void* JSONStackAllocator::Realloc(void* original, size_t, size_t newSize)
{
    if (newSize == 0)
    {
        Free(original);
        return nullptr;
    }
    return ReallocateWithLabel(original, newSize, kAlignment, kMemTempAlloc, kAllocNullOnFailure, __FILE__,
                               __LINE__);
}

void JSONStackAllocator::Free(void* block)
{
    if (block != nullptr)
        MOXEL_FREE(kMemTempAlloc, block);
}
