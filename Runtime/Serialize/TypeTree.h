#pragma once
// TypeTree: the serialized layout of one type as a flat array of field nodes in depth-first order;
// parent, child and sibling relations follow from each node's depth alone. Names are 32-bit
// offsets: bit 31 set addresses the shared common-name block, clear addresses the tree's own
// string buffer. Nodes are only ever appended, so callers keep depth-first order by adding
// children to the last node or one of its ancestors. A tree is used by one thread at a time.
//
// TypeTreeIterator names one node of a tree; the null iterator (no tree) ends every search.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"

// The same 24 bytes in memory and in the blob form of serialized files.
struct TypeTreeNode
{
    std::int16_t m_Version;   // layout version of the field, 1 unless the body sets one
    std::uint8_t m_Depth;     // 0 for the root, the parent's depth + 1 below it
    std::uint8_t m_IsArray;   // 1 for an array node: children "size", then one element
    std::int32_t m_Type;      // encoded offset of the type name
    std::int32_t m_Name;      // encoded offset of the field name
    std::int32_t m_ByteSize;  // data size in bytes, -1 when variable
    std::int32_t m_Index;     // running number in build order, -1 for none
    std::uint32_t m_MetaFlag; // meta flags (TransferFlags.h)
};
static_assert(sizeof(TypeTreeNode) == 24, "the node is stored in files as it is in memory");

class TypeTree;

class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_NodeIndex(0) {}
    TypeTreeIterator(const TypeTree* tree, int nodeIndex) : m_Tree(tree), m_NodeIndex(nodeIndex) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    int GetNodeIndex() const { return m_NodeIndex; }
    const TypeTreeNode& GetNode() const;

    // The next node when it lies one level deeper, else null.
    TypeTreeIterator FirstChild() const;
    // The next node of the same parent, else null.
    TypeTreeIterator Next() const;
    // Null for the root.
    TypeTreeIterator Parent() const;
    // The last node reached by Next; the node itself when it has no next sibling.
    TypeTreeIterator LastSibling() const;

    const char* Type() const;
    const char* Name() const;
    // Offset of the node's field in the described object, -1 when none was recorded.
    std::int32_t ByteOffset() const;
    // Follows field names joined by '.' through the children, matching each name exactly.
    TypeTreeIterator FindChildByPath(const char* path) const;

    bool operator==(const TypeTreeIterator& other) const
    {
        return m_Tree == other.m_Tree && (m_Tree == nullptr || m_NodeIndex == other.m_NodeIndex);
    }
    bool operator!=(const TypeTreeIterator& other) const { return !(*this == other); }

private:
    const TypeTree* m_Tree;
    int m_NodeIndex;
};

class TypeTree
{
public:
    // Starts with the one root node {version 1, depth 0, byte size -1, index -1}.
    explicit TypeTree(MemLabelIdentifier label = kMemTypeTree);

    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }
    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }

    int GetNodeCount() const { return static_cast<int>(m_Nodes.size()); }
    TypeTreeNode& GetNode(int nodeIndex) { return m_Nodes[static_cast<size_t>(nodeIndex)]; }
    const TypeTreeNode& GetNode(int nodeIndex) const { return m_Nodes[static_cast<size_t>(nodeIndex)]; }
    const dynamic_array<TypeTreeNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<char>& GetStringBuffer() const { return m_StringBuffer; }
    const dynamic_array<std::int32_t>& GetByteOffsets() const { return m_ByteOffsets; }

    // Appends a fresh node one level below parentNode. False when memory ran out or the parent
    // already lies at the deepest level a node can record (255).
    bool AddChildNode(int parentNode);
    // As AddChildNode; the new node's iterator, or null on failure.
    TypeTreeIterator AddChild(const TypeTreeIterator& parent);

    // Store the text's offset as the node's type or field name: a common name by its block offset
    // with bit 31, else the start of an equal entry of the string buffer, else a new entry. False
    // when the buffer could not grow.
    bool SetTypeString(const TypeTreeIterator& node, const char* text);
    bool SetNameString(const TypeTreeIterator& node, const char* text);

    // Records the node's byte offset; entries added before it read -1.
    bool SetByteOffset(const TypeTreeIterator& node, std::int32_t value);

    // The text an encoded name offset addresses. An offset outside the common block or the string
    // buffer reads as the empty text.
    const char* GetText(std::int32_t encodedOffset) const;

    // Reads one stored tree at cursor into this tree, replacing its contents, and moves cursor past
    // it: the blob form for format versions 10 and 12 and above, else the recursive form; swapped
    // for big-endian files. The tree read is checked (IsValidStoredTree). A blob longer than the
    // bytes left fails silently and changes nothing; any other damage (texts or fields past end,
    // nesting beyond 50 levels, more than 5,000 children, a failed shape check) is reported as an
    // invalid header. After a failure the tree must be discarded and cursor lies somewhere inside
    // the stored bytes.
    bool ReadFromFile(const std::uint8_t*& cursor, const std::uint8_t* end, int formatVersion, bool swapped);

    // Appends the blob form to out, byte-swapped when asked. False when out could not grow.
    bool WriteBlob(dynamic_array<std::uint8_t>& out, bool swapped) const;

    // The shape checks a tree from a file must pass before anything walks it: a root of depth 0
    // with every later node at depth 1 or more and at most one level below its predecessor; every
    // name offset inside the common block or the string buffer, which ends with its NUL; every
    // array node with exactly two children, the first named "size".
    bool IsValidStoredTree() const;

private:
    friend class TypeTreeIterator;

    bool StoreString(const char* text, std::int32_t& encodedOffset);
    void ResetToRoot();
    bool ReadBlob(const std::uint8_t*& cursor, const std::uint8_t* end, bool swapped);
    bool ReadRecursiveNode(int nodeIndex, const std::uint8_t*& cursor, const std::uint8_t* end,
                           int formatVersion, bool swapped, int level);

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<std::int32_t> m_ByteOffsets;
    MemLabelIdentifier m_Label;
};
