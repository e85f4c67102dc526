#include "Runtime/Graphics/Mesh/VertexFormat.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Mesh/StaticVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"

VertexFormat::VertexFormat(const VertexChannelLayout (&channels)[8])
{
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        m_Channels[channel] = channels[channel];
        if (channels[channel].dimension == 0)
            continue;
        m_ChannelMask |= 1u << channel;
        m_StreamCount = std::max(m_StreamCount, channels[channel].stream + 1);
    }
}

VertexDeclaration* VertexFormat::GetVertexDeclaration(std::uint32_t wantedChannels,
                                                      const VertexFormat* extraLayout,
                                                      std::uint8_t flags) const
{
    GfxDevice* device = GetCurrentGfxDevice();
    if (device == nullptr)
        return nullptr;
    const std::uint32_t extraMask = extraLayout != nullptr ? extraLayout->GetChannelMask() : 0;
    const std::uint32_t wanted =
        wantedChannels &
        (m_ChannelMask | extraMask | device->GetDefaultVertexChannels() | kShaderChannelsTexCoords);
    VertexDeclarationKey key = {};
    key.wantedChannels = wanted;
    key.flags = flags;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((wanted & (1u << channel)) == 0)
            continue;
        if ((m_ChannelMask & (1u << channel)) != 0)
            key.channels[channel] = m_Channels[channel];
        else if ((extraMask & (1u << channel)) != 0)
        {
            key.channels[channel] = extraLayout->GetChannel(channel);
            key.channels[channel].stream =
                static_cast<std::uint8_t>(key.channels[channel].stream + m_StreamCount);
        }
    }
    return device->GetVertexDeclaration(key);
}

namespace
{
StaticVertexFormat s_NormalsOnly;
[[maybe_unused]] const bool s_NormalsOnlyListed = RegisterStaticVertexFormat(&s_NormalsOnly, 1u << kShaderChannelNormal);
} // namespace

const VertexFormat* GetNormalsOnlyVertexFormat()
{
    return s_NormalsOnly.format;
}
