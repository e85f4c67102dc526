#pragma once
// BlockChainAllocator hands out memory for a blob built piece by piece: bump allocation from a
// chain of zero-filled, 16-aligned blocks, each continuing the blob offsets where the one before
// it stopped, so that a pointer into any block converts to its offset in the blob that Flatten
// later copies out in one piece. Single allocations are never freed; the destructor frees every
// block. One thread uses an allocator.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class BlockChainAllocator
{
public:
    // Starts with one block of defaultBlockSize bytes (at least 1) at offset 0.
    BlockChainAllocator(std::uint64_t defaultBlockSize, MemLabelIdentifier label);
    ~BlockChainAllocator();
    BlockChainAllocator(const BlockChainAllocator&) = delete;
    BlockChainAllocator& operator=(const BlockChainAllocator&) = delete;

    // size zero-filled bytes whose blob offset is a multiple of alignment (a power of two) when
    // they lie in the current block; a new block starts at its own first byte. Null when no block
    // could be had (reported).
    void* Allocate(std::uint64_t size, std::uint64_t alignment);
    void Deallocate(void*) {}

    // The blob offset of a pointer into one of the blocks, 0 when none holds it.
    std::uint32_t PointerToOffset(const void* pointer) const;
    std::uint64_t GetTotalSize() const;

    // Copies the used bytes of every block, in order, into out (resized to the total size) or into
    // buffer (which must hold GetTotalSize bytes). False when out could not grow.
    bool Flatten(dynamic_array<std::uint8_t>& out) const;
    void Flatten(void* buffer) const;

private:
    struct Block
    {
        std::uint8_t* data;
        std::uint64_t base;
        std::uint64_t used;
        std::uint64_t size;
    };

    bool AddBlock(std::uint64_t size, std::uint64_t base);

    std::uint64_t m_DefaultBlockSize;
    MemLabelIdentifier m_Label;
    dynamic_array<Block> m_Blocks;
};
