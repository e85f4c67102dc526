#pragma once
// VertexFormat: the channel layout of a mesh's device vertex streams (which channels, in which
// stream, at which offset, in which format), and the vertex declarations of the draws that read
// them. A draw may read extra channels from a second layout whose streams follow this one's. The
// declarations come from the calling thread's current device, which keeps one per distinct layout
// and owns it. Constant once made; any thread with a current device.

#include <cstdint>

#include "Runtime/GfxDevice/GfxBuffers.h"

class VertexFormat
{
public:
    // The layout, indexed by ShaderChannel.
    explicit VertexFormat(const VertexChannelLayout (&channels)[8]);

    std::uint32_t GetChannelMask() const { return m_ChannelMask; }
    int GetStreamCount() const { return m_StreamCount; }
    const VertexChannelLayout& GetChannel(int channel) const { return m_Channels[channel]; }

    // The declaration for a draw of wantedChannels, reduced first to the channels this format and
    // extraLayout have, those the device feeds with defaults and the four texture coordinates.
    // Channels only extraLayout has are read from its streams, numbered after this format's. Null
    // without a current device.
    VertexDeclaration* GetVertexDeclaration(std::uint32_t wantedChannels, const VertexFormat* extraLayout,
                                            std::uint8_t flags) const;

private:
    VertexChannelLayout m_Channels[8];
    std::uint32_t m_ChannelMask = 0;
    int m_StreamCount = 0;
};

// The shared format of the normal channel alone (three floats in stream 0), for draws that bind an
// extra stream of positions as normals. Null until the static vertex formats are resolved.
const VertexFormat* GetNormalsOnlyVertexFormat();
