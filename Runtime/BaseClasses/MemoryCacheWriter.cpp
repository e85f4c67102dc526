#include "Runtime/BaseClasses/MemoryCacheWriter.h"

#include "Runtime/Allocator/MemoryMacros.h"

namespace
{
std::uint8_t s_NoRoom[1];
}

MemoryCacheWriter::MemoryCacheWriter(MemLabelIdentifier label) : m_Label(label), m_Blocks(label) {}

MemoryCacheWriter::~MemoryCacheWriter()
{
    for (std::uint8_t* block : m_Blocks)
        MOXEL_FREE(m_Label, block);
}

bool MemoryCacheWriter::EnsureBlockCount(std::uint64_t count)
{
    while (m_Blocks.size() < count)
    {
        void* block = MOXEL_MALLOC(m_Label, kBlockSize);
        if (block == nullptr || !m_Blocks.push_back(static_cast<std::uint8_t*>(block)))
        {
            MOXEL_FREE(m_Label, block);
            m_Failed = true;
            return false;
        }
    }
    return true;
}

void MemoryCacheWriter::LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end)
{
    if (block < 0 || !EnsureBlockCount(static_cast<std::uint64_t>(block) + 1))
    {
        *begin = s_NoRoom;
        *end = s_NoRoom;
        return;
    }
    *begin = m_Blocks[static_cast<std::size_t>(block)];
    *end = *begin + kBlockSize;
}

bool MemoryCacheWriter::CompleteWriting(std::uint64_t size)
{
    m_WrittenSize = size;
    const std::uint64_t keep = size / kBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        MOXEL_FREE(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    return EnsureBlockCount(keep) && !m_Failed;
}

core::string MemoryCacheWriter::GetPathName() const
{
    return core::string("MemoryStream");
}
