#pragma once
// Which mesh vertex channel feeds which vertex input of one sub-program, and the mask of source
// channels the program reads. Sources are vertex channels (0 position, 1 normal, 2 colour, 3-6
// texture coordinates 0-3, 7 tangent); targets are inputs (-1 none, 0 position, 1 colour,
// 2 normal, 3-11 texture coordinates, 12-27 general-purpose attributes 0-15). At most one binding
// per target, none with target -1; the mask only ever gains bits.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Stored as two signed bytes; elements a read adds start as -1, -1.
struct ShaderBindChannel
{
    MOXEL_DECLARE_SERIALIZE(ShaderBindChannel)
    std::int32_t source = -1;
    std::int32_t target = -1;
};

class ParserBindChannels
{
public:
    MOXEL_DECLARE_SERIALIZE(ParserBindChannels)

    // Binds source to target, replacing the source an earlier binding gave the target (whose mask
    // bit stays); target -1 only records the source in the mask. Sources are taken as given, but
    // a negative one sets no mask bit.
    void Bind(std::int32_t source, std::int32_t target);

    dynamic_array<ShaderBindChannel> m_Channels{kMemShader};
    // Bit (source mod 32) for every source bound or listed.
    std::uint32_t m_SourceMap = 0;
};
