#pragma once
// Growable byte buffer made of chained blocks: appends never move earlier data, and one contiguous
// copy is made at the end (Collapse). The first block holds 4,096 bytes and each further block
// twice the last one. The buffer frees its blocks and its last contiguous copy with itself.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

class ChainedBlockBuffer
{
public:
    static constexpr uint32_t kFirstBlockBytes = 4096;

    explicit ChainedBlockBuffer(MemLabelIdentifier label = kMemGeometry) : m_Label(label) {}
    ~ChainedBlockBuffer();
    ChainedBlockBuffer(const ChainedBlockBuffer&) = delete;
    ChainedBlockBuffer& operator=(const ChainedBlockBuffer&) = delete;

    // Appends the four bytes of value; false when a block cannot be allocated.
    bool Append(uint32_t value);
    // Makes sure the last block can take byteCount more bytes, starting a new (larger) block if not.
    bool Reserve(uint32_t byteCount);
    // Copies all blocks in order into destination (which must hold GetUsedBytes() bytes) and returns
    // it; with a null destination copies into a new block that this buffer keeps (replacing its
    // previous copy) and returns that. Null when nothing was appended or the copy cannot be allocated.
    void* Collapse(void* destination);
    size_t GetUsedBytes() const;

private:
    struct Block
    {
        Block* next;
        uint8_t* data;
        uint32_t used;
        uint32_t capacity;
    };

    bool AddBlock(uint32_t capacity);

    MemLabelIdentifier m_Label;
    Block* m_First = nullptr;
    Block* m_Last = nullptr;
    void* m_Collapsed = nullptr;
};
