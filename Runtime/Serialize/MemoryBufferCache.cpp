#include "Runtime/Serialize/MemoryBufferCache.h"

#include <algorithm>

namespace
{
// Where empty ranges point, so cursors never hold a null pointer.
std::uint8_t s_NoBytes[1];
} // namespace

bool MemoryBufferCacheWriter::CompleteWriting(std::uint64_t size)
{
    if (!m_Buffer.resize(static_cast<std::size_t>(size)))
        return false;
    return m_Buffer.shrink_to_fit() && !m_Failed;
}

void MemoryBufferCacheWriter::LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end)
{
    const std::uint64_t index = static_cast<std::uint64_t>(block);
    const std::uint64_t needed = (index + 1) * kBlockSize;
    bool ready = block >= 0 && index < m_Buffer.max_size() / kBlockSize;
    if (ready && m_Buffer.size() < needed)
    {
        if (m_Buffer.capacity() < needed)
            ready = m_Buffer.reserve(std::max<std::size_t>(m_Buffer.capacity() * 2, needed));
        ready = ready && m_Buffer.resize(static_cast<std::size_t>(needed));
    }
    if (!ready)
    {
        m_Failed = true;
        *begin = s_NoBytes;
        *end = s_NoBytes;
        return;
    }
    *begin = m_Buffer.data() + index * kBlockSize;
    *end = *begin + kBlockSize;
}

core::string MemoryBufferCacheWriter::GetPathName() const
{
    return core::string("MemoryStream");
}

void MemoryBufferCacheReader::DirectRead(void* dst, std::uint64_t position, std::uint64_t size)
{
    ReadFileCache(*this, dst, position, size);
}

void MemoryBufferCacheReader::LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end)
{
    const std::uint64_t index = static_cast<std::uint64_t>(block);
    const std::uint64_t length = m_Buffer.size();
    if (block < 0 || length == 0 || index > (length - 1) / kBlockSize)
    {
        *begin = s_NoBytes;
        *end = s_NoBytes;
        return;
    }
    *begin = const_cast<std::uint8_t*>(m_Buffer.data()) + index * kBlockSize;
    *end = *begin + std::min(kBlockSize, length - index * kBlockSize);
}

core::string MemoryBufferCacheReader::GetPathName() const
{
    return core::string("MemoryStream");
}
