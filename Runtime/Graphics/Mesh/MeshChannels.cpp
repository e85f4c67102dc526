// Single-channel layout changes of a mesh (add, remove, reformat), the in-place float view of a
// channel, and the highest texture-coordinate set a mesh has.

#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
bool IsChannel(int channel)
{
    return channel >= 0 && channel < kShaderChannelCount;
}
} // namespace

bool Mesh::AddChannel(int channel)
{
    if (!IsChannel(channel))
        return false;
    return m_SharedData->m_VertexData.Resize(GetVertexCount(), 1u << channel, 0, GetStreamChannelMasks(),
                                             kDefaultChannelFormats);
}

bool Mesh::RemoveChannel(int channel)
{
    if (!IsChannel(channel))
        return false;
    return m_SharedData->m_VertexData.Resize(GetVertexCount(), 0, 1u << channel, GetStreamChannelMasks(),
                                             kDefaultChannelFormats);
}

bool Mesh::SetChannelFormat(int channel, int format, int dimension)
{
    if (!IsChannel(channel) || format < 0 || format >= kChannelFormatCount || dimension < 1 || dimension > 4)
        return false;
    ChannelFormats formats = kDefaultChannelFormats;
    formats.formats[channel] = ChannelFormat{static_cast<std::uint8_t>(format), static_cast<std::uint8_t>(dimension)};
    return m_SharedData->m_VertexData.Resize(GetVertexCount(), 1u << channel, 0, GetStreamChannelMasks(), formats);
}

MeshChannelIterator Mesh::GetChannelIterator(int channel)
{
    VertexData& vertices = m_SharedData->m_VertexData;
    if (!IsChannel(channel))
        return MeshChannelIterator{nullptr, 0};
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (info.format != kChannelFormatFloat || info.dimension < 3)
        return MeshChannelIterator{nullptr, 0};
    return MeshChannelIterator{vertices.GetChannelDataPtr(channel), vertices.GetChannelStride(channel)};
}

int Mesh::GetHighestUvChannel(int channelLimit) const
{
    if (channelLimit < kShaderChannelTexCoord0)
        return -1;
    const int highest = channelLimit > kShaderChannelTexCoord3 ? int(kShaderChannelTexCoord3) : channelLimit;
    for (int channel = highest; channel >= kShaderChannelTexCoord0; --channel)
    {
        if (HasChannel(channel))
            return channel;
    }
    return -1;
}
