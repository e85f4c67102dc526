#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/CommonString.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
const char kInvalidHeader[] = "Fatal error while reading file. Header is invalid!";

using Bytes = std::vector<std::uint8_t>;

void PutU32(Bytes& out, std::uint32_t value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
    {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void PutText(Bytes& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text) + 1);
}

// One record of the recursive form, with its children.
struct Record
{
    std::string type;
    std::string name;
    std::int32_t byteSize = 4;
    std::int32_t index = 0;
    std::int32_t isArray = 0;
    std::int32_t version = 1;
    std::uint32_t metaFlags = 0;
    std::vector<Record> children;
};

void Encode(const Record& record, int formatVersion, bool bigEndian, Bytes& out)
{
    PutText(out, record.type.c_str());
    PutText(out, record.name.c_str());
    PutU32(out, static_cast<std::uint32_t>(record.byteSize), bigEndian);
    if (formatVersion == 2)
        PutU32(out, 0xDEADBEEFu, bigEndian);
    if (formatVersion != 3)
        PutU32(out, static_cast<std::uint32_t>(record.index), bigEndian);
    PutU32(out, static_cast<std::uint32_t>(record.isArray), bigEndian);
    PutU32(out, static_cast<std::uint32_t>(record.version), bigEndian);
    if (formatVersion != 3)
        PutU32(out, record.metaFlags, bigEndian);
    PutU32(out, static_cast<std::uint32_t>(record.children.size()), bigEndian);
    for (const Record& child : record.children)
        Encode(child, formatVersion, bigEndian, out);
}

// Base : Sample { m_Name : string { Array (array) { size : int, data : char } }, m_Count : SInt32 }
Record SampleRecord()
{
    Record root{"Sample", "Base", -1, 0, 0, 3, 0x8000, {}};
    Record name{"string", "m_Name", -1, 1, 0, 1, 0x8000, {}};
    Record array{"Array", "Array", -1, 2, 1, 1, 0x4001, {}};
    array.children.push_back(Record{"int", "size", 4, 3, 0, 1, 0x1, {}});
    array.children.push_back(Record{"char", "data", 1, 4, 0, 1, 0x1, {}});
    name.children.push_back(array);
    root.children.push_back(name);
    root.children.push_back(Record{"SInt32", "m_Count", 4, 5, 0, 1, 0, {}});
    return root;
}

// A chain of nested records whose deepest node has the given depth.
Record Chain(int deepest)
{
    Record leaf{"int", "leaf", 4, 0, 0, 1, 0, {}};
    for (int depth = deepest - 1; depth >= 0; --depth)
    {
        Record parent{"Node", "n", -1, 0, 0, 1, 0, {}};
        parent.children.push_back(leaf);
        leaf = parent;
    }
    return leaf;
}

bool Read(TypeTree& tree, const Bytes& bytes, int formatVersion, bool swapped, size_t* consumed = nullptr)
{
    const std::uint8_t* cursor = bytes.data();
    const bool ok = tree.ReadFromFile(cursor, bytes.data() + bytes.size(), formatVersion, swapped);
    if (consumed != nullptr)
        *consumed = static_cast<size_t>(cursor - bytes.data());
    return ok;
}

int CountMessages(const LogCapture& capture, const char* message)
{
    int count = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        count += entry.message == message ? 1 : 0;
    return count;
}

void BuildTree(TypeTree& tree)
{
    const TypeTreeIterator root = tree.Root();
    tree.SetTypeString(root, "MyComponent");
    tree.SetNameString(root, "Base");
    tree.GetNode(0).m_Version = 7;
    tree.GetNode(0).m_ByteSize = -1;
    tree.GetNode(0).m_Index = 0;
    tree.GetNode(0).m_MetaFlag = 0x8000;
    const TypeTreeIterator list = tree.AddChild(root);
    tree.SetTypeString(list, "vector");
    tree.SetNameString(list, "m_Things");
    tree.GetNode(1).m_MetaFlag = 0x4000;
    const TypeTreeIterator array = tree.AddChild(list);
    tree.SetTypeString(array, "Array");
    tree.SetNameString(array, "Array");
    tree.GetNode(2).m_IsArray = 1;
    const TypeTreeIterator size = tree.AddChild(array);
    tree.SetTypeString(size, "int");
    tree.SetNameString(size, "size");
    tree.GetNode(3).m_ByteSize = 4;
    const TypeTreeIterator data = tree.AddChild(array);
    tree.SetTypeString(data, "Thing");
    tree.SetNameString(data, "data");
    tree.GetNode(4).m_ByteSize = 12;
    tree.GetNode(4).m_MetaFlag = 0x12345678;
}

void ExpectSameTree(const TypeTree& a, const TypeTree& b)
{
    ASSERT_EQ(a.GetNodeCount(), b.GetNodeCount());
    EXPECT_EQ(
        std::memcmp(a.GetNodes().data(), b.GetNodes().data(), a.GetNodes().size() * sizeof(TypeTreeNode)), 0);
    ASSERT_EQ(a.GetStringBuffer().size(), b.GetStringBuffer().size());
    EXPECT_EQ(std::memcmp(a.GetStringBuffer().data(), b.GetStringBuffer().data(), a.GetStringBuffer().size()),
              0);
}

Bytes BlobOf(const TypeTree& tree, bool swapped)
{
    dynamic_array<std::uint8_t> blob(kMemTempAlloc);
    EXPECT_TRUE(tree.WriteBlob(blob, swapped));
    return Bytes(blob.begin(), blob.end());
}
} // namespace

TEST(TypeTreeBlob, RoundTripsInBothByteOrders)
{
    TypeTree original;
    BuildTree(original);
    for (const bool swapped : {false, true})
    {
        Bytes bytes = BlobOf(original, swapped);
        ASSERT_EQ(bytes.size(), 8 + 24 * 5 + original.GetStringBuffer().size());
        // Something after the tree must stay unread.
        bytes.push_back(0xAB);
        TypeTree read;
        size_t consumed = 0;
        ASSERT_TRUE(Read(read, bytes, 17, swapped, &consumed)) << swapped;
        EXPECT_EQ(consumed, bytes.size() - 1);
        ExpectSameTree(original, read);
        EXPECT_STREQ(TypeTreeIterator(&read, 4).Type(), "Thing");
        EXPECT_STREQ(TypeTreeIterator(&read, 1).Name(), "m_Things");
        EXPECT_EQ(TypeTreeIterator(&read, 2).Type(), FindCommonString("Array"));
    }
}

TEST(TypeTreeBlob, BigEndianFieldsAreSwappedAndSingleBytesAreNot)
{
    TypeTree original;
    BuildTree(original);
    const Bytes big = BlobOf(original, true);
    // Node count 5 first, most significant byte first.
    EXPECT_EQ(big[0], 0);
    EXPECT_EQ(big[3], 5);
    // Node 1 starts at 8 + 24: version 00 01, depth 1, isArray 0; meta flags 00 00 40 00 at +20.
    const std::uint8_t* node1 = big.data() + 8 + 24;
    EXPECT_EQ(node1[0], 0);
    EXPECT_EQ(node1[1], 1);
    EXPECT_EQ(node1[2], 1);
    const std::uint8_t meta[4] = {0x00, 0x00, 0x40, 0x00};
    EXPECT_EQ(std::memcmp(node1 + 20, meta, 4), 0);
    TypeTree read;
    ASSERT_TRUE(Read(read, big, 17, true));
    EXPECT_EQ(read.GetNode(1).m_MetaFlag, 0x4000u);
    EXPECT_EQ(read.GetNode(0).m_Version, 7);
}

TEST(TypeTreeBlob, OneNodeWithoutStringsUsesCommonNames)
{
    Bytes bytes;
    PutU32(bytes, 1, false);
    PutU32(bytes, 0, false);
    const std::uint8_t node[24] = {1, 0, 0, 0, 222, 0, 0, 0x80, 55, 0, 0, 0x80,
                                   4, 0, 0, 0, 0,   0, 0, 0,    0,  0, 0, 0};
    bytes.insert(bytes.end(), node, node + 24);
    TypeTree tree;
    ASSERT_TRUE(Read(tree, bytes, 12, false));
    ASSERT_EQ(tree.GetNodeCount(), 1);
    EXPECT_EQ(tree.Root().Type(), FindCommonString("int"));
    EXPECT_EQ(tree.Root().Name(), FindCommonString("Base"));
    EXPECT_EQ(tree.GetNode(0).m_ByteSize, 4);
}

TEST(TypeTreeBlob, TooShortDataFailsSilentlyAndLeavesTreeAndCursor)
{
    struct Case
    {
        const char* what;
        std::uint32_t nodeCount;
        std::uint32_t stringSize;
        size_t extraBytes;
    };
    const Case cases[] = {
        {"one node missing its last byte", 1, 0, 23},
        {"strings missing", 1, 10, 24},
        // 8 + 24 * N + S wraps around in 32 bits to a small total.
        {"node count wraps 32 bits", 0xAAAAAAABu, 0, 24},
        {"string size wraps 32 bits", 1, 0xFFFFFFF0u, 24},
    };
    for (const Case& c : cases)
    {
        Bytes bytes;
        PutU32(bytes, c.nodeCount, false);
        PutU32(bytes, c.stringSize, false);
        bytes.resize(bytes.size() + c.extraBytes, 0);
        TypeTree tree;
        tree.SetNameString(tree.Root(), "keep");
        LogCapture capture;
        size_t consumed = 99;
        EXPECT_FALSE(Read(tree, bytes, 17, false, &consumed)) << c.what;
        EXPECT_EQ(consumed, 0u) << c.what;
        EXPECT_STREQ(tree.Root().Name(), "keep") << c.what;
        EXPECT_TRUE(capture.Entries().empty()) << c.what;
    }
    // Fewer than the 8 bytes of the two counts.
    const Bytes four = {1, 0, 0, 0};
    TypeTree tree;
    EXPECT_FALSE(Read(tree, four, 17, false));
}

TEST(TypeTreeBlob, MalformedStoredTreesAreRefusedBeforeUse)
{
    TypeTree good;
    BuildTree(good);
    ASSERT_TRUE(good.IsValidStoredTree());
    const std::uint32_t localSize = static_cast<std::uint32_t>(good.GetStringBuffer().size());
    struct Case
    {
        const char* what;
        void (*edit)(TypeTree& tree, std::uint32_t localSize);
    };
    const Case cases[] = {
        {"root below depth 0", [](TypeTree& t, std::uint32_t) { t.GetNode(0).m_Depth = 1; }},
        {"depth jumps two levels", [](TypeTree& t, std::uint32_t) { t.GetNode(2).m_Depth = 3; }},
        {"second root", [](TypeTree& t, std::uint32_t) { t.GetNode(1).m_Depth = 0; }},
        {"local name past the buffer",
         [](TypeTree& t, std::uint32_t size) { t.GetNode(4).m_Name = static_cast<std::int32_t>(size); }},
        {"common name past the block", [](TypeTree& t, std::uint32_t)
         { t.GetNode(3).m_Type = static_cast<std::int32_t>(0x80000000u | 1058u); }},
        {"array without size child",
         [](TypeTree& t, std::uint32_t) { t.GetNode(3).m_Name = t.GetNode(4).m_Name; }},
        {"array without element", [](TypeTree& t, std::uint32_t) { t.GetNode(4).m_Depth = 2; }},
        {"leaf marked as array", [](TypeTree& t, std::uint32_t) { t.GetNode(4).m_IsArray = 1; }},
    };
    for (const Case& c : cases)
    {
        TypeTree edited = good;
        c.edit(edited, localSize);
        const Bytes bytes = BlobOf(edited, false);
        TypeTree read;
        LogCapture capture;
        EXPECT_FALSE(Read(read, bytes, 17, false)) << c.what;
        EXPECT_EQ(CountMessages(capture, kInvalidHeader), 1) << c.what;
        EXPECT_EQ(read.GetNodeCount(), 1) << c.what;
    }

    // A string buffer without its final NUL, and a blob without nodes.
    Bytes unterminated = BlobOf(good, false);
    unterminated.back() = 'x';
    Bytes noNodes;
    PutU32(noNodes, 0, false);
    PutU32(noNodes, 0, false);
    for (const Bytes* bytes : {&unterminated, &noNodes})
    {
        TypeTree read;
        LogCapture capture;
        EXPECT_FALSE(Read(read, *bytes, 17, false));
        EXPECT_EQ(CountMessages(capture, kInvalidHeader), 1);
    }
}

TEST(TypeTreeRecursive, ReadsRecordsInBothByteOrdersWithSizedIntegerNamesMapped)
{
    for (const bool bigEndian : {false, true})
    {
        Bytes bytes;
        Encode(SampleRecord(), 8, bigEndian, bytes);
        bytes.push_back(0xCD);
        TypeTree tree;
        size_t consumed = 0;
        ASSERT_TRUE(Read(tree, bytes, 8, bigEndian, &consumed)) << bigEndian;
        EXPECT_EQ(consumed, bytes.size() - 1);
        ASSERT_EQ(tree.GetNodeCount(), 6);
        const int depths[] = {0, 1, 2, 3, 3, 1};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(tree.GetNode(i).m_Depth, depths[i]) << i;
        EXPECT_STREQ(tree.Root().Type(), "Sample");
        EXPECT_EQ(tree.GetNode(0).m_Version, 3);
        EXPECT_EQ(tree.GetNode(0).m_MetaFlag, 0x8000u);
        EXPECT_EQ(tree.GetNode(2).m_IsArray, 1);
        EXPECT_EQ(tree.GetNode(2).m_MetaFlag, 0x4001u);
        EXPECT_EQ(tree.GetNode(5).m_Index, 5);
        EXPECT_EQ(tree.GetNode(5).m_ByteSize, 4);
        // "SInt32" becomes the common "int", pointer-equal.
        EXPECT_EQ(TypeTreeIterator(&tree, 5).Type(), FindCommonString("int"));
        EXPECT_EQ(tree.Root().FindChildByPath("m_Name.Array.data").GetNodeIndex(), 4);
    }
    Record unsignedRecord{"UInt32", "Base", 4, 0, 0, 1, 0, {}};
    Bytes bytes;
    Encode(unsignedRecord, 9, false, bytes);
    TypeTree tree;
    ASSERT_TRUE(Read(tree, bytes, 9, false));
    EXPECT_EQ(tree.Root().Type(), FindCommonString("unsigned int"));
}

TEST(TypeTreeRecursive, FormatVersionChoosesTheForm)
{
    TypeTree built;
    BuildTree(built);
    const Bytes blob = BlobOf(built, false);
    Bytes recursive;
    Encode(SampleRecord(), 11, false, recursive);
    TypeTree a, b, c;
    EXPECT_TRUE(Read(a, blob, 10, false));
    EXPECT_EQ(a.GetNodeCount(), 5);
    EXPECT_TRUE(Read(b, recursive, 11, false));
    EXPECT_EQ(b.GetNodeCount(), 6);
    // Read as a blob, the recursive bytes' first text gives an impossible node count.
    EXPECT_FALSE(Read(c, recursive, 12, false));
}

TEST(TypeTreeRecursive, OldVersionsCarryFewerFields)
{
    Bytes v3;
    Encode(SampleRecord(), 3, false, v3);
    TypeTree tree3;
    ASSERT_TRUE(Read(tree3, v3, 3, false));
    ASSERT_EQ(tree3.GetNodeCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(tree3.GetNode(i).m_Index, -1) << i;
        EXPECT_EQ(tree3.GetNode(i).m_MetaFlag, 0u) << i;
    }
    EXPECT_EQ(tree3.GetNode(2).m_IsArray, 1);
    EXPECT_EQ(tree3.GetNode(0).m_Version, 3);

    Bytes v2;
    Encode(SampleRecord(), 2, true, v2);
    TypeTree tree2;
    ASSERT_TRUE(Read(tree2, v2, 2, true));
    EXPECT_EQ(tree2.GetNode(5).m_Index, 5);
    EXPECT_EQ(tree2.GetNode(2).m_MetaFlag, 0x4001u);
}

TEST(TypeTreeRecursive, NestingStopsAtFiftyLevels)
{
    Bytes ok;
    Encode(Chain(49), 8, false, ok);
    TypeTree deep;
    ASSERT_TRUE(Read(deep, ok, 8, false));
    EXPECT_EQ(deep.GetNode(deep.GetNodeCount() - 1).m_Depth, 49);

    // A node of depth 50 fails even though it has no children.
    Bytes tooDeep;
    Encode(Chain(50), 8, false, tooDeep);
    TypeTree refused;
    LogCapture capture;
    EXPECT_FALSE(Read(refused, tooDeep, 8, false));
    EXPECT_EQ(CountMessages(capture, kInvalidHeader), 1);
}

TEST(TypeTreeRecursive, DamagedRecordsFailWithTheHeaderMessage)
{
    Bytes whole;
    Encode(SampleRecord(), 8, false, whole);
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // Every cut inside the record's bytes leaves a text without its NUL or fixed fields past the end.
    for (size_t cut : {size_t(3), size_t(7), size_t(14), size_t(20), whole.size() - 1})
        cases.push_back({"cut", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))});
    Record negative{"int", "x", 4, 0, 0, 1, 0, {}};
    Bytes negativeBytes;
    Encode(negative, 8, false, negativeBytes);
    negativeBytes[negativeBytes.size() - 4] = 0xFF;
    negativeBytes[negativeBytes.size() - 1] = 0xFF;
    cases.push_back({"negative child count", negativeBytes});
    Bytes manyBytes;
    Encode(negative, 8, false, manyBytes);
    manyBytes[manyBytes.size() - 4] = 0x89; // 5001 children = 0x1389
    manyBytes[manyBytes.size() - 3] = 0x13;
    cases.push_back({"5001 children", manyBytes});
    // An array record whose children do not hold the size field.
    Record badArray{"Array", "Array", -1, 0, 1, 1, 0, {}};
    badArray.children.push_back(Record{"char", "data", 1, 1, 0, 1, 0, {}});
    Bytes badArrayBytes;
    Encode(badArray, 8, false, badArrayBytes);
    cases.push_back({"array without size", badArrayBytes});

    for (const Case& c : cases)
    {
        TypeTree tree;
        LogCapture capture;
        EXPECT_FALSE(Read(tree, c.bytes, 8, false)) << c.what << " " << c.bytes.size();
        EXPECT_EQ(CountMessages(capture, kInvalidHeader), 1) << c.what << " " << c.bytes.size();
    }
}
