#include "Runtime/SerializeIO/MemoryCacheReader.h"

#include <algorithm>

namespace
{
// Where empty blocks point, so cursors never hold a null pointer.
std::uint8_t s_NoData[1];
} // namespace

MemoryCacheReader::MemoryCacheReader(std::uint8_t** blocks, std::uint64_t length, std::uint64_t blockSize)
    : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
{
}

void MemoryCacheReader::DirectRead(void* dst, std::uint64_t position, std::uint64_t size)
{
    ReadFileCache(*this, dst, position, size);
}

void MemoryCacheReader::LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end)
{
    const std::uint64_t index = static_cast<std::uint64_t>(block);
    if (block < 0 || m_Blocks == nullptr || m_BlockSize == 0 || m_Length == 0 ||
        index > (m_Length - 1) / m_BlockSize)
    {
        *begin = s_NoData;
        *end = s_NoData;
        return;
    }
    *begin = m_Blocks[index];
    *end = *begin + std::min(m_BlockSize, m_Length - index * m_BlockSize);
}

core::string MemoryCacheReader::GetPathName() const
{
    return core::string("none");
}

void* MemoryCacheReader::GetAddressOfMemory()
{
    return m_Blocks != nullptr ? m_Blocks[0] : nullptr;
}
