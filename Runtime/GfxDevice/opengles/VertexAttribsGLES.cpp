#include "Runtime/GfxDevice/opengles/VertexAttribsGLES.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kChannelCount = 8;
constexpr int kNormalChannel = 1;
constexpr int kTangentChannel = 7;

VertexStreamSource SourceOfChannel(GfxDeviceGLES& device, int channel, std::size_t stream,
                                   const VertexStreamSource* streams, std::size_t streamCount,
                                   std::size_t defaultVertexCount)
{
    if (stream < streamCount)
        return streams[stream];
    if (defaultVertexCount == 0)
        return VertexStreamSource{nullptr, 0};
    const int kind = channel == kNormalChannel || channel == kTangentChannel ? kDefaultVertexBufferNormal
                                                                             : kDefaultVertexBufferPosition;
    const DefaultVertexBuffer defaults = device.GetDefaultVertexBuffer(kind, defaultVertexCount);
    return VertexStreamSource{defaults.buffer, defaults.stride};
}
} // namespace

void SetVertexAttribs(GfxDeviceGLES& device, std::uint32_t channelMask, const VertexDeclaration& declaration,
                      const VertexStreamSource* streams, std::uint32_t firstVertex, std::size_t streamCount,
                      std::size_t defaultVertexCount)
{
    CallLayerGLES& layer = device.GetApi();
    const int limit = std::min(layer.GetCapabilities().glMaxVertexAttributes, kGLMaxCachedVertexAttributes);
    std::uint32_t bound = 0;
    int location = 0;
    // The mask is a signed word to the programs that produce it: negative binds nothing.
    if (static_cast<std::int32_t>(channelMask) > 0)
    {
        for (int channel = 0; channel < kChannelCount; ++channel)
        {
            if ((channelMask & (1u << channel)) == 0)
                continue;
            const VertexChannelLayout& layout = declaration.key.channels[channel];
            const std::size_t stream = layout.stream;
            if (layout.dimension != 0 && stream <= streamCount)
            {
                const VertexStreamSource source =
                    SourceOfChannel(device, channel, stream, streams, streamCount, defaultVertexCount);
                if (source.buffer != nullptr && location < limit)
                {
                    const std::uint32_t offset = firstVertex * source.stride + layout.offset;
                    layer.SetVertexAttrib(static_cast<GLuint>(location), GetGLBufferName(source.buffer),
                                          layout.format, layout.dimension,
                                          static_cast<std::int32_t>(source.stride), offset);
                    bound |= 1u << location;
                }
                else if (source.buffer != nullptr)
                {
                    WarningString(
                        FormatString("OpenGL warning: Trying to bind too many vertex attributes (got %i "
                                     "max is %i).\n",
                                     location, limit)
                            .c_str());
                }
            }
            ++location;
        }
    }
    // Attribute 0 stays enabled: some drivers draw nothing without it.
    for (int attribute = 1; attribute < limit; ++attribute)
    {
        if ((bound & (1u << attribute)) == 0)
            layer.DisableVertexAttrib(static_cast<GLuint>(attribute));
    }
}
