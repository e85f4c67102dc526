#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Serialize/CommonString.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"
#include "Runtime/Serialize/TypeTreeUtility.h"

namespace
{
struct UtilitySample
{
    MOXEL_DECLARE_SERIALIZE(UtilitySample)
    std::int32_t m_Count = 0;
    bool m_Enabled = false;
    float m_Weight = 0.0f;
    core::string m_Label;
};

template <class TransferFunction>
void UtilitySample::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Count, "m_Count");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
    transfer.Transfer(m_Weight, "m_Weight");
    transfer.Transfer(m_Label, "m_Label");
}

void BuildSample(TypeTree& tree)
{
    UtilitySample sample;
    ASSERT_TRUE(BuildTypeTree(sample, tree));
}

// Adds a leaf below parent with the given names and byte size.
TypeTreeIterator AddLeaf(TypeTree& tree, const TypeTreeIterator& parent, const char* name, const char* type,
                         std::int32_t byteSize)
{
    const TypeTreeIterator node = tree.AddChild(parent);
    EXPECT_FALSE(node.IsNull());
    EXPECT_TRUE(tree.SetNameString(node, name));
    EXPECT_TRUE(tree.SetTypeString(node, type));
    tree.GetNode(node.GetNodeIndex()).m_ByteSize = byteSize;
    return node;
}
} // namespace

TEST(TypeTreeEquality, IdenticalBuildsAreEqualWithAndWithoutIndexes)
{
    TypeTree a;
    TypeTree b;
    BuildSample(a);
    BuildSample(b);
    EXPECT_TRUE(IsTypeTreeEqual(a.Root(), b.Root()));
    EXPECT_TRUE(IsTypeTreeEqualWithIndexes(a.Root(), b.Root()));
}

TEST(TypeTreeEquality, EachComparedFieldMattersAndTheOthersDoNot)
{
    struct Case
    {
        const char* what;
        void (*change)(TypeTree& tree);
        bool equal;
        bool equalWithIndexes;
    };
    // Node 2 is m_Enabled (a bool followed by alignment), node 3 m_Weight.
    const Case cases[] = {
        {"index", [](TypeTree& t) { t.GetNode(3).m_Index = 40; }, true, false},
        {"meta bit 0x1", [](TypeTree& t) { t.GetNode(3).m_MetaFlag |= 0x1; }, true, true},
        {"meta bits 0x8000 and 0x10", [](TypeTree& t) { t.GetNode(3).m_MetaFlag |= 0x8010; }, true, true},
        {"depth-neutral array flag", [](TypeTree& t) { t.GetNode(3).m_IsArray = 1; }, true, true},
        {"align bit 0x4000 cleared", [](TypeTree& t) { t.GetNode(2).m_MetaFlag &= ~0x4000u; }, false, false},
        {"align bit 0x4000 set", [](TypeTree& t) { t.GetNode(3).m_MetaFlag |= 0x4000; }, false, false},
        {"byte size", [](TypeTree& t) { t.GetNode(3).m_ByteSize = 8; }, false, false},
        {"version", [](TypeTree& t) { t.GetNode(3).m_Version = 2; }, false, false},
        {"field name", [](TypeTree& t) { EXPECT_TRUE(t.SetNameString(TypeTreeIterator(&t, 3), "m_Other")); },
         false, false},
        {"type name", [](TypeTree& t) { EXPECT_TRUE(t.SetTypeString(TypeTreeIterator(&t, 3), "double")); },
         false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TypeTree original;
        TypeTree changed;
        BuildSample(original);
        BuildSample(changed);
        ASSERT_STREQ(TypeTreeIterator(&changed, 3).Name(), "m_Weight");
        c.change(changed);
        EXPECT_EQ(IsTypeTreeEqual(original.Root(), changed.Root()), c.equal);
        EXPECT_EQ(IsTypeTreeEqual(changed.Root(), original.Root()), c.equal);
        EXPECT_EQ(IsTypeTreeEqualWithIndexes(original.Root(), changed.Root()), c.equalWithIndexes);
    }
}

TEST(TypeTreeEquality, AnExtraChildOnEitherSideMakesTreesDifferent)
{
    TypeTree shorter;
    TypeTree longer;
    BuildSample(shorter);
    BuildSample(longer);
    AddLeaf(longer, longer.Root(), "m_Extra", "int", 4);
    EXPECT_FALSE(IsTypeTreeEqual(shorter.Root(), longer.Root()));
    EXPECT_FALSE(IsTypeTreeEqual(longer.Root(), shorter.Root()));

    // The same one level down: the string's "Array" gains a third child.
    TypeTree deeper;
    BuildSample(deeper);
    const TypeTreeIterator array = deeper.Root().FindChildByPath("m_Label.Array");
    ASSERT_FALSE(array.IsNull());
    AddLeaf(deeper, array, "extra", "char", 1);
    EXPECT_FALSE(IsTypeTreeEqual(shorter.Root(), deeper.Root()));
    EXPECT_FALSE(IsTypeTreeEqual(deeper.Root(), shorter.Root()));
}

TEST(TypeTreeEquality, CommonAndLocalCopiesOfOneTextCompareEqual)
{
    // "int" is a common name; a tree read from a file may hold it in its own buffer instead.
    TypeTree common;
    TypeTree local;
    AddLeaf(common, common.Root(), "value", "int", 4);
    const TypeTreeIterator leaf = AddLeaf(local, local.Root(), "value", "placeholder", 4);
    const std::int32_t typeOffset = local.GetNode(leaf.GetNodeIndex()).m_Type;
    ASSERT_EQ(static_cast<std::uint32_t>(typeOffset) & kCommonStringOffsetBit, 0u);
    std::memcpy(const_cast<char*>(local.GetStringBuffer().data()) + typeOffset, "int", 4);
    ASSERT_STREQ(leaf.Type(), "int");
    ASSERT_NE(leaf.Type(), TypeTreeIterator(&common, 1).Type());

    EXPECT_TRUE(IsTypeTreeEqual(common.Root(), local.Root()));
    EXPECT_TRUE(IsTypeTreeEqual(local.Root(), common.Root()));

    // Two different common names are told apart by identity.
    EXPECT_TRUE(common.SetTypeString(TypeTreeIterator(&common, 1), "float"));
    EXPECT_FALSE(IsTypeTreeEqual(common.Root(), local.Root()));
}

TEST(TypeTreeEquality, ComparesTheSubtreesTheIteratorsName)
{
    TypeTree tree;
    BuildSample(tree);
    const TypeTreeIterator weight = tree.Root().FindChildByPath("m_Weight");
    const TypeTreeIterator count = tree.Root().FindChildByPath("m_Count");
    TypeTree other;
    AddLeaf(other, other.Root(), "m_Weight", "float", 4);
    EXPECT_TRUE(IsTypeTreeEqual(weight, TypeTreeIterator(&other, 1)));
    EXPECT_FALSE(IsTypeTreeEqual(count, TypeTreeIterator(&other, 1)));
}

TEST(TypeTreeDump, FreshTreeIsOneLineWithoutIndentation)
{
    TypeTree tree;
    core::string out;
    DumpTypeTree(tree.Root(), out, 0);
    EXPECT_STREQ(out.c_str(), " Type: ByteSize:-1 MetaFlag:0 (node index: 0)\n");
}

TEST(TypeTreeDump, ShowsEveryNodeIndentedWithArrayFlagsAndNodePositions)
{
    TypeTree tree;
    UtilitySample sample;
    ASSERT_TRUE(BuildTypeTree(sample, tree));
    // A meta value with bit 31 prints negative, and the printed position is not m_Index.
    tree.GetNode(1).m_MetaFlag = 0x80000000u;
    tree.GetNode(1).m_Index = 77;

    core::string out("prefix\n");
    DumpTypeTree(tree.Root(), out, 1);
    const char* expected = "prefix\n"
                           "\tBase Type:UtilitySample ByteSize:-1 MetaFlag:32768 (node index: 0)\n"
                           "\t\tm_Count Type:int ByteSize:4 MetaFlag:-2147483648 (node index: 1)\n"
                           "\t\tm_Enabled Type:bool ByteSize:1 MetaFlag:16384 (node index: 2)\n"
                           "\t\tm_Weight Type:float ByteSize:4 MetaFlag:0 (node index: 3)\n"
                           "\t\tm_Label Type:string ByteSize:-1 MetaFlag:32768 (node index: 4)\n"
                           "\t\t\tArray Type:Array ByteSize:-1 MetaFlag:16385 IsArray (node index: 5)\n"
                           "\t\t\t\tsize Type:int ByteSize:4 MetaFlag:1 (node index: 6)\n"
                           "\t\t\t\tdata Type:char ByteSize:1 MetaFlag:1 (node index: 7)\n";
    EXPECT_STREQ(out.c_str(), expected);
}

TEST(TypeTreeCopyNode, CopiesTheDescriptionAndKeepsTheDestinationDepth)
{
    TypeTree source;
    BuildSample(source);
    TypeTreeNode& from = source.GetNode(5); // the string's "Array"
    from.m_Version = 3;
    from.m_Index = 12;

    TypeTree destination;
    const TypeTreeIterator parent = AddLeaf(destination, destination.Root(), "holder", "Holder", -1);
    const TypeTreeIterator node = AddLeaf(destination, parent, "old", "Old", 9);
    ASSERT_TRUE(CopyTypeTreeNodeFrom(destination, node, TypeTreeIterator(&source, 5)));

    const TypeTreeNode& to = destination.GetNode(node.GetNodeIndex());
    EXPECT_STREQ(node.Name(), "Array");
    EXPECT_STREQ(node.Type(), "Array");
    EXPECT_EQ(to.m_Depth, 2);
    EXPECT_EQ(to.m_ByteSize, -1);
    EXPECT_EQ(to.m_Index, 12);
    EXPECT_EQ(to.m_IsArray, 1);
    EXPECT_EQ(to.m_Version, 3);
    EXPECT_EQ(to.m_MetaFlag, from.m_MetaFlag);
}

TEST(TypeTreeCopyNode, NamesFollowTheDestinationsNamingRule)
{
    TypeTree source;
    const TypeTreeIterator common = AddLeaf(source, source.Root(), "m_Name", "string", -1);
    const TypeTreeIterator local = AddLeaf(source, source.Root(), "m_Special", "SpecialType", 8);

    TypeTree destination;
    // The destination already holds "m_Special" and, as local text, "string".
    const TypeTreeIterator existing = AddLeaf(destination, destination.Root(), "m_Special", "Holder", 8);
    const TypeTreeIterator localString =
        AddLeaf(destination, destination.Root(), "m_Other", "placeholder", 4);
    const std::int32_t localOffset = destination.GetNode(localString.GetNodeIndex()).m_Type;
    std::memcpy(const_cast<char*>(destination.GetStringBuffer().data()) + localOffset, "string\0\0\0\0", 11);
    const size_t bufferSize = destination.GetStringBuffer().size();

    const TypeTreeIterator first = destination.AddChild(destination.Root());
    ASSERT_TRUE(CopyTypeTreeNodeFrom(destination, first, common));
    // A common name is stored by its common offset even though an equal local text exists.
    EXPECT_NE(static_cast<std::uint32_t>(destination.GetNode(first.GetNodeIndex()).m_Type) &
                  kCommonStringOffsetBit,
              0u);
    EXPECT_EQ(first.Type(), FindCommonString("string"));

    const TypeTreeIterator second = destination.AddChild(destination.Root());
    ASSERT_TRUE(CopyTypeTreeNodeFrom(destination, second, local));
    // A local name equal to an entry of the buffer reuses it; a new one is appended.
    EXPECT_EQ(destination.GetNode(second.GetNodeIndex()).m_Name,
              destination.GetNode(existing.GetNodeIndex()).m_Name);
    EXPECT_STREQ(second.Type(), "SpecialType");
    EXPECT_EQ(destination.GetNode(second.GetNodeIndex()).m_Type, static_cast<std::int32_t>(bufferSize));
    EXPECT_EQ(destination.GetStringBuffer().size(), bufferSize + std::strlen("SpecialType") + 1);
}

TEST(TypeTreeCopyNode, CopyingWithinOneTreeKeepsTheNamesWhenTheBufferGrows)
{
    TypeTree tree;
    const TypeTreeIterator source =
        AddLeaf(tree, tree.Root(), "m_FieldWithALongLocalName", "LocalTypeName", 4);
    // A destination whose names must be appended: the source's type text is made a suffix of an
    // entry, which the naming rule does not find as an entry of its own.
    const std::int32_t typeOffset = tree.GetNode(source.GetNodeIndex()).m_Type;
    tree.GetNode(source.GetNodeIndex()).m_Type = typeOffset + 5;
    ASSERT_STREQ(source.Type(), "TypeName");
    const TypeTreeIterator destination = tree.AddChild(tree.Root());
    ASSERT_TRUE(CopyTypeTreeNodeFrom(tree, destination, TypeTreeIterator(&tree, source.GetNodeIndex())));
    EXPECT_STREQ(destination.Type(), "TypeName");
    EXPECT_STREQ(destination.Name(), "m_FieldWithALongLocalName");
}

TEST(TypeTreeRenumber, IndexesDepthFirstAndByteSizesFromChildren)
{
    struct Case
    {
        const char* what;
        std::int32_t secondSize;
        bool rootIsArray;
        std::int32_t expectedRootSize;
    };
    const Case cases[] = {
        {"fixed children", 4, false, 8},
        {"a variable child", -1, false, -1},
        {"an array node", 4, true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TypeTree tree;
        tree.GetNode(0).m_ByteSize = 1234;
        tree.GetNode(0).m_IsArray = c.rootIsArray ? 1 : 0;
        AddLeaf(tree, tree.Root(), "a", "int", 4);
        AddLeaf(tree, tree.Root(), "b", c.secondSize == -1 ? "string" : "float", c.secondSize);
        std::int32_t counter = 0;
        AssignTypeTreeIndexesAndByteSizes(tree, tree.Root(), counter);
        EXPECT_EQ(counter, 3);
        EXPECT_EQ(tree.GetNode(0).m_Index, 0);
        EXPECT_EQ(tree.GetNode(1).m_Index, 1);
        EXPECT_EQ(tree.GetNode(2).m_Index, 2);
        EXPECT_EQ(tree.GetNode(0).m_ByteSize, c.expectedRootSize);
        EXPECT_EQ(tree.GetNode(1).m_ByteSize, 4);
    }
}

TEST(TypeTreeRenumber, NumbersParentsBeforeChildrenFromTheGivenCounterAndKeepsLeafSizes)
{
    TypeTree tree;
    BuildSample(tree);
    // Spoil every index and the inner sizes; leaves keep their sizes.
    for (int i = 0; i < tree.GetNodeCount(); ++i)
        tree.GetNode(i).m_Index = -5;
    tree.GetNode(0).m_ByteSize = 0;
    tree.GetNode(4).m_ByteSize = 0; // m_Label
    tree.GetNode(5).m_ByteSize = 0; // its Array

    std::int32_t counter = 10;
    AssignTypeTreeIndexesAndByteSizes(tree, tree.Root(), counter);
    EXPECT_EQ(counter, 10 + tree.GetNodeCount());
    for (int i = 0; i < tree.GetNodeCount(); ++i)
        EXPECT_EQ(tree.GetNode(i).m_Index, 10 + i) << i;
    EXPECT_EQ(tree.GetNode(5).m_ByteSize, -1);
    EXPECT_EQ(tree.GetNode(4).m_ByteSize, -1);
    EXPECT_EQ(tree.GetNode(0).m_ByteSize, -1);

    // Renumbering a subtree alone touches nothing outside it.
    TypeTree fixed;
    const TypeTreeIterator holder = AddLeaf(fixed, fixed.Root(), "holder", "Holder", 0);
    AddLeaf(fixed, holder, "x", "float", 4);
    AddLeaf(fixed, holder, "y", "float", 4);
    AddLeaf(fixed, fixed.Root(), "after", "int", 4);
    std::int32_t subCounter = 3;
    AssignTypeTreeIndexesAndByteSizes(fixed, holder, subCounter);
    EXPECT_EQ(subCounter, 6);
    EXPECT_EQ(fixed.GetNode(1).m_ByteSize, 8);
    EXPECT_EQ(fixed.GetNode(1).m_Index, 3);
    EXPECT_EQ(fixed.GetNode(3).m_Index, 5);
    EXPECT_EQ(fixed.GetNode(4).m_Index, -1);
    EXPECT_EQ(fixed.GetNode(0).m_Index, -1);
}
