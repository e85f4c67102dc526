#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/Tests/SafeReadTestHelpers.h"
#include "Runtime/Serialize/Tests/SerializeMathTestHelpers.h"
#include "Runtime/Serialize/TransferConverters.h"
#include "Runtime/Utilities/Hash128Transfer.h"

namespace
{
// A hash behind a single byte, so that block sizes move the block boundary through its bytes.
struct HashHolder
{
    static const char* GetTypeString() { return "HashHolder"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lead, "lead");
        transfer.Transfer(hash, "hash");
        transfer.Transfer(tail, "tail");
    }
    std::uint8_t lead = 0;
    Hash128 hash;
    std::int32_t tail = 0;
};

// A stored hash of another layout: the named bytes in the order given, each stored as UInt8 or,
// for the index in wideIndex, as an "int".
struct StoredHashBytes
{
    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (size_t k = 0; k < order.size(); ++k)
        {
            const std::string name = "bytes[" + std::to_string(order[k]) + "]";
            if (order[k] == wideIndex)
                transfer.Transfer(wide, name.c_str());
            else
                transfer.Transfer(values[k], name.c_str());
        }
    }
    std::vector<int> order;
    std::vector<std::uint8_t> values;
    int wideIndex = -1;
    std::int32_t wide = 0;
};

Hash128 CountingHash(std::uint8_t first)
{
    std::uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return Hash128(bytes, sizeof(bytes));
}

class Hash128TransferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeTypeConverterTable();
        RegisterTypeConverters();
        InitializeRenamedFieldMap();
    }
    void TearDown() override
    {
        CleanupRenamedFieldMap();
        CleanupTypeConverterTable();
    }
};

TEST_F(Hash128TransferTest, TypeTreeNamesSixteenUnalignedBytes)
{
    HashHolder holder;
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(BuildTypeTree(holder, tree));
    std::vector<std::string> expected = {"0 Base : HashHolder v1 size21 meta0",
                                         "1 lead : UInt8 v1 size1 meta0", "1 hash : Hash128 v1 size16 meta0"};
    for (int i = 0; i < 16; ++i)
        expected.push_back("2 bytes[" + std::to_string(i) + "] : UInt8 v1 size1 meta0");
    expected.push_back("1 tail : int v1 size4 meta0");
    const std::vector<std::string> lines = DescribeTree(tree);
    EXPECT_EQ(lines, expected);
}

TEST_F(Hash128TransferTest, StreamFormIsTheSixteenBytesInEitherByteOrderAcrossBlockBoundaries)
{
    HashHolder written;
    written.lead = 0xA5;
    written.hash = CountingHash(0xF0);
    written.tail = 0x01020304;

    for (bool bigEndian : {false, true})
    {
        for (std::uint64_t blockSize : {4u, 5u, 8u, 16u, 4096u})
        {
            SCOPED_TRACE(std::string(bigEndian ? "big-endian" : "little-endian") + ", blocks of " +
                         std::to_string(blockSize));
            const TestBytes bytes = bigEndian ? WriteToBytes<SwappedStreamWriteTransfer>(written, blockSize)
                                              : WriteToBytes<StreamWriteTransfer>(written, blockSize);
            // No count and no padding: the hash bytes follow the lead byte directly, byte 0 first.
            FixtureBytes expected(bigEndian);
            expected.U8(0xA5);
            for (int i = 0; i < 16; ++i)
                expected.U8(static_cast<std::uint8_t>(0xF0 + i));
            expected.I32(0x01020304);
            ASSERT_EQ(bytes, expected.Bytes());

            HashHolder read;
            const TestReadResult result =
                bigEndian ? ReadFromBytes<SwappedStreamReadTransfer>(read, bytes, blockSize)
                          : ReadFromBytes<StreamReadTransfer>(read, bytes, blockSize);
            EXPECT_FALSE(result.outOfBounds);
            EXPECT_EQ(result.consumed, bytes.size());
            EXPECT_EQ(read.lead, 0xA5);
            EXPECT_EQ(read.hash, written.hash);
            EXPECT_EQ(read.tail, 0x01020304);
        }
    }
}

TEST_F(Hash128TransferTest, ShortStreamLeavesNoBytesFromOutsideTheRange)
{
    const Hash128 hash = CountingHash(1);
    HashHolder written;
    written.hash = hash;
    const TestBytes bytes = WriteToBytes(written);
    // The range ends inside the hash: the reader reports leaving it and reads zeros, never the
    // bytes that lie beyond it.
    HashHolder read;
    LogCapture capture;
    const TestReadResult result = ReadFromBytes(read, bytes, 16, 0, 9);
    EXPECT_TRUE(result.outOfBounds);
    EXPECT_EQ(capture.Entries().size(), 1u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(read.hash.GetByte(i), hash.GetByte(i)) << i;
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(read.hash.GetByte(i), 0) << i;
}

TEST_F(Hash128TransferTest, SafeReadFindsEachByteByName)
{
    struct Case
    {
        const char* what;
        std::vector<int> order;
        int wideIndex;
        bool bigEndian;
    };
    std::vector<int> ascending;
    std::vector<int> descending;
    std::vector<int> withoutLast;
    for (int i = 0; i < 16; ++i)
    {
        ascending.push_back(i);
        descending.push_back(15 - i);
        if (i != 15)
            withoutLast.push_back(i);
    }
    const Case cases[] = {
        {"current layout", ascending, -1, false},
        {"current layout, big-endian", ascending, -1, true},
        {"bytes stored in reverse order", descending, -1, false},
        {"bytes[15] missing", withoutLast, -1, false},
        {"bytes[3] stored as int", ascending, 3, false},
        {"bytes[3] stored as int, big-endian", ascending, 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredHashBytes stored;
        stored.order = c.order;
        stored.wideIndex = c.wideIndex;
        stored.wide = 0x33;
        for (int index : c.order)
            stored.values.push_back(static_cast<std::uint8_t>(0x40 + index));
        StoredForm form;
        MakeStoredForm(stored, form, c.bigEndian);

        // Bytes the stored data does not name keep what the value held.
        Hash128 read = CountingHash(0xC0);
        const SafeReadOutcome outcome = SafeReadFromStoredForm(
            read, form.tree, form.bytes, c.bigEndian ? kTransferSwapEndianess : kNoTransferFlags, 5);
        EXPECT_TRUE(outcome.begun);
        EXPECT_FALSE(outcome.failed);
        EXPECT_FALSE(outcome.outOfBounds);
        for (int i = 0; i < 16; ++i)
        {
            bool stored_i = false;
            for (int index : c.order)
                stored_i = stored_i || index == i;
            std::uint8_t expected = static_cast<std::uint8_t>(0xC0 + i);
            if (stored_i)
                expected = i == c.wideIndex ? 0x33 : static_cast<std::uint8_t>(0x40 + i);
            EXPECT_EQ(read.GetByte(i), expected) << "byte " << i;
        }
    }
}
} // namespace
