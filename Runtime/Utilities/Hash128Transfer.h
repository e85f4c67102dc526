#pragma once
// Part of the serialization layer (Tools/Layers.txt): the stored form of hashes, kept beside them.
// How a Hash128 takes part in Transfer bodies: type "Hash128" with sixteen "UInt8" fields
// "bytes[0]" to "bytes[15]", field i holding byte i of the value in memory order, with no
// alignment after them. A stream therefore carries the value as 16 plain bytes, the same in
// either byte order; the safe reader reads each named byte on its own, so a stored hash that
// lacks some of the fields changes only the bytes it names. Include this header (not Hash128.h
// alone) wherever a Hash128 is serialized.

#include <bit>
#include <cstdint>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/Hash128.h"

template <>
struct SerializeTraits<Hash128>
{
    static constexpr bool kIsBasicType = false;
    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction>
    static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        // Byte i of the value is byte i of its storage on a little-endian host.
        static_assert(std::endian::native == std::endian::little);
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(data.u64);
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

// Its stored form is exactly its 16 bytes: the bound on element counts read.
template <>
constexpr std::uint64_t MinimalSerializedSize<Hash128>()
{
    return 16;
}
