#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/SerializeIO/BlockCachedReader.h"
#include "Runtime/SerializeIO/MemoryCacheReader.h"
#include "Runtime/SerializeIO/Tests/RecordingCachers.h"

namespace
{
// Data laid out in separately allocated 256-byte blocks, as a memory cache writer keeps it.
struct BlockList
{
    explicit BlockList(const std::vector<std::uint8_t>& data, std::size_t blockCount)
    {
        for (std::size_t i = 0; i < blockCount; ++i)
        {
            storage.push_back(std::make_unique<std::uint8_t[]>(256));
            for (std::size_t j = 0; j < 256 && i * 256 + j < data.size(); ++j)
                storage.back()[j] = data[i * 256 + j];
            pointers.push_back(storage.back().get());
        }
    }
    std::vector<std::unique_ptr<std::uint8_t[]>> storage;
    std::vector<std::uint8_t*> pointers;
};

TEST(MemoryCacheReader, BlocksAreCutAtTheLengthAndNothingPastItIsIndexed)
{
    const std::vector<std::uint8_t> data = PatternBytes(600);
    BlockList blocks(data, 3);
    MemoryCacheReader reader(blocks.pointers.data(), 600, 256);
    const std::ptrdiff_t expected[] = {256, 256, 88, 0, 0};
    for (std::int64_t i = 0; i < 5; ++i)
    {
        std::uint8_t* begin = nullptr;
        std::uint8_t* end = nullptr;
        reader.LockCacheBlock(i, &begin, &end);
        EXPECT_EQ(end - begin, expected[i]) << "block " << i;
        if (i < 3)
        {
            EXPECT_EQ(begin, blocks.pointers[i]);
        }
        reader.UnlockCacheBlock(i);
    }
    EXPECT_EQ(reader.GetFileLength(), 600u);
    EXPECT_EQ(reader.GetCacheSize(), 256u);
    EXPECT_EQ(reader.GetPathName(), core::string("none"));
    EXPECT_EQ(reader.GetAddressOfMemory(), blocks.pointers[0]);
}

TEST(MemoryCacheReader, DirectReadAndCursorReadsReturnTheData)
{
    const std::vector<std::uint8_t> data = PatternBytes(600);
    BlockList blocks(data, 3);
    MemoryCacheReader cacher(blocks.pointers.data(), 600, 256);

    std::vector<std::uint8_t> out(300);
    cacher.DirectRead(out.data(), 200, 300);
    EXPECT_EQ(out, std::vector<std::uint8_t>(data.begin() + 200, data.begin() + 500));

    BlockCachedReader reader;
    reader.Bind(cacher, 0, 600);
    std::vector<std::uint8_t> all(600);
    reader.Read(all.data(), all.size());
    EXPECT_EQ(all, data);
    EXPECT_EQ(reader.End(), 600u);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(MemoryCacheReader, BindingAtTheEndOfBlockAlignedDataIndexesNoMissingBlock)
{
    // 512 bytes in exactly two blocks: the block at the end is empty and never looked up.
    const std::vector<std::uint8_t> data = PatternBytes(512);
    BlockList blocks(data, 2);
    MemoryCacheReader cacher(blocks.pointers.data(), 512, 256);
    BlockCachedReader reader;
    reader.Bind(cacher, 512, 0);
    EXPECT_EQ(reader.End(), 512u);
    reader.Init();
    reader.Bind(cacher, 256, 256);
    std::vector<std::uint8_t> out(256);
    reader.Read(out.data(), out.size());
    EXPECT_EQ(out, std::vector<std::uint8_t>(data.begin() + 256, data.end()));
    EXPECT_EQ(reader.End(), 512u);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(ReadFileCache, TouchesEveryBlockOfTheRangeOnce)
{
    const std::vector<std::uint8_t> data = PatternBytes(600);
    struct Case
    {
        std::uint64_t position, size;
        std::vector<std::int64_t> blocks;
    };
    // [200, 500) ends in block 1; [255, 513) reaches one byte into block 2.
    const Case cases[] = {{200, 300, {0, 1}}, {255, 258, {0, 1, 2}}, {512, 88, {2}}, {0, 600, {0, 1, 2}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " size " << c.size);
        RecordingReadCacher cacher(data, 256);
        std::vector<std::uint8_t> out(c.size);
        EXPECT_TRUE(ReadFileCache(cacher, out.data(), c.position, c.size));
        EXPECT_EQ(out,
                  std::vector<std::uint8_t>(data.begin() + c.position, data.begin() + c.position + c.size));
        std::vector<CacherCall> expected;
        for (std::int64_t block : c.blocks)
        {
            expected.push_back(LockCall(block));
            expected.push_back(UnlockCall(block));
        }
        EXPECT_EQ(cacher.calls, expected);
    }

    RecordingReadCacher cacher(data, 256);
    EXPECT_TRUE(ReadFileCache(cacher, nullptr, 100, 0));
    EXPECT_TRUE(cacher.calls.empty());
}

TEST(ReadFileCache, BytesPastTheDataAreZeroAndReported)
{
    const std::vector<std::uint8_t> data = PatternBytes(600);
    RecordingReadCacher cacher(data, 256);
    std::vector<std::uint8_t> out(100, 0xEE);
    EXPECT_FALSE(ReadFileCache(cacher, out.data(), 550, 100));
    std::vector<std::uint8_t> expected(100, 0);
    std::copy(data.begin() + 550, data.end(), expected.begin());
    EXPECT_EQ(out, expected);
    // Only block 2 holds data of that range.
    EXPECT_EQ(cacher.calls, (std::vector<CacherCall>{LockCall(2), UnlockCall(2)}));

    cacher.calls.clear();
    std::fill(out.begin(), out.end(), 0xEE);
    EXPECT_FALSE(ReadFileCache(cacher, out.data(), UINT64_MAX - 10, 100));
    EXPECT_EQ(out, std::vector<std::uint8_t>(100, 0));
    EXPECT_TRUE(cacher.calls.empty());
}
} // namespace
