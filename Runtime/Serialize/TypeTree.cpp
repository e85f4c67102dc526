#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Serialize/CommonString.h"

namespace
{
const char* const kEmptyCommonText = kCommonStringBlock + kCommonStringBlockSize - 1;

TypeTreeNode FreshNode(std::uint8_t depth)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Depth = depth;
    node.m_IsArray = 0;
    node.m_Type = 0;
    node.m_Name = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}
} // namespace

const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->GetNode(m_NodeIndex);
}

TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    const int next = m_NodeIndex + 1;
    if (next >= m_Tree->GetNodeCount())
        return TypeTreeIterator();
    if (m_Tree->GetNode(next).m_Depth != GetNode().m_Depth + 1)
        return TypeTreeIterator();
    return TypeTreeIterator(m_Tree, next);
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    const int depth = GetNode().m_Depth;
    const int count = m_Tree->GetNodeCount();
    for (int i = m_NodeIndex + 1; i < count; ++i)
    {
        const int d = m_Tree->GetNode(i).m_Depth;
        if (d == depth)
            return TypeTreeIterator(m_Tree, i);
        if (d < depth)
            break;
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    const int depth = GetNode().m_Depth;
    for (int i = m_NodeIndex - 1; i >= 0; --i)
    {
        if (m_Tree->GetNode(i).m_Depth + 1 == depth)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::LastSibling() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

const char* TypeTreeIterator::Type() const
{
    return m_Tree->GetText(GetNode().m_Type);
}

const char* TypeTreeIterator::Name() const
{
    return m_Tree->GetText(GetNode().m_Name);
}

std::int32_t TypeTreeIterator::ByteOffset() const
{
    const dynamic_array<std::int32_t>& offsets = m_Tree->GetByteOffsets();
    if (static_cast<size_t>(m_NodeIndex) < offsets.size())
        return offsets[static_cast<size_t>(m_NodeIndex)];
    return -1;
}

TypeTreeIterator TypeTreeIterator::FindChildByPath(const char* path) const
{
    if (path == nullptr)
        return TypeTreeIterator();
    TypeTreeIterator node = *this;
    const char* component = path;
    while (true)
    {
        const char* dot = std::strchr(component, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - component) : std::strlen(component);
        TypeTreeIterator match;
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        {
            const char* name = child.Name();
            if (std::strncmp(name, component, length) == 0 && name[length] == '\0')
            {
                match = child;
                break;
            }
        }
        if (match.IsNull() || dot == nullptr)
            return match;
        node = match;
        component = dot + 1;
    }
}

TypeTree::TypeTree(MemLabelIdentifier label)
    : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label), m_Label(label)
{
    m_Nodes.push_back(FreshNode(0));
}

void TypeTree::ResetToRoot()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    m_Nodes.push_back(FreshNode(0));
}

bool TypeTree::AddChildNode(int parentNode)
{
    const std::uint8_t parentDepth = GetNode(parentNode).m_Depth;
    if (parentDepth == UINT8_MAX)
        return false;
    return m_Nodes.push_back(FreshNode(static_cast<std::uint8_t>(parentDepth + 1)));
}

TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    if (!AddChildNode(parent.GetNodeIndex()))
        return TypeTreeIterator();
    return TypeTreeIterator(this, GetNodeCount() - 1);
}

bool TypeTree::StoreString(const char* text, std::int32_t& encodedOffset)
{
    if (const char* common = FindCommonString(text))
    {
        encodedOffset = static_cast<std::int32_t>(static_cast<std::uint32_t>(common - kCommonStringBlock) |
                                                  kCommonStringOffsetBit);
        return true;
    }
    const size_t size = m_StringBuffer.size();
    const size_t length = std::strlen(text);
    for (size_t start = 0; start < size;)
    {
        const char* entry = m_StringBuffer.data() + start;
        const size_t entryLength = strnlen(entry, size - start);
        if (entryLength == length && std::memcmp(entry, text, length) == 0)
        {
            encodedOffset = static_cast<std::int32_t>(start);
            return true;
        }
        start += entryLength + 1;
    }
    // Offsets without bit 31 must stay below it.
    if (size + length + 1 > kCommonStringOffsetBit)
        return false;
    if (m_StringBuffer.insert(m_StringBuffer.end(), text, text + length + 1) == nullptr)
        return false;
    encodedOffset = static_cast<std::int32_t>(size);
    return true;
}

bool TypeTree::SetTypeString(const TypeTreeIterator& node, const char* text)
{
    return StoreString(text, GetNode(node.GetNodeIndex()).m_Type);
}

bool TypeTree::SetNameString(const TypeTreeIterator& node, const char* text)
{
    return StoreString(text, GetNode(node.GetNodeIndex()).m_Name);
}

bool TypeTree::SetByteOffset(const TypeTreeIterator& node, std::int32_t value)
{
    const size_t index = static_cast<size_t>(node.GetNodeIndex());
    if (m_ByteOffsets.size() <= index && !m_ByteOffsets.resize(index + 1, -1))
        return false;
    m_ByteOffsets[index] = value;
    return true;
}

const char* TypeTree::GetText(std::int32_t encodedOffset) const
{
    const std::uint32_t bits = static_cast<std::uint32_t>(encodedOffset);
    if ((bits & kCommonStringOffsetBit) != 0)
    {
        const std::uint32_t offset = bits & ~kCommonStringOffsetBit;
        return offset < kCommonStringBlockSize ? kCommonStringBlock + offset : kEmptyCommonText;
    }
    // A fresh node's offset 0 in an empty buffer, or a stray offset, reads as empty text. Entries
    // of the buffer always end with their NUL, so the text never runs past it.
    return bits < m_StringBuffer.size() ? m_StringBuffer.data() + bits : kEmptyCommonText;
}

bool TypeTree::IsValidStoredTree() const
{
    const size_t count = m_Nodes.size();
    if (count == 0 || m_Nodes[0].m_Depth != 0)
        return false;
    if (!m_StringBuffer.empty() && m_StringBuffer.back() != '\0')
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const TypeTreeNode& node = m_Nodes[i];
        if (i > 0 && (node.m_Depth == 0 || node.m_Depth > m_Nodes[i - 1].m_Depth + 1))
            return false;
        for (const std::int32_t encoded : {node.m_Type, node.m_Name})
        {
            const std::uint32_t bits = static_cast<std::uint32_t>(encoded);
            const bool inside = (bits & kCommonStringOffsetBit) != 0
                                    ? (bits & ~kCommonStringOffsetBit) < kCommonStringBlockSize
                                    : bits < m_StringBuffer.size();
            if (!inside)
                return false;
        }
    }
    for (size_t i = 0; i < count; ++i)
    {
        if (m_Nodes[i].m_IsArray == 0)
            continue;
        const TypeTreeIterator sizeNode = TypeTreeIterator(this, static_cast<int>(i)).FirstChild();
        if (sizeNode.IsNull() || std::strcmp(sizeNode.Name(), "size") != 0)
            return false;
        const TypeTreeIterator element = sizeNode.Next();
        if (element.IsNull() || !element.Next().IsNull())
            return false;
    }
    return true;
}
