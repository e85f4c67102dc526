#pragma once
// Vertices that agree within a tolerance, clustered: a compact list of representatives and, for
// every input vertex, the output vertex it becomes. A caller rebuilds a mesh with shared vertices
// from the two. Positions (Float x3) come first and decide the tolerance of the search window;
// Float channels compare by squared distance, Color and SNorm8 channels byte for byte, other
// formats never keep vertices apart (each such comparison is reported). NaN values never count as
// a difference. Any thread; the inputs must not change meanwhile.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"

class VertexData;

// One channel to compare: its VertexChannelFormat, components per vertex, vertex 0's first
// component and the bytes from one vertex to the next.
struct WeldChannel
{
    std::uint32_t format = 0;
    std::size_t count = 0;
    const std::uint8_t* data = nullptr;
    std::size_t stride = 0;
    float tolerance = 0.0f;
};

struct WeldInput
{
    dynamic_array<WeldChannel> channels{kMemTempAlloc};
    std::uint32_t vertexCount = 0;
};

struct WeldResult
{
    // One entry per output vertex: the input vertex that represents it (the smallest index its
    // cluster had when it was formed); output vertices are in rising order of these.
    dynamic_array<std::uint32_t> keptVertices;
    // One entry per input vertex: its output vertex.
    dynamic_array<std::uint32_t> remap;
};

// False, with "WeldVertices expects float3 positions as first channel" reported and the result
// untouched, when the first channel is not Float x3 (or there is none); false when memory runs out.
bool WeldVertices(const WeldInput& input, WeldResult& result);

// Over every present channel of the vertex data in channel order, all with the tolerance; keys
// with exactly one entry per vertex keep vertices with different keys apart (another length is
// ignored).
bool WeldVertices(const VertexData& vertices, const dynamic_array<std::int32_t>& keys, WeldResult& result,
                  float tolerance);
