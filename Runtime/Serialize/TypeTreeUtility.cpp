#include "Runtime/Serialize/TypeTreeUtility.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/CommonString.h"
#include "Runtime/Serialize/TransferFlags.h"

namespace
{
bool IsInCommonBlock(const char* text)
{
    return text >= kCommonStringBlock && text < kCommonStringBlock + kCommonStringBlockSize;
}

// Common names are unique in their block, so two of them are equal only as the same entry.
bool AreTextsEqual(const char* a, const char* b)
{
    if (IsInCommonBlock(a) && IsInCommonBlock(b))
        return a == b;
    return std::strcmp(a, b) == 0;
}

bool AreSubtreesEqual(const TypeTreeIterator& a, const TypeTreeIterator& b, bool compareIndexes)
{
    const TypeTreeNode& nodeA = a.GetNode();
    const TypeTreeNode& nodeB = b.GetNode();
    if (nodeA.m_ByteSize != nodeB.m_ByteSize || nodeA.m_Version != nodeB.m_Version)
        return false;
    if (compareIndexes && nodeA.m_Index != nodeB.m_Index)
        return false;
    if (!AreTextsEqual(a.Name(), b.Name()) || !AreTextsEqual(a.Type(), b.Type()))
        return false;
    if ((nodeA.m_MetaFlag & kMetaFlagAlignBytes) != (nodeB.m_MetaFlag & kMetaFlagAlignBytes))
        return false;

    TypeTreeIterator childB = b.FirstChild();
    for (TypeTreeIterator childA = a.FirstChild(); !childA.IsNull(); childA = childA.Next())
    {
        if (childB.IsNull() || !AreSubtreesEqual(childA, childB, compareIndexes))
            return false;
        childB = childB.Next();
    }
    return childB.IsNull();
}

void AppendNumber(core::string& out, const char* label, std::int32_t value)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%i", value);
    out.append(label);
    out.append(digits);
}
} // namespace

bool IsTypeTreeEqual(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    return AreSubtreesEqual(a, b, false);
}

bool IsTypeTreeEqualWithIndexes(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    return AreSubtreesEqual(a, b, true);
}

void DumpTypeTree(const TypeTreeIterator& node, core::string& out, int indent)
{
    const TypeTreeNode& data = node.GetNode();
    out.append(static_cast<size_t>(indent > 0 ? indent : 0), '\t');
    out.append(node.Name());
    out.append(" Type:");
    out.append(node.Type());
    AppendNumber(out, " ByteSize:", data.m_ByteSize);
    AppendNumber(out, " MetaFlag:", static_cast<std::int32_t>(data.m_MetaFlag));
    if (data.m_IsArray != 0)
        out.append(" IsArray");
    AppendNumber(out, " (node index: ", node.GetNodeIndex());
    out.append(")\n");

    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        DumpTypeTree(child, out, indent + 1);
}

void DebugPrintTypeTree(const TypeTree& tree)
{
    core::string text(kMemString);
    DumpTypeTree(tree.Root(), text, 0);
    LogPrintf("%s\n", text.c_str());
}

bool CopyTypeTreeNodeFrom(TypeTree& tree, const TypeTreeIterator& destination, const TypeTreeIterator& source)
{
    // Storing the type name may grow this tree's buffer, which moves a name of the same tree: copy
    // the field name first when the source lies in this tree.
    const char* typeName = source.Type();
    const char* fieldName = source.Name();
    core::string fieldNameCopy(kMemTypeTree);
    if (source.GetTree() == &tree && !IsInCommonBlock(fieldName))
    {
        fieldNameCopy.append(fieldName);
        fieldName = fieldNameCopy.c_str();
    }
    if (!tree.SetTypeString(destination, typeName) || !tree.SetNameString(destination, fieldName))
        return false;

    const TypeTreeNode& from = source.GetNode();
    TypeTreeNode& to = tree.GetNode(destination.GetNodeIndex());
    to.m_ByteSize = from.m_ByteSize;
    to.m_Index = from.m_Index;
    to.m_IsArray = from.m_IsArray;
    to.m_Version = from.m_Version;
    to.m_MetaFlag = from.m_MetaFlag;
    return true;
}

void AssignTypeTreeIndexesAndByteSizes(TypeTree& tree, const TypeTreeIterator& node, std::int32_t& counter)
{
    TypeTreeNode& data = tree.GetNode(node.GetNodeIndex());
    data.m_Index = counter++;
    TypeTreeIterator child = node.FirstChild();
    if (child.IsNull())
        return;

    data.m_ByteSize = 0;
    bool variableSize = false;
    for (; !child.IsNull(); child = child.Next())
    {
        AssignTypeTreeIndexesAndByteSizes(tree, child, counter);
        const std::int32_t childSize = child.GetNode().m_ByteSize;
        if (childSize == -1)
            variableSize = true;
        else if (!variableSize)
            data.m_ByteSize += childSize;
    }
    if (variableSize || data.m_IsArray != 0)
        data.m_ByteSize = -1;
}
