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

GLVertexStream SourceOfChannel(GfxDeviceGLES& device, int channel, std::size_t stream, const GLVertexStream* streams,
                               std::size_t streamCount, std::size_t defaultVertexCount)
{
    if (stream < streamCount)
        return streams[stream];
    if (defaultVertexCount == 0)
        return GLVertexStream{nullptr, 0, 0, 0};
    const int kind = channel == kNormalChannel || channel == kTangentChannel ? kDefaultVertexBufferNormal
                                                                             : kDefaultVertexBufferPosition;
    const DefaultVertexBuffer defaults = device.GetDefaultVertexBuffer(kind, defaultVertexCount);
    return GLStreamOf(VertexStreamSource{defaults.buffer, defaults.stride});
}
} // namespace

GLVertexStream GLStreamOf(const VertexStreamSource& source)
{
    const GfxBufferGLES* buffer = static_cast<const GfxBufferGLES*>(source.buffer);
    if (buffer == nullptr)
        return GLVertexStream{nullptr, 0, source.stride, 0};
    return GLVertexStream{buffer->GetData(), buffer->GetGLName(), source.stride, 0};
}

void SetVertexAttribs(GfxDeviceGLES& device, std::uint32_t channelMask, const VertexDeclaration& declaration,
                      const VertexStreamSource* streams, std::uint32_t firstVertex, std::size_t streamCount,
                      std::size_t defaultVertexCount)
{
    GLVertexStream glStreams[kMaxVertexStreamSources];
    const std::size_t count = std::min<std::size_t>(streamCount, kMaxVertexStreamSources);
    for (std::size_t i = 0; i < count; ++i)
        glStreams[i] = GLStreamOf(streams[i]);
    SetVertexAttribs(device, channelMask, declaration, glStreams, firstVertex, count, defaultVertexCount);
}

void SetVertexAttribs(GfxDeviceGLES& device, std::uint32_t channelMask, const VertexDeclaration& declaration,
                      const GLVertexStream* streams, std::uint32_t firstVertex, std::size_t streamCount,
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
                const GLVertexStream source =
                    SourceOfChannel(device, channel, stream, streams, streamCount, defaultVertexCount);
                if (source.name != 0 && location < limit)
                {
                    const std::uint64_t offset =
                        source.offset + std::uint64_t{firstVertex} * source.stride + layout.offset;
                    layer.SetVertexAttrib(static_cast<GLuint>(location), source.name, layout.format,
                                          layout.dimension, static_cast<std::int32_t>(source.stride), offset);
                    bound |= 1u << location;
                }
                else if (source.name != 0)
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
