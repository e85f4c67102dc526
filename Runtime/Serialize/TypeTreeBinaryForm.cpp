// The stored forms of a type tree: the blob (node array and string buffer as they lie in memory)
// and the older recursive form (one record per node, names as text, children after their parent).

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/CommonString.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
const char kInvalidHeaderMessage[] = "Fatal error while reading file. Header is invalid!";

// Records of the recursive form nest at most this deep (the root's record is level 1) and a node
// has at most this many children.
constexpr int kMaxRecursiveLevels = 50;
constexpr std::int32_t kMaxRecursiveChildren = 5000;

void SwapNode(TypeTreeNode& node)
{
    SwapEndianBytes(node.m_Version);
    SwapEndianBytes(node.m_Type);
    SwapEndianBytes(node.m_Name);
    SwapEndianBytes(node.m_ByteSize);
    SwapEndianBytes(node.m_Index);
    SwapEndianBytes(node.m_MetaFlag);
}

template <typename T>
bool ReadScalar(const std::uint8_t*& cursor, const std::uint8_t* end, bool swapped, T& value)
{
    if (static_cast<size_t>(end - cursor) < sizeof(T))
        return false;
    std::memcpy(&value, cursor, sizeof(T));
    cursor += sizeof(T);
    if (swapped)
        SwapEndianBytes(value);
    return true;
}

// A NUL-terminated text that must end before end; cursor moves past its NUL.
const char* ReadText(const std::uint8_t*& cursor, const std::uint8_t* end)
{
    const void* nul = std::memchr(cursor, '\0', static_cast<size_t>(end - cursor));
    if (nul == nullptr)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(cursor);
    cursor = static_cast<const std::uint8_t*>(nul) + 1;
    return text;
}
} // namespace

bool TypeTree::ReadFromFile(const std::uint8_t*& cursor, const std::uint8_t* end, int formatVersion,
                            bool swapped)
{
    if (cursor == nullptr || end < cursor)
        return false;
    if (formatVersion == 10 || formatVersion >= 12)
        return ReadBlob(cursor, end, swapped);
    ResetToRoot();
    if (!ReadRecursiveNode(0, cursor, end, formatVersion, swapped, 1))
        return false;
    if (!IsValidStoredTree())
    {
        ErrorString(kInvalidHeaderMessage);
        return false;
    }
    return true;
}

bool TypeTree::ReadBlob(const std::uint8_t*& cursor, const std::uint8_t* end, bool swapped)
{
    const std::uint8_t* start = cursor;
    std::uint32_t nodeCount = 0;
    std::uint32_t stringSize = 0;
    if (!ReadScalar(cursor, end, swapped, nodeCount) || !ReadScalar(cursor, end, swapped, stringSize))
    {
        cursor = start;
        return false;
    }
    // 64-bit sum: counts near 2^32 must not wrap around to a small total.
    const std::uint64_t total =
        8u + std::uint64_t(nodeCount) * sizeof(TypeTreeNode) + std::uint64_t(stringSize);
    if (total > static_cast<std::uint64_t>(end - start))
    {
        cursor = start;
        return false;
    }
    m_ByteOffsets.clear();
    if (!m_Nodes.resize(nodeCount) || !m_StringBuffer.resize(stringSize))
    {
        ResetToRoot();
        ErrorString("Out of memory while reading a stored type tree");
        return false;
    }
    if (nodeCount != 0)
        std::memcpy(m_Nodes.data(), cursor, size_t(nodeCount) * sizeof(TypeTreeNode));
    cursor += size_t(nodeCount) * sizeof(TypeTreeNode);
    if (stringSize != 0)
        std::memcpy(m_StringBuffer.data(), cursor, stringSize);
    cursor += stringSize;
    if (swapped)
    {
        for (TypeTreeNode& node : m_Nodes)
            SwapNode(node);
    }
    if (!IsValidStoredTree())
    {
        // Nothing may walk a tree whose depths or names point nowhere.
        ResetToRoot();
        ErrorString(kInvalidHeaderMessage);
        return false;
    }
    return true;
}

bool TypeTree::ReadRecursiveNode(int nodeIndex, const std::uint8_t*& cursor, const std::uint8_t* end,
                                 int formatVersion, bool swapped, int level)
{
    const TypeTreeIterator node(this, nodeIndex);
    const char* type = ReadText(cursor, end);
    if (type == nullptr)
    {
        ErrorString(kInvalidHeaderMessage);
        return false;
    }
    // Old files name the 32-bit integers by their sized names.
    if (std::strcmp(type, "SInt32") == 0)
        type = "int";
    else if (std::strcmp(type, "UInt32") == 0)
        type = "unsigned int";
    const char* name = ReadText(cursor, end);
    if (name == nullptr || !SetTypeString(node, type) || !SetNameString(node, name))
    {
        ErrorString(kInvalidHeaderMessage);
        return false;
    }

    std::int32_t byteSize = 0;
    std::int32_t index = -1;
    std::int32_t isArray = 0;
    std::int32_t version = 1;
    std::uint32_t metaFlags = 0;
    std::int32_t ignored = 0;
    bool ok = ReadScalar(cursor, end, swapped, byteSize);
    if (ok && formatVersion == 2)
        ok = ReadScalar(cursor, end, swapped, ignored);
    if (ok && formatVersion == 3)
        ok = ReadScalar(cursor, end, swapped, isArray) && ReadScalar(cursor, end, swapped, version);
    else if (ok)
        ok = ReadScalar(cursor, end, swapped, index) && ReadScalar(cursor, end, swapped, isArray) &&
             ReadScalar(cursor, end, swapped, version) && ReadScalar(cursor, end, swapped, metaFlags);
    std::int32_t childCount = 0;
    if (ok)
        ok = ReadScalar(cursor, end, swapped, childCount);
    if (!ok || level > kMaxRecursiveLevels || childCount < 0 || childCount > kMaxRecursiveChildren)
    {
        ErrorString(kInvalidHeaderMessage);
        return false;
    }
    TypeTreeNode& stored = GetNode(nodeIndex);
    stored.m_ByteSize = byteSize;
    stored.m_Index = index;
    stored.m_IsArray = static_cast<std::uint8_t>(isArray & 0xFF);
    stored.m_Version = static_cast<std::int16_t>(version & 0xFFFF);
    stored.m_MetaFlag = metaFlags;

    for (std::int32_t i = 0; i < childCount; ++i)
    {
        if (!AddChildNode(nodeIndex))
        {
            ErrorString(kInvalidHeaderMessage);
            return false;
        }
        if (!ReadRecursiveNode(GetNodeCount() - 1, cursor, end, formatVersion, swapped, level + 1))
            return false;
    }
    return true;
}

bool TypeTree::WriteBlob(dynamic_array<std::uint8_t>& out, bool swapped) const
{
    const std::uint32_t nodeCount = static_cast<std::uint32_t>(m_Nodes.size());
    const std::uint32_t stringSize = static_cast<std::uint32_t>(m_StringBuffer.size());
    const size_t nodeBytes = size_t(nodeCount) * sizeof(TypeTreeNode);
    const size_t start = out.size();
    if (!out.resize(start + 8 + nodeBytes + stringSize))
        return false;
    std::uint8_t* cursor = out.data() + start;
    std::uint32_t counts[2] = {nodeCount, stringSize};
    if (swapped)
    {
        SwapEndianBytes(counts[0]);
        SwapEndianBytes(counts[1]);
    }
    std::memcpy(cursor, counts, 8);
    cursor += 8;
    for (const TypeTreeNode& node : m_Nodes)
    {
        TypeTreeNode stored = node;
        if (swapped)
            SwapNode(stored);
        std::memcpy(cursor, &stored, sizeof(stored));
        cursor += sizeof(stored);
    }
    if (stringSize != 0)
        std::memcpy(cursor, m_StringBuffer.data(), stringSize);
    return true;
}
