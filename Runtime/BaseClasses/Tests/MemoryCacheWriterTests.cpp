#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MemoryCacheWriter.h"
#include "Runtime/SerializeIO/BlockCachedReader.h"
#include "Runtime/SerializeIO/BlockCachedWriter.h"
#include "Runtime/SerializeIO/MemoryCacheReader.h"

namespace
{
std::vector<std::uint8_t> Pattern(std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251 + 1);
    return bytes;
}

// Cloning's round trip: write through a cursor, Finish, read back over the writer's blocks.
TEST(MemoryCacheWriter, WrittenBytesReadBackThroughAMemoryCacheReader)
{
    const std::size_t sizes[] = {0, 1, 255, 256, 257, 600, 1024};
    for (std::size_t size : sizes)
    {
        SCOPED_TRACE(testing::Message() << "size " << size);
        const std::vector<std::uint8_t> bytes = Pattern(size);
        MemoryCacheWriter cacher(kMemBaseObject);
        BlockCachedWriter writer;
        writer.Init(cacher);
        writer.Write(bytes.data(), bytes.size());
        ASSERT_TRUE(writer.Finish());
        EXPECT_EQ(cacher.GetWrittenSize(), size);
        EXPECT_EQ(cacher.GetBlockCount(), size / 256 + 1);

        MemoryCacheReader source(cacher.GetCacheBlocks(), cacher.GetWrittenSize(),
                                 MemoryCacheWriter::kBlockSize);
        BlockCachedReader reader;
        reader.Bind(source, 0, size);
        std::vector<std::uint8_t> out(size);
        reader.Read(out.data(), out.size());
        EXPECT_EQ(reader.End(), size);
        EXPECT_FALSE(reader.IsOutOfBounds());
        EXPECT_EQ(out, bytes);
    }
}

TEST(MemoryCacheWriter, CompletingKeepsExactlyTheBlocksTheSizeNeeds)
{
    MemoryCacheWriter cacher(kMemBaseObject);
    std::uint8_t* begin = nullptr;
    std::uint8_t* end = nullptr;
    cacher.LockCacheBlock(4, &begin, &end);
    EXPECT_EQ(end - begin, 256);
    EXPECT_EQ(cacher.GetBlockCount(), 5u);
    cacher.UnlockCacheBlock(4);

    EXPECT_TRUE(cacher.CompleteWriting(300));
    EXPECT_EQ(cacher.GetBlockCount(), 2u);
    EXPECT_TRUE(cacher.CompleteWriting(1000));
    EXPECT_EQ(cacher.GetBlockCount(), 4u);
    EXPECT_EQ(cacher.GetWrittenSize(), 1000u);
    EXPECT_EQ(cacher.GetCacheSize(), 256u);
    EXPECT_EQ(cacher.GetPathName(), core::string("MemoryStream"));
}
} // namespace
