#include "Runtime/Geometry/ChainedBlockBuffer.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

ChainedBlockBuffer::~ChainedBlockBuffer()
{
    Block* block = m_First;
    while (block != nullptr)
    {
        Block* next = block->next;
        MOXEL_FREE(m_Label, block);
        block = next;
    }
    MOXEL_FREE(m_Label, m_Collapsed);
}

bool ChainedBlockBuffer::AddBlock(uint32_t capacity)
{
    // Header and data in one allocation.
    void* memory = MOXEL_MALLOC_NULL(m_Label, sizeof(Block) + capacity);
    if (memory == nullptr)
        return false;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->data = static_cast<uint8_t*>(memory) + sizeof(Block);
    block->used = 0;
    block->capacity = capacity;
    if (m_Last != nullptr)
        m_Last->next = block;
    else
        m_First = block;
    m_Last = block;
    return true;
}

bool ChainedBlockBuffer::Reserve(uint32_t byteCount)
{
    if (m_Last == nullptr)
    {
        uint32_t capacity = kFirstBlockBytes;
        while (capacity < byteCount)
            capacity *= 2;
        return AddBlock(capacity);
    }
    if (m_Last->capacity - m_Last->used >= byteCount)
        return true;
    uint64_t capacity = static_cast<uint64_t>(m_Last->capacity) * 2;
    while (capacity < byteCount)
        capacity *= 2;
    if (capacity > UINT32_MAX)
        return false;
    return AddBlock(static_cast<uint32_t>(capacity));
}

bool ChainedBlockBuffer::Append(uint32_t value)
{
    if (!Reserve(sizeof(value)))
        return false;
    std::memcpy(m_Last->data + m_Last->used, &value, sizeof(value));
    m_Last->used += sizeof(value);
    return true;
}

size_t ChainedBlockBuffer::GetUsedBytes() const
{
    size_t total = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        total += block->used;
    return total;
}

void* ChainedBlockBuffer::Collapse(void* destination)
{
    const size_t total = GetUsedBytes();
    if (destination == nullptr)
    {
        if (total == 0)
            return nullptr;
        void* copy = MOXEL_MALLOC_NULL(m_Label, total);
        if (copy == nullptr)
            return nullptr;
        MOXEL_FREE(m_Label, m_Collapsed);
        m_Collapsed = copy;
        destination = copy;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (const Block* block = m_First; block != nullptr; block = block->next)
    {
        std::memcpy(out, block->data, block->used);
        out += block->used;
    }
    return destination;
}
