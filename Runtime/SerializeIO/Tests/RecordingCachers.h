#pragma once
// Test helpers: a reader cacher over a byte vector and a writer cacher over a list of blocks,
// both with a chosen block size and a log of the calls the cursors make on them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/SerializeIO/CacheReaderBase.h"
#include "Runtime/SerializeIO/CacheWriterBase.h"

struct CacherCall
{
    enum Kind
    {
        kLock,
        kUnlock,
        kDirectRead,
        kComplete
    };
    Kind kind;
    std::int64_t block;     // lock and unlock
    std::uint64_t position; // direct read
    std::uint64_t size;     // direct read and complete
    bool operator==(const CacherCall& other) const
    {
        return kind == other.kind && block == other.block && position == other.position && size == other.size;
    }
};

inline void PrintTo(const CacherCall& call, std::ostream* out)
{
    static const char* const kNames[] = {"Lock", "Unlock", "DirectRead", "Complete"};
    *out << kNames[call.kind] << "(" << call.block << ", " << call.position << ", " << call.size << ")";
}

inline CacherCall LockCall(std::int64_t block)
{
    return {CacherCall::kLock, block, 0, 0};
}
inline CacherCall UnlockCall(std::int64_t block)
{
    return {CacherCall::kUnlock, block, 0, 0};
}
inline CacherCall DirectReadCall(std::uint64_t position, std::uint64_t size)
{
    return {CacherCall::kDirectRead, 0, position, size};
}

// Bytes 0, 1, 2, ... (mod 251, so block borders never line up with the pattern).
inline std::vector<std::uint8_t> PatternBytes(std::size_t count, std::size_t start = 0)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>((start + i) % 251 + 1);
    return bytes;
}

class RecordingReadCacher : public CacheReaderBase
{
public:
    RecordingReadCacher(std::vector<std::uint8_t> data, std::uint64_t blockSize,
                        const char* name = "test.asset")
        : m_Data(std::move(data)), m_BlockSize(blockSize), m_Name(name)
    {
    }

    void DirectRead(void* dst, std::uint64_t position, std::uint64_t size) override
    {
        calls.push_back(DirectReadCall(position, size));
        ASSERT_LE(position + size, m_Data.size());
        std::memcpy(dst, m_Data.data() + position, size);
    }
    void LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end) override
    {
        calls.push_back(LockCall(block));
        ++lockedBlocks;
        // Each block gets its own allocation so ASan sees any read outside the block handed out.
        const std::uint64_t start = std::min<std::uint64_t>(block * m_BlockSize, m_Data.size());
        const std::uint64_t count = std::min<std::uint64_t>(m_BlockSize, m_Data.size() - start);
        m_Blocks.push_back(std::make_unique<std::uint8_t[]>(count + 1));
        std::memcpy(m_Blocks.back().get(), m_Data.data() + start, count);
        *begin = m_Blocks.back().get();
        *end = *begin + count;
    }
    void UnlockCacheBlock(std::int64_t block) override
    {
        calls.push_back(UnlockCall(block));
        --lockedBlocks;
    }
    std::uint64_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return core::string(m_Name.c_str()); }
    std::uint64_t GetFileLength() const override { return m_Data.size(); }

    std::vector<CacherCall> calls;
    int lockedBlocks = 0;

private:
    std::vector<std::uint8_t> m_Data;
    std::uint64_t m_BlockSize;
    std::string m_Name;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_Blocks;
};

class RecordingWriteCacher : public CacheWriterBase
{
public:
    explicit RecordingWriteCacher(std::uint64_t blockSize) : m_BlockSize(blockSize) {}

    bool CompleteWriting(std::uint64_t size) override
    {
        calls.push_back({CacherCall::kComplete, 0, 0, size});
        completedSize = size;
        return true;
    }
    void LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end) override
    {
        calls.push_back(LockCall(block));
        ++lockedBlocks;
        while (m_Blocks.size() <= static_cast<std::size_t>(block))
            m_Blocks.push_back(std::make_unique<std::uint8_t[]>(m_BlockSize));
        *begin = m_Blocks[block].get();
        *end = *begin + m_BlockSize;
    }
    void UnlockCacheBlock(std::int64_t block) override
    {
        calls.push_back(UnlockCall(block));
        --lockedBlocks;
    }
    std::uint64_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return core::string("MemoryStream"); }

    // The first size bytes written, joined across blocks.
    std::vector<std::uint8_t> Bytes(std::uint64_t size) const
    {
        std::vector<std::uint8_t> bytes(size);
        for (std::uint64_t i = 0; i < size; ++i)
            bytes[i] = m_Blocks[i / m_BlockSize][i % m_BlockSize];
        return bytes;
    }

    std::vector<CacherCall> calls;
    int lockedBlocks = 0;
    std::uint64_t completedSize = 0;

private:
    std::uint64_t m_BlockSize;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_Blocks;
};
