#include "Runtime/GfxDevice/BatchIndices.h"

#include <bit>

namespace
{
constexpr std::uint32_t kGapFilledChannels = 0x7C; // colour and the four texture coordinates

// The subtraction wraps in 16 bits: every result lies in 0..65535 (a batch holds at most 65,535
// vertices), also when the base lies below the source's first vertex.
void RebaseRun(std::uint16_t* destination, const std::uint16_t* source, std::uint32_t count,
               std::uint16_t delta)
{
    for (std::uint32_t i = 0; i < count; ++i)
        destination[i] = static_cast<std::uint16_t>(source[i] + delta);
}
} // namespace

std::uint32_t GetStitchedIndexCount(std::uint32_t count, bool stitch, bool joined)
{
    if (!stitch || count == 0)
        return count;
    return count + (joined ? 2u : 0u) + (count & 1u);
}

std::uint32_t CopyIndicesRebasedAfter(std::uint16_t* destination, const std::uint16_t* source,
                                      std::uint32_t count, std::uint32_t sourceFirstVertex,
                                      std::uint32_t destinationBaseVertex, bool stitch,
                                      std::int32_t previousIndex)
{
    if (count == 0)
        return 0;
    const std::uint16_t delta = static_cast<std::uint16_t>(destinationBaseVertex - sourceFirstVertex);
    std::uint32_t written = 0;
    if (stitch && previousIndex >= 0)
    {
        destination[written++] = static_cast<std::uint16_t>(previousIndex);
        destination[written++] = static_cast<std::uint16_t>(source[0] + delta);
    }
    RebaseRun(destination + written, source, count, delta);
    written += count;
    if (stitch && (count & 1u) != 0)
    {
        destination[written] = destination[written - 1];
        ++written;
    }
    return written;
}

std::uint32_t CopyIndicesRebased(std::uint16_t* destination, const std::uint16_t* source, std::uint32_t count,
                                 std::uint32_t sourceFirstVertex, std::uint32_t destinationBaseVertex,
                                 bool stitch)
{
    const bool joined = stitch && destinationBaseVertex != 0 && count != 0;
    return CopyIndicesRebasedAfter(destination, source, count, sourceFirstVertex, destinationBaseVertex,
                                   stitch, joined ? std::int32_t(destination[-1]) : -1);
}

std::uint32_t CopyIndicesRebasedAt(std::uint16_t* destination, const std::uint8_t* sourceBytes,
                                   std::size_t sourceByteOffset, std::uint32_t count,
                                   std::uint32_t sourceFirstVertex, std::uint32_t destinationBaseVertex,
                                   bool stitch)
{
    // Indices sit on even bytes; an odd offset names no index.
    if (count == 0 || (sourceByteOffset & 1u) != 0)
        return 0;
    const auto* source = reinterpret_cast<const std::uint16_t*>(sourceBytes + sourceByteOffset);
    return CopyIndicesRebased(destination, source, count, sourceFirstVertex, destinationBaseVertex, stitch);
}

void CopyIndicesStitched(std::uint16_t* destination, std::uint32_t& position, const std::uint16_t* source,
                         std::uint32_t count, bool stitch)
{
    const std::int32_t previous = stitch && position != 0 ? std::int32_t(destination[position - 1]) : -1;
    position += CopyIndicesRebasedAfter(destination + position, source, count, 0, 0, stitch, previous);
}

std::uint32_t FillTexCoordChannelGaps(std::uint32_t channelMask)
{
    const std::uint32_t present = channelMask & kGapFilledChannels;
    if (present == 0)
        return channelMask;
    const int lowest = std::countr_zero(present);
    const int highest = 31 - std::countl_zero(present);
    const std::uint32_t span = ((2u << highest) - 1u) & ~((1u << lowest) - 1u);
    return channelMask | span;
}
