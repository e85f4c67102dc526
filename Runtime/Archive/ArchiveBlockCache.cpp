// The decoded-block cache of ArchiveStorageReader: finding, filling and reusing cache entries, and
// decoding whole blocks and streamed windows.
//
// Lock order: the file lock may be held when the cache lock is taken (Close), never the reverse;
// the cache lock is never held while waiting for a busy entry or while decoding.

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Archive/ArchiveBlockCache.h"
#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/Compression/Decompressor.h"

namespace
{
// A reader that finds a block being filled by another waits: first yielding the processor for
// about the time one block takes to decode, since the fill usually ends that soon, then polling.
constexpr int kBusyYieldMicroseconds = 1000;
constexpr double kBusyPollSeconds = 0.01;

void WaitWhileBusy(const ArchiveBlockCacheEntry& entry)
{
    const auto yieldEnd =
        std::chrono::steady_clock::now() + std::chrono::microseconds(kBusyYieldMicroseconds);
    while (entry.busy.load(std::memory_order_acquire) != 0)
        Thread::Sleep(std::chrono::steady_clock::now() < yieldEnd ? 0.0 : kBusyPollSeconds);
}

int BlockType(const StorageBlock& block)
{
    return static_cast<int>(block.flags & kStorageBlockCompressionMask);
}
} // namespace

bool ArchiveStorageReader::IsStreamedBlock(std::uint32_t index) const
{
    return (m_BlocksInfo.blocks[index].flags & kStorageBlockStreamed) != 0;
}

Decompressor* ArchiveStorageReader::GetDecompressor(int compressionType)
{
    if (compressionType <= kCompressionNone)
        return nullptr;
    Mutex::AutoLock lock(m_CacheLock);
    if (compressionType >= kCompressionTypeCount)
    {
        // Types without a table slot have no codec either; the factory reports them.
        Decompressor* unknown = CreateDecompressor(compressionType, kMemFile);
        MOXEL_DELETE(unknown, kMemFile);
        return nullptr;
    }
    Decompressor*& slot = m_Decompressors[compressionType];
    if (slot == nullptr)
        slot = CreateDecompressor(compressionType, kMemFile);
    return slot;
}

bool ArchiveStorageReader::ReadFromBlock(std::uint32_t index, std::uint64_t offsetInBlock, std::uint64_t size,
                                         void* destination, std::uint64_t* bytesRead)
{
    *bytesRead = 0;
    const StorageBlock& block = m_BlocksInfo.blocks[index];
    if (BlockType(block) == kCompressionNone)
    {
        // Stored bytes bypass the cache; a read never runs into the next block's bytes.
        if (offsetInBlock >= block.compressedSize)
            return true;
        const std::uint64_t take = std::min<std::uint64_t>(size, block.compressedSize - offsetInBlock);
        return RawRead(m_CompressedOffsets[index] + offsetInBlock, take, destination, bytesRead);
    }

    ArchiveBlockCacheEntry* entry = AcquireCachedBlock(index, offsetInBlock);
    if (entry == nullptr && offsetInBlock == 0 && size == block.uncompressedSize && !IsStreamedBlock(index))
    {
        // The whole block and no entry holds it: decoded straight into the caller's buffer, which
        // saves copying it out of an entry (the reader that wants all of a block has no use for
        // a cached copy of it afterwards).
        const int status = ReadWholeBlockInto(index, destination);
        if (status == 0)
            *bytesRead = size;
        return status >= 0;
    }
    if (entry == nullptr)
    {
        int status = 0;
        entry = LoadBlock(index, &status);
        if (entry == nullptr)
            return status == 1;
    }

    const bool streamed = IsStreamedBlock(index);
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    std::uint64_t copied = 0;
    std::uint64_t offset = offsetInBlock;
    int status = 0;
    for (;;)
    {
        const std::uint64_t windowStart = entry->position;
        const std::uint64_t windowEnd = windowStart + entry->data.size();
        if (offset >= windowStart && offset < windowEnd)
        {
            const std::uint64_t n = std::min(size - copied, windowEnd - offset);
            std::memcpy(out + copied, entry->data.data() + (offset - windowStart), static_cast<size_t>(n));
            copied += n;
            offset += n;
        }
        if (copied == size || !streamed || offset < windowStart)
            break;
        status = LoadStreamedChunk(entry);
        if (status != 0 || entry->data.size() == 0)
            break;
    }
    if (status < 0)
    {
        // A decoder that failed cannot continue this stream; the entry starts afresh when reused.
        Mutex::AutoLock lock(m_CacheLock);
        AssignEntry(entry, ArchiveBlockCacheEntry::kNoBlock);
    }
    ReleaseCachedBlock(entry, streamed);
    *bytesRead = copied;
    return status >= 0;
}

ArchiveBlockCacheEntry* ArchiveStorageReader::AcquireCachedBlock(std::uint32_t index,
                                                                 std::uint64_t offsetInBlock)
{
    const bool streamed = IsStreamedBlock(index);
    Mutex::AutoLock lock(m_CacheLock);
    for (ArchiveBlockCacheEntry* entry : m_CacheEntries)
    {
        if (entry->blockIndex != index)
            continue;
        if (!streamed)
        {
            // Counted as a user before the lock is let go, so the entry cannot be handed to
            // another block while this thread waits for it to be filled.
            entry->users.fetch_add(1, std::memory_order_acq_rel);
            m_CacheLock.Unlock();
            WaitWhileBusy(*entry);
            m_CacheLock.Lock();
            if (entry->blockIndex != index)
            {
                // Its fill failed meanwhile.
                entry->users.fetch_sub(1, std::memory_order_acq_rel);
                return nullptr;
            }
            entry->stamp = m_NextStamp++;
            return entry;
        }
        if (!entry->TryTakeBusy())
            continue;
        if (offsetInBlock >= entry->position && offsetInBlock <= entry->position + entry->data.size())
        {
            entry->users.fetch_add(1, std::memory_order_acq_rel);
            entry->stamp = m_NextStamp++;
            return entry;
        }
        entry->ReleaseBusy();
    }
    return nullptr;
}

void ArchiveStorageReader::ReleaseCachedBlock(ArchiveBlockCacheEntry* entry, bool streamed)
{
    entry->users.fetch_sub(1, std::memory_order_acq_rel);
    if (streamed)
        entry->ReleaseBusy();
}

ArchiveBlockCacheEntry* ArchiveStorageReader::LoadBlock(std::uint32_t index, int* status)
{
    ArchiveBlockCacheEntry* entry = nullptr;
    {
        Mutex::AutoLock lock(m_CacheLock);
        // The least recently used idle entry; users only grow under this lock.
        for (ArchiveBlockCacheEntry* candidate : m_CacheEntries)
        {
            if (candidate->users.load(std::memory_order_acquire) != 0 || !candidate->TryTakeBusy())
                continue;
            if (entry == nullptr || candidate->stamp < entry->stamp)
            {
                if (entry != nullptr)
                    entry->ReleaseBusy();
                entry = candidate;
            }
            else
                candidate->ReleaseBusy();
        }
        if (entry == nullptr)
        {
            entry = MOXEL_NEW(ArchiveBlockCacheEntry, kMemFile);
            if (entry == nullptr || !m_CacheEntries.push_back(entry))
            {
                MOXEL_DELETE(entry, kMemFile);
                *status = -1;
                return nullptr;
            }
            entry->busy.store(1, std::memory_order_relaxed);
            entry->stamp = m_NextStamp++;
        }
        AssignEntry(entry, index);
        entry->users.store(1, std::memory_order_release);
    }

    const bool streamed = IsStreamedBlock(index);
    const int result = streamed ? LoadStreamedChunk(entry) : LoadNonStreamedBlock(entry);
    if (result == 0 || (result == 1 && streamed))
    {
        if (!streamed)
            entry->ReleaseBusy();
        *status = result;
        return entry;
    }
    {
        Mutex::AutoLock lock(m_CacheLock);
        AssignEntry(entry, ArchiveBlockCacheEntry::kNoBlock);
    }
    entry->users.fetch_sub(1, std::memory_order_acq_rel);
    entry->ReleaseBusy();
    *status = result;
    return nullptr;
}

void ArchiveStorageReader::AssignEntry(ArchiveBlockCacheEntry* entry, std::uint32_t index)
{
    int newType = -1;
    std::uint64_t decodedSize = 0;
    if (index != ArchiveBlockCacheEntry::kNoBlock && IsStreamedBlock(index))
    {
        const StorageBlock& block = m_BlocksInfo.blocks[index];
        newType = BlockType(block);
        decodedSize = block.uncompressedSize;
    }
    if (entry->streamState != nullptr && entry->streamType == newType)
    {
        Decompressor* decompressor = GetDecompressor(newType);
        if (decompressor == nullptr || !decompressor->CreateStreamState(&entry->streamState, decodedSize))
        {
            if (decompressor != nullptr)
                decompressor->DestroyStreamState(entry->streamState);
            entry->streamState = nullptr;
        }
    }
    else
    {
        if (entry->streamState != nullptr)
        {
            Decompressor* old = GetDecompressor(entry->streamType);
            if (old != nullptr)
                old->DestroyStreamState(entry->streamState);
            entry->streamState = nullptr;
        }
        if (newType > kCompressionNone)
        {
            Decompressor* decompressor = GetDecompressor(newType);
            if (decompressor != nullptr && !decompressor->CreateStreamState(&entry->streamState, decodedSize))
            {
                decompressor->DestroyStreamState(entry->streamState);
                entry->streamState = nullptr;
            }
        }
    }
    entry->streamType = entry->streamState != nullptr ? newType : -1;
    entry->blockIndex = index;
    entry->position = 0;
    entry->data.resize(0);
    entry->input.resize(0);
    entry->inputConsumed = 0;
    entry->inputTotal = 0;
    entry->stamp = m_NextStamp++;
}

Decompressor* ArchiveStorageReader::WholeBlockDecompressor(std::uint32_t index, int* status)
{
    Decompressor* decompressor = GetDecompressor(BlockType(m_BlocksInfo.blocks[index]));
    *status = -1;
    if (decompressor == nullptr)
        return nullptr;
    // Nothing is sized for bytes the file does not hold (yet).
    *status = 1;
    return BlockBytesPresent(index) ? decompressor : nullptr;
}

int ArchiveStorageReader::LoadNonStreamedBlock(ArchiveBlockCacheEntry* entry)
{
    const std::uint32_t index = entry->blockIndex;
    const StorageBlock& block = m_BlocksInfo.blocks[index];
    int status = 0;
    Decompressor* decompressor = WholeBlockDecompressor(index, &status);
    if (decompressor == nullptr)
        return status;
    if (!entry->data.resize(block.uncompressedSize))
        return -1;
    if (block.compressedSize != block.uncompressedSize && !entry->input.resize(block.compressedSize))
        return -1;
    entry->position = 0;
    return DecodeBlockBytes(index, *decompressor, entry->input.data(), entry->data.data());
}

int ArchiveStorageReader::ReadWholeBlockInto(std::uint32_t index, void* destination)
{
    const StorageBlock& block = m_BlocksInfo.blocks[index];
    int status = 0;
    Decompressor* decompressor = WholeBlockDecompressor(index, &status);
    if (decompressor == nullptr)
        return status;
    std::uint8_t* input = nullptr;
    if (block.compressedSize != block.uncompressedSize)
    {
        input = static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemTempAlloc, block.compressedSize));
        if (input == nullptr)
            return -1;
    }
    status = DecodeBlockBytes(index, *decompressor, input, static_cast<std::uint8_t*>(destination));
    if (input != nullptr)
        MOXEL_FREE(kMemTempAlloc, input);
    return status;
}

int ArchiveStorageReader::DecodeBlockBytes(std::uint32_t index, Decompressor& decompressor, std::uint8_t* input,
                                           std::uint8_t* output)
{
    const StorageBlock& block = m_BlocksInfo.blocks[index];
    std::uint64_t read = 0;
    if (block.compressedSize == block.uncompressedSize)
    {
        // Equal sizes: the block was stored as it is.
        if (!RawRead(m_CompressedOffsets[index], block.compressedSize, output, &read))
            return -2;
        return read < block.compressedSize ? 1 : 0;
    }
    if (!RawRead(m_CompressedOffsets[index], block.compressedSize, input, &read))
        return -2;
    if (read < block.compressedSize)
        return 1;
    std::uint64_t sourceSize = block.compressedSize;
    std::uint64_t destinationSize = block.uncompressedSize;
    if (!decompressor.DecompressBlock(input, &sourceSize, output, &destinationSize) ||
        destinationSize != block.uncompressedSize)
        return -1;
    return 0;
}

int ArchiveStorageReader::LoadStreamedChunk(ArchiveBlockCacheEntry* entry)
{
    const std::uint32_t index = entry->blockIndex;
    const StorageBlock& block = m_BlocksInfo.blocks[index];
    Decompressor* decompressor = GetDecompressor(BlockType(block));
    if (decompressor == nullptr || entry->streamState == nullptr)
        return -1;

    entry->position += static_cast<std::uint32_t>(entry->data.size());
    const std::uint64_t want =
        std::min<std::uint64_t>(block.uncompressedSize - entry->position, kStreamWindowSize);
    if (!entry->data.resize(static_cast<size_t>(want)))
        return -1;
    if (want == 0)
        return 0;
    const bool lastWindow = entry->position + want == block.uncompressedSize;

    std::uint64_t produced = 0;
    int status = 0;
    while (produced < want)
    {
        if (entry->inputConsumed == entry->input.size())
        {
            const std::uint64_t refill =
                std::min<std::uint64_t>(block.compressedSize - entry->inputTotal, kStreamWindowSize);
            std::uint64_t read = 0;
            if (refill != 0)
            {
                if (!entry->input.resize(static_cast<size_t>(refill)))
                {
                    status = -1;
                    break;
                }
                if (!RawRead(m_CompressedOffsets[index] + entry->inputTotal, refill, entry->input.data(),
                             &read))
                {
                    status = -2;
                    break;
                }
            }
            entry->input.resize(static_cast<size_t>(read));
            entry->inputConsumed = 0;
            entry->inputTotal += static_cast<std::uint32_t>(read);
        }
        const bool allInput = entry->inputTotal == block.compressedSize;
        std::uint64_t available = entry->input.size() - entry->inputConsumed;
        std::uint64_t room = want - produced;
        // Called also without input: the decoder may still hold output of the input it took.
        if (!decompressor->DecompressStream(entry->streamState, entry->input.data() + entry->inputConsumed,
                                            &available, entry->data.data() + produced, &room,
                                            allInput && lastWindow))
        {
            status = -1;
            break;
        }
        entry->inputConsumed += static_cast<std::uint32_t>(available);
        produced += room;
        if (available == 0 && room == 0)
        {
            // With every compressed byte read, no more data can help.
            status = allInput ? -1 : 1;
            break;
        }
    }
    entry->data.resize(static_cast<size_t>(produced));
    return status;
}

void ArchiveStorageReader::DestroyCacheEntry(ArchiveBlockCacheEntry* entry)
{
    if (entry->streamState != nullptr)
    {
        Decompressor* decompressor = GetDecompressor(entry->streamType);
        if (decompressor != nullptr)
            decompressor->DestroyStreamState(entry->streamState);
        entry->streamState = nullptr;
    }
    MOXEL_DELETE(entry, kMemFile);
}

void ArchiveStorageReader::FreeCache()
{
    Mutex::AutoLock lock(m_CacheLock);
    for (ArchiveBlockCacheEntry* entry : m_CacheEntries)
        DestroyCacheEntry(entry);
    m_CacheEntries.clear();
}

size_t ArchiveStorageReader::GetCachedBlockCount()
{
    Mutex::AutoLock lock(m_CacheLock);
    size_t count = 0;
    for (const ArchiveBlockCacheEntry* entry : m_CacheEntries)
    {
        if (entry->blockIndex != ArchiveBlockCacheEntry::kNoBlock)
            ++count;
    }
    return count;
}
