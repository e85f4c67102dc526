// Vertex data: stream layout, resizing that keeps values, copies, the byte-order swap and the
// stored form, including legacy channel lists and data whose description does not fit its bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/Tests/SafeReadTestHelpers.h"
#include "Runtime/Serialize/Tests/StreamTestCachers.h"

namespace
{
constexpr std::uint32_t kVertexBit = 1u << kShaderChannelVertex;
constexpr std::uint32_t kNormalBit = 1u << kShaderChannelNormal;
constexpr std::uint32_t kColorBit = 1u << kShaderChannelColor;
constexpr std::uint32_t kUv0Bit = 1u << kShaderChannelTexCoord0;
constexpr std::uint32_t kTangentBit = 1u << kShaderChannelTangent;
constexpr StreamChannelMasks kOneStream = {{kShaderChannelsAll, 0, 0, 0}};

float* FloatAt(VertexData& data, int channel, std::uint32_t vertex)
{
    return reinterpret_cast<float*>(data.GetChannelDataPtr(channel) +
                                    vertex * data.GetChannelStride(channel));
}

// Writes value v * 10 + component into every float component of the channel.
void FillChannel(VertexData& data, int channel)
{
    for (std::uint32_t v = 0; v < data.GetVertexCount(); ++v)
    {
        for (std::uint32_t c = 0; c < data.GetChannel(channel).dimension; ++c)
            FloatAt(data, channel, v)[c] = static_cast<float>(v * 10 + c);
    }
}

void ExpectChannelFilled(VertexData& data, int channel, std::uint32_t vertexCount)
{
    for (std::uint32_t v = 0; v < vertexCount; ++v)
    {
        for (std::uint32_t c = 0; c < data.GetChannel(channel).dimension; ++c)
            EXPECT_EQ(FloatAt(data, channel, v)[c], static_cast<float>(v * 10 + c)) << v << " " << c;
    }
}
} // namespace

TEST(VertexData, LayoutPlacesChannelsInStreamsOnSixteenByteBoundaries)
{
    struct Case
    {
        const char* name;
        std::uint32_t vertexCount;
        std::uint32_t channels;
        StreamChannelMasks masks;
        std::vector<int> channelOffsets; // of vertex, normal, colour, uv0 (absent: -1)
        std::vector<int> strides;        // of streams 0 and 1
        std::vector<int> streamOffsets;
        std::uint64_t dataSize;
    };
    const Case cases[] = {
        {"two streams",
         100,
         kVertexBit | kNormalBit | kColorBit | kUv0Bit,
         {{0x07, 0x08, 0, 0}},
         {0, 12, 24, 0},
         {28, 8},
         {0, 2800},
         3600},
        {"second stream aligned",
         3,
         kVertexBit | kUv0Bit,
         {{kVertexBit, kUv0Bit, 0, 0}},
         {0, -1, -1, 0},
         {12, 8},
         {0, 48},
         72},
        {"channel in no stream is dropped",
         5,
         kVertexBit | kNormalBit,
         {{kVertexBit, 0, 0, 0}},
         {0, -1, -1, -1},
         {12, 0},
         {0, 0},
         60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChannelFormats formats = kDefaultChannelFormats;
        VertexData data;
        ASSERT_TRUE(data.Resize(c.vertexCount, c.channels, 0, c.masks, formats));
        for (int channel = 0; channel < 4; ++channel)
        {
            if (c.channelOffsets[channel] < 0)
            {
                EXPECT_FALSE(data.HasChannel(channel)) << channel;
                EXPECT_EQ(data.GetChannel(channel).dimension, 0) << channel;
                continue;
            }
            ASSERT_TRUE(data.HasChannel(channel)) << channel;
            EXPECT_EQ(data.GetChannel(channel).offset, c.channelOffsets[channel]) << channel;
        }
        for (int s = 0; s < 2; ++s)
        {
            EXPECT_EQ(data.GetStream(s).stride, c.strides[s]) << s;
            EXPECT_EQ(data.GetStream(s).offset, static_cast<std::uint32_t>(c.streamOffsets[s])) << s;
        }
        EXPECT_EQ(data.GetDataSize(), c.dataSize);
        EXPECT_EQ(data.GetVertexSize(), static_cast<std::uint32_t>(c.strides[0] + c.strides[1]));
        ASSERT_NE(data.GetDataPtr(), nullptr);
        // The block is zeroed, including the spare bytes after the data.
        const std::vector<std::uint8_t> zeros(c.dataSize + 16, 0);
        EXPECT_EQ(std::memcmp(data.GetDataPtr(), zeros.data(), zeros.size()), 0);
    }
}

TEST(VertexData, ResizeKeepsCommonChannelsAndZeroesWhatIsNew)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(4, kVertexBit | kNormalBit, 0, kOneStream, kDefaultChannelFormats));
    FillChannel(data, kShaderChannelVertex);
    FillChannel(data, kShaderChannelNormal);

    // Same layout, more vertices: the block grows in place and the new vertices are zero.
    ASSERT_TRUE(data.Resize(6, 0, 0, kOneStream, kDefaultChannelFormats));
    ExpectChannelFilled(data, kShaderChannelVertex, 4);
    ExpectChannelFilled(data, kShaderChannelNormal, 4);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(FloatAt(data, kShaderChannelVertex, 5)[c], 0.0f);

    // A new channel moves everything; old values stay, the new channel is zero.
    ASSERT_TRUE(data.Resize(6, kTangentBit, 0, kOneStream, kDefaultChannelFormats));
    EXPECT_EQ(data.GetChannelMask(), kVertexBit | kNormalBit | kTangentBit);
    EXPECT_EQ(data.GetStream(0).stride, 40);
    ExpectChannelFilled(data, kShaderChannelVertex, 4);
    ExpectChannelFilled(data, kShaderChannelNormal, 4);
    for (std::uint32_t v = 0; v < 6; ++v)
        EXPECT_EQ(FloatAt(data, kShaderChannelTangent, v)[3], 0.0f);

    // Removing a channel keeps the others; shrinking keeps the first vertices.
    ASSERT_TRUE(data.Resize(3, 0, kNormalBit, kOneStream, kDefaultChannelFormats));
    EXPECT_EQ(data.GetChannelMask(), kVertexBit | kTangentBit);
    EXPECT_EQ(data.GetChannel(kShaderChannelTangent).offset, 12);
    ExpectChannelFilled(data, kShaderChannelVertex, 3);

    ASSERT_TRUE(data.Resize(0, 0, 0, kOneStream, kDefaultChannelFormats));
    EXPECT_EQ(data.GetDataPtr(), nullptr);
    EXPECT_EQ(data.GetChannelMask(), kVertexBit | kTangentBit);
}

TEST(VertexData, CopiesKeepBytesAndReportUnsupportedFormatPairs)
{
    VertexData source;
    const StreamChannelMasks twoStreams = {{kVertexBit, kUv0Bit, 0, 0}};
    ASSERT_TRUE(source.Resize(5, kVertexBit | kUv0Bit, 0, twoStreams, kDefaultChannelFormats));
    FillChannel(source, kShaderChannelVertex);
    FillChannel(source, kShaderChannelTexCoord0);

    VertexData copy;
    ASSERT_TRUE(copy.CopyConstruct(source, source.GetChannelMask(), kMemVertexData));
    ASSERT_EQ(copy.GetDataSize(), source.GetDataSize());
    EXPECT_EQ(std::memcmp(copy.GetDataPtr(), source.GetDataPtr(), source.GetDataSize()), 0);
    EXPECT_EQ(copy.GetStream(1).offset, source.GetStream(1).offset);

    // Only some channels: converted one by one into the smaller layout.
    VertexData positionsOnly;
    ASSERT_TRUE(positionsOnly.CopyConstruct(source, kVertexBit, kMemVertexData));
    EXPECT_EQ(positionsOnly.GetChannelMask(), kVertexBit);
    ExpectChannelFilled(positionsOnly, kShaderChannelVertex, 5);

    // Fewer components: the first ones are copied; more: the extra ones are zero.
    std::vector<float> two(10, -1.0f);
    ASSERT_TRUE(
        CopyChannelToArray(source, kShaderChannelVertex, ChannelFormat{kChannelFormatFloat, 2}, two.data()));
    EXPECT_EQ(two[2], 10.0f);
    EXPECT_EQ(two[3], 11.0f);
    std::vector<float> four(20, -1.0f);
    ASSERT_TRUE(
        CopyChannelToArray(source, kShaderChannelVertex, ChannelFormat{kChannelFormatFloat, 4}, four.data()));
    EXPECT_EQ(four[4 + 2], 12.0f);
    EXPECT_EQ(four[4 + 3], 0.0f);

    LogCapture log;
    std::vector<std::uint8_t> bytes(20, 0xAB);
    EXPECT_FALSE(CopyChannelToArray(source, kShaderChannelVertex, ChannelFormat{kChannelFormatUNorm16, 4},
                                    bytes.data()));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Unsupported conversion of vertex data (format 0 to 5, dimensions 3 to 4)");
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_FALSE(
        CopyChannelToArray(source, kShaderChannelNormal, ChannelFormat{kChannelFormatFloat, 3}, four.data()));
}

TEST(VertexData, DefaultsAndByteOrderSwapTouchOnlyTheirChannels)
{
    ChannelFormats formats = kDefaultChannelFormats;
    formats.formats[kShaderChannelTexCoord0] = ChannelFormat{kChannelFormatFloat16, 2};
    VertexData data;
    ASSERT_TRUE(data.Resize(2, kVertexBit | kColorBit | kUv0Bit, 0, kOneStream, formats));
    FillChannel(data, kShaderChannelVertex);
    std::uint8_t* color = data.GetChannelDataPtr(kShaderChannelColor);
    std::memcpy(color, "\x01\x02\x03\x04", 4);
    std::uint8_t* uv = data.GetChannelDataPtr(kShaderChannelTexCoord0);
    std::memcpy(uv, "\x11\x22\x33\x44", 4);

    data.SwapEndianComponents();
    float swapped = 10.0f; // vertex 1, component 0
    std::uint8_t raw[4];
    std::memcpy(raw, &swapped, 4);
    const std::uint8_t* vertex1 = data.GetChannelDataPtr(kShaderChannelVertex) + data.GetChannelStride(0);
    EXPECT_EQ(vertex1[0], raw[3]);
    EXPECT_EQ(vertex1[3], raw[0]);
    EXPECT_EQ(std::memcmp(color, "\x01\x02\x03\x04", 4), 0) << "colour bytes are not swapped";
    EXPECT_EQ(std::memcmp(uv, "\x22\x11\x44\x33", 4), 0) << "half floats swap in pairs";

    data.SetChannelsToDefault(1, 1, kColorBit | kVertexBit);
    const std::uint8_t* color1 = color + data.GetChannelStride(kShaderChannelColor);
    EXPECT_EQ(std::memcmp(color1, "\xFF\xFF\xFF\xFF", 4), 0);
    EXPECT_EQ(FloatAt(data, kShaderChannelVertex, 1)[2], 0.0f);
    EXPECT_EQ(std::memcmp(color, "\x01\x02\x03\x04", 4), 0) << "vertex 0 is outside the range";
}

TEST(VertexData, SingleStreamLayoutPacksTheMaskedChannels)
{
    ChannelInfoArray channels = {};
    EXPECT_EQ(BuildSingleStreamChannelLayout(0x0D, kDefaultChannelFormats, channels), 24u);
    EXPECT_EQ(channels.channels[kShaderChannelVertex].offset, 0);
    EXPECT_EQ(channels.channels[kShaderChannelColor].offset, 12);
    EXPECT_EQ(channels.channels[kShaderChannelTexCoord0].offset, 16);
    EXPECT_EQ(channels.channels[kShaderChannelNormal].dimension, 0);
}

namespace
{
// The stored form of a vertex data value: mask, count, the channel list, the byte block.
StreamBytes StoredVertexData(std::uint32_t mask, std::uint32_t count,
                             const std::vector<ChannelInfo>& channels, const std::vector<std::uint8_t>& bytes,
                             bool bigEndian = false)
{
    StreamBytes stream(bigEndian);
    stream.U32(mask).U32(count).I32(static_cast<std::int32_t>(channels.size()));
    for (const ChannelInfo& c : channels)
        stream.U8(c.stream).U8(c.offset).U8(c.format).U8(c.dimension);
    stream.Align().I32(static_cast<std::int32_t>(bytes.size()));
    for (std::uint8_t b : bytes)
        stream.U8(b);
    return stream.Align();
}

std::vector<ChannelInfo> EightChannels(const VertexData& data)
{
    return std::vector<ChannelInfo>(data.GetChannels().channels, data.GetChannels().channels + 8);
}
} // namespace

TEST(VertexData, StoredFormIsTheChannelListAndTheByteBlock)
{
    VertexData data;
    ASSERT_TRUE(data.Resize(2, kVertexBit | kColorBit, 0, kOneStream, kDefaultChannelFormats));
    FillChannel(data, kShaderChannelVertex);
    std::memcpy(data.GetChannelDataPtr(kShaderChannelColor), "\x10\x20\x30\x40", 4);
    const std::vector<std::uint8_t> bytes(data.GetDataPtr(), data.GetDataPtr() + data.GetDataSize());
    ASSERT_EQ(bytes.size(), 32u);

    const TestBytes written = WriteToBytes(data);
    EXPECT_EQ(written, StoredVertexData(kVertexBit | kColorBit, 2, EightChannels(data), bytes).Bytes());

    VertexData read;
    const TestReadResult result = ReadFromBytes(read, written);
    EXPECT_EQ(result.consumed, written.size());
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(read.GetChannelMask(), data.GetChannelMask());
    EXPECT_EQ(read.GetVertexCount(), 2u);
    ASSERT_EQ(read.GetDataSize(), data.GetDataSize());
    EXPECT_EQ(std::memcmp(read.GetDataPtr(), data.GetDataPtr(), data.GetDataSize()), 0);

    // Big-endian data: scalars and counts swap, the block is read as it is.
    const TestBytes big =
        StoredVertexData(kVertexBit | kColorBit, 2, EightChannels(data), bytes, true).Bytes();
    VertexData swapped;
    ReadFromBytes<SwappedStreamReadTransfer>(swapped, big);
    EXPECT_EQ(swapped.GetVertexCount(), 2u);
    ASSERT_EQ(swapped.GetDataSize(), 32u);
    EXPECT_EQ(std::memcmp(swapped.GetDataPtr(), bytes.data(), bytes.size()), 0);

    // The safe reader finds every field by name.
    StoredForm form;
    MakeStoredForm(data, form);
    VertexData safe;
    const SafeReadOutcome outcome = SafeReadFromStoredForm(safe, form.tree, form.bytes);
    EXPECT_TRUE(outcome.begun);
    EXPECT_FALSE(outcome.failed);
    ASSERT_EQ(safe.GetDataSize(), data.GetDataSize());
    EXPECT_EQ(std::memcmp(safe.GetDataPtr(), data.GetDataPtr(), data.GetDataSize()), 0);
}

TEST(VertexData, ReadingRebuildsLegacyListsAndRefusesDescriptionsThatDoNotFit)
{
    const ChannelInfo position{0, 0, kChannelFormatFloat, 3};
    const ChannelInfo none{0, 0, 0, 0};
    struct Case
    {
        const char* name;
        std::uint32_t mask;
        std::uint32_t count;
        std::vector<ChannelInfo> channels;
        std::uint32_t byteCount;
        std::uint32_t expectedMask;
        std::uint32_t expectedStride;
        std::uint32_t expectedCount;
        const char* expectedError; // null: none
    };
    const Case cases[] = {
        {"six-entry list: colour widened, tangent moved",
         0x85,
         2,
         {position, none, {0, 12, kChannelFormatColor, 1}, none, none, {0, 16, kChannelFormatFloat, 4}},
         64,
         0x85,
         32,
         2,
         nullptr},
        {"empty list: legacy mask in one stream", 0x23, 1, {}, 40, 0x83, 40, 1, nullptr},
        {"unknown list length",
         0x01,
         1,
         {position, position, position, position, position, position, position},
         12,
         0,
         0,
         0,
         "Unknown shader channel count"},
        {"bytes shorter than the layout",
         0x01,
         3,
         {position, none, none, none, none, none, none, none},
         24,
         0,
         0,
         0,
         "Vertex data holds 24 bytes but its layout needs 36; the vertices are dropped"},
        {"channel of five components",
         0x01,
         1,
         {{0, 0, kChannelFormatFloat, 5}, none, none, none, none, none, none, none},
         20,
         0,
         0,
         0,
         "Invalid vertex channel description in mesh data"},
        {"format outside the table",
         0x01,
         1,
         {{0, 0, 13, 3}, none, none, none, none, none, none, none},
         12,
         0,
         0,
         0,
         "Invalid vertex channel description in mesh data"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TestBytes stored =
            StoredVertexData(c.mask, c.count, c.channels, std::vector<std::uint8_t>(c.byteCount, 0x5A))
                .Bytes();
        VertexData read;
        ASSERT_TRUE(read.Resize(4, kNormalBit, 0, kOneStream, kDefaultChannelFormats));
        LogCapture log;
        const TestReadResult result = ReadFromBytes(read, stored);
        EXPECT_EQ(result.consumed, stored.size()) << "the block is stepped over even when refused";
        EXPECT_EQ(read.GetChannelMask(), c.expectedMask);
        EXPECT_EQ(read.GetStream(0).stride, c.expectedStride);
        EXPECT_EQ(read.GetVertexCount(), c.expectedCount);
        if (c.expectedError == nullptr)
        {
            EXPECT_TRUE(log.Entries().empty());
            ASSERT_NE(read.GetDataPtr(), nullptr);
            EXPECT_EQ(read.GetDataPtr()[0], 0x5A);
        }
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.expectedError);
            EXPECT_EQ(read.GetDataPtr(), nullptr);
        }
    }
}
