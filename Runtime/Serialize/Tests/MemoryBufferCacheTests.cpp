#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Serialize/MemoryBufferCache.h"
#include "Runtime/SerializeIO/BlockCachedReader.h"
#include "Runtime/SerializeIO/BlockCachedWriter.h"

namespace
{
std::vector<std::uint8_t> Pattern(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251 + 1);
    return bytes;
}

TEST(MemoryBufferCache, WrittenBufferHoldsExactlyTheBytesAndReadsBack)
{
    const std::size_t sizes[] = {0, 3, 256, 257, 5000};
    for (std::size_t size : sizes)
    {
        SCOPED_TRACE(testing::Message() << "size " << size);
        const std::vector<std::uint8_t> bytes = Pattern(size);
        dynamic_array<std::uint8_t> buffer(kMemSerialization);
        MemoryBufferCacheWriter cacher(buffer);
        BlockCachedWriter writer;
        writer.Init(cacher);
        writer.Write(bytes.data(), bytes.size());
        ASSERT_TRUE(writer.Finish());
        ASSERT_EQ(buffer.size(), size);
        EXPECT_EQ(buffer.capacity(), size);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()), bytes);

        MemoryBufferCacheReader source(buffer);
        BlockCachedReader reader;
        reader.Bind(source, 0, size);
        std::vector<std::uint8_t> out(size);
        reader.Read(out.data(), out.size());
        EXPECT_EQ(reader.End(), size);
        EXPECT_FALSE(reader.IsOutOfBounds());
        EXPECT_EQ(out, bytes);
    }
}

TEST(MemoryBufferCache, WriterGrowsByDoublingAndReaderCutsTheLastBlock)
{
    dynamic_array<std::uint8_t> buffer(kMemSerialization);
    MemoryBufferCacheWriter writer(buffer);
    std::uint8_t* begin = nullptr;
    std::uint8_t* end = nullptr;
    writer.LockCacheBlock(0, &begin, &end);
    EXPECT_EQ(end - begin, 256);
    EXPECT_EQ(buffer.size(), 256u);
    writer.LockCacheBlock(1, &begin, &end);
    EXPECT_EQ(buffer.size(), 512u);
    EXPECT_EQ(begin, buffer.data() + 256);
    writer.LockCacheBlock(2, &begin, &end);
    EXPECT_EQ(buffer.size(), 768u);
    EXPECT_EQ(buffer.capacity(), 1024u);
    EXPECT_EQ(writer.GetPathName(), core::string("MemoryStream"));

    buffer.resize(600);
    MemoryBufferCacheReader reader(buffer);
    const std::ptrdiff_t expected[] = {256, 256, 88, 0};
    for (std::int64_t i = 0; i < 4; ++i)
    {
        reader.LockCacheBlock(i, &begin, &end);
        EXPECT_EQ(end - begin, expected[i]) << "block " << i;
    }
    EXPECT_EQ(reader.GetFileLength(), 600u);
    EXPECT_EQ(reader.GetAddressOfMemory(), buffer.data());
}
} // namespace
