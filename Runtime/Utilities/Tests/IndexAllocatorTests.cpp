#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/IndexAllocator.h"

namespace
{
// An owner in the way managers embed the allocator: columns registered in the constructor.
struct SkinningSlots
{
    struct Value
    {
        float weight;
        int bone;
    };

    IndexAllocator allocator;
    IndexAllocatorBitColumn visible;
    IndexAllocatorBitColumn dirty;
    IndexAllocatorFlagColumn hidden;
    Value* values = nullptr;
    const Value defaultValue = {1.0f, 7};
    const Value freedValue = {-1.0f, -1};

    SkinningSlots() : visible(allocator, true), dirty(allocator, false), hidden(allocator, true)
    {
        allocator.RegisterDataColumn(sizeof(Value), reinterpret_cast<void**>(&values), &defaultValue,
                                     &freedValue);
    }
    ~SkinningSlots() { allocator.UnregisterDataColumn(reinterpret_cast<void**>(&values)); }
};

TEST(IndexAllocator, GrowsEveryColumnByDoubling)
{
    SkinningSlots slots;
    EXPECT_EQ(slots.values, nullptr);
    EXPECT_EQ(slots.visible.GetWords(), nullptr);

    const int expectedCapacity[] = {1, 2, 4, 4, 8};
    for (std::uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(slots.allocator.Allocate(), i);
        EXPECT_EQ(slots.allocator.GetCapacity(), expectedCapacity[i]);
        EXPECT_EQ(slots.allocator.GetCount(), static_cast<int>(i) + 1);
        ASSERT_NE(slots.values, nullptr);
        EXPECT_EQ(slots.values[i].bone, 7);
        EXPECT_TRUE(slots.visible.Get(i));
        EXPECT_FALSE(slots.dirty.Get(i));
        EXPECT_TRUE(slots.hidden.Get(i));
    }
    EXPECT_EQ(slots.visible.GetSetCount(), 5);
    EXPECT_EQ(slots.dirty.GetSetCount(), 0);
}

TEST(IndexAllocator, ReusesTheMostRecentlyFreedIndexFirst)
{
    SkinningSlots slots;
    for (int i = 0; i < 3; ++i)
        slots.allocator.Allocate();
    EXPECT_TRUE(slots.allocator.Free(1));
    EXPECT_TRUE(slots.allocator.Free(0));
    EXPECT_EQ(slots.allocator.Allocate(), 0u);
    EXPECT_EQ(slots.allocator.Allocate(), 1u);
    EXPECT_EQ(slots.allocator.Allocate(), 3u);
}

TEST(IndexAllocator, FreeResetsColumnsAndCounts)
{
    SkinningSlots slots;
    for (int i = 0; i < 3; ++i)
        slots.allocator.Allocate();
    EXPECT_EQ(slots.visible.GetSetCount(), 3);
    slots.values[2].bone = 42;
    EXPECT_TRUE(slots.allocator.Free(2));
    EXPECT_EQ(slots.visible.GetSetCount(), 2);
    EXPECT_FALSE(slots.visible.Get(2));
    EXPECT_FALSE(slots.hidden.Get(2));
    EXPECT_EQ(slots.values[2].bone, -1);
    EXPECT_EQ(slots.values[2].weight, -1.0f);

    // A reused slot starts from the defaults again, not from what it held.
    EXPECT_EQ(slots.allocator.Allocate(), 2u);
    EXPECT_EQ(slots.values[2].bone, 7);
    EXPECT_TRUE(slots.visible.Get(2));
    EXPECT_EQ(slots.visible.GetSetCount(), 3);
}

TEST(IndexAllocator, ValidAndAllocatedIndices)
{
    IndexAllocator allocator;
    EXPECT_FALSE(allocator.IsValidIndex(0));
    allocator.Allocate();
    allocator.Allocate();
    allocator.Free(1);
    EXPECT_TRUE(allocator.IsValidIndex(1));
    EXPECT_FALSE(allocator.IsAllocated(1));
    EXPECT_TRUE(allocator.IsAllocated(0));
    EXPECT_FALSE(allocator.IsValidIndex(-1));
    EXPECT_FALSE(allocator.IsAllocated(-1));
    EXPECT_FALSE(allocator.IsValidIndex(2));
}

TEST(IndexAllocator, RefusesToFreeIndicesThatAreNotAllocated)
{
    SkinningSlots slots;
    slots.allocator.Allocate();
    slots.allocator.Allocate();
    EXPECT_TRUE(slots.allocator.Free(1));

    const std::uint32_t refused[] = {1, 2, 1000, 0xFFFFFFFFu};
    for (std::uint32_t index : refused)
    {
        LogCapture capture;
        EXPECT_FALSE(slots.allocator.Free(index)) << index;
        ASSERT_EQ(capture.Entries().size(), 1u) << index;
        EXPECT_EQ(capture.Entries()[0].mode, kLogModeError);
    }
    EXPECT_EQ(slots.visible.GetSetCount(), 1);
    // A refused second free does not make the index come out twice.
    EXPECT_EQ(slots.allocator.Allocate(), 1u);
    EXPECT_EQ(slots.allocator.Allocate(), 2u);
}

TEST(IndexAllocator, ColumnRegisteredLaterCoversExistingSlots)
{
    IndexAllocator allocator;
    for (int i = 0; i < 5; ++i)
        allocator.Allocate();
    allocator.Free(3);
    {
        IndexAllocatorBitColumn late(allocator, true);
        ASSERT_NE(late.GetWords(), nullptr);
        EXPECT_EQ(late.GetSetCount(), 4);
        EXPECT_TRUE(late.Get(0));
        EXPECT_FALSE(late.Get(3));
        EXPECT_EQ(allocator.Allocate(), 3u);
        EXPECT_EQ(late.GetSetCount(), 5);
    }
    int* data = nullptr;
    const int def = 5;
    const int freed = -5;
    allocator.Free(4);
    allocator.RegisterDataColumn(sizeof(int), reinterpret_cast<void**>(&data), &def, &freed);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 5);
    EXPECT_EQ(data[4], -5);
    allocator.UnregisterDataColumn(reinterpret_cast<void**>(&data));
    EXPECT_EQ(data, nullptr);
}

TEST(IndexAllocator, UnregisteringAColumnLeavesTheOthersIntact)
{
    IndexAllocator allocator;
    std::uint32_t* first = nullptr;
    std::uint32_t* second = nullptr;
    std::int32_t firstCount = -1;
    std::int32_t secondCount = -1;
    allocator.RegisterBitColumn(&first, &firstCount, true);
    allocator.RegisterBitColumn(&second, &secondCount, true);
    EXPECT_EQ(firstCount, 0);
    allocator.Allocate();
    allocator.UnregisterBitColumn(&first);
    EXPECT_EQ(first, nullptr);
    allocator.UnregisterBitColumn(&first);
    allocator.Allocate();
    EXPECT_EQ(secondCount, 2);
    EXPECT_EQ(second[0] & 3u, 3u);
    allocator.UnregisterBitColumn(&second);
}

TEST(IndexAllocator, RefusesMoreThanTheLimitOfLiveIndices)
{
    IndexAllocator allocator;
    std::uint32_t inOrder = 0;
    for (std::uint32_t i = 0; i < IndexAllocator::kMaxIndices; ++i)
        inOrder += allocator.Allocate() == i ? 1 : 0;
    ASSERT_EQ(inOrder, IndexAllocator::kMaxIndices);
    {
        LogCapture capture;
        EXPECT_EQ(allocator.Allocate(), IndexAllocator::kInvalidIndex);
        EXPECT_EQ(capture.Entries().size(), 1u);
    }
    EXPECT_TRUE(allocator.Free(12345));
    EXPECT_EQ(allocator.Allocate(), 12345u);
}

TEST(IndexAllocator, FillHelpersAndKeyedTable)
{
    std::int32_t words[4] = {};
    FillWordsWithOnes(words, 3);
    EXPECT_EQ(words[0], -1);
    EXPECT_EQ(words[2], -1);
    EXPECT_EQ(words[3], 0);

    const unsigned char pattern[4] = {0x11, 0x22, 0x33, 0x44};
    std::int32_t value;
    std::memcpy(&value, pattern, 4);
    unsigned char buffer[8];
    std::memset(buffer, 0xEE, sizeof(buffer));
    FillWithPattern32(buffer, value, 6);
    const unsigned char expected[8] = {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(buffer, expected, 8), 0);

    int a = 1, b = 2;
    void* values[] = {&a, &b, &a};
    std::int32_t keys[] = {10, 20, 20};
    const KeyedPointerTable table = {3, values, keys};
    EXPECT_EQ(table.Find(20), &b);
    EXPECT_EQ(table.Find(10), &a);
    EXPECT_EQ(table.Find(30), nullptr);
}
} // namespace
