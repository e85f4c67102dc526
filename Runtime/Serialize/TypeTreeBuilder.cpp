#include "Runtime/Serialize/TypeTreeBuilder.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
// The field's offset from base as a 32-bit value when it lies in [base, base + size), else -1.
std::int32_t OffsetInRange(const void* field, const char* base, std::int32_t size)
{
    if (base == nullptr || size <= 0)
        return -1;
    const std::int32_t offset = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(field) -
                                                          reinterpret_cast<std::uintptr_t>(base));
    return offset >= 0 && offset < size ? offset : -1;
}
} // namespace

TypeTreeBuilder::TypeTreeBuilder(TypeTree& tree, TransferFlags flags, const void* objectAddress,
                                 std::int32_t objectSize)
    : m_Tree(&tree), m_ObjectAddress(static_cast<const char*>(objectAddress)), m_ObjectSize(objectSize),
      m_SecondaryAddress(nullptr), m_SecondarySize(0), m_NextIndex(0), m_UnrecordedDepth(0), m_Failed(false)
{
    ResetBase(flags);
}

void TypeTreeBuilder::SetSecondaryRange(const void* address, std::int32_t size)
{
    m_SecondaryAddress = static_cast<const char*>(address);
    m_SecondarySize = size;
}

void TypeTreeBuilder::Fail()
{
    if (!m_Failed)
        ErrorString("The type tree could not grow; its layout description is incomplete");
    m_Failed = true;
}

void TypeTreeBuilder::BeginTransfer(const char* name, const char* typeName, const void* fieldAddress,
                                    TransferMetaFlags metaFlags)
{
    if (m_UnrecordedDepth > 0)
    {
        ++m_UnrecordedDepth;
        return;
    }
    TypeTreeIterator node;
    TransferMetaFlags flags = metaFlags;
    if (m_Current.IsNull())
        node = m_Tree->Root();
    else
    {
        flags = (metaFlags | m_Current.GetNode().m_MetaFlag) & ~TransferMetaFlags(kMetaFlagAnyChildAligns);
        node = m_Tree->AddChild(m_Current);
        if (node.IsNull())
        {
            Fail();
            m_UnrecordedDepth = 1;
            return;
        }
    }
    if (!m_Tree->SetTypeString(node, typeName) || !m_Tree->SetNameString(node, name))
        Fail();

    TypeTreeNode& stored = m_Tree->GetNode(node.GetNodeIndex());
    stored.m_ByteSize = 0;
    stored.m_MetaFlag = flags;
    if ((flags & kMetaFlagNoIndexWhenRequested) != 0 && NeedsFlag(kTransferSkipIndexOfUnindexedFields))
        stored.m_Index = -1;
    else
        stored.m_Index = m_NextIndex++;

    if (fieldAddress != nullptr && m_ObjectAddress != nullptr)
    {
        std::int32_t offset = OffsetInRange(fieldAddress, m_ObjectAddress, m_ObjectSize);
        if (offset < 0)
        {
            offset = OffsetInRange(fieldAddress, m_SecondaryAddress, m_SecondarySize);
            if (offset >= 0)
                offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(offset) | 0x80000000u);
        }
        if (offset != -1 && !m_Tree->SetByteOffset(node, offset))
            Fail();
    }
    m_Current = node;
}

TypeTreeIterator TypeTreeBuilder::EndTransfer()
{
    if (m_UnrecordedDepth > 0)
    {
        --m_UnrecordedDepth;
        return m_Current;
    }
    if (m_Current.IsNull())
        return m_Current;
    const TypeTreeIterator child = m_Current;
    m_Current = child.Parent();
    if (m_Current.IsNull())
        return m_Current;
    const TypeTreeNode& ended = child.GetNode();
    TypeTreeNode& parent = m_Tree->GetNode(m_Current.GetNodeIndex());
    parent.m_ByteSize =
        parent.m_ByteSize == -1 || ended.m_ByteSize == -1 ? -1 : parent.m_ByteSize + ended.m_ByteSize;
    if ((ended.m_MetaFlag & kMetaFlagAnyChildAligns) != 0)
        parent.m_MetaFlag |= kMetaFlagAnyChildAligns;
    return m_Current;
}

void TypeTreeBuilder::BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress,
                                         TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    if (m_UnrecordedDepth == 0)
        m_Tree->GetNode(m_Current.GetNodeIndex()).m_IsArray = 1;
    BeginTransfer("size", "int", sizeAddress, kNoMetaFlags);
    SetActiveByteSize(4);
    EndTransfer();
}

void TypeTreeBuilder::EndArrayTransfer()
{
    SetActiveByteSize(-1);
    EndTransfer();
}

void TypeTreeBuilder::SetActiveByteSize(std::int32_t size)
{
    if (m_UnrecordedDepth == 0 && !m_Current.IsNull())
        m_Tree->GetNode(m_Current.GetNodeIndex()).m_ByteSize = size;
}

void TypeTreeBuilder::SetVersion(int version)
{
    if (m_UnrecordedDepth == 0 && !m_Current.IsNull())
        m_Tree->GetNode(m_Current.GetNodeIndex()).m_Version = static_cast<std::int16_t>(version);
}

void TypeTreeBuilder::Align()
{
    if (m_UnrecordedDepth > 0 || m_Current.IsNull())
        return;
    const TypeTreeIterator firstChild = m_Current.FirstChild();
    if (firstChild.IsNull())
        return;
    m_Tree->GetNode(firstChild.LastSibling().GetNodeIndex()).m_MetaFlag |= kMetaFlagAlignBytes;
    m_Tree->GetNode(m_Current.GetNodeIndex()).m_MetaFlag |= kMetaFlagAnyChildAligns;
}

void TypeTreeBuilder::TransferTypelessDataHeader(std::int32_t* size, const char* name,
                                                 TransferMetaFlags metaFlags)
{
    BeginTransfer(name, "TypelessData", nullptr, metaFlags);
    if (m_UnrecordedDepth == 0)
        m_Tree->GetNode(m_Current.GetNodeIndex()).m_IsArray = 1;
    BeginTransfer("size", "int", size, kNoMetaFlags);
    SetActiveByteSize(4);
    EndTransfer();
    BeginTransfer("data", "UInt8", nullptr, metaFlags);
    SetActiveByteSize(1);
    EndTransfer();
    SetActiveByteSize(-1);
    EndTransfer();
    Align();
}

void TypeTreeBuilder::TransferStreamingInfo(const char* name, StreamingInfo& info)
{
    BeginTransfer(name, "StreamingInfo", &info, kNoMetaFlags);
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    EndTransfer();
}
