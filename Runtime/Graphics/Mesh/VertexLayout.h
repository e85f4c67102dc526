#pragma once
// Compact per-stream descriptions of a vertex layout (one VertexDataType per channel and stream)
// and the raw copy of one whole vertex stream out of and into a mesh. The raw copies see colours
// in the caller's byte order even while the mesh holds them in the device's. Main thread, like
// every mesh edit.

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Mesh/VertexData.h"

class Mesh;

// One channel's {format, dimension} as a code.
enum VertexDataType : std::uint32_t
{
    kVertexDataTypeNone = 0,
    kVertexDataTypeFloat1 = 1,
    kVertexDataTypeFloat2 = 2,
    kVertexDataTypeFloat3 = 3,
    kVertexDataTypeFloat4 = 4,
    kVertexDataTypeHalf2 = 5,
    kVertexDataTypeHalf4 = 6,
    kVertexDataTypeColor = 7,
    kVertexDataTypeCount = 8,
};

// One stream: the type of each channel it holds, in ShaderChannel order (0: not in this stream).
struct VertexStreamDesc
{
    std::uint32_t types[kShaderChannelCount] = {};
};
static_assert(sizeof(VertexStreamDesc) == 32);

// An unknown code reports "Unknown VertexDataType" and gives {Float, 0}, no channel.
ChannelFormat VertexDataTypeToFormat(std::uint32_t type);
// A {format, dimension} no code describes reports "Format does not match a VertexDataType" and
// gives 0.
std::uint32_t FormatToVertexDataType(ChannelFormat format);

// Adds the streams' channels to masks and formats (which the caller clears): 1 to 4 streams, each
// channel in one stream only, positions Float x3 or x4. Every type is checked before anything is
// written, so a refusal leaves masks and formats as they were.
bool BuildVertexLayout(const VertexStreamDesc* streams, std::uint32_t streamCount, StreamChannelMasks& masks,
                       ChannelFormats& formats);
// Writes the type of every present channel into its stream's descriptor (which the caller clears)
// and returns the number of streams used.
std::uint32_t DescribeVertexLayout(const ChannelInfoArray& channels, VertexStreamDesc* streams,
                                   std::uint32_t& streamCount);

// Copies the whole stream (count must be the vertex count, elementSize its stride) into dst. A
// read: the mesh is not marked changed.
void GetVertexData(const Mesh* mesh, void* dst, std::size_t elementSize, std::size_t count, std::uint32_t stream);
// Copies count vertices of the stream from src, starting at vertex destOffset; the layout stays.
void SetVertexData(Mesh* mesh, const void* src, std::size_t elementSize, std::size_t count, std::size_t destOffset,
                   std::uint32_t stream);
