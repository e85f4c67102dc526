#pragma once
// BlockedMemoryData: a byte store kept in fixed-size blocks, so a growing store never moves the
// bytes it holds and blocks never written cost no memory (they read as zeros). Only Map of a
// store larger than one block copies everything into one buffer. Any thread may use it.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/Streams/MemoryData.h"

class BlockedMemoryData : public MemoryData
{
public:
    // The store's object, its block list and its blocks all use label; blockSize must not be 0.
    BlockedMemoryData(MemLabelIdentifier label, std::uint64_t blockSize);
    ~BlockedMemoryData() override;

    // Allocates a store under label; null (reported) for a block size of 0.
    static BlockedMemoryData* Create(MemLabelIdentifier label, std::uint64_t blockSize);

    // A store of at most one block is mapped in place; a larger one is copied into a new buffer
    // that Unmap frees.
    bool Map(void** view) override;
    void Unmap(void* view) override;
    std::uint64_t Read(std::uint64_t offset, std::uint64_t size, void* buffer) override;
    // Stores all bytes unless memory runs out; the size grows to cover them.
    std::uint64_t Write(std::uint64_t offset, std::uint64_t size, const void* data) override;
    // Blocks beyond the new size are freed; bytes past it in the last block kept are cleared, so
    // growing again later shows zeros there.
    void Resize(std::uint64_t size) override;
    std::uint64_t GetSize() override;
    // A copy under the label File with the same block size; blocks never written stay unwritten.
    MemoryData* Clone() override;

    std::uint64_t GetBlockSize() const { return m_BlockSize; }
    // Whether the block at index holds memory (for callers that care about the footprint).
    bool IsBlockAllocated(std::uint64_t index);

private:
    bool EnsureBlockCount(std::uint64_t count);
    std::uint8_t* GetOrAllocateBlock(std::uint64_t index);

    MemLabelIdentifier m_DataLabel;
    std::uint64_t m_BlockSize;
    dynamic_array<std::uint8_t*> m_Blocks; // null: a block never written
    std::uint64_t m_Size;
    Mutex m_Mutex;
};
