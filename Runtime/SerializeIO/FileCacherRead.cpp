#include "Runtime/SerializeIO/FileCacherRead.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileEntry.h"

namespace
{
constexpr size_t kBufferAlignment = 16;
// The mode of reports about reads past the data: an error that is always written out.
constexpr int kReadPastEndLogMode = 0x8011;
} // namespace

FileCacherRead::FileCacherRead(MemLabelIdentifier label, const core::string& path, std::uint64_t cacheSize,
                               bool readAhead)
    : m_Label(label), m_CacheSize(cacheSize), m_FileSize(0), m_Path(PathToAbsolutePath(path)),
      m_ReadAhead(readAhead), m_ReadError(false)
{
    FileEntry entry(m_Path.c_str());
    m_FileSize = entry.GetSize();
    if (m_CacheSize == 0)
    {
        core::string message =
            FormatString("FileCacherRead: block size 0 for %s; no data can be read", m_Path.c_str());
        ErrorString(message.c_str());
    }
    for (CacheBlock& block : m_Blocks)
    {
        block.buffer =
            m_CacheSize != 0
                ? static_cast<std::uint8_t*>(MOXEL_MALLOC_ALIGNED(m_Label, m_CacheSize, kBufferAlignment))
                : nullptr;
        block.index = -1;
        block.locked = 0;
    }
}

FileCacherRead::~FileCacherRead()
{
    for (int slot = 0; slot < 2; ++slot)
    {
        WaitForCompletion(m_Commands[slot]);
        MOXEL_FREE(m_Label, m_Blocks[slot].buffer);
    }
    CloseCachedFile(m_Path);
}

bool FileCacherRead::HoldsData(std::int64_t block) const
{
    // Compared by division first so that a huge block number cannot overflow its start offset.
    if (block < 0 || m_CacheSize == 0 || static_cast<std::uint64_t>(block) > m_FileSize / m_CacheSize)
        return false;
    return static_cast<std::uint64_t>(block) * m_CacheSize < m_FileSize;
}

void FileCacherRead::ReadBlock(std::int64_t block, int slot, bool wait)
{
    const std::uint64_t start = static_cast<std::uint64_t>(block) * m_CacheSize;
    AsyncReadCommand& command = m_Commands[slot];
    command.fileName = m_Path;
    command.buffer = m_Blocks[slot].buffer;
    command.size = std::min(m_CacheSize, m_FileSize - start);
    command.offset = start;
    m_Blocks[slot].index = static_cast<std::int32_t>(block);
    if (wait)
        SyncRead(command);
    else
        Request(command);
}

void FileCacherRead::FinishBlockRead(int slot)
{
    AsyncReadCommand& command = m_Commands[slot];
    WaitForCompletion(command);
    if (command.status.load(std::memory_order_acquire) != kAsyncReadFailed)
        return;
    // The block still spans the length asked for; what the file did not deliver is not handed on.
    std::memset(m_Blocks[slot].buffer, 0, static_cast<size_t>(command.size));
    m_ReadError = true;
}

void FileCacherRead::LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end)
{
    int slot = m_Blocks[0].index == block ? 0 : m_Blocks[1].index == block ? 1 : -1;
    if (slot < 0)
    {
        if (m_Commands[1].status.load(std::memory_order_acquire) != kAsyncReadInProgress)
        {
            slot = 1;
        }
        else if (m_Commands[0].status.load(std::memory_order_acquire) != kAsyncReadInProgress)
        {
            slot = 0;
        }
        else
        {
            WaitForCompletion(m_Commands[0]);
            slot = 0;
        }
        if (!HoldsData(block))
        {
            // The end of the data: an empty range that locks nothing, both slots left as they are.
            *begin = m_Blocks[slot].buffer;
            *end = m_Blocks[slot].buffer;
            return;
        }
        ReadBlock(block, slot, true);
    }

    FinishBlockRead(slot);
    CacheBlock& held = m_Blocks[slot];
    held.locked = 1;
    *begin = held.buffer;
    *end = held.buffer + m_Commands[slot].size;

    const int other = 1 - slot;
    if (m_ReadAhead && m_Commands[other].status.load(std::memory_order_acquire) != kAsyncReadInProgress &&
        m_Blocks[other].index != block + 1 && HoldsData(block + 1))
        ReadBlock(block + 1, other, false);
}

void FileCacherRead::UnlockCacheBlock(std::int64_t block)
{
    for (CacheBlock& held : m_Blocks)
    {
        if (held.index == block && held.locked == 1)
        {
            held.locked = 0;
            return;
        }
    }
}

void FileCacherRead::DirectRead(void* dst, std::uint64_t position, std::uint64_t size)
{
    std::uint8_t* out = static_cast<std::uint8_t*>(dst);
    std::uint64_t available = size;
    if (position > m_FileSize || size > m_FileSize - position)
    {
        ReportLogMessage("m_FileSize - position < size", 0, __FILE__, __LINE__, kReadPastEndLogMode, 0, 0, 0);
        available = position < m_FileSize ? m_FileSize - position : 0;
        std::memset(out + available, 0, static_cast<size_t>(size - available));
        m_ReadError = true;
    }
    if (available == 0)
        return;

    AsyncReadCommand& command = m_Commands[2];
    command.fileName = m_Path;
    command.buffer = out;
    command.size = available;
    command.offset = position;
    SyncRead(command);
    if (command.status.load(std::memory_order_acquire) == kAsyncReadFailed)
    {
        std::memset(out, 0, static_cast<size_t>(available));
        m_ReadError = true;
    }
}
