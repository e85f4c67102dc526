#pragma once
// VertexData: a mesh's vertex channels (which of the eight exist, their component format and
// count), how they are spread over up to four interleaved streams, and one owned block holding the
// bytes of all streams. Streams start on 16-byte boundaries; the block carries 16 spare zero bytes
// and 32-byte alignment so vector code may read past the last vertex. Layout changes go through
// UpdateLayout / Resize; the stored form is a Transfer body shared by every visitor. One thread
// uses a value at a time.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/SerializeTraits.h"

enum ShaderChannel : int
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

constexpr std::uint32_t kShaderChannelsAll = 0xFF;
constexpr std::uint32_t kShaderChannelsTexCoords = 0x78;
constexpr int kMaxVertexStreams = 4;

enum VertexChannelFormat : std::uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2,
    kChannelFormatUNorm8 = 3,
    kChannelFormatSNorm8 = 4,
    kChannelFormatUNorm16 = 5,
    kChannelFormatSNorm16 = 6,
    kChannelFormatUInt8 = 7,
    kChannelFormatSInt8 = 8,
    kChannelFormatUInt16 = 9,
    kChannelFormatSInt16 = 10,
    kChannelFormatUInt32 = 11,
    kChannelFormatSInt32 = 12,
    kChannelFormatCount = 13,
};

// Names indexed by ShaderChannel.
extern const char* const kShaderChannelShaderNames[kShaderChannelCount];
extern const char* const kShaderChannelScriptNames[kShaderChannelCount];

// "Float", "Float16", ... for a format below kChannelFormatCount, else null.
const char* GetVertexChannelFormatName(int format);
// Bytes per component; 0 for a format outside the table.
std::uint32_t GetVertexChannelFormatSize(int format);

// Where one channel lives: its stream, its byte offset inside one vertex of that stream, its
// component format and count (dimension 0: the channel is absent).
struct ChannelInfo
{
    MOXEL_DECLARE_SERIALIZE(ChannelInfo)

    std::uint8_t stream;
    std::uint8_t offset;
    std::uint8_t format;
    std::uint8_t dimension;

    std::uint32_t GetByteSize() const { return GetVertexChannelFormatSize(format) * dimension; }
    bool IsValid() const { return dimension != 0; }
};

template <class TransferFunction>
void ChannelInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(stream, "stream");
    transfer.Transfer(offset, "offset");
    transfer.Transfer(format, "format");
    transfer.Transfer(dimension, "dimension");
}

template <>
constexpr std::uint64_t MinimalSerializedSize<ChannelInfo>()
{
    return 4;
}

struct ChannelInfoArray
{
    ChannelInfo channels[kShaderChannelCount];
};

struct ChannelFormat
{
    std::uint8_t format;
    std::uint8_t dimension;
};

struct ChannelFormats
{
    ChannelFormat formats[kShaderChannelCount];
};

struct StreamChannelMasks
{
    std::uint32_t masks[kMaxVertexStreams];
};

struct StreamInfo
{
    std::uint32_t channelMask;
    std::uint32_t offset;
    std::uint8_t stride;
};

// Position and normal Float x3, colour Color x4, texture coordinates Float x2, tangent Float x4.
extern const ChannelFormats kDefaultChannelFormats;

class VertexData
{
public:
    explicit VertexData(MemLabelIdentifier label = kMemVertexData);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Builds this (empty) object as a copy of source holding the channels of source's layout that
    // are in channels: one block copy when the layouts agree, else a per-channel copy.
    bool CopyConstruct(const VertexData& source, std::uint32_t channels, MemLabelIdentifier label);

    // Recomputes channels, streams, sizes and the current mask (not the bytes): stream s holds
    // (set | (current & ~remove)) & streamMasks[s]; channels in set take formats[i], kept channels
    // keep theirs; a channel in no stream mask is dropped.
    void UpdateLayout(std::uint32_t vertexCount, std::uint32_t set, std::uint32_t remove,
                      const StreamChannelMasks& streamMasks, const ChannelFormats& formats);
    // Changes count and layout, keeping the values of the channels present before and after for
    // the vertices both counts hold; new channels and vertices are zero. False when the block
    // could not be allocated (the data is then empty).
    bool Resize(std::uint32_t vertexCount, std::uint32_t set, std::uint32_t remove,
                const StreamChannelMasks& streamMasks, const ChannelFormats& formats);
    // Frees the block; layout and count stay.
    void Deallocate();
    void Swap(VertexData& other);

    // Colour channel bytes become 0xFF, every other channel 0, over the vertex range.
    void SetChannelsToDefault(std::uint32_t firstVertex, std::uint32_t vertexCount,
                              std::uint32_t channelMask);
    // Byte-swaps every Float and Float16 component in place (data read in the other byte order).
    void SwapEndianComponents();

    ChannelFormats GetChannelFormats() const;
    StreamChannelMasks GetStreamChannelMasks() const;
    int GetActiveStreamCount() const;
    int GetStreamIndex(int channel) const;

    const ChannelInfo& GetChannel(int channel) const { return m_Channels.channels[channel]; }
    const ChannelInfoArray& GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    bool HasChannel(int channel) const { return (m_CurrentChannels & (1u << channel)) != 0; }
    std::uint32_t GetChannelMask() const { return m_CurrentChannels; }
    std::uint32_t GetVertexCount() const { return m_VertexCount; }
    std::uint32_t GetVertexSize() const { return m_VertexSize; }
    std::uint64_t GetDataSize() const { return m_DataSize; }
    std::uint8_t* GetDataPtr() { return m_Data; }
    const std::uint8_t* GetDataPtr() const { return m_Data; }
    // Address of vertex 0 of the channel, or null without bytes or channel; step by the stride.
    std::uint8_t* GetChannelDataPtr(int channel);
    const std::uint8_t* GetChannelDataPtr(int channel) const;
    std::uint32_t GetChannelStride(int channel) const
    {
        return m_Streams[m_Channels.channels[channel].stream].stride;
    }
    bool IsFloatLayout() const { return m_FloatLayout; }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "VertexData"; }

private:
    template <class TransferFunction>
    void TransferRead(TransferFunction& transfer);
    // Lays out the channels just read and checks the stored byte count against it; a broken
    // description leaves an empty vertex data with an error. True when bytes are to be read.
    bool ApplyReadChannels(dynamic_array<ChannelInfo>& stored, std::int32_t storedByteCount);
    void Reset();
    void RecomputeFloatLayout();

    ChannelInfoArray m_Channels;
    StreamInfo m_Streams[kMaxVertexStreams];
    std::uint32_t m_VertexSize;
    std::uint8_t* m_Data;
    std::uint32_t m_CurrentChannels;
    std::uint32_t m_VertexCount;
    std::uint64_t m_DataSize;
    bool m_FloatLayout;
    MemLabelIdentifier m_Label;
};

// Copies the first vertexCount vertices of the channels in channelMask from source's layout into
// destination's existing layout and bytes, converting formats and component counts
// (ConvertVertexFormat); a pair without a conversion is reported and leaves the destination channel
// as it was.
void CopyVertexDataChannels(std::uint32_t vertexCount, std::uint32_t channelMask, const VertexData& source,
                            VertexData& destination);

// Copies every vertex of one channel out to, or in from, a packed array of format elements (as
// CopyVertexDataChannels converts). False without bytes, without the channel, or for an unsupported
// pair of formats.
bool CopyChannelToArray(const VertexData& source, int channel, ChannelFormat format, void* out);
bool CopyArrayToChannel(const void* values, ChannelFormat format, int channel, VertexData& destination);

// Single-stream packing of the channels of mask in increasing order: writes {stream 0, offset,
// format, dimension} for each into out and returns the stride.
std::uint32_t BuildSingleStreamChannelLayout(std::uint32_t channelMask, const ChannelFormats& formats,
                                             ChannelInfoArray& out);

// The stored form: m_CurrentChannels, m_VertexCount, m_Channels (8 ChannelInfo), then m_DataSize as
// a typeless block. Readers rebuild the layout from the channels (6-entry and 0-entry legacy lists
// included) and check the stored byte count against it.
template <class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsReading())
    {
        TransferRead(transfer);
    }
    else
    {
        std::int32_t currentChannels = static_cast<std::int32_t>(m_CurrentChannels);
        transfer.Transfer(currentChannels, "m_CurrentChannels");
        transfer.Transfer(m_VertexCount, "m_VertexCount");
        dynamic_array<ChannelInfo> channels(kMemTempAlloc);
        channels.assign(m_Channels.channels, m_Channels.channels + kShaderChannelCount);
        transfer.Transfer(channels, "m_Channels");
        transfer.Align();
        std::int32_t size = m_Data != nullptr ? static_cast<std::int32_t>(m_DataSize) : 0;
        transfer.TransferTypelessDataHeader(&size, "m_DataSize", kNoMetaFlags);
        transfer.TransferTypelessData(size, m_Data);
    }
}

template <class TransferFunction>
void VertexData::TransferRead(TransferFunction& transfer)
{
    std::int32_t currentChannels = static_cast<std::int32_t>(m_CurrentChannels);
    transfer.Transfer(currentChannels, "m_CurrentChannels");
    m_CurrentChannels = static_cast<std::uint32_t>(currentChannels);
    transfer.Transfer(m_VertexCount, "m_VertexCount");
    dynamic_array<ChannelInfo> channels(transfer.GetMemoryLabel());
    channels.assign(m_Channels.channels, m_Channels.channels + kShaderChannelCount);
    transfer.Transfer(channels, "m_Channels");
    transfer.Align();
    std::int32_t size = 0;
    transfer.TransferTypelessDataHeader(&size, "m_DataSize", kNoMetaFlags);
    if (ApplyReadChannels(channels, size))
        transfer.TransferTypelessData(size, m_Data);
    else
        transfer.TransferTypelessData(size, nullptr);
}
