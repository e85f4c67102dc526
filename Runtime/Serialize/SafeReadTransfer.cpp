#include "Runtime/Serialize/SafeReadTransfer.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/ConstantString.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferConverters.h"

namespace
{
constexpr size_t kReservedStackEntries = 64;

// Names stored once in the common block are equal exactly when their pointers are.
bool NamesEqual(const char* a, const char* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    if (IsCommonString(a) && IsCommonString(b))
        return false;
    return std::strcmp(a, b) == 0;
}

bool InSet(const RenamedFieldSet* set, const char* name)
{
    return set != nullptr && set->find(name) != set->end();
}
} // namespace

SafeReadTransfer::SafeReadTransfer()
    : m_MemLabel(kMemTempAlloc), m_ObjectStart(0), m_ObjectEnd(0), m_Fields(kMemTempAlloc),
      m_Arrays(kMemTempAlloc), m_TransferRenameMap(nullptr), m_RawPosition(0), m_DidReadLastField(false),
      m_Failed(true)
{
    m_Fields.reserve(kReservedStackEntries);
    m_Arrays.reserve(kReservedStackEntries);
}

SafeReadTransfer::~SafeReadTransfer() = default;

bool SafeReadTransfer::BeginObject(const TypeTreeIterator& storedRoot, std::uint64_t objectStart,
                                   std::uint64_t byteSize, TransferFlags flags, MemLabelIdentifier label)
{
    ResetBase(flags);
    m_MemLabel = label;
    m_Cache.Init();
    m_ObjectStart = objectStart;
    m_ObjectEnd = byteSize <= UINT64_MAX - objectStart ? objectStart + byteSize : UINT64_MAX;
    m_StoredRoot = storedRoot;
    m_Fields.clear();
    m_Arrays.clear();
    m_TransferRenameMap = nullptr;
    m_RawPosition = objectStart;
    m_DidReadLastField = false;
    m_Failed = false;
    // Everything below walks the tree by depths and names: it must be sound first.
    if (storedRoot.IsNull() || !storedRoot.GetTree()->IsValidStoredTree())
    {
        ErrorString("The stored type tree of the serialized object is invalid; its data is not read.");
        m_Failed = true;
        return false;
    }
    return true;
}

void SafeReadTransfer::Bind(CacheReaderBase& cacher)
{
    m_Cache.Bind(cacher, m_ObjectStart, m_ObjectEnd - m_ObjectStart);
}

void SafeReadTransfer::MarkCorrupted()
{
    if (m_Failed)
        return;
    m_Failed = true;
    // Seeking past the range makes the cursor report the data as corrupted (once per binding)
    // and give zeros from now on.
    if (m_ObjectEnd != UINT64_MAX)
        m_Cache.Seek(m_ObjectEnd + 1);
}

bool SafeReadTransfer::AcceptCount(std::int32_t count, std::uint64_t minimalSize, std::uint64_t position)
{
    if (count == 0)
        return true;
    if (count > 0 && static_cast<std::uint64_t>(count) * minimalSize <= BytesLeftAfter(position))
        return true;
    MarkCorrupted();
    return false;
}

void SafeReadTransfer::ReadAt(std::uint64_t position, void* destination, std::uint64_t size)
{
    if (m_Failed || position < m_ObjectStart || size > BytesLeftAfter(position))
    {
        MarkCorrupted();
        std::memset(destination, 0, size);
        return;
    }
    m_Cache.Seek(position);
    if (m_Cache.IsOutOfBounds())
    {
        std::memset(destination, 0, size);
        return;
    }
    m_Cache.Read(destination, size);
}

void SafeReadTransfer::ReadCurrentField(void* destination, std::uint64_t size)
{
    if (m_Fields.empty())
    {
        std::memset(destination, 0, size);
        return;
    }
    ReadAt(m_Fields.back().dataPosition, destination, size);
}

bool SafeReadTransfer::IsFixedSize(const TypeTreeNode& node)
{
    return node.m_ByteSize >= 0 && (node.m_MetaFlag & (kMetaFlagAlignBytes | kMetaFlagAnyChildAligns)) == 0;
}

bool SafeReadTransfer::SkipData(const TypeTreeIterator& node, std::uint64_t& position)
{
    if (m_Failed)
        return false;
    const TypeTreeNode& stored = node.GetNode();
    if (stored.m_ByteSize != -1 && (stored.m_MetaFlag & kMetaFlagAnyChildAligns) == 0)
    {
        if (stored.m_ByteSize < 0 || static_cast<std::uint64_t>(stored.m_ByteSize) > BytesLeftAfter(position))
        {
            MarkCorrupted();
            return false;
        }
        position += static_cast<std::uint64_t>(stored.m_ByteSize);
    }
    else if (stored.m_IsArray != 0)
    {
        std::int32_t count = 0;
        ReadAt(position, &count, sizeof(count));
        if (NeedsFlag(kTransferSwapEndianess))
            SwapEndianBytes(count);
        if (m_Failed)
            return false;
        position += sizeof(count);
        // The stored tree's shape was checked: "size" is followed by the one element node.
        const TypeTreeIterator element = node.FirstChild().Next();
        const TypeTreeNode& elementNode = element.GetNode();
        if (IsFixedSize(elementNode))
        {
            if (!AcceptCount(count, static_cast<std::uint64_t>(elementNode.m_ByteSize), position))
                return false;
            position +=
                static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(elementNode.m_ByteSize);
        }
        else
        {
            // Element by element; the count is bounded by the bytes left so the walk ends soon.
            if (!AcceptCount(count, 1, position))
                return false;
            for (std::int32_t i = 0; i < count; ++i)
            {
                if (!SkipData(element, position))
                    return false;
            }
        }
    }
    else
    {
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        {
            if (!SkipData(child, position))
                return false;
        }
    }
    if ((stored.m_MetaFlag & kMetaFlagAlignBytes) != 0)
        position = (position + 3) & ~std::uint64_t(3);
    if (position > m_ObjectEnd)
    {
        MarkCorrupted();
        return false;
    }
    return true;
}

void SafeReadTransfer::PushField(const TypeTreeIterator& node, const char* typeName, std::uint64_t position)
{
    FieldState state;
    state.node = node;
    state.newTypeName = typeName;
    state.dataPosition = position;
    state.expectedVersion = 1;
    state.scanPosition = position;
    state.scanChild = node.FirstChild();
    m_Fields.push_back(state);
}

int SafeReadTransfer::BeginField(const char* name, const char* typeName, ConversionFunction** converter,
                                 bool allowTypeMismatch)
{
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastField = false;
    if (m_Failed)
        return kFieldAbsent;

    if (m_Fields.empty())
    {
        if (!NamesEqual(m_StoredRoot.Name(), name))
            ErrorString("name != m_OldBaseType.Name()");
        PushField(m_StoredRoot, typeName, m_ObjectStart);
        return kFieldVariable;
    }

    FieldState& current = m_Fields.back();
    TypeTreeIterator child = current.scanChild;
    std::uint64_t position = current.scanPosition;
    const TypeTreeIterator firstPassStart = child;
    bool found = false;
    for (; !child.IsNull(); child = child.Next())
    {
        if (NamesEqual(child.Name(), name))
        {
            found = true;
            break;
        }
        if (!SkipData(child, position))
            return kFieldAbsent;
    }
    if (!found)
    {
        const RenamedFieldSet* transferSet =
            FindRenamedFieldSet(m_TransferRenameMap, current.newTypeName, name);
        const RenamedFieldSet* globalSet =
            FindRenamedFieldSet(GetRenamedFieldMap(), current.newTypeName, name);
        const bool renamed = transferSet != nullptr || globalSet != nullptr;
        position = current.dataPosition;
        for (child = current.node.FirstChild(); !child.IsNull(); child = child.Next())
        {
            // Without old names, the first pass has already searched from its start onward.
            if (!renamed && child == firstPassStart)
                return kFieldAbsent;
            const char* storedName = child.Name();
            if (NamesEqual(storedName, name) || InSet(transferSet, storedName) ||
                InSet(globalSet, storedName))
            {
                found = true;
                break;
            }
            if (!SkipData(child, position))
                return kFieldAbsent;
        }
        if (!found)
            return kFieldAbsent;
    }

    current.scanChild = child;
    current.scanPosition = position;

    const TypeTreeNode& stored = child.GetNode();
    if (current.node.GetNode().m_IsArray != 0 && child != current.node.FirstChild())
    {
        // An element: position is where element 0 lies.
        ArrayState* array = m_Arrays.empty() ? nullptr : &m_Arrays.back();
        const std::int32_t index = array != nullptr ? array->nextIndex : 0;
        if (IsFixedSize(stored))
        {
            const std::uint64_t offset =
                static_cast<std::uint64_t>(index) * static_cast<std::uint64_t>(stored.m_ByteSize);
            if (offset > BytesLeftAfter(position))
            {
                MarkCorrupted();
                return kFieldAbsent;
            }
            position += offset;
        }
        else
        {
            std::uint64_t elementPosition = position;
            std::int32_t reached = 0;
            if (array != nullptr && index >= array->cachedIndex)
            {
                elementPosition = static_cast<std::uint64_t>(array->cachedPosition);
                reached = array->cachedIndex;
            }
            for (; reached < index; ++reached)
            {
                if (!SkipData(child, elementPosition))
                    return kFieldAbsent;
            }
            if (array != nullptr)
            {
                array->cachedIndex = index;
                array->cachedPosition = static_cast<std::int64_t>(elementPosition);
            }
            position = elementPosition;
        }
        if (array != nullptr)
            ++array->nextIndex;
    }
    if (position > m_ObjectEnd)
    {
        MarkCorrupted();
        return kFieldAbsent;
    }

    const char* storedType = child.Type();
    PushField(child, typeName, position);
    if (allowTypeMismatch || NamesEqual(storedType, typeName))
    {
        if (stored.m_ByteSize == -1)
            return kFieldVariable;
        return IsFixedSize(stored) ? kFieldFixed : kFieldVariable;
    }
    if (converter != nullptr)
        *converter = FindTypeConverter(storedType, typeName);
    return kFieldTypeDiffers;
}

void SafeReadTransfer::EndField()
{
    if (!m_Fields.empty())
        m_Fields.pop_back();
    m_DidReadLastField = true;
}

bool SafeReadTransfer::BeginArrayTransfer(const char* name, const char* typeName, std::int32_t* size)
{
    if (BeginField(name, typeName, nullptr, false) == kFieldAbsent)
        return false;
    ReadArraySize(size);
    return true;
}

void SafeReadTransfer::ReadArraySize(std::int32_t* size)
{
    ConversionFunction* converter = nullptr;
    const int result = BeginField("size", "int", &converter, false);
    if (result != kFieldAbsent)
    {
        if (result == kFieldTypeDiffers)
        {
            if (converter != nullptr)
                converter(size, *this);
        }
        else
            TransferBasicData(*size);
        EndField();
    }
    m_Arrays.push_back(ArrayState{0, -1, INT32_MAX, 0, 0});
}

std::int32_t SafeReadTransfer::AcceptArraySize(std::int32_t size)
{
    if (m_Fields.empty())
        return 0;
    // The stored element node bounds the count before anything is sized from it.
    const FieldState& arrayField = m_Fields.back();
    const TypeTreeIterator sizeNode = arrayField.node.FirstChild();
    const TypeTreeIterator elementNode = sizeNode.IsNull() ? sizeNode : sizeNode.Next();
    std::uint64_t minimalSize = 1;
    if (!elementNode.IsNull() && IsFixedSize(elementNode.GetNode()) && elementNode.GetNode().m_ByteSize > 0)
        minimalSize = static_cast<std::uint64_t>(elementNode.GetNode().m_ByteSize);
    return AcceptCount(size, minimalSize, arrayField.dataPosition + sizeof(std::int32_t)) ? size : 0;
}

int SafeReadTransfer::BeginArrayElements(const char* elementType, bool allowTypeMismatch)
{
    const int result = BeginField("data", elementType, nullptr, allowTypeMismatch);
    if (m_Arrays.empty())
    {
        if (result != kFieldAbsent)
            EndField();
        return kFieldAbsent;
    }
    ArrayState& array = m_Arrays.back();
    array.nextIndex = 0;
    if (result == kFieldFixed)
    {
        const FieldState& element = m_Fields.back();
        array.firstElementPosition = element.dataPosition;
        array.elementStride = static_cast<std::uint64_t>(element.node.GetNode().m_ByteSize);
        return result;
    }
    if (result != kFieldAbsent)
        EndField();
    return result;
}

void SafeReadTransfer::SeekElement(std::uint64_t index)
{
    if (m_Fields.empty() || m_Arrays.empty())
        return;
    ArrayState& array = m_Arrays.back();
    FieldState& element = m_Fields.back();
    element.dataPosition = array.firstElementPosition + index * array.elementStride;
    element.scanPosition = element.dataPosition;
    element.scanChild = element.node.FirstChild();
    ++array.nextIndex;
}

std::uint64_t SafeReadTransfer::GetElementByteSize() const
{
    return m_Arrays.empty() ? 0 : m_Arrays.back().elementStride;
}

void SafeReadTransfer::ReadElementBlock(void* destination, std::uint64_t count, std::uint64_t elementSize)
{
    if (m_Arrays.empty() || count == 0)
        return;
    // AcceptArraySize has kept count elements of the stored size inside the object.
    ReadAt(m_Arrays.back().firstElementPosition, destination, count * elementSize);
}

void SafeReadTransfer::EndArrayTransfer()
{
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndField();
}

void SafeReadTransfer::SetCurrentTypeName(const char* typeName)
{
    if (!m_Fields.empty())
        m_Fields.back().newTypeName = typeName;
}

void SafeReadTransfer::SetVersion(int version)
{
    if (!m_Fields.empty())
        m_Fields.back().expectedVersion = version;
}

bool SafeReadTransfer::IsVersion(int version) const
{
    return !m_Fields.empty() && m_Fields.back().node.GetNode().m_Version == version;
}

bool SafeReadTransfer::IsVersionAtMost(int version) const
{
    return !m_Fields.empty() && m_Fields.back().node.GetNode().m_Version <= version;
}

bool SafeReadTransfer::IsCurrentVersion() const
{
    return !m_Fields.empty() && m_Fields.back().node.GetNode().m_Version == m_Fields.back().expectedVersion;
}

void SafeReadTransfer::TransferTypelessDataHeader(std::int32_t* size, const char* name, TransferMetaFlags)
{
    const int result = BeginField(name, "TypelessData", nullptr, false);
    if (result == kFieldAbsent)
    {
        *size = 0;
        return;
    }
    if (result == kFieldTypeDiffers)
    {
        // Something else is stored under the name: there are no bytes to give.
        EndField();
        *size = 0;
        return;
    }
    const std::uint64_t bytesPosition = m_Fields.back().dataPosition + sizeof(std::int32_t);
    *size = 0;
    ReadArraySize(size);
    m_Arrays.pop_back();
    EndField();
    m_RawPosition = bytesPosition;
    if (!AcceptCount(*size, 1, bytesPosition))
        *size = 0;
}

void SafeReadTransfer::ReadRaw(std::int32_t size, void* destination)
{
    if (size <= 0 || destination == nullptr)
        return;
    ReadAt(m_RawPosition, destination, static_cast<std::uint64_t>(size));
}

void SafeReadTransfer::TransferStreamingInfo(const char* name, StreamingInfo& info)
{
    ConversionFunction* converter = nullptr;
    const int result = BeginField(name, "StreamingInfo", &converter, true);
    if (result == kFieldAbsent)
        return;
    if (result == kFieldTypeDiffers)
    {
        if (converter != nullptr)
            converter(&info, *this);
    }
    else
    {
        Transfer(info.offset, "offset");
        Transfer(info.size, "size");
        Transfer(info.path, "path");
    }
    EndField();
}

void SafeReadObject(Object& object, SafeReadTransfer& transfer)
{
    if (transfer.BeginField("Base", object.GetTypeInfo()->name, nullptr, true) ==
        SafeReadTransfer::kFieldAbsent)
        return;
    object.VirtualTransferSafeRead(transfer);
    transfer.EndField();
}
