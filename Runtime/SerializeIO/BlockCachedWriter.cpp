#include "Runtime/SerializeIO/BlockCachedWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/SerializeIO/CacheWriterBase.h"

void BlockCachedWriter::Init(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_BlockIndex = 0;
    m_Cacher->LockCacheBlock(0, &m_BlockBegin, &m_BlockEnd);
    m_Cursor = m_BlockBegin;
}

std::uint64_t BlockCachedWriter::GetPosition() const
{
    return static_cast<std::uint64_t>(m_Cursor - m_BlockBegin) +
           static_cast<std::uint64_t>(m_BlockIndex) * m_Cacher->GetCacheSize();
}

void BlockCachedWriter::WriteSlow(const void* src, std::uint64_t size)
{
    const std::uint8_t* in = static_cast<const std::uint8_t*>(src);
    const std::uint64_t blockSize = m_Cacher->GetCacheSize();
    for (;;)
    {
        const std::uint64_t room =
            m_Cursor < m_BlockEnd ? static_cast<std::uint64_t>(m_BlockEnd - m_Cursor) : 0;
        const std::uint64_t piece = std::min(size, room);
        if (piece != 0)
        {
            std::memcpy(m_Cursor, in, piece);
            m_Cursor += piece;
            in += piece;
            size -= piece;
        }
        if (m_Cursor < m_BlockEnd)
            return;

        // The block is full: lock the one that holds the position now reached.
        const std::uint64_t position = GetPosition();
        const std::int32_t block = static_cast<std::int32_t>(position / blockSize);
        if (block == m_BlockIndex)
            return; // the cacher gave a short block and has no room further on
        m_Cacher->UnlockCacheBlock(m_BlockIndex);
        m_BlockIndex = block;
        m_Cacher->LockCacheBlock(block, &m_BlockBegin, &m_BlockEnd);
        m_Cursor = m_BlockBegin + (position - static_cast<std::uint64_t>(block) * blockSize);
        if (size == 0)
            return;
    }
}

void BlockCachedWriter::Write(const void* src, std::uint64_t size)
{
    if (size == 0)
        return;
    if (m_Cursor < m_BlockEnd && size < static_cast<std::uint64_t>(m_BlockEnd - m_Cursor))
    {
        std::memcpy(m_Cursor, src, size);
        m_Cursor += size;
        return;
    }
    WriteSlow(src, size);
}

void BlockCachedWriter::Align()
{
    static const std::uint8_t kZeros[3] = {0, 0, 0};
    const std::uint32_t offset = static_cast<std::uint32_t>(m_Cursor - m_BlockBegin);
    const std::uint32_t pad = ((offset + 3u) & ~3u) - offset;
    if (pad != 0)
        Write(kZeros, pad);
}

bool BlockCachedWriter::Finish()
{
    const std::uint64_t size = GetPosition();
    m_Cacher->UnlockCacheBlock(m_BlockIndex);
    return m_Cacher->CompleteWriting(size);
}
