#pragma once
// A destination of serialized bytes seen as a row of equally sized blocks. A BlockCachedWriter
// keeps one block locked at a time, writes into it and asks for the next one at each border;
// CompleteWriting is called once at the end with the number of bytes written.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;

    // Trims or records the data to size bytes; false when the cacher could not keep them.
    virtual bool CompleteWriting(std::uint64_t size) = 0;
    // Makes the block writable (creating it when needed) and hands out its [begin, end) range.
    virtual void LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end) = 0;
    virtual void UnlockCacheBlock(std::int64_t block) = 0;
    virtual std::uint64_t GetCacheSize() const = 0;
    // A name for messages.
    virtual core::string GetPathName() const = 0;
    // The address of data held in memory; cachers that hold none report it and give null.
    virtual void* GetAddressOfMemory();
};
