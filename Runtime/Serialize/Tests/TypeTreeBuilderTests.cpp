#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/CommonString.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"

namespace
{
struct IntBoolFloat
{
    MOXEL_DECLARE_SERIALIZE(IntBoolFloat)
    std::int32_t a = 1;
    bool b = true;
    float c = 2.0f;
};
template <class TransferFunction>
void IntBoolFloat::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(a, "a");
    transfer.Transfer(b, "b");
    transfer.Align();
    transfer.Transfer(c, "c");
}

struct WithArray
{
    MOXEL_DECLARE_SERIALIZE(WithArray)
    IntBoolFloat m_Inner;
    struct Holder
    {
        MOXEL_DECLARE_SERIALIZE(Holder)
        std::int32_t m_Before = 0;
        dynamic_array<float> m_Values;
    } m_Holder;
    std::int32_t m_After = 0;
};
template <class TransferFunction>
void WithArray::Holder::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Before, "m_Before");
    transfer.Transfer(m_Values, "m_Values");
}
template <class TransferFunction>
void WithArray::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Inner, "m_Inner");
    transfer.Transfer(m_Holder, "m_Holder");
    transfer.Transfer(m_After, "m_After");
}

struct Named
{
    MOXEL_DECLARE_SERIALIZE(Named)
    core::string m_Name;
    std::int32_t m_Count = 0;
};
template <class TransferFunction>
void Named::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name", 0x40);
    transfer.Transfer(m_Count, "m_Count");
}

struct Unindexed
{
    MOXEL_DECLARE_SERIALIZE(Unindexed)
    std::int32_t m_First = 0;
    struct Pair
    {
        MOXEL_DECLARE_SERIALIZE(Pair)
        std::int32_t x = 0;
        std::int32_t y = 0;
    } m_Hidden;
    std::int32_t m_Last = 0;
};
template <class TransferFunction>
void Unindexed::Pair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
}
template <class TransferFunction>
void Unindexed::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_First, "m_First");
    transfer.Transfer(m_Hidden, "m_Hidden", kMetaFlagNoIndexWhenRequested);
    transfer.Transfer(m_Last, "m_Last");
}

struct Special
{
    MOXEL_DECLARE_SERIALIZE(Special)
    dynamic_array<std::uint8_t> m_Bytes;
    StreamingInfo m_Stream;
};
template <class TransferFunction>
void Special::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    std::int32_t size = static_cast<std::int32_t>(m_Bytes.size());
    transfer.TransferTypelessDataHeader(&size, "m_Bytes", 0x10);
    transfer.TransferTypelessData(size, m_Bytes.data());
    transfer.TransferStreamingInfo("m_Stream", m_Stream);
}

struct NodeExpectation
{
    int depth;
    const char* type;
    const char* name;
    int byteSize;
    int index;
    std::uint32_t metaFlags;
    int isArray;
};

void ExpectNodes(const TypeTree& tree, const NodeExpectation* expected, int count)
{
    ASSERT_EQ(tree.GetNodeCount(), count);
    for (int i = 0; i < count; ++i)
    {
        const TypeTreeIterator node(&tree, i);
        const NodeExpectation& e = expected[i];
        EXPECT_EQ(node.GetNode().m_Depth, e.depth) << i;
        EXPECT_STREQ(node.Type(), e.type) << i;
        EXPECT_STREQ(node.Name(), e.name) << i;
        EXPECT_EQ(node.GetNode().m_ByteSize, e.byteSize) << i << " " << e.name;
        EXPECT_EQ(node.GetNode().m_Index, e.index) << i << " " << e.name;
        EXPECT_EQ(node.GetNode().m_MetaFlag, e.metaFlags) << i << " " << e.name;
        EXPECT_EQ(node.GetNode().m_IsArray, e.isArray) << i << " " << e.name;
    }
}
} // namespace

TEST(TypeTreeBuilder, AlignedBoolCountsOneByteAndMarksItsAncestors)
{
    IntBoolFloat value;
    TypeTree tree;
    ASSERT_TRUE(BuildTypeTree(value, tree));
    const NodeExpectation expected[] = {
        {0, "IntBoolFloat", "Base", 9, 0, 0x8000, 0},
        {1, "int", "a", 4, 1, 0, 0},
        {1, "bool", "b", 1, 2, 0x4000, 0},
        {1, "float", "c", 4, 3, 0, 0},
    };
    ExpectNodes(tree, expected, 4);
    EXPECT_EQ(tree.Root().ByteOffset(), 0);
    EXPECT_EQ(TypeTreeIterator(&tree, 1).ByteOffset(), static_cast<std::int32_t>(offsetof(IntBoolFloat, a)));
    EXPECT_EQ(TypeTreeIterator(&tree, 2).ByteOffset(), static_cast<std::int32_t>(offsetof(IntBoolFloat, b)));
    EXPECT_EQ(TypeTreeIterator(&tree, 3).ByteOffset(), static_cast<std::int32_t>(offsetof(IntBoolFloat, c)));
    // Common names are stored by offset; only the class name is in the tree's own buffer.
    EXPECT_EQ(TypeTreeIterator(&tree, 1).Type(), FindCommonString("int"));
    EXPECT_EQ(tree.GetStringBuffer().size(), std::strlen("IntBoolFloat") + 1 + 3 * 2);
    // The stream of the same body is 12 bytes: padding is in the stream, never in the tree.
    EXPECT_EQ(WriteToBytes(value).size(), 12u);
}

TEST(TypeTreeBuilder, AnArrayMakesEveryAncestorVariableSized)
{
    WithArray value;
    TypeTree tree;
    ASSERT_TRUE(BuildTypeTree(value, tree));
    const NodeExpectation expected[] = {
        {0, "WithArray", "Base", -1, 0, 0x8000, 0},
        {1, "IntBoolFloat", "m_Inner", 9, 1, 0x8000, 0},
        {2, "int", "a", 4, 2, 0, 0},
        {2, "bool", "b", 1, 3, 0x4000, 0},
        {2, "float", "c", 4, 4, 0, 0},
        {1, "Holder", "m_Holder", -1, 5, 0, 0},
        {2, "int", "m_Before", 4, 6, 0, 0},
        {2, "vector", "m_Values", -1, 7, 0, 0},
        {3, "Array", "Array", -1, 8, 0, 1},
        {4, "int", "size", 4, 9, 0, 0},
        {4, "float", "data", 4, 10, 0, 0},
        {1, "int", "m_After", 4, 11, 0, 0},
    };
    ExpectNodes(tree, expected, 12);
    EXPECT_EQ(
        TypeTreeIterator(&tree, 6).ByteOffset(),
        static_cast<std::int32_t>(offsetof(WithArray, m_Holder) + offsetof(WithArray::Holder, m_Before)));
    // The array's size and its one element are locals of the builder: no offsets.
    EXPECT_EQ(TypeTreeIterator(&tree, 9).ByteOffset(), -1);
    EXPECT_EQ(TypeTreeIterator(&tree, 10).ByteOffset(), -1);
    EXPECT_TRUE(tree.IsValidStoredTree());
}

TEST(TypeTreeBuilder, StringIsAnAlignedCharArrayCarryingMetaFlagOne)
{
    Named value;
    TypeTree tree;
    ASSERT_TRUE(BuildTypeTree(value, tree));
    const NodeExpectation expected[] = {
        {0, "Named", "Base", -1, 0, 0x8000, 0},  {1, "string", "m_Name", -1, 1, 0x8040, 0},
        {2, "Array", "Array", -1, 2, 0x4041, 1}, {3, "int", "size", 4, 3, 0x41, 0},
        {3, "char", "data", 1, 4, 0x41, 0},      {1, "int", "m_Count", 4, 5, 0, 0},
    };
    ExpectNodes(tree, expected, 6);
}

TEST(TypeTreeBuilder, UnindexedFieldsLoseTheirIndexOnlyWhenAsked)
{
    Unindexed value;
    TypeTree plain;
    ASSERT_TRUE(BuildTypeTree(value, plain));
    const NodeExpectation numbered[] = {
        {0, "Unindexed", "Base", 16, 0, 0, 0},    {1, "int", "m_First", 4, 1, 0, 0},
        {1, "Pair", "m_Hidden", 8, 2, 0x1000, 0}, {2, "int", "x", 4, 3, 0x1000, 0},
        {2, "int", "y", 4, 4, 0x1000, 0},         {1, "int", "m_Last", 4, 5, 0, 0},
    };
    ExpectNodes(plain, numbered, 6);

    TypeTree skipping;
    ASSERT_TRUE(BuildTypeTree(value, skipping, kTransferSkipIndexOfUnindexedFields));
    const NodeExpectation unnumbered[] = {
        {0, "Unindexed", "Base", 16, 0, 0, 0},     {1, "int", "m_First", 4, 1, 0, 0},
        {1, "Pair", "m_Hidden", 8, -1, 0x1000, 0}, {2, "int", "x", 4, -1, 0x1000, 0},
        {2, "int", "y", 4, -1, 0x1000, 0},         {1, "int", "m_Last", 4, 2, 0, 0},
    };
    ExpectNodes(skipping, unnumbered, 6);
}

TEST(TypeTreeBuilder, TypelessDataStreamingInfoAndVersion)
{
    Special value;
    TypeTree tree;
    ASSERT_TRUE(BuildTypeTree(value, tree));
    const NodeExpectation expected[] = {
        {0, "Special", "Base", -1, 0, 0x8000, 0},
        {1, "TypelessData", "m_Bytes", -1, 1, 0x4010, 1},
        {2, "int", "size", 4, 2, 0x10, 0},
        {2, "UInt8", "data", 1, 3, 0x10, 0},
        {1, "StreamingInfo", "m_Stream", -1, 4, 0x8000, 0},
        {2, "unsigned int", "offset", 4, 5, 0, 0},
        {2, "unsigned int", "size", 4, 6, 0, 0},
        {2, "string", "path", -1, 7, 0x8000, 0},
        {3, "Array", "Array", -1, 8, 0x4001, 1},
        {4, "int", "size", 4, 9, 0x1, 0},
        {4, "char", "data", 1, 10, 0x1, 0},
    };
    ExpectNodes(tree, expected, 11);
    EXPECT_EQ(tree.GetNode(0).m_Version, 3);
    EXPECT_EQ(tree.GetNode(1).m_Version, 1);
    const std::int32_t streamAt = static_cast<std::int32_t>(offsetof(Special, m_Stream));
    EXPECT_EQ(TypeTreeIterator(&tree, 4).ByteOffset(), streamAt);
    EXPECT_EQ(TypeTreeIterator(&tree, 5).ByteOffset(), streamAt);
    EXPECT_EQ(TypeTreeIterator(&tree, 6).ByteOffset(), streamAt + 4);
    EXPECT_EQ(TypeTreeIterator(&tree, 7).ByteOffset(), streamAt + 8);
    // The typeless block's size is a local of the body.
    EXPECT_EQ(TypeTreeIterator(&tree, 2).ByteOffset(), -1);
}

TEST(TypeTreeBuilder, ByteOffsetsComeFromTheObjectOrTheSecondRange)
{
    struct Memory
    {
        std::int32_t object[4];
        std::int32_t script[4];
        std::int32_t elsewhere;
    } memory{};
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags, memory.object, sizeof(memory.object));
    builder.SetSecondaryRange(memory.script, sizeof(memory.script));
    builder.BeginTransfer("Base", "Thing", memory.object, kNoMetaFlags);
    builder.Transfer(memory.object[2], "inObject");
    builder.Transfer(memory.script[1], "inScript");
    builder.Transfer(memory.elsewhere, "elsewhere");
    builder.EndTransfer();
    EXPECT_EQ(TypeTreeIterator(&tree, 1).ByteOffset(), 8);
    EXPECT_EQ(static_cast<std::uint32_t>(TypeTreeIterator(&tree, 2).ByteOffset()), 0x80000004u);
    EXPECT_EQ(TypeTreeIterator(&tree, 3).ByteOffset(), -1);

    // Without an object address nothing gets an offset.
    TypeTree none;
    TypeTreeBuilder noObject(none, kNoTransferFlags, nullptr, 0);
    noObject.BeginTransfer("Base", "Thing", memory.object, kNoMetaFlags);
    noObject.Transfer(memory.object[1], "field");
    noObject.EndTransfer();
    EXPECT_TRUE(none.GetByteOffsets().empty());
}

TEST(TypeTreeBuilder, AlignWithoutChildrenChangesNothingAndEndsWalkBackToTheRoot)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags, nullptr, 0);
    builder.BeginTransfer("Base", "Thing", nullptr, kNoMetaFlags);
    builder.Align();
    EXPECT_EQ(tree.GetNode(0).m_MetaFlag, 0u);
    std::int32_t inner = 0;
    builder.BeginTransfer("inner", "Inner", nullptr, 0x200);
    builder.Transfer(inner, "value");
    EXPECT_EQ(builder.EndTransfer(), tree.Root());
    EXPECT_TRUE(builder.EndTransfer().IsNull());
    EXPECT_TRUE(builder.GetActiveNode().IsNull());
    EXPECT_EQ(tree.GetNode(0).m_ByteSize, 4);
    EXPECT_EQ(tree.GetNode(2).m_MetaFlag, 0x200u);
}

TEST(TypeTreeBuilder, NestingDeeperThanANodeRecordsFailsOnceAndStaysBalanced)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags, nullptr, 0);
    LogCapture capture;
    const int levels = 300;
    for (int i = 0; i < levels; ++i)
        builder.BeginTransfer("n", "Node", nullptr, kNoMetaFlags);
    for (int i = 0; i < levels; ++i)
        builder.EndTransfer();
    EXPECT_TRUE(builder.HasFailed());
    EXPECT_TRUE(builder.GetActiveNode().IsNull());
    EXPECT_EQ(tree.GetNodeCount(), 256);
    int errors = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        errors += (entry.mode & kLogModeError) != 0 ? 1 : 0;
    EXPECT_EQ(errors, 1);
}

TEST(TypeTreeBuilder, BuiltTreeRoundTripsThroughTheBlob)
{
    WithArray value;
    TypeTree built;
    ASSERT_TRUE(BuildTypeTree(value, built));
    for (const bool swapped : {false, true})
    {
        dynamic_array<std::uint8_t> blob(kMemTempAlloc);
        ASSERT_TRUE(built.WriteBlob(blob, swapped));
        TypeTree read;
        const std::uint8_t* cursor = blob.data();
        ASSERT_TRUE(read.ReadFromFile(cursor, blob.data() + blob.size(), 17, swapped));
        ASSERT_EQ(read.GetNodeCount(), built.GetNodeCount());
        EXPECT_EQ(std::memcmp(read.GetNodes().data(), built.GetNodes().data(),
                              built.GetNodes().size() * sizeof(TypeTreeNode)),
                  0);
        // Byte offsets are not part of the stored form.
        EXPECT_TRUE(read.GetByteOffsets().empty());
        EXPECT_STREQ(read.Root().FindChildByPath("m_Holder.m_Values.Array.data").Type(), "float");
    }
}
