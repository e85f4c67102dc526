#pragma once
// Cachers for serialization to and from one contiguous byte array, with 256-byte blocks.
// MemoryBufferCacheWriter writes into a caller's array, growing it as blocks are locked, and
// leaves it holding exactly the bytes written. MemoryBufferCacheReader reads a caller's array.
// Neither owns the array; it must outlive the cacher and not be changed by others meanwhile.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/SerializeIO/CacheReaderBase.h"
#include "Runtime/SerializeIO/CacheWriterBase.h"

class MemoryBufferCacheWriter : public CacheWriterBase
{
public:
    static constexpr std::uint64_t kBlockSize = 256;

    explicit MemoryBufferCacheWriter(dynamic_array<std::uint8_t>& buffer) : m_Buffer(buffer) {}

    // Sets the array to exactly size bytes and gives back the spare capacity.
    bool CompleteWriting(std::uint64_t size) override;
    // Grows the array to at least (block + 1) * 256 bytes, doubling its capacity. When memory
    // runs out the range is empty and the bytes written there are dropped (CompleteWriting then
    // fails).
    void LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void UnlockCacheBlock(std::int64_t) override {}
    std::uint64_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override;
    void* GetAddressOfMemory() override { return m_Buffer.data(); }

private:
    dynamic_array<std::uint8_t>& m_Buffer;
    bool m_Failed = false;
};

class MemoryBufferCacheReader : public CacheReaderBase
{
public:
    static constexpr std::uint64_t kBlockSize = 256;

    explicit MemoryBufferCacheReader(const dynamic_array<std::uint8_t>& buffer) : m_Buffer(buffer) {}

    void DirectRead(void* dst, std::uint64_t position, std::uint64_t size) override;
    // A block that holds no data (at or past the end) is an empty range.
    void LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end) override;
    void UnlockCacheBlock(std::int64_t) override {}
    std::uint64_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override;
    std::uint64_t GetFileLength() const override { return m_Buffer.size(); }
    void* GetAddressOfMemory() override { return const_cast<std::uint8_t*>(m_Buffer.data()); }

private:
    const dynamic_array<std::uint8_t>& m_Buffer;
};
