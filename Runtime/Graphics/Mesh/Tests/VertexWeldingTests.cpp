// Welding: clusters within the tolerance without chaining, byte channels and keys keeping vertices
// apart, unsupported formats merging with a message, the refusals, and NaN keys that leave the sort
// and the result consistent.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Graphics/Mesh/VertexWelding.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
constexpr float kKeyX = 0.5546361f;
constexpr float kKeyY = 0.5866002f;
constexpr float kKeyZ = 0.5901517f;

WeldChannel Channel(std::uint32_t format, std::size_t count, const void* data, std::size_t stride, float tolerance)
{
    WeldChannel channel;
    channel.format = format;
    channel.count = count;
    channel.data = static_cast<const std::uint8_t*>(data);
    channel.stride = stride;
    channel.tolerance = tolerance;
    return channel;
}

WeldInput Positions(const std::vector<Vector3f>& positions, float tolerance)
{
    WeldInput input;
    input.vertexCount = static_cast<std::uint32_t>(positions.size());
    input.channels.push_back(Channel(kChannelFormatFloat, 3, positions.data(), sizeof(Vector3f), tolerance));
    return input;
}

std::vector<std::uint32_t> V(const dynamic_array<std::uint32_t>& values)
{
    return std::vector<std::uint32_t>(values.begin(), values.end());
}

using U = std::vector<std::uint32_t>;
} // namespace

TEST(VertexWelding, EqualVerticesMergeAndDistinctOnesKeepTheirOrder)
{
    std::vector<Vector3f> same = {{1, 2, 3}, {1, 2, 3}};
    WeldResult result;
    ASSERT_TRUE(WeldVertices(Positions(same, 0.0f), result));
    EXPECT_EQ(V(result.keptVertices), U({0}));
    EXPECT_EQ(V(result.remap), U({0, 0}));

    // Keys fall in another order than the indices: the output still follows the smallest index.
    std::vector<Vector3f> apart = {{5, 0, 0}, {0, 0, 0}, {3, 0, 0}, {0, 0, 0}};
    ASSERT_TRUE(WeldVertices(Positions(apart, 0.01f), result));
    EXPECT_EQ(V(result.keptVertices), U({0, 1, 2}));
    EXPECT_EQ(V(result.remap), U({0, 1, 2, 1}));

    std::vector<Vector3f> none;
    result.keptVertices.push_back(7);
    ASSERT_TRUE(WeldVertices(Positions(none, 0.1f), result));
    EXPECT_TRUE(result.keptVertices.empty());
    EXPECT_TRUE(result.remap.empty());
}

TEST(VertexWelding, ClustersDoNotChainThroughAMiddleVertex)
{
    const float tolerance = 0.1f;
    const Vector3f direction(kKeyX, kKeyY, kKeyZ);
    std::vector<Vector3f> line;
    for (int i = 0; i < 3; ++i)
        line.push_back(direction * (0.9f * tolerance * i));
    WeldResult result;
    ASSERT_TRUE(WeldVertices(Positions(line, tolerance), result));
    EXPECT_EQ(V(result.keptVertices), U({0, 2}));
    EXPECT_EQ(V(result.remap), U({0, 0, 1}));
}

TEST(VertexWelding, ZeroToleranceMergesSignedZerosOnly)
{
    std::vector<Vector3f> positions = {{0.0f, 1, 1}, {-0.0f, 1, 1}, {1e-7f, 1, 1}};
    WeldResult result;
    ASSERT_TRUE(WeldVertices(Positions(positions, 0.0f), result));
    EXPECT_EQ(V(result.remap), U({0, 0, 1}));
}

TEST(VertexWelding, ByteChannelsSeparateAndUnsupportedFormatsMergeWithAMessage)
{
    std::vector<Vector3f> positions = {{1, 1, 1}, {1, 1, 1}};
    const std::uint8_t colors[2][4] = {{10, 20, 30, 255}, {10, 20, 31, 255}};
    WeldInput input = Positions(positions, 0.01f);
    input.channels.push_back(Channel(kChannelFormatColor, 4, colors, 4, 0.01f));
    WeldResult result;
    ASSERT_TRUE(WeldVertices(input, result));
    EXPECT_EQ(V(result.remap), U({0, 1}));

    const std::uint16_t halfNormals[2][4] = {{0x3C00, 0, 0, 0}, {0xBC00, 0, 0, 0}};
    WeldInput halves = Positions(positions, 0.01f);
    halves.channels.push_back(Channel(kChannelFormatFloat16, 3, halfNormals, 8, 0.01f));
    LogCapture log;
    ASSERT_TRUE(WeldVertices(halves, result));
    EXPECT_EQ(V(result.remap), U({0, 0}));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unsupported channel type in WeldVertices");
}

TEST(VertexWelding, AFirstChannelOtherThanThreeFloatsIsRefusedAndTheResultKept)
{
    const float positions[2][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    WeldInput input;
    input.vertexCount = 2;
    input.channels.push_back(Channel(kChannelFormatFloat, 4, positions, 16, 0.1f));
    WeldResult result;
    result.remap.push_back(9);
    LogCapture log;
    EXPECT_FALSE(WeldVertices(input, result));
    EXPECT_EQ(V(result.remap), U({9}));
    WeldInput empty;
    EXPECT_FALSE(WeldVertices(empty, result));
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "WeldVertices expects float3 positions as first channel");
}

// Random soups with NaN coordinates mixed in: the sort stays a strict order (the sanitizers and
// the library's checks watch it), every vertex maps to an output whose representative lies
// within two tolerances of it, and outputs are in rising representative order.
TEST(VertexWelding, NaNKeysNeverBreakTheSortOrTheResult)
{
    std::mt19937 random(12);
    std::uniform_int_distribution<int> cell(0, 5);
    std::uniform_real_distribution<float> jitter(-0.004f, 0.004f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vector3f> positions;
    for (int i = 0; i < 600; ++i)
    {
        Vector3f p(cell(random) + jitter(random), cell(random) + jitter(random), cell(random) + jitter(random));
        if (i % 7 == 3)
            p.y = nan;
        positions.push_back(p);
    }
    const float tolerance = 0.01f;
    WeldResult result;
    ASSERT_TRUE(WeldVertices(Positions(positions, tolerance), result));
    ASSERT_EQ(result.remap.size(), positions.size());
    for (std::size_t k = 1; k < result.keptVertices.size(); ++k)
        EXPECT_LT(result.keptVertices[k - 1], result.keptVertices[k]);
    for (std::size_t v = 0; v < positions.size(); ++v)
    {
        ASSERT_LT(result.remap[v], result.keptVertices.size());
        const Vector3f& kept = positions[result.keptVertices[result.remap[v]]];
        const Vector3f d = positions[v] - kept;
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!std::isnan(distance))
        {
            EXPECT_LE(distance, 2.0f * tolerance + 1e-6f) << v;
        }
    }
    // Vertices without NaN in distinct cells never share an output.
    for (std::size_t a = 0; a < positions.size(); a += 13)
        for (std::size_t b = a + 1; b < positions.size(); b += 17)
        {
            const Vector3f d = positions[a] - positions[b];
            if (!std::isnan(d.x + d.y + d.z) && (std::fabs(d.x) > 0.5f || std::fabs(d.y) > 0.5f || std::fabs(d.z) > 0.5f))
            {
                EXPECT_NE(result.remap[a], result.remap[b]);
            }
        }
}

TEST_F(MeshTest, TheVertexDataFormUsesEveryChannelAndKeysOfTheRightLength)
{
    Mesh* mesh = MakeMesh({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    const std::uint8_t colors[12] = {1, 2, 3, 4, 1, 2, 3, 4, 9, 9, 9, 9};
    ASSERT_TRUE(mesh->SetColors32(colors, 3));
    WeldResult result;
    dynamic_array<std::int32_t> keys(kMemTempAlloc);
    ASSERT_TRUE(WeldVertices(mesh->GetVertexData(), keys, result, 0.001f));
    EXPECT_EQ(V(result.remap), U({0, 0, 1}));

    keys.push_back(5);
    keys.push_back(6);
    keys.push_back(5);
    ASSERT_TRUE(WeldVertices(mesh->GetVertexData(), keys, result, 0.001f));
    EXPECT_EQ(V(result.remap), U({0, 1, 2}));
    keys.push_back(5);
    ASSERT_TRUE(WeldVertices(mesh->GetVertexData(), keys, result, 0.001f));
    EXPECT_EQ(V(result.remap), U({0, 0, 1})) << "a key list of another length is ignored";
}
