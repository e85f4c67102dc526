#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/BlobWriter.h"

namespace
{
// A root structure as blob bodies write it: {u32 count; OffsetPtr to count u32} twice. Its size
// pass gives 4 + pad + pointer for each pair, rounded up to 16.
struct TwoArrays
{
    std::uint32_t m_FirstCount = 0;
    std::uint32_t* m_First = nullptr;
    std::uint32_t m_SecondCount = 0;
    std::uint32_t* m_Second = nullptr;
    bool m_WithSecond = false;

    std::uint64_t Size(const BlobWriter& writer) const
    {
        const std::uint64_t pointer = writer.Uses64BitOffsets() ? 8 : 4;
        std::uint64_t size = 8 + pointer;
        if (m_WithSecond)
            size = ((size + 3) & ~std::uint64_t(3)) + 4 + 4 + pointer;
        return (size + 15) & ~std::uint64_t(15);
    }

    void Transfer(BlobWriter& writer)
    {
        const bool pushed = writer.IsPushPending();
        if (pushed)
            writer.Push(Size(writer), this, 16);
        writer.AlignWriteOffset(16);
        writer.FieldHook(this, "Base");
        writer.WriteScalar(m_FirstCount, 4, "m_FirstCount");
        writer.AlignWriteOffset(writer.Uses64BitOffsets() ? 8 : 4);
        writer.TransferOffsetArray(m_First, m_FirstCount, 4, 4);
        if (m_WithSecond)
        {
            writer.WriteScalar(m_SecondCount, 4, "m_SecondCount");
            writer.AlignWriteOffset(writer.Uses64BitOffsets() ? 8 : 4);
            writer.TransferOffsetArray(m_Second, m_SecondCount, 4, 4);
        }
        if (pushed)
            writer.Pop();
    }
};

template <typename T>
T Read(const dynamic_array<std::uint8_t>& blob, std::uint64_t position)
{
    T value;
    std::memcpy(&value, blob.data() + position, sizeof(T));
    return value;
}
} // namespace

TEST(BlobWriter, ArrayBehindAPointerIsPlacedAfterItsRoot)
{
    std::uint32_t elements[3] = {7, 8, 9};
    TwoArrays root;
    root.m_FirstCount = 3;
    root.m_First = elements;

    dynamic_array<std::uint8_t> blob;
    BlobWriter writer(blob, kNoTransferFlags, -2);
    ASSERT_TRUE(writer.IsPushPending());
    root.Transfer(writer);

    EXPECT_FALSE(writer.HasFailed());
    EXPECT_EQ(writer.GetContextDepth(), 0u);
    ASSERT_EQ(blob.size(), 28u);
    EXPECT_EQ(Read<std::uint32_t>(blob, 0), 3u);
    EXPECT_EQ(Read<std::uint32_t>(blob, 4), 0u);
    EXPECT_EQ(Read<std::int64_t>(blob, 8), 8);
    EXPECT_EQ(Read<std::uint32_t>(blob, 16), 7u);
    EXPECT_EQ(Read<std::uint32_t>(blob, 20), 8u);
    EXPECT_EQ(Read<std::uint32_t>(blob, 24), 9u);
}

TEST(BlobWriter, NullPointerStoresZeroAndItsRecordNamesNoTarget)
{
    dynamic_array<std::uint8_t> blob;
    BlobWriter writer(blob, kNoTransferFlags, -2);
    writer.SetReduceCopies(true);
    writer.Push(16, nullptr, 16);
    writer.WriteScalar(std::uint64_t(0xAAAAAAAAAAAAAAAAull), 8, "filler");
    BlobReduceCopyRecord record{1, 2, 3};
    writer.TransferOffsetPtr(false, &record, 4);
    EXPECT_FALSE(writer.IsPushPending());
    EXPECT_EQ(record.pointerPosition, kBlobNoTarget);
    EXPECT_EQ(record.targetPosition, kBlobNoTarget);
    EXPECT_EQ(record.blobSizeBeforeTarget, kBlobNoTarget);
    EXPECT_EQ(Read<std::int64_t>(blob, 8), 0);
    writer.ReduceCopy(record, 4);
    writer.Pop();
    EXPECT_EQ(blob.size(), 16u);
    EXPECT_FALSE(writer.HasFailed());
}

TEST(BlobWriter, FieldsAlignToTheBlobStartAndPaddingIsZero)
{
    dynamic_array<std::uint8_t> blob;
    BlobWriter writer(blob, kNoTransferFlags, -2);
    writer.Push(8, nullptr, 8);
    writer.WriteScalar(std::uint8_t(0x11), 1, "a");
    writer.Push(32, nullptr, 8);
    EXPECT_EQ(writer.GetStructurePosition(), 8u);
    // A field of alignment 16 in a structure at 8 lands at 16, not at 8 + 16.
    writer.WriteScalar(std::uint32_t(0x22222222), 16, "vector");
    EXPECT_EQ(writer.GetWriteOffset(), 12u);
    writer.WriteScalar(std::uint8_t(0x33), 1, "b");
    writer.WriteScalar(std::uint32_t(0x44444444), 4, "c");
    writer.Pop();
    writer.Pop();

    ASSERT_EQ(blob.size(), 40u);
    const std::vector<std::uint8_t> expected = {
        0x11, 0,    0,    0,    0,    0, 0, 0, // first structure, padded
        0,    0,    0,    0,    0,    0, 0, 0, // alignment gap inside the second
        0x22, 0x22, 0x22, 0x22, 0x33,          // the 16-aligned field, then the byte
        0,    0,    0,                         // padding before the 4-aligned field
        0x44, 0x44, 0x44, 0x44, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(blob.begin(), blob.end()), expected);
}

TEST(BlobWriter, ReduceCopiesSharesAnEqualArrayAndDropsTheCopy)
{
    std::uint32_t first[2] = {5, 6};
    std::uint32_t second[2] = {5, 6};
    for (const bool reduce : {false, true})
    {
        SCOPED_TRACE(reduce ? "reduce copies" : "plain");
        TwoArrays root;
        root.m_FirstCount = 2;
        root.m_First = first;
        root.m_SecondCount = 2;
        root.m_Second = second;
        root.m_WithSecond = true;

        dynamic_array<std::uint8_t> blob;
        BlobWriter writer(blob, kNoTransferFlags, -2);
        writer.SetReduceCopies(reduce);
        root.Transfer(writer);
        EXPECT_FALSE(writer.HasFailed());

        // Root of 32 bytes: count at 0, pointer at 8, count at 16, pointer at 24.
        EXPECT_EQ(Read<std::int64_t>(blob, 8), 32 - 8);
        EXPECT_EQ(Read<std::uint32_t>(blob, 32), 5u);
        if (reduce)
        {
            EXPECT_EQ(blob.size(), 40u);
            EXPECT_EQ(Read<std::int64_t>(blob, 24), 32 - 24);
        }
        else
        {
            EXPECT_EQ(blob.size(), 48u);
            EXPECT_EQ(Read<std::int64_t>(blob, 24), 40 - 24);
            EXPECT_EQ(Read<std::uint32_t>(blob, 44), 6u);
        }
    }
}

TEST(BlobWriter, OffsetWidthFollowsTheTargetPlatform)
{
    struct Case
    {
        std::int32_t platform;
        bool wide;
    };
    const Case cases[] = {{19, true}, {24, true}, {25, true}, {-2, true},
                          {0, false}, {5, false}, {-1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.platform);
        std::uint32_t elements[1] = {0xABCD};
        TwoArrays root;
        root.m_FirstCount = 1;
        root.m_First = elements;
        dynamic_array<std::uint8_t> blob;
        BlobWriter writer(blob, kNoTransferFlags, c.platform);
        EXPECT_EQ(writer.Uses64BitOffsets(), c.wide);
        root.Transfer(writer);
        EXPECT_FALSE(writer.HasFailed());
        // Count at 0; the pointer at 8 (wide) or 4; the element after the 16-byte root.
        ASSERT_EQ(blob.size(), 20u);
        if (c.wide)
            EXPECT_EQ(Read<std::int64_t>(blob, 8), 8);
        else
        {
            EXPECT_EQ(Read<std::int32_t>(blob, 4), 12);
            EXPECT_EQ(Read<std::uint32_t>(blob, 8), 0u);
        }
        EXPECT_EQ(Read<std::uint32_t>(blob, 16), 0xABCDu);
    }
}

TEST(BlobWriter, SwappedBlobsStoreEveryScalarAndOffsetBigEndian)
{
    std::uint32_t elements[1] = {0x01020304};
    TwoArrays root;
    root.m_FirstCount = 1;
    root.m_First = elements;
    dynamic_array<std::uint8_t> blob;
    BlobWriter writer(blob, kTransferSwapEndianess, -2);
    root.Transfer(writer);
    writer.Push(8, nullptr, 8);
    writer.WriteScalar(std::uint16_t(0x0A0B), 2, "half");
    writer.WriteU64(24, 0x1122334455667788ull);
    writer.Pop();

    ASSERT_EQ(blob.size(), 32u);
    const std::uint8_t count[4] = {0, 0, 0, 1};
    const std::uint8_t offset[8] = {0, 0, 0, 0, 0, 0, 0, 8};
    const std::uint8_t element[4] = {1, 2, 3, 4};
    const std::uint8_t half[2] = {0x0A, 0x0B};
    const std::uint8_t wide[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    EXPECT_EQ(std::memcmp(blob.data() + 0, count, 4), 0);
    EXPECT_EQ(std::memcmp(blob.data() + 8, offset, 8), 0);
    EXPECT_EQ(std::memcmp(blob.data() + 16, element, 4), 0);
    EXPECT_EQ(std::memcmp(blob.data() + 24, wide, 8), 0);
    writer.Push(2, nullptr, 2);
    writer.WriteScalar(std::uint16_t(0x0A0B), 2, "half");
    writer.Pop();
    EXPECT_EQ(std::memcmp(blob.data() + 32, half, 2), 0);
}

TEST(BlobWriter, MisuseIsReportedOnceAndNeverWritesOutsideTheBlob)
{
    struct Case
    {
        const char* what;
        void (*misuse)(BlobWriter& writer);
        size_t blobSize;
    };
    const Case cases[] = {
        {"a field with no structure", [](BlobWriter& w) { w.WriteScalar(std::uint32_t(1), 4, "x"); }, 0},
        {"a field past the reserved size",
         [](BlobWriter& w)
         {
             w.Push(4, nullptr, 4);
             w.WriteScalar(std::uint32_t(1), 4, "fits");
             w.WriteScalar(std::uint32_t(2), 4, "past");
             w.WriteScalar(std::uint64_t(3), 8, "past too");
             w.Pop();
         },
         4},
        {"a pointer past the reserved size",
         [](BlobWriter& w)
         {
             w.Push(4, nullptr, 4);
             w.TransferOffsetPtr(false, nullptr, 4);
             w.Pop();
         },
         4},
        {"an unbalanced pop",
         [](BlobWriter& w)
         {
             w.Push(4, nullptr, 4);
             w.Pop();
             w.Pop();
         },
         4},
        {"an offset stored past the end", [](BlobWriter& w) { w.WriteOffsetValue(0, 1); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        dynamic_array<std::uint8_t> blob;
        BlobWriter writer(blob, kNoTransferFlags, -2);
        c.misuse(writer);
        EXPECT_TRUE(writer.HasFailed());
        EXPECT_EQ(blob.size(), c.blobSize);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    }
}

TEST(BlobWriter, ThirtyTwoBitOffsetsThatDoNotFitAreRefused)
{
    LogCapture log;
    dynamic_array<std::uint8_t> blob;
    BlobWriter writer(blob, kNoTransferFlags, 5);
    writer.Push(8, nullptr, 8);
    writer.WriteOffsetValue(0, std::int64_t(1) << 33);
    EXPECT_TRUE(writer.HasFailed());
    EXPECT_EQ(Read<std::uint64_t>(blob, 0), 0u);
    EXPECT_EQ(log.Entries().size(), 1u);
}
