#pragma once
// Reads data that is held in memory as a list of equally sized blocks (the blocks of a memory
// cache writer, for example). Neither the list nor the blocks are owned: they must outlive the
// reader. Every block but the last holds blockSize bytes.

#include <cstdint>

#include "Runtime/SerializeIO/CacheReaderBase.h"

class MemoryCacheReader : public CacheReaderBase
{
public:
    MemoryCacheReader(std::uint8_t** blocks, std::uint64_t length, std::uint64_t blockSize);

    void DirectRead(void* dst, std::uint64_t position, std::uint64_t size) override;
    // A block that holds no data (at or past the end) is an empty range; it is never indexed.
    void LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void UnlockCacheBlock(std::int64_t) override {}
    std::uint64_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override;
    std::uint64_t GetFileLength() const override { return m_Length; }
    void* GetAddressOfMemory() override;

private:
    std::uint8_t** m_Blocks;
    std::uint64_t m_Length;
    std::uint64_t m_BlockSize;
};
