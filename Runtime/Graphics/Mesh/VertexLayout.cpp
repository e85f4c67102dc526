#include "Runtime/Graphics/Mesh/VertexLayout.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ChannelFormat kTypeFormats[kVertexDataTypeCount] = {
    {kChannelFormatFloat, 0},   {kChannelFormatFloat, 1},   {kChannelFormatFloat, 2}, {kChannelFormatFloat, 3},
    {kChannelFormatFloat, 4},   {kChannelFormatFloat16, 2}, {kChannelFormatFloat16, 4}, {kChannelFormatColor, 4},
};

bool IsKnownType(std::uint32_t type)
{
    return type < kVertexDataTypeCount;
}

// Exchanges bytes 0 and 2 of count colours of the stream's layout at bytes (vertex 0 of the range).
void SwapColorBytes(std::uint8_t* bytes, std::size_t count, std::size_t stride, std::size_t colorOffset)
{
    for (std::size_t v = 0; v < count; ++v)
        std::swap(bytes[v * stride + colorOffset], bytes[v * stride + colorOffset + 2]);
}

// The offset of the colours inside one vertex of the stream when the mesh holds them in the
// device's byte order there; -1 otherwise.
int SwappedColorOffset(const Mesh& mesh, std::uint32_t stream)
{
    const ChannelInfo& color = mesh.GetVertexData().GetChannel(kShaderChannelColor);
    if ((mesh.GetMeshFlags() & kMeshColorsInDeviceOrder) == 0 || color.dimension == 0 ||
        color.format != kChannelFormatColor || color.stream != stream)
        return -1;
    return color.offset;
}
} // namespace

ChannelFormat VertexDataTypeToFormat(std::uint32_t type)
{
    if (!IsKnownType(type))
    {
        ErrorString("Unknown VertexDataType");
        return ChannelFormat{kChannelFormatFloat, 0};
    }
    return kTypeFormats[type];
}

std::uint32_t FormatToVertexDataType(ChannelFormat format)
{
    if (format.format == kChannelFormatFloat && format.dimension <= 4)
        return format.dimension;
    if (format.format == kChannelFormatFloat16 && (format.dimension == 2 || format.dimension == 4))
        return format.dimension == 2 ? kVertexDataTypeHalf2 : kVertexDataTypeHalf4;
    if (format.format == kChannelFormatColor)
        return kVertexDataTypeColor;
    ErrorString("Format does not match a VertexDataType");
    return kVertexDataTypeNone;
}

bool BuildVertexLayout(const VertexStreamDesc* streams, std::uint32_t streamCount, StreamChannelMasks& masks,
                       ChannelFormats& formats)
{
    if (streamCount < 1 || streamCount > kMaxVertexStreams)
    {
        ErrorString("Invalid number of vertex streams");
        return false;
    }
    // Checked on copies first: an unknown type or a channel in two streams changes nothing.
    StreamChannelMasks newMasks = masks;
    ChannelFormats newFormats = formats;
    for (std::uint32_t s = 0; s < streamCount; ++s)
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const std::uint32_t type = streams[s].types[c];
            if (type == kVertexDataTypeNone)
                continue;
            if (!IsKnownType(type))
            {
                ErrorString("Unknown VertexDataType");
                return false;
            }
            if (newFormats.formats[c].dimension != 0)
            {
                ErrorString(FormatString("Channel was already defined in another vertex stream: %s",
                                         kShaderChannelShaderNames[c])
                                .c_str());
                return false;
            }
            newMasks.masks[s] |= 1u << c;
            newFormats.formats[c] = kTypeFormats[type];
        }
    const ChannelFormat& position = newFormats.formats[kShaderChannelVertex];
    if (position.format != kChannelFormatFloat || (position.dimension != 3 && position.dimension != 4))
    {
        ErrorString("Vertex layout requires Float3 or Float4 positions");
        return false;
    }
    masks = newMasks;
    formats = newFormats;
    return true;
}

std::uint32_t DescribeVertexLayout(const ChannelInfoArray& channels, VertexStreamDesc* streams,
                                   std::uint32_t& streamCount)
{
    streamCount = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = channels.channels[c];
        if (info.dimension == 0 || info.stream >= kMaxVertexStreams)
            continue;
        streams[info.stream].types[c] = FormatToVertexDataType(ChannelFormat{info.format, info.dimension});
        streamCount = std::max<std::uint32_t>(streamCount, info.stream + 1u);
    }
    return streamCount;
}

void GetVertexData(const Mesh* mesh, void* dst, std::size_t elementSize, std::size_t count, std::uint32_t stream)
{
    if (stream >= kMaxVertexStreams)
    {
        ErrorStringObject("Invalid stream index in GetVertexData", mesh->GetInstanceID());
        return;
    }
    const VertexData& vertices = mesh->GetVertexData();
    const StreamInfo& info = vertices.GetStream(static_cast<int>(stream));
    if (elementSize != info.stride)
    {
        ErrorString(FormatString("Array in GetVertexData() has wrong element size. Got %zu but expected %d.",
                                 elementSize, static_cast<int>(info.stride))
                        .c_str());
        return;
    }
    if (count != vertices.GetVertexCount())
    {
        ErrorString(FormatString("Array in GetVertexData() has wrong size. Got %zu but expected %zu.", count,
                                 static_cast<std::size_t>(vertices.GetVertexCount()))
                        .c_str());
        return;
    }
    const std::size_t bytes = count * info.stride;
    if (bytes == 0)
        return;
    if (vertices.GetDataPtr() == nullptr)
    {
        ErrorStringObject("The mesh's vertex data was released; GetVertexData has nothing to copy",
                          mesh->GetInstanceID());
        return;
    }
    std::memcpy(dst, vertices.GetDataPtr() + info.offset, bytes);
    const int colorOffset = SwappedColorOffset(*mesh, stream);
    if (colorOffset >= 0)
        SwapColorBytes(static_cast<std::uint8_t*>(dst), count, info.stride, static_cast<std::size_t>(colorOffset));
}

void SetVertexData(Mesh* mesh, const void* src, std::size_t elementSize, std::size_t count, std::size_t destOffset,
                   std::uint32_t stream)
{
    if (stream >= kMaxVertexStreams)
    {
        ErrorStringObject("Invalid stream index in SetVertexData", mesh->GetInstanceID());
        return;
    }
    const VertexData& current = mesh->GetVertexData();
    const StreamInfo& info = current.GetStream(static_cast<int>(stream));
    if (elementSize != info.stride)
    {
        ErrorString(FormatString("Array in SetVertexData() has wrong element size. Got %zu but expected %d.",
                                 elementSize, static_cast<int>(info.stride))
                        .c_str());
        return;
    }
    const std::size_t vertexCount = current.GetVertexCount();
    if (destOffset > vertexCount)
    {
        ErrorStringObject("Invalid destOffset in SetVertexDataRange()", mesh->GetInstanceID());
        return;
    }
    if (count > vertexCount - destOffset)
    {
        ErrorStringObject("Invalid count in SetVertexDataRange()", mesh->GetInstanceID());
        return;
    }
    const std::size_t bytes = count * info.stride;
    if (bytes != 0 && current.GetDataPtr() == nullptr)
    {
        ErrorStringObject("The mesh's vertex data was released; SetVertexData has nowhere to copy to",
                          mesh->GetInstanceID());
        return;
    }
    const std::uint32_t streamMask = info.channelMask;
    const std::uint32_t streamOffset = info.offset;
    const std::size_t stride = info.stride;
    SharedMeshData& data = mesh->GetWritableMeshData();
    if (bytes != 0)
    {
        std::uint8_t* destination = data.m_VertexData.GetDataPtr() + streamOffset + destOffset * stride;
        std::memcpy(destination, src, bytes);
        const int colorOffset = SwappedColorOffset(*mesh, stream);
        if (colorOffset >= 0)
            SwapColorBytes(destination, count, stride, static_cast<std::size_t>(colorOffset));
    }
    mesh->SetChannelsDirty(streamMask, false);
}
