#include "Runtime/SerializeIO/BlockCachedReader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/SerializeIO/CacheReaderBase.h"
#include "Runtime/SerializeIO/ResourceImage.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Reports of damaged serialized data carry the out-of-memory report's mode bits, so they reach
// the player's error handling like other fatal data errors.
constexpr int kCorruptedDataLogMode = 0x8011;

// Where the cursor points while no block is locked: an empty range, so every inline read and
// write falls through to the slow path.
std::uint8_t s_NoBlock[1];

bool FitsIn(std::uint64_t position, std::uint64_t size, std::uint64_t limit)
{
    return position <= limit && size <= limit - position;
}
} // namespace

void BlockCachedReader::Init()
{
    m_Cursor = s_NoBlock;
    m_BlockBegin = s_NoBlock;
    m_BlockEnd = s_NoBlock;
    m_Cacher = nullptr;
    m_BlockIndex = -1;
    m_BlockSize = 0;
    m_RangeStart = 0;
    m_RangeEnd = 0;
    m_OutOfBounds = false;
    for (ResourceImage*& image : m_ResourceImages)
        image = nullptr;
}

void BlockCachedReader::SetResourceImages(ResourceImage* image0, ResourceImage* image1, ResourceImage* image2)
{
    m_ResourceImages[0] = image0;
    m_ResourceImages[1] = image1;
    m_ResourceImages[2] = image2;
}

void BlockCachedReader::Bind(CacheReaderBase& cacher, std::uint64_t position, std::uint64_t size)
{
    m_Cacher = &cacher;
    m_BlockSize = cacher.GetCacheSize();
    m_RangeStart = position;
    m_RangeEnd = size <= UINT64_MAX - position ? position + size : UINT64_MAX;
    m_BlockIndex = -1;
    m_Cursor = m_BlockBegin = m_BlockEnd = s_NoBlock;

    // The start is checked before anything is locked, so a cacher is never asked for a block
    // outside its data.
    if (m_OutOfBounds || m_BlockSize == 0 || !CheckRange(position, 0))
        return;
    MoveTo(position);
    // Only the first block is cut at the range end: the inline path then stops there, and later
    // blocks are guarded by the range checks of the slow paths and End.
    const std::uint64_t rangeEndInBlock = m_RangeEnd - static_cast<std::uint64_t>(m_BlockIndex) * m_BlockSize;
    if (rangeEndInBlock < static_cast<std::uint64_t>(m_BlockEnd - m_BlockBegin))
        m_BlockEnd = m_BlockBegin + rangeEndInBlock;
}

std::uint64_t BlockCachedReader::GetPosition() const
{
    if (m_BlockIndex < 0)
        return m_RangeStart;
    return static_cast<std::uint64_t>(m_Cursor - m_BlockBegin) +
           static_cast<std::uint64_t>(m_BlockIndex) * m_BlockSize;
}

void BlockCachedReader::MoveTo(std::uint64_t position)
{
    const std::int32_t block = static_cast<std::int32_t>(position / m_BlockSize);
    if (block != m_BlockIndex)
    {
        if (m_BlockIndex >= 0)
            m_Cacher->UnlockCacheBlock(m_BlockIndex);
        m_BlockIndex = block;
        m_Cacher->LockCacheBlock(block, &m_BlockBegin, &m_BlockEnd);
    }
    m_Cursor = m_BlockBegin + (position - static_cast<std::uint64_t>(block) * m_BlockSize);
}

bool BlockCachedReader::CheckRange(std::uint64_t position, std::uint64_t size)
{
    // Each test compares without forming position + size, which could wrap.
    bool inRange = true;
    if (!FitsIn(position, size, m_Cacher->GetFileLength()))
    {
        ReportOutOfBounds();
        inRange = false;
    }
    if (!FitsIn(position, size, m_RangeEnd))
    {
        ReportOutOfBounds();
        inRange = false;
    }
    if (position < m_RangeStart)
    {
        ReportOutOfBounds();
        inRange = false;
    }
    if (!inRange)
        m_OutOfBounds = true;
    return inRange;
}

void BlockCachedReader::ReportOutOfBounds()
{
    const core::string message = FormatString(
        "The file '%s' is corrupted! Remove it and launch moxel again!\n[Position out of bounds!]",
        GetSourcePath().c_str());
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kCorruptedDataLogMode, 0, 0, 0);
}

void BlockCachedReader::ReadSlow(void* dst, std::uint64_t size)
{
    std::uint8_t* out = static_cast<std::uint8_t*>(dst);
    if (size == 0)
        return;
    if (size > m_BlockSize && IsReadable())
    {
        Read(dst, size);
        return;
    }
    const std::uint64_t position = GetPosition();
    if (!IsReadable() || !CheckRange(position, size))
    {
        std::memset(out, 0, size);
        return;
    }
    MoveTo(position);
    const std::uint64_t inBlock =
        m_Cursor <= m_BlockEnd ? static_cast<std::uint64_t>(m_BlockEnd - m_Cursor) : 0;
    const std::uint64_t head = std::min(size, inBlock);
    std::memcpy(out, m_Cursor, head);
    if (head == size)
    {
        m_Cursor += size;
        return;
    }

    // The read crosses into the next block; the range check above keeps it inside the data.
    MoveTo(position + size);
    const std::uint64_t blockStart = static_cast<std::uint64_t>(m_BlockIndex) * m_BlockSize;
    const std::uint64_t from = std::max(position + head, blockStart);
    const std::uint64_t to =
        std::min(position + size, blockStart + static_cast<std::uint64_t>(m_BlockEnd - m_BlockBegin));
    // A cacher's short block leaves bytes it never handed out: those read as zeros.
    std::memset(out + head, 0, size - head);
    if (to > from)
        std::memcpy(out + (from - position), m_BlockBegin + (from - blockStart), to - from);
}

void BlockCachedReader::Read(void* dst, std::uint64_t size)
{
    std::uint8_t* out = static_cast<std::uint8_t*>(dst);
    if (size == 0)
        return;
    if (m_Cursor <= m_BlockEnd && size <= static_cast<std::uint64_t>(m_BlockEnd - m_Cursor))
    {
        std::memcpy(out, m_Cursor, size);
        m_Cursor += size;
        return;
    }
    std::uint64_t position = GetPosition();
    if (!IsReadable() || !CheckRange(position, size))
    {
        std::memset(out, 0, size);
        return;
    }

    const std::uint64_t offsetInBlock = position % m_BlockSize;
    if (offsetInBlock != 0)
    {
        const std::uint64_t head = std::min(size, m_BlockSize - offsetInBlock);
        ReadSlow(out, head);
        out += head;
        position += head;
        size -= head;
    }
    // Whole blocks go straight from the cacher; the range check keeps them inside the data.
    const std::uint64_t whole = size / m_BlockSize * m_BlockSize;
    if (whole != 0)
    {
        m_Cacher->DirectRead(out, position, whole);
        out += whole;
        position += whole;
        size -= whole;
        // The cursor stays inside a locked block: lock the one that holds the new position.
        MoveTo(position);
    }
    while (size != 0)
    {
        const std::uint64_t piece = std::min(size, m_BlockSize);
        ReadSlow(out, piece);
        out += piece;
        size -= piece;
    }
}

void BlockCachedReader::Skip(std::uint64_t size)
{
    if (m_Cursor <= m_BlockEnd && size <= static_cast<std::uint64_t>(m_BlockEnd - m_Cursor))
    {
        m_Cursor += size;
        return;
    }
    const std::uint64_t position = GetPosition();
    if (IsReadable() && CheckRange(position, size))
        MoveTo(position + size);
}

void BlockCachedReader::Seek(std::uint64_t position)
{
    if (IsReadable() && CheckRange(position, 0))
        MoveTo(position);
}

void BlockCachedReader::Align()
{
    const std::uint32_t offset = static_cast<std::uint32_t>(m_Cursor - m_BlockBegin);
    m_Cursor = m_BlockBegin + ((offset + 3u) & ~3u);
}

std::uint64_t BlockCachedReader::End()
{
    const std::uint64_t position = GetPosition();
    if (m_BlockIndex >= 0)
    {
        if (!m_OutOfBounds)
            CheckRange(position, 0);
        m_Cacher->UnlockCacheBlock(m_BlockIndex);
    }
    m_BlockIndex = -1;
    m_Cursor = m_BlockBegin = m_BlockEnd = s_NoBlock;
    // Later questions about the position answer where this binding ended.
    m_RangeStart = position;
    return position;
}

core::string BlockCachedReader::GetSourcePath() const
{
    return m_Cacher != nullptr ? m_Cacher->GetPathName() : core::string();
}

void* BlockCachedReader::FetchResourceImageData(std::int32_t kind, std::uint64_t offset, std::uint64_t size)
{
    const ResourceImage* image = kind >= 0 && kind < kResourceImageCount ? m_ResourceImages[kind] : nullptr;
    if (image == nullptr)
    {
        ErrorString(
            FormatString("Resource image for '%s' couldn't be loaded!", GetSourcePath().c_str()).c_str());
        return nullptr;
    }
    if (!FitsIn(offset, size, image->m_DataSize))
    {
        ErrorString(FormatString("Resource image for '%s' does not hold the referenced data!",
                                 GetSourcePath().c_str())
                        .c_str());
        return nullptr;
    }
    return image->m_Data + offset;
}
