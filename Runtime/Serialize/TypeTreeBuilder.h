#pragma once
// TypeTreeBuilder runs a Transfer body to build the TypeTree of its current layout: one node per
// named field with its type name, name, data size, version, running index and meta flags, and,
// for fields inside the described object (or a second memory range, such as a script instance),
// the field's byte offset. A composite node's byte size is the sum of its fields' data sizes
// (padding never counts) or -1 when anything below it is variable-sized; meta flag 0x8000 marks
// every ancestor of a field the body aligned after.
//
// One builder fills one fresh tree (a single root node) from one run of a body whose root field
// is "Base" typed with the class name; the tree belongs to the starter. One thread uses it. If the
// tree cannot grow (out of memory, or nesting deeper than a node can record) the build reports it
// once, goes on without adding nodes, and HasFailed tells the starter to discard the tree.

#include <cstdint>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeBuilder : public TransferBase
{
public:
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }

    TypeTreeBuilder(TypeTree& tree, TransferFlags flags, const void* objectAddress, std::int32_t objectSize);
    TypeTreeBuilder(const TypeTreeBuilder&) = delete;
    TypeTreeBuilder& operator=(const TypeTreeBuilder&) = delete;

    // Fields inside [address, address + size) get their offset there with bit 31 set.
    void SetSecondaryRange(const void* address, std::int32_t size);

    // Opens a node for a field below the current one (or the root when none is open) and makes it
    // current. Meta flags are inherited from the parent, except 0x8000.
    void BeginTransfer(const char* name, const char* typeName, const void* fieldAddress,
                       TransferMetaFlags metaFlags);
    // Closes the current node, folds its size and alignment mark into its parent and makes the
    // parent current; the parent is returned (null after the root).
    TypeTreeIterator EndTransfer();
    // Opens name : typeName as an array node holding "size" : "int"; the body then transfers one
    // element as "data" and calls EndArrayTransfer.
    void BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress,
                            TransferMetaFlags metaFlags);
    void EndArrayTransfer();

    // The current node (null before the root is begun and after it ended).
    TypeTreeIterator GetActiveNode() const { return m_Current; }
    bool HasFailed() const { return m_Failed; }

    template <typename T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template <typename T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoMetaFlags)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template <typename T>
    void TransferBasicData(T&)
    {
        SetActiveByteSize(static_cast<std::int32_t>(sizeof(T)));
    }

    void SetVersion(int version);
    // Marks the last field of the current node as followed by padding.
    void Align();

    // One element stands for all: it is a default value, so it records no byte offset.
    template <typename Container>
    void TransferArray(Container& data, TransferMetaFlags metaFlags = kNoMetaFlags)
    {
        using Element = typename Container::value_type;
        std::int32_t size = static_cast<std::int32_t>(data.size());
        BeginArrayTransfer("Array", "Array", &size, metaFlags);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    // name : "TypelessData" holding "size" : "int" and "data" : "UInt8", then Align.
    void TransferTypelessDataHeader(std::int32_t* size, const char* name, TransferMetaFlags metaFlags);
    // The bytes of a typeless block add nothing to the tree.
    void TransferTypelessData(std::int32_t, const void*) {}

    // name : "StreamingInfo" holding "offset", "size" and the string "path".
    void TransferStreamingInfo(const char* name, StreamingInfo& info);

private:
    void SetActiveByteSize(std::int32_t size);
    void Fail();

    TypeTree* m_Tree;
    TypeTreeIterator m_Current;
    const char* m_ObjectAddress;
    std::int32_t m_ObjectSize;
    const char* m_SecondaryAddress;
    std::int32_t m_SecondarySize;
    std::int32_t m_NextIndex;
    // Fields opened while the tree could not grow; their ends close nothing.
    std::int32_t m_UnrecordedDepth;
    bool m_Failed;
};
