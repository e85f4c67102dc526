#pragma once
// Index helpers of batched drawing: the 16-bit indices of several meshes go into one buffer, each
// rebased from its mesh's first vertex to where its vertices land in the batch. Triangle strips
// are stitched into one strip by degenerate triangles, and every strip starts on an even position
// so that its winding is kept.

#include <cstddef>
#include <cstdint>

// Writes count indices, each i - sourceFirstVertex + destinationBaseVertex, and returns how many
// indices were written. With stitch, a strip other than the first (destinationBaseVertex not 0)
// is joined to the previous one, whose last index destination[-1] is, by that index and its own
// first one; an odd count gets its last index once more.
std::uint32_t CopyIndicesRebased(std::uint16_t* destination, const std::uint16_t* source, std::uint32_t count,
                                 std::uint32_t sourceFirstVertex, std::uint32_t destinationBaseVertex,
                                 bool stitch);
// The same with the join's previous index given (-1: no join), for a writer that does not hold the
// index before its first one.
std::uint32_t CopyIndicesRebasedAfter(std::uint16_t* destination, const std::uint16_t* source,
                                      std::uint32_t count, std::uint32_t sourceFirstVertex,
                                      std::uint32_t destinationBaseVertex, bool stitch,
                                      std::int32_t previousIndex);
// The form over a byte offset into the source indices; a count of 0, or an odd offset, writes
// nothing.
std::uint32_t CopyIndicesRebasedAt(std::uint16_t* destination, const std::uint8_t* sourceBytes,
                                   std::size_t sourceByteOffset, std::uint32_t count,
                                   std::uint32_t sourceFirstVertex, std::uint32_t destinationBaseVertex,
                                   bool stitch);
// Appends count indices at destination[position] unchanged, joined to what is already there as
// CopyIndicesRebased joins strips when stitch is set and position is not 0; position advances.
void CopyIndicesStitched(std::uint16_t* destination, std::uint32_t& position, const std::uint16_t* source,
                         std::uint32_t count, bool stitch);
// How many indices the copies write for count indices: the join (when joined) and the padding of
// an odd strip included.
std::uint32_t GetStitchedIndexCount(std::uint32_t count, bool stitch, bool joined);

// Among colour and the four texture coordinates (ShaderChannel bits 2 to 6), sets every bit from
// the lowest set one to the highest set one; the other bits stay.
std::uint32_t FillTexCoordChannelGaps(std::uint32_t channelMask);
