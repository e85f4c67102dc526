#pragma once
// Test helpers: a block cacher that collects written bytes in blocks of a chosen size, a reader
// over a byte vector cut into blocks of a chosen size, and one-call stream write, stream read and
// type-tree build of a value whose type has a Transfer body.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/SerializeIO/CacheWriterBase.h"
#include "Runtime/SerializeIO/MemoryCacheReader.h"

using TestBytes = std::vector<std::uint8_t>;

class TestCacheWriter : public CacheWriterBase
{
public:
    explicit TestCacheWriter(std::uint64_t blockSize) : m_BlockSize(blockSize) {}

    bool CompleteWriting(std::uint64_t size) override
    {
        m_Size = size;
        return true;
    }
    void LockCacheBlock(std::int64_t block, std::uint8_t** begin, std::uint8_t** end) override
    {
        while (m_Blocks.size() <= static_cast<size_t>(block))
            m_Blocks.emplace_back(m_BlockSize, 0xEE);
        *begin = m_Blocks[static_cast<size_t>(block)].data();
        *end = *begin + m_BlockSize;
    }
    void UnlockCacheBlock(std::int64_t) override {}
    std::uint64_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return core::string("test-writer"); }

    TestBytes Bytes() const
    {
        TestBytes bytes;
        for (const TestBytes& block : m_Blocks)
            bytes.insert(bytes.end(), block.begin(), block.end());
        bytes.resize(static_cast<size_t>(m_Size));
        return bytes;
    }

private:
    std::uint64_t m_BlockSize;
    std::uint64_t m_Size = 0;
    std::vector<TestBytes> m_Blocks;
};

// The bytes cut into blocks for a MemoryCacheReader.
class TestCacheSource
{
public:
    TestCacheSource(const TestBytes& bytes, std::uint64_t blockSize)
        : m_Bytes(bytes), m_Blocks(CutIntoBlocks(m_Bytes, blockSize)),
          m_Reader(m_Blocks.data(), bytes.size(), blockSize)
    {
    }
    TestCacheSource(const TestCacheSource&) = delete;
    TestCacheSource& operator=(const TestCacheSource&) = delete;

    CacheReaderBase& Cacher() { return m_Reader; }

private:
    static std::vector<std::uint8_t*> CutIntoBlocks(TestBytes& bytes, std::uint64_t blockSize)
    {
        std::vector<std::uint8_t*> blocks;
        for (std::uint64_t start = 0; start < bytes.size(); start += blockSize)
            blocks.push_back(bytes.data() + start);
        return blocks;
    }

    TestBytes m_Bytes;
    std::vector<std::uint8_t*> m_Blocks;
    MemoryCacheReader m_Reader;
};

template <class Writer = StreamWriteTransfer, typename T>
TestBytes WriteToBytes(T& value, std::uint64_t blockSize = 16, TransferFlags flags = kNoTransferFlags)
{
    TestCacheWriter cacher(blockSize);
    Writer writer;
    writer.SetupWrite(flags, 0, 0).Init(cacher);
    value.Transfer(writer);
    writer.GetCachedWriter().Finish();
    return cacher.Bytes();
}

// Reads value from [start, start + size) of bytes (size -1: to the end of bytes); returns the
// bytes consumed and whether the reader left the range.
struct TestReadResult
{
    std::uint64_t consumed;
    bool outOfBounds;
};

template <class Reader = StreamReadTransfer, typename T>
TestReadResult ReadFromBytes(T& value, const TestBytes& bytes, std::uint64_t blockSize = 16,
                             std::uint64_t start = 0, std::int64_t size = -1)
{
    // Bytes follow the range, as other objects follow one in a file: running past the range is
    // caught by the range, not by the end of the data.
    TestBytes data = bytes;
    data.resize(bytes.size() + 8, 0xEE);
    TestCacheSource source(data, blockSize);
    Reader reader;
    reader.SetupRead(kNoTransferFlags, kMemTempAlloc);
    const std::uint64_t length = size < 0 ? bytes.size() - start : static_cast<std::uint64_t>(size);
    reader.Bind(source.Cacher(), start, length);
    value.Transfer(reader);
    const bool outOfBounds = reader.IsOutOfBounds();
    const std::uint64_t end = reader.EndRead();
    return {end - start, outOfBounds};
}

template <typename T>
bool BuildTypeTree(T& value, TypeTree& tree, TransferFlags flags = kNoTransferFlags)
{
    TypeTreeBuilder builder(tree, flags, &value, static_cast<std::int32_t>(sizeof(T)));
    builder.BeginTransfer("Base", T::GetTypeString(), &value, kNoMetaFlags);
    value.Transfer(builder);
    builder.EndTransfer();
    return !builder.HasFailed() && builder.GetActiveNode().IsNull();
}
