#pragma once
// Conversion of vertex channel values between two layouts: component formats and counts change on
// the way (float and half, the 8-bit normalised formats, integers between their widths). Every copy,
// resize and accessor of VertexData goes through ConvertVertexFormat. Pure functions over caller
// memory; any thread.

#include <cstdint>

#include "Runtime/Graphics/Mesh/VertexData.h"

// Converts vertexCount vertices of every channel of channelMask from the source layout and bytes
// into the destination layout and bytes. Both layouts hold each converted channel and at least
// vertexCount vertices. A format pair without a conversion is reported once per channel ("Unsupported
// conversion of vertex data ...") and leaves that destination channel as it was.
void ConvertVertexFormat(std::uint32_t vertexCount, std::uint32_t channelMask, const StreamInfo* sourceStreams,
                         const ChannelInfoArray& sourceChannels, const std::uint8_t* sourceBytes,
                         const StreamInfo* destinationStreams, const ChannelInfoArray& destinationChannels,
                         std::uint8_t* destinationBytes);

// Whether ConvertVertexFormat converts a component of format from into format to.
bool IsVertexFormatConversionSupported(int from, int to);

// Replaces the vertices by the old vertices the indices pick: new vertex i takes every present
// channel of old vertex indices[i]. An index past the old vertices is reported and leaves zero bytes.
// False when the new block could not be allocated (vertexData is then unchanged).
bool RemapVertexDataChannels(const std::uint32_t* indices, std::uint32_t count, VertexData& vertexData);

