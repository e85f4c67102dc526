#include "Runtime/Graphics/Mesh/VertexData.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include "Runtime/Logging/LogAssert.h"

const char* const kShaderChannelShaderNames[kShaderChannelCount] = {
    "vertex", "normal", "color", "texcoord", "texcoord1", "texcoord2", "texcoord3", "tangent"};
const char* const kShaderChannelScriptNames[kShaderChannelCount] = {
    "vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents"};

const ChannelFormats kDefaultChannelFormats = {{
    {kChannelFormatFloat, 3},
    {kChannelFormatFloat, 3},
    {kChannelFormatColor, 4},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 4},
}};

namespace
{
const char* const kFormatNames[kChannelFormatCount] = {"Float",   "Float16", "Color", "UNorm8", "SNorm8",
                                                       "UNorm16", "SNorm16", "UInt8", "SInt8",  "UInt16",
                                                       "SInt16",  "UInt32",  "SInt32"};
const std::uint8_t kFormatSizes[kChannelFormatCount] = {4, 2, 1, 1, 1, 2, 2, 1, 1, 2, 2, 4, 4};

// Spare bytes after the used part of a block, so that vector loads may run over its end.
constexpr std::uint64_t kVertexBlockPadding = 16;
constexpr size_t kVertexBlockAlignment = 32;
constexpr std::uint64_t kStreamAlignment = 16;

std::uint8_t* AllocateVertexBytes(std::uint64_t size)
{
    void* block = MOXEL_MALLOC_ALIGNED(kMemVertexData, static_cast<size_t>(size + kVertexBlockPadding),
                                       kVertexBlockAlignment);
    if (block != nullptr)
        std::memset(block, 0, static_cast<size_t>(size + kVertexBlockPadding));
    return static_cast<std::uint8_t*>(block);
}

std::uint8_t* ReallocateVertexBytes(std::uint8_t* block, std::uint64_t newSize, std::uint64_t oldSize)
{
    void* grown = MOXEL_REALLOC_ALIGNED(
        kMemVertexData, block, static_cast<size_t>(newSize + kVertexBlockPadding), kVertexBlockAlignment);
    if (grown != nullptr && newSize > oldSize)
        std::memset(static_cast<std::uint8_t*>(grown) + oldSize, 0,
                    static_cast<size_t>(newSize + kVertexBlockPadding - oldSize));
    return static_cast<std::uint8_t*>(grown);
}

void FreeVertexBytes(std::uint8_t* block)
{
    if (block != nullptr)
        MOXEL_FREE(kMemVertexData, block);
}

// One channel at offset 0 of a packed single stream: the layout of a caller's array.
void DescribePackedArray(int channel, ChannelFormat format, StreamInfo* streams, ChannelInfoArray& channels)
{
    std::memset(streams, 0, sizeof(StreamInfo) * kMaxVertexStreams);
    std::memset(&channels, 0, sizeof(channels));
    channels.channels[channel] = ChannelInfo{0, 0, format.format, format.dimension};
    streams[0].channelMask = 1u << channel;
    streams[0].stride = static_cast<std::uint8_t>(channels.channels[channel].GetByteSize());
}

// The channels of a legacy 0-entry list: bits 0-4 as they are, bit 5 (the old tangent) moves to 7.
std::uint32_t ConvertLegacyChannelMask(std::uint32_t mask)
{
    return (mask & 0x1F) | ((mask & 0x20) != 0 ? 0x80u : 0u);
}
} // namespace

const char* GetVertexChannelFormatName(int format)
{
    return format >= 0 && format < kChannelFormatCount ? kFormatNames[format] : nullptr;
}

std::uint32_t GetVertexChannelFormatSize(int format)
{
    return format >= 0 && format < kChannelFormatCount ? kFormatSizes[format] : 0;
}

VertexData::VertexData(MemLabelIdentifier label) : m_Label(label)
{
    m_Data = nullptr;
    Reset();
}

VertexData::~VertexData()
{
    Deallocate();
}

void VertexData::Reset()
{
    std::memset(&m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
    m_FloatLayout = true;
}

void VertexData::Deallocate()
{
    FreeVertexBytes(m_Data);
    m_Data = nullptr;
}

void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_FloatLayout, other.m_FloatLayout);
    std::swap(m_Label, other.m_Label);
}

void VertexData::RecomputeFloatLayout()
{
    bool floats = true;
    for (int channel : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent})
    {
        const ChannelInfo& info = m_Channels.channels[channel];
        if (info.dimension != 0 && info.format != kChannelFormatFloat)
            floats = false;
    }
    std::uint32_t texCoordBytes = 0;
    for (int channel = kShaderChannelTexCoord0; channel <= kShaderChannelTexCoord3; ++channel)
        texCoordBytes += m_Channels.channels[channel].GetByteSize();
    m_FloatLayout = floats && texCoordBytes % 4 == 0;
}

void VertexData::UpdateLayout(std::uint32_t vertexCount, std::uint32_t set, std::uint32_t remove,
                              const StreamChannelMasks& streamMasks, const ChannelFormats& formats)
{
    const std::uint32_t previous = m_CurrentChannels;
    m_VertexCount = vertexCount;
    m_CurrentChannels = 0;
    m_VertexSize = 0;
    std::uint64_t offset = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = StreamInfo{0, 0, 0};
        const std::uint32_t mask = (set | (previous & ~remove)) & streamMasks.masks[s] & kShaderChannelsAll;
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        std::uint32_t stride = 0;
        for (int i = 0; i < kShaderChannelCount; ++i)
        {
            if ((mask & (1u << i)) == 0)
                continue;
            ChannelInfo& channel = m_Channels.channels[i];
            channel.stream = static_cast<std::uint8_t>(s);
            channel.offset = static_cast<std::uint8_t>(stride);
            if ((set & (1u << i)) != 0)
            {
                channel.format = formats.formats[i].format;
                channel.dimension = formats.formats[i].dimension;
            }
            stride += channel.GetByteSize();
        }
        offset = (offset + kStreamAlignment - 1) / kStreamAlignment * kStreamAlignment;
        stream.channelMask = mask;
        stream.offset = static_cast<std::uint32_t>(offset);
        stream.stride = static_cast<std::uint8_t>(stride);
        m_VertexSize += stride;
        offset += static_cast<std::uint64_t>(vertexCount) * stride;
    }
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if ((m_CurrentChannels & (1u << i)) == 0)
            m_Channels.channels[i] = ChannelInfo{0, 0, 0, 0};
    }
    m_DataSize = offset;
    RecomputeFloatLayout();
}

bool VertexData::Resize(std::uint32_t vertexCount, std::uint32_t set, std::uint32_t remove,
                        const StreamChannelMasks& streamMasks, const ChannelFormats& formats)
{
    const ChannelInfoArray oldChannels = m_Channels;
    StreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldStreams, m_Streams, sizeof(m_Streams));
    const std::uint32_t oldCurrent = m_CurrentChannels;
    const std::uint32_t oldCount = m_VertexCount;
    const std::uint64_t oldSize = m_DataSize;
    std::uint8_t* oldData = m_Data;

    UpdateLayout(vertexCount, set, remove, streamMasks, formats);
    if (vertexCount == 0)
    {
        Deallocate();
        return true;
    }
    if (oldData != nullptr && std::memcmp(&oldChannels, &m_Channels, sizeof(m_Channels)) == 0 &&
        std::memcmp(oldStreams, m_Streams, sizeof(m_Streams)) == 0)
    {
        std::uint8_t* grown = ReallocateVertexBytes(oldData, m_DataSize, oldSize);
        if (grown == nullptr)
        {
            Deallocate();
            Reset();
            return false;
        }
        m_Data = grown;
        return true;
    }
    m_Data = AllocateVertexBytes(m_DataSize);
    if (m_Data != nullptr && oldData != nullptr)
        ConvertVertexFormat(oldCount < vertexCount ? oldCount : vertexCount, oldCurrent & m_CurrentChannels,
                            oldStreams, oldChannels, oldData, m_Streams, m_Channels, m_Data);
    FreeVertexBytes(oldData);
    if (m_Data == nullptr)
    {
        Reset();
        return false;
    }
    return true;
}

bool VertexData::CopyConstruct(const VertexData& source, std::uint32_t channels, MemLabelIdentifier label)
{
    Deallocate();
    Reset();
    m_Label = label;
    UpdateLayout(source.m_VertexCount, source.m_CurrentChannels & channels, 0, source.GetStreamChannelMasks(),
                 source.GetChannelFormats());
    if (source.m_Data == nullptr)
        return true;
    m_Data = AllocateVertexBytes(m_DataSize);
    if (m_Data == nullptr)
    {
        Reset();
        return false;
    }
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, static_cast<size_t>(m_DataSize));
    else
        ConvertVertexFormat(m_VertexCount, m_CurrentChannels, source.m_Streams, source.m_Channels, source.m_Data,
                            m_Streams, m_Channels, m_Data);
    return true;
}

void VertexData::SetChannelsToDefault(std::uint32_t firstVertex, std::uint32_t vertexCount,
                                      std::uint32_t channelMask)
{
    if (m_Data == nullptr)
        return;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if ((channelMask & m_CurrentChannels & (1u << i)) == 0)
            continue;
        const ChannelInfo& channel = m_Channels.channels[i];
        const StreamInfo& stream = m_Streams[channel.stream];
        const int value = i == kShaderChannelColor ? 0xFF : 0;
        for (std::uint32_t v = firstVertex; v < firstVertex + vertexCount && v < m_VertexCount; ++v)
            std::memset(m_Data + stream.offset + channel.offset +
                            static_cast<std::uint64_t>(v) * stream.stride,
                        value, channel.GetByteSize());
    }
}

void VertexData::SwapEndianComponents()
{
    if (m_Data == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0)
            continue;
        for (std::uint32_t v = 0; v < m_VertexCount; ++v)
        {
            std::uint8_t* vertex = m_Data + stream.offset + static_cast<std::uint64_t>(v) * stream.stride;
            for (int i = 0; i < kShaderChannelCount; ++i)
            {
                if ((stream.channelMask & (1u << i)) == 0)
                    continue;
                const ChannelInfo& channel = m_Channels.channels[i];
                if (channel.format != kChannelFormatFloat && channel.format != kChannelFormatFloat16)
                    continue;
                const std::uint32_t size = GetVertexChannelFormatSize(channel.format);
                for (std::uint32_t c = 0; c < channel.dimension; ++c)
                {
                    std::uint8_t* component = vertex + channel.offset + c * size;
                    for (std::uint32_t b = 0; b < size / 2; ++b)
                        std::swap(component[b], component[size - 1 - b]);
                }
            }
        }
    }
}

ChannelFormats VertexData::GetChannelFormats() const
{
    ChannelFormats formats;
    for (int i = 0; i < kShaderChannelCount; ++i)
        formats.formats[i] = ChannelFormat{m_Channels.channels[i].format, m_Channels.channels[i].dimension};
    return formats;
}

StreamChannelMasks VertexData::GetStreamChannelMasks() const
{
    StreamChannelMasks masks;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        masks.masks[s] = m_Streams[s].channelMask;
    return masks;
}

int VertexData::GetActiveStreamCount() const
{
    int count = 0;
    for (const StreamInfo& stream : m_Streams)
        count += stream.channelMask != 0 ? 1 : 0;
    return count;
}

int VertexData::GetStreamIndex(int channel) const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        if ((m_Streams[s].channelMask & (1u << channel)) != 0)
            return s;
    }
    return -1;
}

std::uint8_t* VertexData::GetChannelDataPtr(int channel)
{
    return const_cast<std::uint8_t*>(std::as_const(*this).GetChannelDataPtr(channel));
}

const std::uint8_t* VertexData::GetChannelDataPtr(int channel) const
{
    if (m_Data == nullptr || !HasChannel(channel))
        return nullptr;
    const ChannelInfo& info = m_Channels.channels[channel];
    return m_Data + m_Streams[info.stream].offset + info.offset;
}

bool VertexData::ApplyReadChannels(dynamic_array<ChannelInfo>& stored, std::int32_t storedByteCount)
{
    Deallocate();
    const size_t count = stored.size();
    bool valid = true;
    if (count == kShaderChannelCount)
    {
        std::memcpy(m_Channels.channels, stored.data(), sizeof(m_Channels.channels));
    }
    else if (count == 6)
    {
        for (int i = 0; i < 5; ++i)
            m_Channels.channels[i] = stored[i];
        m_Channels.channels[kShaderChannelTexCoord2] = ChannelInfo{0, 0, 0, 0};
        m_Channels.channels[kShaderChannelTexCoord3] = ChannelInfo{0, 0, 0, 0};
        m_Channels.channels[kShaderChannelTangent] = stored[5];
        ChannelInfo& color = m_Channels.channels[kShaderChannelColor];
        if (color.format == kChannelFormatColor && color.dimension != 0)
            color.dimension = 4;
    }
    else if (count == 0)
    {
        m_CurrentChannels = ConvertLegacyChannelMask(m_CurrentChannels);
        std::memset(&m_Channels, 0, sizeof(m_Channels));
    }
    else
    {
        ErrorString("Unknown shader channel count");
        valid = false;
    }

    StreamChannelMasks streamMasks = {{0, 0, 0, 0}};
    ChannelFormats formats = {};
    std::uint32_t mask = 0;
    for (int i = 0; i < kShaderChannelCount && valid; ++i)
    {
        const ChannelInfo& channel = m_Channels.channels[i];
        if (channel.dimension == 0)
            continue;
        // Offsets and strides are bytes: a channel wider than four components or of a format
        // outside the table cannot be laid out.
        if (channel.dimension > 4 || channel.format >= kChannelFormatCount ||
            channel.stream >= kMaxVertexStreams)
        {
            ErrorString("Invalid vertex channel description in mesh data");
            valid = false;
            break;
        }
        mask |= 1u << i;
        streamMasks.masks[channel.stream] |= 1u << i;
        formats.formats[i] = ChannelFormat{channel.format, channel.dimension};
    }
    if (!valid)
    {
        Reset();
        return false;
    }
    if (mask != 0)
    {
        UpdateLayout(m_VertexCount, mask, ~mask, streamMasks, formats);
    }
    else
    {
        const StreamChannelMasks singleStream = {{kShaderChannelsAll, 0, 0, 0}};
        UpdateLayout(m_VertexCount, m_CurrentChannels, ~m_CurrentChannels, singleStream,
                     kDefaultChannelFormats);
    }
    // A block written after its CPU copy was freed holds no bytes: the layout stays, without data.
    if (storedByteCount == 0)
        return false;
    if (storedByteCount < 0 || static_cast<std::uint64_t>(storedByteCount) < m_DataSize)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Vertex data holds %d bytes but its layout needs %llu; the vertices are dropped",
                      storedByteCount, static_cast<unsigned long long>(m_DataSize));
        ErrorString(message);
        Reset();
        return false;
    }
    m_DataSize = static_cast<std::uint64_t>(storedByteCount);
    m_Data = AllocateVertexBytes(m_DataSize);
    if (m_Data == nullptr)
    {
        Reset();
        return false;
    }
    return true;
}

void CopyVertexDataChannels(std::uint32_t vertexCount, std::uint32_t channelMask, const VertexData& source,
                            VertexData& destination)
{
    StreamInfo sourceStreams[kMaxVertexStreams];
    StreamInfo destinationStreams[kMaxVertexStreams];
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        sourceStreams[s] = source.GetStream(s);
        destinationStreams[s] = destination.GetStream(s);
    }
    ConvertVertexFormat(vertexCount, channelMask, sourceStreams, source.GetChannels(), source.GetDataPtr(),
                        destinationStreams, destination.GetChannels(), destination.GetDataPtr());
}

std::uint32_t BuildSingleStreamChannelLayout(std::uint32_t channelMask, const ChannelFormats& formats,
                                             ChannelInfoArray& out)
{
    std::uint32_t stride = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        if ((channelMask & (1u << i)) == 0)
            continue;
        const ChannelFormat& format = formats.formats[i];
        out.channels[i] = ChannelInfo{0, static_cast<std::uint8_t>(stride), format.format, format.dimension};
        stride += GetVertexChannelFormatSize(format.format) * format.dimension;
    }
    return stride;
}

bool CopyChannelToArray(const VertexData& source, int channel, ChannelFormat format, void* out)
{
    if (source.GetDataPtr() == nullptr || !source.HasChannel(channel))
        return false;
    StreamInfo sourceStreams[kMaxVertexStreams];
    for (int s = 0; s < kMaxVertexStreams; ++s)
        sourceStreams[s] = source.GetStream(s);
    StreamInfo arrayStreams[kMaxVertexStreams];
    ChannelInfoArray arrayChannels;
    DescribePackedArray(channel, format, arrayStreams, arrayChannels);
    ConvertVertexFormat(source.GetVertexCount(), 1u << channel, sourceStreams, source.GetChannels(),
                        source.GetDataPtr(), arrayStreams, arrayChannels, static_cast<std::uint8_t*>(out));
    return IsVertexFormatConversionSupported(source.GetChannel(channel).format, format.format);
}

bool CopyArrayToChannel(const void* values, ChannelFormat format, int channel, VertexData& destination)
{
    if (destination.GetDataPtr() == nullptr || !destination.HasChannel(channel))
        return false;
    StreamInfo destinationStreams[kMaxVertexStreams];
    for (int s = 0; s < kMaxVertexStreams; ++s)
        destinationStreams[s] = destination.GetStream(s);
    StreamInfo arrayStreams[kMaxVertexStreams];
    ChannelInfoArray arrayChannels;
    DescribePackedArray(channel, format, arrayStreams, arrayChannels);
    ConvertVertexFormat(destination.GetVertexCount(), 1u << channel, arrayStreams, arrayChannels,
                        static_cast<const std::uint8_t*>(values), destinationStreams, destination.GetChannels(),
                        destination.GetDataPtr());
    return IsVertexFormatConversionSupported(format.format, destination.GetChannel(channel).format);
}
