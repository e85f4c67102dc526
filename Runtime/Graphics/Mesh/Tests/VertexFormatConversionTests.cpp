// Conversion of vertex channels between formats and component counts, checked against worked
// values and, for the half-float coding, against the compiler's own _Float16 conversions; and the
// index remap of vertex data.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/HalfFloat.h"

namespace
{
// The half-float table is filled by a runtime initialiser the test executables do not run; every
// suite of this executable converts through it.
class HalfFloatTableEnvironment : public testing::Environment
{
public:
    void SetUp() override { InitializeFloatToHalfTable(); }
};
testing::Environment* const kHalfFloatTable = testing::AddGlobalTestEnvironment(new HalfFloatTableEnvironment);

constexpr StreamChannelMasks kOneStream = {{kShaderChannelsAll, 0, 0, 0}};

// One channel in stream 0 holding the given bytes (one vertex).
void MakeChannel(VertexData& data, int channel, ChannelFormat format, std::uint32_t vertexCount)
{
    ChannelFormats formats = kDefaultChannelFormats;
    formats.formats[channel] = format;
    ASSERT_TRUE(data.Resize(vertexCount, 1u << channel, 0, kOneStream, formats));
}

std::vector<std::uint8_t> ChannelBytes(const VertexData& data, int channel)
{
    const std::uint8_t* p = data.GetChannelDataPtr(channel);
    return std::vector<std::uint8_t>(p, p + data.GetChannel(channel).GetByteSize());
}

template <class T>
std::vector<std::uint8_t> Bytes(std::initializer_list<T> values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), std::data(values), bytes.size());
    return bytes;
}

std::vector<std::uint8_t> Convert(int channel, ChannelFormat from, const std::vector<std::uint8_t>& source,
                                  ChannelFormat to)
{
    VertexData src;
    VertexData dst;
    MakeChannel(src, channel, from, 1);
    MakeChannel(dst, channel, to, 1);
    std::memcpy(src.GetChannelDataPtr(channel), source.data(), source.size());
    std::memset(dst.GetChannelDataPtr(channel), 0xCD, dst.GetChannel(channel).GetByteSize());
    CopyVertexDataChannels(1, 1u << channel, src, dst);
    return ChannelBytes(dst, channel);
}

std::uint16_t CompilerHalf(float value)
{
    return std::bit_cast<std::uint16_t>(static_cast<_Float16>(value));
}
} // namespace

TEST(VertexFormatConversion, ChannelPairsGiveTheWorkedValues)
{
    struct Case
    {
        const char* name;
        int channel;
        ChannelFormat from;
        std::vector<std::uint8_t> source;
        ChannelFormat to;
        std::vector<std::uint8_t> expected;
    };
    const ChannelFormat float3{kChannelFormatFloat, 3};
    const ChannelFormat float4{kChannelFormatFloat, 4};
    const ChannelFormat half4{kChannelFormatFloat16, 4};
    const Case cases[] = {
        {"same format pads with zero, even a position's w", kShaderChannelVertex, float3, Bytes<float>({1, 2, 3}),
         float4, Bytes<float>({1, 2, 3, 0})},
        {"same format drops components", kShaderChannelTexCoord0, float4, Bytes<float>({1, 2, 3, 4}),
         ChannelFormat{kChannelFormatFloat, 2}, Bytes<float>({1, 2})},
        {"position to half gets w 1", kShaderChannelVertex, float3, Bytes<float>({1, 2, 3}), half4,
         Bytes<std::uint16_t>({0x3C00, 0x4000, 0x4200, 0x3C00})},
        {"normal to half gets 0", kShaderChannelNormal, float3, Bytes<float>({0, 0, 1}), half4,
         Bytes<std::uint16_t>({0, 0, 0x3C00, 0})},
        {"float colour to bytes clamps and rounds", kShaderChannelColor, float4, Bytes<float>({1.2f, 0.5f, -0.1f, 1}),
         ChannelFormat{kChannelFormatColor, 4}, Bytes<std::uint8_t>({255, 128, 0, 255})},
        {"position to UNorm8 gets w 255", kShaderChannelVertex, float3, Bytes<float>({0, 1, 0.2f}),
         ChannelFormat{kChannelFormatUNorm8, 4}, Bytes<std::uint8_t>({0, 255, 51, 255})},
        {"float to SNorm8", kShaderChannelTexCoord1, float4, Bytes<float>({-1, -0.25f, -0.5f, 0.5f}),
         ChannelFormat{kChannelFormatSNorm8, 4}, Bytes<std::int8_t>({-127, -32, -64, 64})},
        {"float to SNorm8 saturates", kShaderChannelTexCoord1, ChannelFormat{kChannelFormatFloat, 2},
         Bytes<float>({2, -3}), ChannelFormat{kChannelFormatSNorm8, 2}, Bytes<std::int8_t>({127, -127})},
        {"half to float", kShaderChannelTexCoord0, ChannelFormat{kChannelFormatFloat16, 4},
         Bytes<std::uint16_t>({0x3C00, 0xC000, 0x0001, 0x7C00}), float4,
         Bytes<float>({1, -2, 5.9604645e-08f, std::numeric_limits<float>::infinity()})},
        {"half to UNorm8 and SNorm8 go through float", kShaderChannelTexCoord0,
         ChannelFormat{kChannelFormatFloat16, 2}, Bytes<std::uint16_t>({0x3800, 0xB800}),
         ChannelFormat{kChannelFormatUNorm8, 2}, Bytes<std::uint8_t>({128, 0})},
        {"half to SNorm8", kShaderChannelTexCoord0, ChannelFormat{kChannelFormatFloat16, 2},
         Bytes<std::uint16_t>({0x3800, 0xB800}), ChannelFormat{kChannelFormatSNorm8, 2},
         Bytes<std::int8_t>({64, -64})},
        {"UNorm8 to float", kShaderChannelColor, ChannelFormat{kChannelFormatColor, 2}, Bytes<std::uint8_t>({51, 255}),
         ChannelFormat{kChannelFormatFloat, 2}, Bytes<float>({51 / 255.0f, 1})},
        {"UNorm8 to half", kShaderChannelColor, ChannelFormat{kChannelFormatUNorm8, 3},
         Bytes<std::uint8_t>({0, 1, 255}), ChannelFormat{kChannelFormatFloat16, 3},
         Bytes<std::uint16_t>({0x0000, 0x1C04, 0x3C00})},
        {"SNorm8 to float", kShaderChannelNormal, ChannelFormat{kChannelFormatSNorm8, 2},
         Bytes<std::int8_t>({-128, 127}), ChannelFormat{kChannelFormatFloat, 2},
         Bytes<float>({-1.0078740f, 1.0f})},
        {"SNorm8 to half", kShaderChannelNormal, ChannelFormat{kChannelFormatSNorm8, 3},
         Bytes<std::int8_t>({127, -128, -127}), ChannelFormat{kChannelFormatFloat16, 3},
         Bytes<std::uint16_t>({0x3C00, 0xBC08, 0xBC00})},
        {"SInt16 widens with its sign", kShaderChannelTexCoord2, ChannelFormat{kChannelFormatSInt16, 1},
         Bytes<std::int16_t>({-2}), ChannelFormat{kChannelFormatSInt32, 1}, Bytes<std::int32_t>({-2})},
        {"SInt16 truncates to UInt8", kShaderChannelTexCoord2, ChannelFormat{kChannelFormatSInt16, 1},
         Bytes<std::int16_t>({-2}), ChannelFormat{kChannelFormatUInt8, 1}, Bytes<std::uint8_t>({254})},
        {"UInt16 300 truncates to 44", kShaderChannelTexCoord2, ChannelFormat{kChannelFormatUInt16, 1},
         Bytes<std::uint16_t>({300}), ChannelFormat{kChannelFormatUInt8, 1}, Bytes<std::uint8_t>({44})},
        {"SInt8 -1 to UInt16, extra integer components 0", kShaderChannelVertex,
         ChannelFormat{kChannelFormatSInt8, 1}, Bytes<std::int8_t>({-1}), ChannelFormat{kChannelFormatUInt16, 4},
         Bytes<std::uint16_t>({65535, 0, 0, 0})},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(Convert(c.channel, c.from, c.source, c.to), c.expected) << c.name;
        EXPECT_TRUE(log.Entries().empty()) << c.name;
    }
}

TEST(VertexFormatConversion, UnsupportedPairsAreReportedAndLeaveTheDestination)
{
    struct Case
    {
        ChannelFormat from;
        ChannelFormat to;
        const char* message;
    };
    const Case cases[] = {
        {{kChannelFormatColor, 4}, {kChannelFormatUNorm8, 4},
         "Unsupported conversion of vertex data (format 2 to 3, dimensions 4 to 4)"},
        {{kChannelFormatUNorm16, 2}, {kChannelFormatFloat, 2},
         "Unsupported conversion of vertex data (format 5 to 0, dimensions 2 to 2)"},
        {{kChannelFormatFloat, 3}, {kChannelFormatUInt32, 3},
         "Unsupported conversion of vertex data (format 0 to 11, dimensions 3 to 3)"},
        {{kChannelFormatSInt8, 2}, {kChannelFormatFloat16, 2},
         "Unsupported conversion of vertex data (format 8 to 1, dimensions 2 to 2)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Two vertices: one report for the channel, not one per vertex.
        VertexData src;
        VertexData dst;
        MakeChannel(src, kShaderChannelTexCoord0, c.from, 2);
        MakeChannel(dst, kShaderChannelTexCoord0, c.to, 2);
        std::memset(dst.GetDataPtr(), 0xCD, dst.GetDataSize());
        CopyVertexDataChannels(2, 1u << kShaderChannelTexCoord0, src, dst);
        ASSERT_EQ(log.Entries().size(), 1u) << c.message;
        EXPECT_EQ(log.Entries()[0].message, c.message);
        for (std::uint64_t i = 0; i < dst.GetDataSize(); ++i)
            ASSERT_EQ(dst.GetDataPtr()[i], 0xCD) << c.message;
    }
}

TEST(VertexFormatConversion, SupportedPairsFollowTheTable)
{
    // Rows: source format; columns: destination format (0 Float ... 12 SInt32).
    const char* const table[kChannelFormatCount] = {
        "11111........", // Float
        "11111........", // Float16
        "111..........", // Color
        "11.1.........", // UNorm8
        "11..1........", // SNorm8
        ".....1.......", // UNorm16
        "......1......", // SNorm16
        ".......111111", // UInt8 .. SInt32
        ".......111111", ".......111111", ".......111111", ".......111111", ".......111111",
    };
    for (int from = 0; from < kChannelFormatCount; ++from)
        for (int to = 0; to < kChannelFormatCount; ++to)
            EXPECT_EQ(IsVertexFormatConversionSupported(from, to), table[from][to] == '1') << from << " " << to;
    EXPECT_FALSE(IsVertexFormatConversionSupported(13, 0));
    EXPECT_FALSE(IsVertexFormatConversionSupported(0, 13));
}

TEST(VertexFormatConversion, FloatToHalfRoundsTiesAwayFromZero)
{
    struct Case
    {
        float value;
        std::uint16_t half;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-0.0f, 0x8000},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},
        {65520.0f, 0x7C00},
        {1e10f, 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
        {std::ldexp(1.0f, -14), 0x0400},
        {std::ldexp(1.0f, -25), 0x0001},
        {std::ldexp(1.0f, -26), 0x0000},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},
        {1.0f + 3 * std::ldexp(1.0f, -11), 0x3C02},
        {-(1.0f + std::ldexp(1.0f, -11)), 0xBC01},
        {std::numeric_limits<float>::quiet_NaN(), 0x7F00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
}

TEST(VertexFormatConversion, HalfCodingAgreesWithTheCompilerOffTies)
{
    // Every half converts exactly.
    for (std::uint32_t bits = 0; bits < 0x10000; ++bits)
    {
        const std::uint16_t half = static_cast<std::uint16_t>(bits);
        const float expected = static_cast<float>(std::bit_cast<_Float16>(half));
        const float actual = HalfToFloat(half);
        if (std::isnan(expected))
            ASSERT_TRUE(std::isnan(actual)) << bits;
        else
            ASSERT_EQ(std::bit_cast<std::uint32_t>(actual), std::bit_cast<std::uint32_t>(expected)) << bits;
    }
    // Rounding to nearest: equal to the compiler's half, except at an exact tie, where ours is the
    // equally near neighbour away from zero.
    std::mt19937 random(52);
    std::uniform_int_distribution<std::uint32_t> exponent(127 - 30, 127 + 17);
    std::uniform_int_distribution<std::uint32_t> rest(0, 0x807FFFFF);
    int ties = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const std::uint32_t bits = (rest(random) & 0x807FFFFF) | (exponent(random) << 23);
        const float value = std::bit_cast<float>(bits);
        const std::uint16_t ours = FloatToHalf(value);
        const std::uint16_t compiler = CompilerHalf(value);
        if (ours == compiler)
            continue;
        const double oursValue = HalfToFloat(ours);
        const double compilerValue = HalfToFloat(compiler);
        ASSERT_EQ(std::fabs(value - oursValue), std::fabs(value - compilerValue)) << std::hex << bits;
        ASSERT_GT(std::fabs(oursValue), std::fabs(compilerValue)) << std::hex << bits;
        ++ties;
    }
    // Ties are rare in random bits (about one in 4096 for normal halves).
    EXPECT_LT(ties, 1000);
}

TEST(VertexFormatConversion, RemapPicksVerticesByIndex)
{
    VertexData data;
    const StreamChannelMasks twoStreams = {{1u << kShaderChannelVertex, 1u << kShaderChannelColor, 0, 0}};
    ASSERT_TRUE(data.Resize(3, (1u << kShaderChannelVertex) | (1u << kShaderChannelColor), 0, twoStreams,
                            kDefaultChannelFormats));
    for (std::uint32_t v = 0; v < 3; ++v)
    {
        const float position[3] = {float(v), float(v) + 0.5f, -float(v)};
        std::memcpy(data.GetChannelDataPtr(kShaderChannelVertex) + v * 12, position, 12);
        std::memset(data.GetChannelDataPtr(kShaderChannelColor) + v * 4, 0x10 * (v + 1), 4);
    }
    LogCapture log;
    const std::uint32_t indices[] = {2, 0, 7, 2};
    ASSERT_TRUE(RemapVertexDataChannels(indices, 4, data));
    ASSERT_EQ(data.GetVertexCount(), 4u);
    EXPECT_EQ(data.GetStream(1).channelMask, 1u << kShaderChannelColor);
    const float* positions = reinterpret_cast<const float*>(data.GetChannelDataPtr(kShaderChannelVertex));
    const std::uint8_t* colors = data.GetChannelDataPtr(kShaderChannelColor);
    const float expected[4][3] = {{2, 2.5f, -2}, {0, 0.5f, 0}, {0, 0, 0}, {2, 2.5f, -2}};
    const std::uint8_t expectedColor[4] = {0x30, 0x10, 0, 0x30};
    for (int v = 0; v < 4; ++v)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(positions[v * 3 + c], expected[v][c]) << v;
        EXPECT_EQ(colors[v * 4 + 3], expectedColor[v]) << v;
    }
    // One report per offending index and channel.
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Index out of range in RemapVertexDataChannels()");

    ASSERT_TRUE(RemapVertexDataChannels(nullptr, 0, data));
    EXPECT_EQ(data.GetVertexCount(), 0u);
    EXPECT_EQ(data.GetDataPtr(), nullptr);
    EXPECT_EQ(data.GetChannelMask(), (1u << kShaderChannelVertex) | (1u << kShaderChannelColor));
}
