#pragma once
// A serialized reference to bulk data kept outside the serialized object: a byte range of a
// separate file, read later by whoever streams it (audio and video clips). Fields that hold it
// declare the type name "StreamedResource". Its stored form is the source's length and
// characters, alignment to 4, then the offset and the size.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

struct StreamedResource
{
    static const char* GetTypeString() { return "StreamedResource"; }

    // One body for every transfer visitor: the reading visitors check the source's length
    // against the bytes left before sizing the string; nothing here references objects.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Equal texts (whatever their memory labels), offsets and sizes.
    bool operator==(const StreamedResource& other) const;
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }

    core::string m_Source;
    std::uint64_t m_Offset = 0;
    std::uint64_t m_Size = 0;
};

template <class TransferFunction>
void StreamedResource::Transfer(TransferFunction& transfer)
{
    // Stored data of this type carries meta flag 0x1 on each of its three fields.
    constexpr std::uint32_t kFieldMetaFlags = 0x1;
    transfer.Transfer(m_Source, "m_Source", kFieldMetaFlags);
    transfer.Transfer(m_Offset, "m_Offset", kFieldMetaFlags);
    transfer.Transfer(m_Size, "m_Size", kFieldMetaFlags);
}
