#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"

namespace
{
const char kCorrupted[] = "The file 'none' is corrupted! Remove it and launch moxel again!\n"
                          "[Position out of bounds!]";

struct AlignedBool
{
    MOXEL_DECLARE_SERIALIZE(AlignedBool)
    bool m_Flag = true;
};
template <class TransferFunction>
void AlignedBool::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.Align();
}

struct OneString
{
    MOXEL_DECLARE_SERIALIZE(OneString)
    core::string m_Text;
};
template <class TransferFunction>
void OneString::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Text, "m_Text");
}

struct Point
{
    MOXEL_DECLARE_SERIALIZE(Point)
    std::int16_t m_X = 0;
    std::int16_t m_Y = 0;
    bool operator==(const Point& other) const { return m_X == other.m_X && m_Y == other.m_Y; }
};
template <class TransferFunction>
void Point::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_X, "m_X");
    transfer.Transfer(m_Y, "m_Y");
}

struct Arrays
{
    MOXEL_DECLARE_SERIALIZE(Arrays)
    dynamic_array<std::uint8_t> m_Bytes;
    dynamic_array<Point> m_Points;
};
template <class TransferFunction>
void Arrays::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Bytes, "m_Bytes");
    transfer.Transfer(m_Points, "m_Points");
}

struct StreamHolder
{
    MOXEL_DECLARE_SERIALIZE(StreamHolder)
    StreamingInfo m_Info;
};
template <class TransferFunction>
void StreamHolder::Transfer(TransferFunction& transfer)
{
    transfer.TransferStreamingInfo("m_Info", m_Info);
}

struct Scalars
{
    MOXEL_DECLARE_SERIALIZE(Scalars)
    std::int32_t m_Int = 0;
    std::uint64_t m_Long = 0;
    std::int16_t m_Short = 0;
    std::uint8_t m_Byte = 0;
    bool m_Bool = false;
    float m_Float = 0;
};
template <class TransferFunction>
void Scalars::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Int, "m_Int");
    transfer.Transfer(m_Long, "m_Long");
    transfer.Transfer(m_Short, "m_Short");
    transfer.Transfer(m_Byte, "m_Byte");
    transfer.Transfer(m_Bool, "m_Bool");
    transfer.Transfer(m_Float, "m_Float");
}

// Every kind of field the stream visitors handle.
struct Everything
{
    MOXEL_DECLARE_SERIALIZE(Everything)
    bool m_Bool = false;
    std::int8_t m_I8 = 0;
    std::uint8_t m_U8 = 0;
    char m_Char = 0;
    std::int16_t m_I16 = 0;
    std::uint16_t m_U16 = 0;
    std::int32_t m_I32 = 0;
    std::uint32_t m_U32 = 0;
    std::int64_t m_I64 = 0;
    std::uint64_t m_U64 = 0;
    float m_Float = 0;
    double m_Double = 0;
    core::string m_Name;
    dynamic_array<std::int32_t> m_Ints;
    dynamic_array<Point> m_Points;
    dynamic_array<core::string> m_Names;
    dynamic_array<bool> m_Bools;
    std::pair<std::int32_t, core::string> m_Pair;
    StreamingInfo m_Stream;
    dynamic_array<std::uint8_t> m_Blob;
    float m_Last = 0;
};
template <class TransferFunction>
void Everything::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Bool, "m_Bool");
    transfer.Transfer(m_I8, "m_I8");
    transfer.Transfer(m_U8, "m_U8");
    transfer.Transfer(m_Char, "m_Char");
    transfer.Transfer(m_I16, "m_I16");
    transfer.Transfer(m_U16, "m_U16");
    transfer.Transfer(m_I32, "m_I32");
    transfer.Transfer(m_U32, "m_U32");
    transfer.Transfer(m_I64, "m_I64");
    transfer.Transfer(m_U64, "m_U64");
    transfer.Transfer(m_Float, "m_Float");
    transfer.Transfer(m_Double, "m_Double");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Ints, "m_Ints");
    transfer.Transfer(m_Points, "m_Points");
    transfer.Transfer(m_Names, "m_Names");
    transfer.Transfer(m_Bools, "m_Bools");
    transfer.Align();
    transfer.Transfer(m_Pair, "m_Pair");
    transfer.TransferStreamingInfo("m_Stream", m_Stream);
    std::int32_t size = static_cast<std::int32_t>(m_Blob.size());
    transfer.TransferTypelessDataHeader(&size, "m_Blob", kNoMetaFlags);
    if (transfer.IsReading())
        m_Blob.resize(static_cast<size_t>(size));
    transfer.TransferTypelessData(size, m_Blob.data());
    transfer.Transfer(m_Last, "m_Last");
}

Everything MakeEverything()
{
    Everything e;
    e.m_Bool = true;
    e.m_I8 = -5;
    e.m_U8 = 250;
    e.m_Char = 'q';
    e.m_I16 = -12345;
    e.m_U16 = 54321;
    e.m_I32 = -123456789;
    e.m_U32 = 3000000000u;
    e.m_I64 = -1234567890123456789LL;
    e.m_U64 = 0xFEDCBA9876543210ull;
    e.m_Float = 3.25f;
    e.m_Double = -1.0 / 3.0;
    e.m_Name = "a name longer than the inline storage";
    e.m_Ints = {1, -2, 3, 0x7FFFFFFF};
    e.m_Points = {Point{1, 2}, Point{-3, 4}, Point{5, -6}};
    e.m_Names = {core::string("x"), core::string(""), core::string("seven c")};
    e.m_Bools = {true, false, true};
    e.m_Pair = {42, core::string("second")};
    e.m_Stream.offset = 100;
    e.m_Stream.size = 200;
    e.m_Stream.path = "archive:/res/file.resS";
    e.m_Blob = {9, 8, 7, 6, 5};
    e.m_Last = -0.5f;
    return e;
}

void ExpectSame(const Everything& a, const Everything& b)
{
    EXPECT_EQ(a.m_Bool, b.m_Bool);
    EXPECT_EQ(a.m_I8, b.m_I8);
    EXPECT_EQ(a.m_U8, b.m_U8);
    EXPECT_EQ(a.m_Char, b.m_Char);
    EXPECT_EQ(a.m_I16, b.m_I16);
    EXPECT_EQ(a.m_U16, b.m_U16);
    EXPECT_EQ(a.m_I32, b.m_I32);
    EXPECT_EQ(a.m_U32, b.m_U32);
    EXPECT_EQ(a.m_I64, b.m_I64);
    EXPECT_EQ(a.m_U64, b.m_U64);
    EXPECT_EQ(a.m_Float, b.m_Float);
    EXPECT_EQ(a.m_Double, b.m_Double);
    EXPECT_STREQ(a.m_Name.c_str(), b.m_Name.c_str());
    ASSERT_EQ(a.m_Ints.size(), b.m_Ints.size());
    for (size_t i = 0; i < a.m_Ints.size(); ++i)
        EXPECT_EQ(a.m_Ints[i], b.m_Ints[i]);
    ASSERT_EQ(a.m_Points.size(), b.m_Points.size());
    for (size_t i = 0; i < a.m_Points.size(); ++i)
        EXPECT_TRUE(a.m_Points[i] == b.m_Points[i]);
    ASSERT_EQ(a.m_Names.size(), b.m_Names.size());
    for (size_t i = 0; i < a.m_Names.size(); ++i)
        EXPECT_STREQ(a.m_Names[i].c_str(), b.m_Names[i].c_str());
    ASSERT_EQ(a.m_Bools.size(), b.m_Bools.size());
    for (size_t i = 0; i < a.m_Bools.size(); ++i)
        EXPECT_EQ(a.m_Bools[i], b.m_Bools[i]);
    EXPECT_EQ(a.m_Pair.first, b.m_Pair.first);
    EXPECT_STREQ(a.m_Pair.second.c_str(), b.m_Pair.second.c_str());
    EXPECT_EQ(a.m_Stream.offset, b.m_Stream.offset);
    EXPECT_EQ(a.m_Stream.size, b.m_Stream.size);
    EXPECT_STREQ(a.m_Stream.path.c_str(), b.m_Stream.path.c_str());
    ASSERT_EQ(a.m_Blob.size(), b.m_Blob.size());
    EXPECT_EQ(std::memcmp(a.m_Blob.data(), b.m_Blob.data(), a.m_Blob.size()), 0);
    EXPECT_EQ(a.m_Last, b.m_Last);
}

int CountCorruptionReports(const LogCapture& capture)
{
    int count = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        count += entry.message == kCorrupted ? 1 : 0;
    return count;
}
} // namespace

TEST(StreamWriteTransfer, BoolThenAlignWritesFourBytes)
{
    AlignedBool value;
    const TestBytes bytes = WriteToBytes(value);
    EXPECT_EQ(bytes, (TestBytes{1, 0, 0, 0}));
    AlignedBool read;
    read.m_Flag = false;
    const TestReadResult result = ReadFromBytes(read, bytes);
    EXPECT_TRUE(read.m_Flag);
    EXPECT_EQ(result.consumed, 4u);
}

TEST(StreamReadTransfer, AnyNonZeroByteReadsAsTrue)
{
    for (const bool swapped : {false, true})
    {
        AlignedBool value;
        value.m_Flag = false;
        const TestBytes bytes = {0x02, 0, 0, 0};
        if (swapped)
            ReadFromBytes<SwappedStreamReadTransfer>(value, bytes);
        else
            ReadFromBytes(value, bytes);
        EXPECT_TRUE(value.m_Flag);
        // The value is a real bool: it is written back as 1.
        EXPECT_EQ(WriteToBytes(value), (TestBytes{1, 0, 0, 0}));
    }
}

TEST(StreamWriteTransfer, StringsAreLengthCharactersAndPadding)
{
    struct Case
    {
        const char* text;
        TestBytes bytes;
    };
    const Case cases[] = {
        {"", {0, 0, 0, 0}},
        {"abcd", {4, 0, 0, 0, 'a', 'b', 'c', 'd'}},
        {"hello", {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0}},
        {"seven c", {7, 0, 0, 0, 's', 'e', 'v', 'e', 'n', ' ', 'c', 0}},
    };
    for (const Case& c : cases)
    {
        for (const std::uint64_t blockSize : {4u, 16u, 4096u})
        {
            OneString value;
            value.m_Text = c.text;
            EXPECT_EQ(WriteToBytes(value, blockSize), c.bytes) << c.text << " " << blockSize;
            OneString read;
            read.m_Text = "stale";
            const TestReadResult result = ReadFromBytes(read, c.bytes, blockSize);
            EXPECT_STREQ(read.m_Text.c_str(), c.text);
            EXPECT_EQ(result.consumed, c.bytes.size());
            EXPECT_FALSE(result.outOfBounds);
        }
    }
}

TEST(StreamWriteTransfer, WritingLeavesAStringThatRefersToOutsideText)
{
    static const char kText[] = "outside";
    OneString value;
    value.m_Text.AssignExternal(kText, 7);
    ASSERT_TRUE(value.m_Text.IsExternal());
    EXPECT_EQ(WriteToBytes(value), (TestBytes{7, 0, 0, 0, 'o', 'u', 't', 's', 'i', 'd', 'e', 0}));
    EXPECT_TRUE(value.m_Text.IsExternal());
    EXPECT_EQ(value.m_Text.c_str(), kText);
}

TEST(StreamWriteTransfer, ArraysAreCountThenElements)
{
    Arrays value;
    value.m_Bytes = {7, 8, 9};
    value.m_Points = {Point{1, -1}};
    const TestBytes bytes = WriteToBytes(value);
    // No padding after the byte array: the body did not align.
    const TestBytes expected = {3, 0, 0, 0, 7, 8, 9, 1, 0, 0, 0, 1, 0, 0xFF, 0xFF};
    EXPECT_EQ(bytes, expected);
}

TEST(StreamWriteTransfer, StreamingInfoIsOffsetSizeAndPath)
{
    StreamHolder empty;
    empty.m_Info.offset = 0x01020304;
    empty.m_Info.size = 5;
    EXPECT_EQ(WriteToBytes(empty), (TestBytes{4, 3, 2, 1, 5, 0, 0, 0, 0, 0, 0, 0}));
    StreamHolder named;
    named.m_Info.path = "ab";
    const TestBytes bytes = WriteToBytes(named);
    EXPECT_EQ(bytes, (TestBytes{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0}));
    StreamHolder read;
    EXPECT_EQ(ReadFromBytes(read, bytes).consumed, 16u);
    EXPECT_STREQ(read.m_Info.path.c_str(), "ab");
}

// A typeless block of 0 bytes right after an odd byte, and a skipped block.
struct TypelessAfterByte
{
    MOXEL_DECLARE_SERIALIZE(TypelessAfterByte)
    std::uint8_t m_Lead = 0xAA;
    dynamic_array<std::uint8_t> m_Data;
    bool m_Skip = false;
    std::uint8_t m_Tail = 0x55;
};
template <class TransferFunction>
void TypelessAfterByte::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Lead, "m_Lead");
    std::int32_t size = static_cast<std::int32_t>(m_Data.size());
    transfer.TransferTypelessDataHeader(&size, "m_Data", kNoMetaFlags);
    if (transfer.IsReading() && !m_Skip)
        m_Data.resize(static_cast<size_t>(size));
    transfer.TransferTypelessData(size, m_Skip ? nullptr : m_Data.data());
    transfer.Transfer(m_Tail, "m_Tail");
}

TEST(StreamWriteTransfer, TypelessDataPadsAfterItsBytesAndReadingAnEmptyBlockDoesNotAlign)
{
    TypelessAfterByte empty;
    const TestBytes emptyBytes = WriteToBytes(empty);
    // Lead byte, the count at offset 1, then padding up to 8 even for an empty block.
    EXPECT_EQ(emptyBytes, (TestBytes{0xAA, 0, 0, 0, 0, 0, 0, 0, 0x55}));
    // The reader reads the count and then the next field directly: the writer's padding is read
    // as the tail, so the two agree only when bodies align before typeless data.
    TypelessAfterByte read;
    read.m_Tail = 1;
    EXPECT_EQ(ReadFromBytes(read, emptyBytes).consumed, 6u);
    EXPECT_EQ(read.m_Tail, 0);

    TypelessAfterByte full;
    full.m_Data = {1, 2, 3};
    const TestBytes fullBytes = WriteToBytes(full);
    EXPECT_EQ(fullBytes, (TestBytes{0xAA, 3, 0, 0, 0, 1, 2, 3, 0x55}));
    TypelessAfterByte skipped;
    skipped.m_Skip = true;
    const TestReadResult result = ReadFromBytes(skipped, fullBytes);
    EXPECT_TRUE(skipped.m_Data.empty());
    EXPECT_EQ(skipped.m_Tail, 0x55);
    EXPECT_EQ(result.consumed, 9u);
}

TEST(StreamTransfer, EveryFieldKindRoundTripsInBothByteOrdersAcrossBlockSizes)
{
    Everything original = MakeEverything();
    const TestBytes little = WriteToBytes(original, 4096);
    const TestBytes big = WriteToBytes<SwappedStreamWriteTransfer>(original, 4096);
    ASSERT_EQ(little.size(), big.size());
    EXPECT_NE(little, big);
    for (const std::uint64_t blockSize : {4u, 8u, 12u, 16u, 64u, 4096u})
    {
        EXPECT_EQ(WriteToBytes(original, blockSize), little) << blockSize;
        Everything fromLittle;
        const TestReadResult a = ReadFromBytes(fromLittle, little, blockSize);
        EXPECT_EQ(a.consumed, little.size()) << blockSize;
        EXPECT_FALSE(a.outOfBounds);
        ExpectSame(original, fromLittle);
        Everything fromBig;
        const TestReadResult b = ReadFromBytes<SwappedStreamReadTransfer>(fromBig, big, blockSize);
        EXPECT_EQ(b.consumed, big.size()) << blockSize;
        ExpectSame(original, fromBig);
    }
}

TEST(SwappedStreamReadTransfer, ReadsBigEndianScalars)
{
    Scalars value;
    const TestBytes bytes = {0,    0,    0, 1,             // 1
                             0,    0,    0, 0, 0, 0, 0, 1, // 1
                             0xFF, 0xFE,                   // -2
                             0x7F, 1,                      // 127, true
                             0x3F, 0x80, 0, 0};            // 1.0f
    const TestReadResult result = ReadFromBytes<SwappedStreamReadTransfer>(value, bytes);
    EXPECT_EQ(value.m_Int, 1);
    EXPECT_EQ(value.m_Long, 1u);
    EXPECT_EQ(value.m_Short, -2);
    EXPECT_EQ(value.m_Byte, 0x7F);
    EXPECT_TRUE(value.m_Bool);
    EXPECT_EQ(value.m_Float, 1.0f);
    EXPECT_EQ(result.consumed, bytes.size());
    // The swapped writer gives the same bytes back.
    EXPECT_EQ(WriteToBytes<SwappedStreamWriteTransfer>(value), bytes);
}

TEST(StreamReadTransfer, ArraysWithoutMemoryAllocateUnderTheReadersLabel)
{
    Arrays original;
    original.m_Bytes = {1, 2};
    original.m_Points = {Point{3, 4}};
    const TestBytes bytes = WriteToBytes(original);
    Arrays read;
    ASSERT_NE(read.m_Bytes.get_memory_label(), kMemTempAlloc);
    // One array already owns memory under its own label and keeps it.
    ASSERT_TRUE(read.m_Points.reserve(4));
    const MemLabelIdentifier pointsLabel = read.m_Points.get_memory_label();
    ReadFromBytes(read, bytes);
    EXPECT_EQ(read.m_Bytes.get_memory_label(), kMemTempAlloc);
    EXPECT_EQ(read.m_Bytes.size(), 2u);
    EXPECT_EQ(read.m_Points.get_memory_label(), pointsLabel);
    ASSERT_EQ(read.m_Points.size(), 1u);
    EXPECT_TRUE(read.m_Points[0] == (Point{3, 4}));
}

TEST(SwappedStreamReadTransfer, SwapsCountsButNotCharacters)
{
    OneString value;
    const TestBytes bytes = {0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o', 0, 0, 0};
    EXPECT_EQ(ReadFromBytes<SwappedStreamReadTransfer>(value, bytes).consumed, 12u);
    EXPECT_STREQ(value.m_Text.c_str(), "hello");
}

TEST(StreamReadTransfer, CountsThatCannotFitAreRefusedBeforeSizing)
{
    struct Case
    {
        const char* what;
        TestBytes bytes;
    };
    // Everything's stream up to m_Name starts with 44 bytes of scalars; its length follows.
    Everything base = MakeEverything();
    const TestBytes good = WriteToBytes(base, 4096);
    const size_t nameAt = 44;
    auto withCount = [&](size_t at, std::uint32_t count)
    {
        TestBytes bytes = good;
        std::memcpy(bytes.data() + at, &count, 4);
        return bytes;
    };
    const size_t intsAt = nameAt + 4 + ((base.m_Name.size() + 3) & ~size_t(3));
    const Case cases[] = {
        {"negative string length", withCount(nameAt, 0xFFFFFFFFu)},
        {"string longer than the data", withCount(nameAt, 0x7FFFFFFFu)},
        {"int array that cannot fit", withCount(intsAt, 0x40000000u)},
        {"negative array count", withCount(intsAt, 0x80000000u)},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        Everything read;
        read.m_Ints = {5, 6};
        const TestReadResult result = ReadFromBytes(read, c.bytes, 64);
        EXPECT_TRUE(result.outOfBounds) << c.what;
        EXPECT_EQ(CountCorruptionReports(capture), 1) << c.what;
        EXPECT_TRUE(read.m_Ints.empty()) << c.what;
        // Everything after the refused count reads as zeros.
        EXPECT_EQ(read.m_Last, 0.0f) << c.what;
        EXPECT_TRUE(read.m_Blob.empty()) << c.what;
    }
}

TEST(StreamReadTransfer, ReadingPastTheRangeGivesZerosAndOneReport)
{
    Everything original = MakeEverything();
    const TestBytes bytes = WriteToBytes(original, 4096);
    // Bind a range that stops inside m_Name's characters.
    LogCapture capture;
    Everything read;
    read.m_I64 = 77;
    const TestReadResult result = ReadFromBytes(read, bytes, 16, 0, 50);
    EXPECT_TRUE(result.outOfBounds);
    EXPECT_EQ(CountCorruptionReports(capture), 1);
    EXPECT_EQ(read.m_I64, original.m_I64);
    EXPECT_EQ(read.m_Last, 0.0f);
    EXPECT_TRUE(read.m_Points.empty());
}

TEST(StreamReadTransfer, TypelessSizeBeyondTheRangeReadsAsEmpty)
{
    TypelessAfterByte value;
    const TestBytes bytes = {0xAA, 0xFF, 0xFF, 0, 0, 1, 2, 3, 0x55};
    LogCapture capture;
    const TestReadResult result = ReadFromBytes(value, bytes);
    EXPECT_TRUE(result.outOfBounds);
    EXPECT_TRUE(value.m_Data.empty());
    EXPECT_EQ(CountCorruptionReports(capture), 1);
}
