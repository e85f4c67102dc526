// The type tree of script fields: node types, names, sizes, versions and meta flags as the
// stream writer's bytes need them, and the tree read back from its stored form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/Serialization/Tests/ScriptFieldTestFixture.h"
#include "Runtime/Mono/Serialization/TypeTreeScriptFields.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/Word.h"

namespace
{
using TypeTreeScriptFieldsTest = ScriptFieldTest;

// One line per node: indentation by depth, type, name, byte size, meta flags, then the version
// when it is not 1 and "[]" for array nodes.
std::vector<std::string> Dump(const TypeTree& tree)
{
    std::vector<std::string> lines;
    std::vector<TypeTreeIterator> pending = {tree.Root()};
    while (!pending.empty())
    {
        const TypeTreeIterator node = pending.back();
        pending.pop_back();
        const TypeTreeNode& record = node.GetNode();
        std::string line(record.m_Depth, ' ');
        line += FormatString("%s %s %d 0x%x", node.Type(), node.Name(), record.m_ByteSize, record.m_MetaFlag)
                    .c_str();
        if (record.m_Version != 1)
            line += " v" + std::to_string(record.m_Version);
        if (record.m_IsArray)
            line += " []";
        lines.push_back(line);
        std::vector<TypeTreeIterator> children;
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return lines;
}

TEST_F(TypeTreeScriptFieldsTest, TheTreeOfAMixedClassAndItsStoredForm)
{
    const TypeTree tree = BuildTree(NewFilled("TypeTreeExampleProbe"));
    const std::vector<std::string> expected = {
        "MonoBehaviour Base -1 0x8000", " int number 4 0x0",
        " UInt8 flag 1 0x4100",         " string text -1 0x8000",
        "  Array Array -1 0x4001 []",   "   int size 4 0x1",
        "   char data 1 0x1",           " Vector3f point 12 0x200000",
        "  float x 4 0x200000",         "  float y 4 0x200000",
        "  float z 4 0x200000",         " vector bytes -1 0xc000",
        "  Array Array -1 0x4000 []",   "   int size 4 0x0",
        "   UInt8 data 1 0x0",          " PPtr<$Transform> target 12 0x0",
        "  int m_FileID 4 0x1",         "  SInt64 m_PathID 8 0x1",
    };
    EXPECT_EQ(Dump(tree), expected);

    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        dynamic_array<std::uint8_t> blob(kMemTempAlloc);
        ASSERT_TRUE(tree.WriteBlob(blob, swapped));
        TypeTree read;
        const std::uint8_t* cursor = blob.data();
        ASSERT_TRUE(read.ReadFromFile(cursor, blob.data() + blob.size(), 22, swapped));
        EXPECT_EQ(cursor, blob.data() + blob.size());
        EXPECT_EQ(Dump(read), expected);
    }
}

TEST_F(TypeTreeScriptFieldsTest, RowFormsArraysOfClassesAndReferences)
{
    MonoObject* instance = NewFilled("TypeTreeRowsProbe");
    const std::vector<std::string> expected = {
        "MonoBehaviour Base -1 0x8000",
        // A byte is a boolean without the boolean flag; an unsigned short a char without its flag.
        " UInt8 octet 1 0x4000",
        " UInt16 letter 2 0x2004000",
        " UInt16 word 2 0x4000",
        // Flags reach every node below; arrays of small elements align the field too.
        " vector flags -1 0xc100",
        "  Array Array -1 0x4100 []",
        "   int size 4 0x100",
        "   UInt8 data 1 0x100",
        " vector ints -1 0x8000",
        "  Array Array -1 0x4000 []",
        "   int size 4 0x0",
        "   int data 4 0x0",
        " ColorRGBA color 16 0x200000",
        "  float r 4 0x200001",
        "  float g 4 0x200001",
        "  float b 4 0x200001",
        "  float a 4 0x200001",
        " ColorRGBA c32 4 0x0 v2",
        "  unsigned int rgba 4 0x1",
        " BitField mask 4 0x0 v2",
        "  unsigned int m_Bits 4 0x400001",
        " Rectf rect 16 0x0 v2",
        "  float x 4 0x0",
        "  float y 4 0x0",
        "  float width 4 0x0",
        "  float height 4 0x0",
        // One element of a null array, from the class alone.
        " StreamLeaf leaves -1 0x8000",
        "  Array Array -1 0x8000 []",
        "   int size 4 0x0",
        "   StreamLeaf data 2 0x8000",
        "    SInt16 value 2 0x4000",
        " vector objects -1 0x0",
        "  Array Array -1 0x0 []",
        "   int size 4 0x0",
        "   PPtr<$GameObject> data 12 0x0",
        "    int m_FileID 4 0x1",
        "    SInt64 m_PathID 8 0x1",
        " StreamPair pair 5 0x8000",
        "  int number 4 0x0",
        "  UInt8 small 1 0x4000",
    };
    EXPECT_EQ(Dump(BuildTree(instance)), expected);
}
} // namespace
