#pragma once
// Field helpers that the stored shader records share: lists padded inside their array, small
// enumerations held as ints but stored as signed bytes, and the explicit instantiation of a
// record's Transfer for the visitors (the byte-swapping writer makes the data of the other byte
// order that the swapping reader takes).

#include <cstdint>
#include <type_traits>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/FastPropertyName.h"

// A "vector" whose padding after the last element belongs to the array itself (the align flag
// sits on its "Array" node), as the shader records store their lists.
template <typename T>
struct AlignedArrayRef
{
    dynamic_array<T>& array;
};

template <typename T>
struct SerializeTraits<AlignedArrayRef<T>>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction>
    static void Transfer(AlignedArrayRef<T>& data, TransferFunction& transfer)
    {
        transfer.TransferArray(data.array, kNoMetaFlags);
        transfer.Align();
    }
};

template <class TransferFunction, typename T>
void TransferAlignedArray(TransferFunction& transfer, dynamic_array<T>& array, const char* name)
{
    AlignedArrayRef<T> reference{array};
    transfer.Transfer(reference, name);
}

// Whether the field transferred last was taken from the data: always for the stream readers; the
// safe reader leaves a field that is not stored as it was.
template <class TransferFunction>
bool WasFieldRead(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        return transfer.DidReadLastField();
    else
        return TransferFunction::IsReading();
}

// A property-name id stored as its text: a read interns it ("<noninit>" is none, -1), a write
// stores the id's text. PropertyNameToID keeps no pointer to the text, which dies with the read.
template <class TransferFunction>
void TransferPropertyName(TransferFunction& transfer, int& id, const char* field)
{
    core::string text(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
    {
        FastPropertyName name;
        name.index = id;
        text.assign(name.GetName());
    }
    transfer.Transfer(text, field);
    if (WasFieldRead(transfer))
        id = PropertyNameToID(text.c_str());
}

// An int stored as one signed byte: a read sign-extends it, a write stores the low byte and keeps
// that byte, sign-extended, in the member.
template <class TransferFunction>
void TransferAsSInt8(TransferFunction& transfer, std::int32_t& value, const char* name)
{
    std::int8_t stored = static_cast<std::int8_t>(value);
    transfer.Transfer(stored, name);
    if (TransferFunction::IsWriting() || WasFieldRead(transfer))
        value = stored;
}

#define MOXEL_INSTANTIATE_SHADER_RECORD(Record)                                                              \
    template void Record::Transfer(StreamWriteTransfer&);                                                    \
    template void Record::Transfer(SwappedStreamWriteTransfer&);                                             \
    template void Record::Transfer(StreamReadTransfer&);                                                     \
    template void Record::Transfer(SwappedStreamReadTransfer&);                                              \
    template void Record::Transfer(PPtrRemapTransfer&);                                                      \
    template void Record::Transfer(TypeTreeBuilder&);                                                        \
    template void Record::Transfer(SafeReadTransfer&);
