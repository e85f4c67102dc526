#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Serialize/CommonString.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
const char* CommonText(std::uint32_t offset)
{
    return kCommonStringBlock + offset;
}

// root
//   a          (node 1)
//     x        (node 2)
//   b          (node 3)
//     y        (node 4)
//     yz       (node 5)
void BuildSample(TypeTree& tree)
{
    const TypeTreeIterator root = tree.Root();
    ASSERT_TRUE(tree.SetNameString(root, "Base"));
    const TypeTreeIterator a = tree.AddChild(root);
    ASSERT_TRUE(tree.SetNameString(a, "a"));
    ASSERT_TRUE(tree.SetNameString(tree.AddChild(a), "x"));
    const TypeTreeIterator b = tree.AddChild(root);
    ASSERT_TRUE(tree.SetNameString(b, "b"));
    ASSERT_TRUE(tree.SetNameString(tree.AddChild(b), "y"));
    ASSERT_TRUE(tree.SetNameString(tree.AddChild(b), "yz"));
}
} // namespace

TEST(TypeTree, FreshTreeHasOneRootWithoutRelativesAndReadsEmptyNames)
{
    TypeTree tree;
    ASSERT_EQ(tree.GetNodeCount(), 1);
    const TypeTreeNode& root = tree.GetNode(0);
    EXPECT_EQ(root.m_Version, 1);
    EXPECT_EQ(root.m_Depth, 0);
    EXPECT_EQ(root.m_IsArray, 0);
    EXPECT_EQ(root.m_ByteSize, -1);
    EXPECT_EQ(root.m_Index, -1);
    EXPECT_EQ(root.m_MetaFlag, 0u);
    EXPECT_TRUE(tree.Root().FirstChild().IsNull());
    EXPECT_TRUE(tree.Root().Next().IsNull());
    EXPECT_TRUE(tree.Root().Parent().IsNull());
    EXPECT_EQ(tree.Root().ByteOffset(), -1);
    // Offset 0 with an empty string buffer must not read outside it.
    EXPECT_STREQ(tree.Root().Name(), "");
    EXPECT_STREQ(tree.Root().Type(), "");
    EXPECT_EQ(tree.GetMemoryLabel(), kMemTypeTree);
}

TEST(TypeTree, CommonNamesAreStoredByBlockOffsetAndOtherNamesOnceInTheBuffer)
{
    TypeTree tree;
    const TypeTreeIterator root = tree.Root();
    ASSERT_TRUE(tree.SetNameString(root, "m_Name"));
    EXPECT_EQ(static_cast<std::uint32_t>(tree.GetNode(0).m_Name), 427u | 0x80000000u);
    EXPECT_EQ(root.Name(), CommonText(427));

    ASSERT_TRUE(tree.SetTypeString(root, "MyOwnType"));
    const std::int32_t first = tree.GetNode(0).m_Type;
    const size_t bufferSize = tree.GetStringBuffer().size();
    EXPECT_EQ(bufferSize, std::strlen("MyOwnType") + 1);
    const TypeTreeIterator child = tree.AddChild(root);
    ASSERT_TRUE(tree.SetTypeString(child, "MyOwnType"));
    EXPECT_EQ(tree.GetNode(1).m_Type, first);
    EXPECT_EQ(tree.GetStringBuffer().size(), bufferSize);

    // A name that is a prefix of a stored entry is an entry of its own.
    ASSERT_TRUE(tree.SetNameString(child, "MyOwn"));
    EXPECT_EQ(tree.GetNode(1).m_Name, static_cast<std::int32_t>(bufferSize));
    EXPECT_STREQ(child.Name(), "MyOwn");
    EXPECT_STREQ(child.Type(), "MyOwnType");
}

TEST(TypeTree, RelationsFollowDepthOnly)
{
    TypeTree tree;
    BuildSample(tree);
    ASSERT_EQ(tree.GetNodeCount(), 6);
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator a = root.FirstChild();
    ASSERT_FALSE(a.IsNull());
    EXPECT_EQ(a.GetNodeIndex(), 1);
    EXPECT_EQ(a.Next().GetNodeIndex(), 3);
    EXPECT_TRUE(a.Next().Next().IsNull());
    EXPECT_EQ(a.LastSibling().GetNodeIndex(), 3);
    const TypeTreeIterator x(&tree, 2);
    // The next node of x's depth (y) belongs to another parent.
    EXPECT_TRUE(x.Next().IsNull());
    EXPECT_EQ(x.LastSibling(), x);
    EXPECT_TRUE(x.FirstChild().IsNull());
    EXPECT_EQ(x.Parent(), a);
    EXPECT_EQ(TypeTreeIterator(&tree, 5).Parent().GetNodeIndex(), 3);
    EXPECT_EQ(a.Parent(), root);
}

TEST(TypeTree, FindChildByPathMatchesWholeNamesOnly)
{
    TypeTree tree;
    BuildSample(tree);
    const TypeTreeIterator root = tree.Root();
    struct Case
    {
        const char* path;
        int node; // -1: no match
    };
    const Case cases[] = {
        {"a", 1},      {"b", 3},  {"a.x", 2},  {"b.y", 4}, {"b.yz", 5},
        {"b.yzz", -1}, {"y", -1}, {"a.y", -1}, {"", -1},   {"a.", -1},
    };
    for (const Case& c : cases)
    {
        const TypeTreeIterator found = root.FindChildByPath(c.path);
        EXPECT_EQ(found.IsNull() ? -1 : found.GetNodeIndex(), c.node) << c.path;
    }
    EXPECT_TRUE(root.FindChildByPath(nullptr).IsNull());
    // A component that is a prefix of a child's name does not match it.
    EXPECT_TRUE(TypeTreeIterator(&tree, 3).FindChildByPath("yz.").IsNull());
}

TEST(TypeTree, ByteOffsetsExtendWithMinusOne)
{
    TypeTree tree;
    BuildSample(tree);
    ASSERT_TRUE(tree.SetByteOffset(TypeTreeIterator(&tree, 5), 12));
    ASSERT_EQ(tree.GetByteOffsets().size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TypeTreeIterator(&tree, i).ByteOffset(), -1) << i;
    EXPECT_EQ(TypeTreeIterator(&tree, 5).ByteOffset(), 12);
    ASSERT_TRUE(tree.SetByteOffset(TypeTreeIterator(&tree, 2), 4));
    EXPECT_EQ(TypeTreeIterator(&tree, 2).ByteOffset(), 4);
    EXPECT_EQ(tree.GetByteOffsets().size(), 6u);
}

TEST(TypeTree, StrayNameOffsetsReadAsEmptyText)
{
    TypeTree tree;
    tree.GetNode(0).m_Name = static_cast<std::int32_t>(0x80000000u | 5000u);
    tree.GetNode(0).m_Type = 77;
    EXPECT_STREQ(tree.Root().Name(), "");
    EXPECT_STREQ(tree.Root().Type(), "");
    EXPECT_FALSE(tree.IsValidStoredTree());
}

TEST(TypeTree, NodesStopAtTheDeepestRecordableLevel)
{
    TypeTree tree;
    TypeTreeIterator node = tree.Root();
    for (int depth = 1; depth <= 255; ++depth)
    {
        node = tree.AddChild(node);
        ASSERT_FALSE(node.IsNull()) << depth;
    }
    EXPECT_EQ(node.GetNode().m_Depth, 255);
    EXPECT_TRUE(tree.AddChild(node).IsNull());
    EXPECT_EQ(tree.GetNodeCount(), 256);
}

TEST(CommonString, EveryBlockEntryIsFoundWithAndWithoutThePool)
{
    const bool createdPool = ConstantStringPool::Get() == nullptr;
    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 1 && createdPool)
        {
            ASSERT_TRUE(ConstantStringPool::Create());
        }
        const char* entry = kCommonStringBlock;
        for (int i = 0; i <= kCommonStringCount; ++i)
        {
            // A copy outside the block is found by content.
            const std::string copy(entry);
            EXPECT_EQ(FindCommonString(copy.c_str()), entry) << copy << " pass " << pass;
            EXPECT_EQ(FindCommonString(entry), entry);
            entry += std::strlen(entry) + 1;
        }
        EXPECT_EQ(FindCommonString(""), kCommonStringBlock + 1057);
        EXPECT_EQ(FindCommonString("NotACommonName"), nullptr);
        EXPECT_EQ(FindCommonString("m_Nam"), nullptr);
        EXPECT_EQ(FindCommonString(nullptr), nullptr);
        // A pointer into the middle of an entry is its own answer.
        EXPECT_EQ(FindCommonString(kCommonStringBlock + 429), kCommonStringBlock + 429);
    }
    if (createdPool)
        ConstantStringPool::Destroy();
}
