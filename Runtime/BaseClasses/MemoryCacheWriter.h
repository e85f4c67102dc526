#pragma once
// The memory cache writer of object cloning: serialized bytes go into separately allocated
// 256-byte blocks kept in a list under the writer's memory label. After BlockCachedWriter::Finish
// the data is read back with a MemoryCacheReader over GetCacheBlocks(), GetWrittenSize() and
// kBlockSize. The writer owns its blocks; they live until it is destroyed.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/SerializeIO/CacheWriterBase.h"

class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr std::uint64_t kBlockSize = 256;

    explicit MemoryCacheWriter(MemLabelIdentifier label);
    ~MemoryCacheWriter() override;
    MemoryCacheWriter(const MemoryCacheWriter&) = delete;
    MemoryCacheWriter& operator=(const MemoryCacheWriter&) = delete;

    // Keeps exactly size / 256 + 1 blocks; false when a missing block could not be allocated.
    bool CompleteWriting(std::uint64_t size) override;
    // Allocates the missing blocks up to the one asked for. When memory runs out the range is
    // empty and the bytes written there are dropped (CompleteWriting then fails).
    void LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end) override;
    // Blocks stay where they are until the writer goes away.
    void UnlockCacheBlock(std::int64_t) override {}
    std::uint64_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override;

    std::uint8_t** GetCacheBlocks() { return m_Blocks.data(); }
    std::uint64_t GetBlockCount() const { return m_Blocks.size(); }
    std::uint64_t GetWrittenSize() const { return m_WrittenSize; }

private:
    bool EnsureBlockCount(std::uint64_t count);

    MemLabelIdentifier m_Label;
    dynamic_array<std::uint8_t*> m_Blocks;
    std::uint64_t m_WrittenSize = 0;
    bool m_Failed = false;
};
