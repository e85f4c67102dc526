#pragma once
// SafeReadTransfer reads object data stored under another layout than the class's current one,
// guided by the stored TypeTree: each field a Transfer body asks for is looked up by name among
// the stored children of the current stored field (then under its registered old names), its
// bytes are located by skipping the stored data in front of it, and the body is told to read it,
// convert it from another stored type, or leave it as it is.
//
// Calling order, per object: BeginObject (the stored tree is checked first; a refused tree reads
// nothing), optionally GetCachedReader().SetResourceImages, Bind, the root field "Base" with the
// object's body (SafeReadObject does both), EndRead. One visitor serves object after object on one
// thread. Stored counts and sizes are checked against the object's bytes before anything is
// sized or skipped from them: data that does not fit is reported as corrupted once, the read stops
// there (later fields keep their values) and HasFailed tells the starter.

#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/SerializeIO/BlockCachedReader.h"

class CacheReaderBase;
class Object;
class SafeReadTransfer;

// Reads the current field's stored value (of another type) and writes it, converted, to data.
typedef bool ConversionFunction(void* data, SafeReadTransfer& transfer);

class SafeReadTransfer : public TransferBase
{
public:
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }

    // Results of BeginField.
    enum : int
    {
        kFieldTypeDiffers = -1, // stored under another type: convert when a converter was given
        kFieldAbsent = 0,       // nothing stored: leave the field; EndField must not be called
        kFieldVariable = 1,     // read with the body (variable size or padding inside)
        kFieldFixed = 2,        // read with the body; the stored bytes are one unpadded block
    };

    SafeReadTransfer();
    ~SafeReadTransfer();
    SafeReadTransfer(const SafeReadTransfer&) = delete;
    SafeReadTransfer& operator=(const SafeReadTransfer&) = delete;

    // Starts one object: storedRoot is the root of its stored tree, its bytes lie at
    // [objectStart, objectStart + byteSize) of the cacher bound next. Clears the transfer rename
    // map. False, with an error, when the stored tree fails its shape checks; the object's body
    // then reads nothing.
    bool BeginObject(const TypeTreeIterator& storedRoot, std::uint64_t objectStart, std::uint64_t byteSize,
                     TransferFlags flags, MemLabelIdentifier label);
    void Bind(CacheReaderBase& cacher);
    // Unlocks the cursor's block; the position reached.
    std::uint64_t EndRead() { return m_Cache.End(); }

    BlockCachedReader& GetCachedReader() { return m_Cache; }
    MemLabelIdentifier GetMemoryLabel() const { return m_MemLabel; }
    // The stored tree was refused, or stored data did not fit in the object's bytes.
    bool HasFailed() const { return m_Failed; }
    bool IsOutOfBounds() const { return m_Cache.IsOutOfBounds(); }
    // Whether the field transferred last was stored (set by EndField and EndArrayTransfer).
    bool DidReadLastField() const { return m_DidReadLastField; }

    // Renames that apply to this object only (a script class's), checked before the global ones.
    void SetTransferRenameMap(const RenamedFieldMap* map) { m_TransferRenameMap = map; }
    // Renames of the current field's children are then looked up under typeName.
    void SetCurrentTypeName(const char* typeName);

    int BeginField(const char* name, const char* typeName, ConversionFunction** converter,
                   bool allowTypeMismatch);
    void EndField();
    bool BeginArrayTransfer(const char* name, const char* typeName, std::int32_t* size);
    void ReadArraySize(std::int32_t* size);
    void EndArrayTransfer();

    // The elements of the array begun last, in the order every array reader follows:
    // AcceptArraySize bounds the stored count by the bytes its elements need (a negative count,
    // or more elements than the rest of the object holds, is reported as corrupted and gives 0);
    // BeginArrayElements probes element 0. With kFieldFixed the probe stays begun and the
    // elements are read by position: SeekElement(i) before element i's body, or ReadElementBlock
    // for all of them when they are basic values of the stored byte size, then one EndField.
    // With any other result nothing stays begun, and each element is begun as "data" in turn
    // (BeginField positions it on the array's next index).
    std::int32_t AcceptArraySize(std::int32_t size);
    int BeginArrayElements(const char* elementType, bool allowTypeMismatch);
    void SeekElement(std::uint64_t index);
    // The stored byte size of one element read by position.
    std::uint64_t GetElementByteSize() const;
    // count elements by position, each elementSize bytes, unconverted and unswapped.
    void ReadElementBlock(void* destination, std::uint64_t count, std::uint64_t elementSize);

    void SetVersion(int version);
    bool IsVersion(int version) const;
    bool IsVersionAtMost(int version) const;
    bool IsCurrentVersion() const;
    // Stored positions come from the tree: there is nothing to align.
    void Align() {}

    // The stored bytes of the current field, size of them at its data position, swapped as one
    // value under kTransferSwapEndianess. Converters read through it.
    template <typename T>
    void ReadStoredValue(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        ReadCurrentField(&value, sizeof(T));
        if (NeedsFlag(kTransferSwapEndianess))
            SwapEndianBytes(value);
    }
    // The current field's first size stored bytes in stored order, in either byte order.
    void ReadStoredBytes(void* destination, std::uint64_t size) { ReadCurrentField(destination, size); }

    template <typename T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            std::uint8_t byte = 0;
            ReadStoredValue(byte);
            data = byte != 0;
        }
        else
            ReadStoredValue(data);
    }

    template <typename T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template <typename T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags = kNoMetaFlags)
    {
        ConversionFunction* converter = nullptr;
        const int result = BeginField(name, typeName, &converter, false);
        if (result == kFieldAbsent)
            return;
        if (result == kFieldTypeDiffers)
        {
            if (converter != nullptr)
                converter(&data, *this);
        }
        else
            SerializeTraits<T>::Transfer(data, *this);
        EndField();
    }

    // Like Transfer, for types whose stored type name changed over time: a field stored under
    // another type name goes through its registered converter, else is read member by member.
    // True when the data held the field and it was read.
    template <typename T>
    bool TransferAcceptingOtherTypeNames(T& data, const char* name)
    {
        ConversionFunction* converter = nullptr;
        const int result = BeginField(name, SerializeTraits<T>::GetTypeString(), &converter, true);
        if (result == kFieldAbsent)
            return false;
        if (result == kFieldTypeDiffers && converter != nullptr)
            converter(&data, *this);
        else
            SerializeTraits<T>::Transfer(data, *this);
        EndField();
        return DidReadLastField();
    }

    template <typename Container>
    void TransferArray(Container& data, TransferMetaFlags = kNoMetaFlags);

    // A typeless block: its byte count (0 when absent), then TransferTypelessData reads the bytes.
    void TransferTypelessDataHeader(std::int32_t* size, const char* name, TransferMetaFlags = kNoMetaFlags);
    void TransferTypelessData(std::int32_t size, void* data) { ReadRaw(size, data); }
    // The bytes after the typeless block's count; nothing when size or destination is zero.
    void ReadRaw(std::int32_t size, void* destination);

    void TransferStreamingInfo(const char* name, StreamingInfo& info);

    // Advances position over one stored field. False (reported as corrupted data) when a stored
    // count is negative or the field would end past the object's bytes.
    bool SkipData(const TypeTreeIterator& node, std::uint64_t& position);

private:
    struct FieldState
    {
        TypeTreeIterator node;
        const char* newTypeName;
        std::uint64_t dataPosition;
        std::int32_t expectedVersion;
        std::uint64_t scanPosition;
        TypeTreeIterator scanChild;
    };
    struct ArrayState
    {
        std::int32_t nextIndex;
        std::int64_t cachedPosition;
        std::int32_t cachedIndex;
        // Where element 0 lies and the element size, once elements are read by position.
        std::uint64_t firstElementPosition;
        std::uint64_t elementStride;
    };

    static bool IsFixedSize(const TypeTreeNode& node);
    void PushField(const TypeTreeIterator& node, const char* typeName, std::uint64_t position);
    void ReadCurrentField(void* destination, std::uint64_t size);
    // Reads size bytes at position; zeros (and a corruption report) when they lie outside the
    // object.
    void ReadAt(std::uint64_t position, void* destination, std::uint64_t size);
    std::uint64_t BytesLeftAfter(std::uint64_t position) const
    {
        return position < m_ObjectEnd ? m_ObjectEnd - position : 0;
    }
    void MarkCorrupted();
    // A count read from data for elements of at least minimalSize bytes each starting at position.
    bool AcceptCount(std::int32_t count, std::uint64_t minimalSize, std::uint64_t position);

    MemLabelIdentifier m_MemLabel;
    BlockCachedReader m_Cache;
    std::uint64_t m_ObjectStart;
    std::uint64_t m_ObjectEnd;
    TypeTreeIterator m_StoredRoot;
    dynamic_array<FieldState> m_Fields;
    dynamic_array<ArrayState> m_Arrays;
    const RenamedFieldMap* m_TransferRenameMap;
    // Where the bytes of the typeless block begun last lie.
    std::uint64_t m_RawPosition;
    bool m_DidReadLastField;
    bool m_Failed;
};

template <typename Container>
void SafeReadTransfer::TransferArray(Container& data, TransferMetaFlags)
{
    using Element = typename Container::value_type;
    std::int32_t size = static_cast<std::int32_t>(data.size());
    if (!BeginArrayTransfer("Array", "Array", &size))
        return;
    size = AcceptArraySize(size);
    if constexpr (std::is_same_v<Container, dynamic_array<Element>>)
    {
        if (data.owns_data() && data.capacity() == 0)
            data.set_memory_label(m_MemLabel);
    }
    if (!ResizeSerializedContainer(data, static_cast<std::uint64_t>(size)))
    {
        data.resize(0);
        EndArrayTransfer();
        return;
    }

    if (size > 0)
    {
        const char* elementType = SerializeTraits<Element>::GetTypeString();
        if (BeginArrayElements(elementType, false) == kFieldFixed)
        {
            if constexpr (SerializeTraits<Element>::kIsBasicType && !std::is_same_v<Element, bool>)
            {
                if (GetElementByteSize() == sizeof(Element))
                {
                    ReadElementBlock(data.data(), static_cast<std::uint64_t>(size), sizeof(Element));
                    if (NeedsFlag(kTransferSwapEndianess) && sizeof(Element) > 1)
                    {
                        for (Element& value : data)
                            SwapEndianBytes(value);
                    }
                    EndField();
                    EndArrayTransfer();
                    return;
                }
            }
            std::uint64_t index = 0;
            for (Element& value : data)
            {
                SeekElement(index++);
                SerializeTraits<Element>::Transfer(value, *this);
            }
            EndField();
        }
        else
        {
            ConversionFunction* converter = nullptr;
            for (Element& value : data)
            {
                const int result = BeginField("data", elementType, &converter, false);
                if (result == kFieldAbsent)
                    continue;
                if (result == kFieldTypeDiffers)
                {
                    if (converter != nullptr)
                        converter(&value, *this);
                }
                else
                    SerializeTraits<Element>::Transfer(value, *this);
                EndField();
            }
        }
    }
    EndArrayTransfer();
}

// Runs the object's body under its root field "Base" (typed with its class name, type
// differences allowed), as the starter of a safe read does after BeginObject and Bind.
void SafeReadObject(Object& object, SafeReadTransfer& transfer);
