#pragma once
// A source of serialized bytes seen as a row of equally sized blocks: block i covers the bytes
// i * GetCacheSize() up to (i + 1) * GetCacheSize() - 1; the last block of the data is shorter.
// A BlockCachedReader locks one block at a time; large reads bypass the blocks through
// DirectRead. A cacher must hand out an empty range for the block that starts at the data's end.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;

    // Copies size bytes at position into dst without going through a cursor.
    virtual void DirectRead(void* dst, std::uint64_t position, std::uint64_t size) = 0;
    // Makes the block readable and hands out its [begin, end) range.
    virtual void LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end) = 0;
    virtual void UnlockCacheBlock(std::int64_t block) = 0;
    virtual std::uint64_t GetCacheSize() const = 0;
    // The name used in messages (a file's path for file cachers).
    virtual core::string GetPathName() const = 0;
    virtual std::uint64_t GetFileLength() const = 0;
    // The address of data held in memory; cachers that hold none report it and give null.
    virtual void* GetAddressOfMemory();
};

// Reads [position, position + size) of any cacher block by block. Bytes that lie past the
// cacher's data (or that a cacher's short block does not cover) are zero-filled; the result is
// false then, true when every byte came from the data.
bool ReadFileCache(CacheReaderBase& cacher, void* dst, std::uint64_t position, std::uint64_t size);
