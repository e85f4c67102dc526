#include "Runtime/Serialize/BlockChainAllocator.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

BlockChainAllocator::BlockChainAllocator(std::uint64_t defaultBlockSize, MemLabelIdentifier label)
    : m_DefaultBlockSize(defaultBlockSize > 0 ? defaultBlockSize : 1), m_Label(label), m_Blocks(label)
{
    AddBlock(m_DefaultBlockSize, 0);
}

BlockChainAllocator::~BlockChainAllocator()
{
    for (const Block& block : m_Blocks)
        MOXEL_FREE(m_Label, block.data);
}

bool BlockChainAllocator::AddBlock(std::uint64_t size, std::uint64_t base)
{
    void* data = size <= SIZE_MAX ? MOXEL_MALLOC_ALIGNED(m_Label, static_cast<size_t>(size), 16) : nullptr;
    if (data == nullptr)
    {
        ErrorString("The blob block allocator could not get a block");
        return false;
    }
    std::memset(data, 0, static_cast<size_t>(size));
    if (!m_Blocks.push_back(Block{static_cast<std::uint8_t*>(data), base, 0, size}))
    {
        MOXEL_FREE(m_Label, data);
        ErrorString("The blob block allocator could not record a block");
        return false;
    }
    return true;
}

void* BlockChainAllocator::Allocate(std::uint64_t size, std::uint64_t alignment)
{
    if (m_Blocks.empty() && !AddBlock(m_DefaultBlockSize, 0))
        return nullptr;
    Block& last = m_Blocks.back();
    const std::uint64_t mask = alignment > 1 ? alignment - 1 : 0;
    const std::uint64_t padded = ((last.base + last.used + mask) & ~mask) - last.base;
    if (padded < last.size && size < last.size - padded)
    {
        last.used = padded + size;
        return last.data + padded;
    }

    // Close the block at the padded count and continue the offsets in a new one.
    last.used = padded < last.size ? padded : last.size;
    const std::uint64_t wanted = size > m_DefaultBlockSize ? size : m_DefaultBlockSize;
    const std::uint64_t blockSize =
        (wanted + m_DefaultBlockSize - 1) / m_DefaultBlockSize * m_DefaultBlockSize;
    if (blockSize < wanted || !AddBlock(blockSize, last.base + last.used))
        return nullptr;
    Block& added = m_Blocks.back();
    added.used = size;
    return added.data;
}

std::uint32_t BlockChainAllocator::PointerToOffset(const void* pointer) const
{
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(pointer);
    for (size_t i = m_Blocks.size(); i-- > 0;)
    {
        const Block& block = m_Blocks[i];
        if (bytes >= block.data && bytes < block.data + block.size)
            return static_cast<std::uint32_t>(block.base + static_cast<std::uint64_t>(bytes - block.data));
    }
    return 0;
}

std::uint64_t BlockChainAllocator::GetTotalSize() const
{
    return m_Blocks.empty() ? 0 : m_Blocks.back().base + m_Blocks.back().used;
}

bool BlockChainAllocator::Flatten(dynamic_array<std::uint8_t>& out) const
{
    const std::uint64_t total = GetTotalSize();
    if (total > SIZE_MAX || !out.resize(static_cast<size_t>(total)))
        return false;
    Flatten(out.data());
    return true;
}

void BlockChainAllocator::Flatten(void* buffer) const
{
    std::uint8_t* out = static_cast<std::uint8_t*>(buffer);
    for (const Block& block : m_Blocks)
    {
        if (block.used != 0)
            std::memcpy(out + block.base, block.data, static_cast<size_t>(block.used));
    }
}
