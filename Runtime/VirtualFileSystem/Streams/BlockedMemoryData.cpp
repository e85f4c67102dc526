#include "Runtime/VirtualFileSystem/Streams/BlockedMemoryData.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr size_t kInitialBlockListCapacity = 64;
constexpr size_t kBlockAlignment = 16;
} // namespace

BlockedMemoryData::BlockedMemoryData(MemLabelIdentifier label, std::uint64_t blockSize)
    : MemoryData(label), m_DataLabel(label), m_BlockSize(blockSize), m_Blocks(label), m_Size(0)
{
    m_Blocks.reserve(kInitialBlockListCapacity);
}

BlockedMemoryData::~BlockedMemoryData()
{
    for (std::uint8_t* block : m_Blocks)
        MOXEL_FREE(m_DataLabel, block);
}

BlockedMemoryData* BlockedMemoryData::Create(MemLabelIdentifier label, std::uint64_t blockSize)
{
    if (blockSize == 0)
    {
        ErrorString("A blocked memory store needs a block size above 0.");
        return nullptr;
    }
    return MOXEL_NEW(BlockedMemoryData, label, label, blockSize);
}

bool BlockedMemoryData::EnsureBlockCount(std::uint64_t count)
{
    if (count <= m_Blocks.size())
        return true;
    if (count > m_Blocks.max_size())
        return false;
    if (count > m_Blocks.capacity())
    {
        const size_t doubled = m_Blocks.capacity() * 2;
        if (!m_Blocks.reserve(doubled > count ? doubled : static_cast<size_t>(count)))
            return false;
    }
    return m_Blocks.resize(static_cast<size_t>(count), nullptr);
}

std::uint8_t* BlockedMemoryData::GetOrAllocateBlock(std::uint64_t index)
{
    std::uint8_t*& block = m_Blocks[static_cast<size_t>(index)];
    // Zeroed, so the parts of a block that a write does not reach read as zeros.
    if (block == nullptr)
        block = static_cast<std::uint8_t*>(AllocateZeroedWithLabel(
            1, static_cast<size_t>(m_BlockSize), kBlockAlignment, m_DataLabel, kAllocDefault, "", __LINE__));
    return block;
}

bool BlockedMemoryData::IsBlockAllocated(std::uint64_t index)
{
    Mutex::AutoLock lock(m_Mutex);
    return index < m_Blocks.size() && m_Blocks[static_cast<size_t>(index)] != nullptr;
}

std::uint64_t BlockedMemoryData::Read(std::uint64_t offset, std::uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    if (offset >= m_Size)
        return 0;
    if (size > m_Size - offset)
        size = m_Size - offset;

    std::uint8_t* out = static_cast<std::uint8_t*>(buffer);
    std::uint64_t index = offset / m_BlockSize;
    std::uint64_t inBlock = offset % m_BlockSize;
    std::uint64_t copied = 0;
    while (copied < size && index < m_Blocks.size())
    {
        const std::uint64_t room = m_BlockSize - inBlock;
        const std::uint64_t n = size - copied < room ? size - copied : room;
        const std::uint8_t* block = m_Blocks[static_cast<size_t>(index)];
        if (block != nullptr)
            std::memcpy(out + copied, block + inBlock, static_cast<size_t>(n));
        else
            std::memset(out + copied, 0, static_cast<size_t>(n));
        copied += n;
        inBlock = 0;
        ++index;
    }
    return copied;
}

std::uint64_t BlockedMemoryData::Write(std::uint64_t offset, std::uint64_t size, const void* data)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size > UINT64_MAX - offset)
        size = UINT64_MAX - offset;
    if (size == 0)
        return 0;
    if (!EnsureBlockCount((offset + size) / m_BlockSize + 1))
        return 0;

    const std::uint8_t* in = static_cast<const std::uint8_t*>(data);
    std::uint64_t index = offset / m_BlockSize;
    std::uint64_t inBlock = offset % m_BlockSize;
    std::uint64_t copied = 0;
    while (copied < size)
    {
        std::uint8_t* block = GetOrAllocateBlock(index);
        if (block == nullptr)
            break;
        const std::uint64_t room = m_BlockSize - inBlock;
        const std::uint64_t n = size - copied < room ? size - copied : room;
        std::memcpy(block + inBlock, in + copied, static_cast<size_t>(n));
        copied += n;
        inBlock = 0;
        ++index;
    }
    if (offset + copied > m_Size)
        m_Size = offset + copied;
    return copied;
}

void BlockedMemoryData::Resize(std::uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::uint64_t count = size / m_BlockSize + 1;
    if (count > m_Blocks.size())
    {
        if (!EnsureBlockCount(count))
            return;
    }
    else
    {
        for (size_t i = static_cast<size_t>(count); i < m_Blocks.size(); ++i)
            MOXEL_FREE(m_DataLabel, m_Blocks[i]);
        m_Blocks.resize(static_cast<size_t>(count));
    }
    // Cutting must not leave old bytes behind the new end: a later growth would show them again.
    if (size < m_Size)
    {
        std::uint8_t* last = m_Blocks[static_cast<size_t>(count - 1)];
        const std::uint64_t inBlock = size % m_BlockSize;
        if (last != nullptr)
            std::memset(last + inBlock, 0, static_cast<size_t>(m_BlockSize - inBlock));
    }
    m_Size = size;
}

std::uint64_t BlockedMemoryData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

bool BlockedMemoryData::Map(void** view)
{
    m_Mutex.Lock();
    if (m_Size == 0)
    {
        *view = nullptr;
        return true;
    }
    if (m_Size <= m_BlockSize)
    {
        // A store sized but never written has no block 0 yet; the view must still hold m_Size bytes.
        std::uint8_t* first = GetOrAllocateBlock(0);
        if (first == nullptr)
        {
            m_Mutex.Unlock();
            return false;
        }
        *view = first;
        return true;
    }
    void* copy = MOXEL_MALLOC_ALIGNED(m_DataLabel, static_cast<size_t>(m_Size), kBlockAlignment);
    if (copy == nullptr)
    {
        m_Mutex.Unlock();
        return false;
    }
    Read(0, m_Size, copy);
    *view = copy;
    return true;
}

void BlockedMemoryData::Unmap(void* view)
{
    if (view != nullptr && (m_Blocks.empty() || view != m_Blocks[0]))
        MOXEL_FREE(m_DataLabel, view);
    m_Mutex.Unlock();
}

MemoryData* BlockedMemoryData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    BlockedMemoryData* copy = MOXEL_NEW(BlockedMemoryData, kMemFile, kMemFile, m_BlockSize);
    if (copy == nullptr)
        return nullptr;
    if (!copy->EnsureBlockCount(m_Blocks.size()))
    {
        copy->Release();
        return nullptr;
    }
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] == nullptr)
            continue;
        std::uint8_t* block = copy->GetOrAllocateBlock(i);
        if (block == nullptr)
        {
            copy->Release();
            return nullptr;
        }
        std::memcpy(block, m_Blocks[i], static_cast<size_t>(m_BlockSize));
    }
    copy->m_Size = m_Size;
    return copy;
}
