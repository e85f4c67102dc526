#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/GrowableByteBlock.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Tests/Support/RecordingAllocator.h"

namespace
{
std::vector<std::uint8_t> Bytes(size_t count, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 3);
    return bytes;
}
} // namespace

TEST(GrowableByteBlock, RecordsStartOnFourByteBoundariesAndGrowthKeepsTheBytes)
{
    RecordingAllocator recording;
    GrowableByteBlock block;
    ASSERT_TRUE(block.Init(recording.GetLabel(), 256, 8192));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.GetData()) % 64, 0u);
    const std::vector<std::uint8_t> first = Bytes(254, 1), second = Bytes(12, 2);
    ASSERT_TRUE(block.AppendRecord(first.data(), first.size()));
    EXPECT_EQ(block.GetSize(), 254u);
    std::uint8_t* placed = block.AppendRecord(12);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed, block.GetData() + 256);
    memcpy(placed, second.data(), 12);
    EXPECT_EQ(block.GetSize(), 268u);
    EXPECT_EQ(block.GetCapacity(), 8448u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.GetData()) % 64, 0u);
    EXPECT_EQ(memcmp(block.GetData(), first.data(), 254), 0);
    EXPECT_EQ(memcmp(block.GetData() + 256, second.data(), 12), 0);
    block.Release();
    EXPECT_EQ(block.GetData(), nullptr);
    EXPECT_EQ(recording.GetLiveCount(), 0);
}

TEST(GrowableByteBlock, GrowthTakesTheLargerOfRecordAndStepAndNeverFallsShort)
{
    struct Case
    {
        const char* what;
        std::uint64_t capacity, step, firstRecord, secondRecord, expectedCapacity;
    };
    const Case cases[] = {
        {"record larger than the step", 256, 1024, 0, 5000, 256 + 5000},
        {"step larger than the record", 256, 1024, 250, 20, 256 + 1024},
        // 255 bytes fill an odd capacity; the next record starts at 256, past the old end.
        {"record past an odd capacity", 255, 4, 255, 10, 266},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GrowableByteBlock block;
        ASSERT_TRUE(block.Init(kMemDefault, c.capacity, c.step));
        const std::vector<std::uint8_t> first = Bytes(c.firstRecord, 3), second = Bytes(c.secondRecord, 4);
        if (c.firstRecord > 0)
        {
            ASSERT_TRUE(block.AppendRecord(first.data(), first.size()));
        }
        ASSERT_TRUE(block.AppendRecord(second.data(), second.size()));
        EXPECT_EQ(block.GetCapacity(), c.expectedCapacity);
        EXPECT_GE(block.GetCapacity(), block.GetSize());
        EXPECT_EQ(memcmp(block.GetData() + block.GetSize() - c.secondRecord, second.data(), c.secondRecord),
                  0);
        block.Release();
    }
}

TEST(GrowableByteBlock, CopyHasTheSameShapeAndBytes)
{
    RecordingAllocator recording;
    GrowableByteBlock source;
    ASSERT_TRUE(source.Init(recording.GetLabel(), 1024, 1024));
    const std::vector<std::uint8_t> bytes = Bytes(300, 9);
    ASSERT_TRUE(source.AppendRecord(bytes.data(), bytes.size()));
    GrowableByteBlock copy;
    ASSERT_TRUE(copy.Init(kMemDefault, 16, 16));
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_NE(copy.GetData(), source.GetData());
    EXPECT_EQ(copy.GetLabel(), recording.GetLabel());
    EXPECT_EQ(copy.GetCapacity(), 1024u);
    EXPECT_EQ(copy.GetGrowStep(), 1024u);
    EXPECT_EQ(copy.GetSize(), 300u);
    EXPECT_EQ(memcmp(copy.GetData(), bytes.data(), 300), 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.GetData()) % 64, 0u);
    EXPECT_EQ(recording.GetLiveCount(), 2);
    copy.Release();
    source.Release();
    EXPECT_EQ(recording.GetLiveCount(), 0);
}

TEST(GrowableByteBlock, FailedGrowthKeepsTheRecordedBytes)
{
    RecordingAllocator recording;
    GrowableByteBlock block;
    ASSERT_TRUE(block.Init(recording.GetLabel(), 64, 64));
    const std::vector<std::uint8_t> bytes = Bytes(60, 5);
    ASSERT_TRUE(block.AppendRecord(bytes.data(), bytes.size()));
    std::uint8_t* const data = block.GetData();
    recording.SetRefuseRequests(true);
    {
        LogCapture capture;
        EXPECT_EQ(block.AppendRecord(8), nullptr);
    }
    recording.SetRefuseRequests(false);
    EXPECT_EQ(block.GetData(), data);
    EXPECT_EQ(block.GetSize(), 60u);
    EXPECT_EQ(block.GetCapacity(), 64u);
    EXPECT_EQ(memcmp(block.GetData(), bytes.data(), 60), 0);
    block.Release();
    EXPECT_EQ(recording.GetLiveCount(), 0);
}
