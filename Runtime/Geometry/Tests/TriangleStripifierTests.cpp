#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Geometry/TriangleStripifier.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using Triangle = std::array<uint32_t, 3>;

// The rotation that starts at the smallest index: equal for two listings of one winding.
Triangle Canonical(Triangle t)
{
    while (t[0] > t[1] || t[0] > t[2])
        t = {t[1], t[2], t[0]};
    return t;
}

std::vector<uint32_t> StripOf(const std::vector<uint32_t>& indices, bool& ok)
{
    StripifierInput input{static_cast<uint32_t>(indices.size() / 3), indices.data(), nullptr};
    TriangleStripifier stripifier;
    StripifierResult result{};
    ok = stripifier.Init(input) && stripifier.Compute(result);
    if (!ok)
        return {};
    EXPECT_EQ(result.stripCount, 1u);
    return std::vector<uint32_t>(result.stripIndices, result.stripIndices + result.stripLengths[0]);
}

// The non-degenerate triangles a strip draws, in their drawn winding, canonical and sorted.
std::vector<Triangle> DrawnTriangles(const std::vector<uint32_t>& strip)
{
    std::vector<Triangle> drawn;
    for (size_t k = 0; k + 2 < strip.size(); ++k)
    {
        Triangle t = {strip[k], strip[k + 1], strip[k + 2]};
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            continue;
        if (k & 1)
            std::swap(t[1], t[2]);
        drawn.push_back(Canonical(t));
    }
    std::sort(drawn.begin(), drawn.end());
    return drawn;
}

std::vector<Triangle> InputTriangles(const std::vector<uint32_t>& indices)
{
    std::vector<Triangle> triangles;
    for (size_t i = 0; i < indices.size(); i += 3)
        triangles.push_back(Canonical({indices[i], indices[i + 1], indices[i + 2]}));
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

TEST(TriangleStripifier, SingleTriangleGivesTheRotatedStrip)
{
    bool ok = false;
    EXPECT_EQ(StripOf({0, 1, 2}, ok), (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_TRUE(ok);
}

TEST(TriangleStripifier, TwoConsistentTrianglesGiveOneFourIndexStrip)
{
    bool ok = false;
    EXPECT_EQ(StripOf({0, 1, 2, 2, 1, 3}, ok), (std::vector<uint32_t>{3, 2, 1, 0}));
    EXPECT_TRUE(ok);
}

TEST(TriangleStripifier, SeparateTrianglesAreJoinedByDegenerateTriangles)
{
    bool ok = false;
    const std::vector<uint32_t> strip = StripOf({0, 1, 2, 3, 4, 5}, ok);
    ASSERT_TRUE(ok);
    // 3 + 2 bridging indices + 1 parity repeat + 3.
    EXPECT_EQ(strip, (std::vector<uint32_t>{2, 0, 1, 1, 5, 5, 5, 3, 4}));
    EXPECT_EQ(DrawnTriangles(strip), InputTriangles({0, 1, 2, 3, 4, 5}));
}

TEST(TriangleStripifier, InconsistentWindingAcrossAnEdgeIsNotJoined)
{
    // Both triangles run the shared edge 1 -> 2: no strip can draw both with their windings.
    const std::vector<uint32_t> indices = {0, 1, 2, 1, 2, 3};
    bool ok = false;
    const std::vector<uint32_t> strip = StripOf(indices, ok);
    ASSERT_TRUE(ok);
    EXPECT_GT(strip.size(), 4u);
    EXPECT_EQ(DrawnTriangles(strip), InputTriangles(indices));
}

TEST(TriangleStripifier, EdgeSharedByThreeTrianglesIsRefused)
{
    LogCapture capture;
    const uint32_t indices[] = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    TriangleStripifier stripifier;
    EXPECT_FALSE(stripifier.Init(StripifierInput{3, indices, nullptr}));
    StripifierResult result{};
    EXPECT_FALSE(stripifier.Compute(result));
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("shared by more than two"), std::string::npos);
    EXPECT_EQ(entries[0].mode, kLogModeError);
}

TEST(TriangleStripifier, ComputeNeedsASuccessfulInit)
{
    TriangleStripifier stripifier;
    StripifierResult result{};
    EXPECT_FALSE(stripifier.Compute(result));
}

TEST(TriangleStripifier, NoTrianglesGiveOneEmptyStrip)
{
    TriangleStripifier stripifier;
    ASSERT_TRUE(stripifier.Init(StripifierInput{0, nullptr, nullptr}));
    StripifierResult result{};
    ASSERT_TRUE(stripifier.Compute(result));
    EXPECT_EQ(result.stripCount, 1u);
    EXPECT_EQ(result.stripLengths[0], 0u);
    EXPECT_EQ(result.stripIndices, nullptr);
}

TEST(TriangleStripifier, SixteenBitIndicesAreUsedWhenGiven)
{
    const uint16_t indices16[] = {0, 1, 2, 2, 1, 3};
    const uint32_t unused32[] = {7, 8, 9, 9, 8, 6};
    TriangleStripifier stripifier;
    ASSERT_TRUE(stripifier.Init(StripifierInput{2, unused32, indices16}));
    StripifierResult result{};
    ASSERT_TRUE(stripifier.Compute(result));
    EXPECT_EQ(std::vector<uint32_t>(result.stripIndices, result.stripIndices + result.stripLengths[0]),
              (std::vector<uint32_t>{3, 2, 1, 0}));

    // A second Init starts over with the new list.
    const uint32_t single[] = {4, 5, 6};
    ASSERT_TRUE(stripifier.Init(StripifierInput{1, single, nullptr}));
    ASSERT_TRUE(stripifier.Compute(result));
    EXPECT_EQ(std::vector<uint32_t>(result.stripIndices, result.stripIndices + result.stripLengths[0]),
              (std::vector<uint32_t>{6, 4, 5}));
}

// Grid pieces of random size, some triangles removed, some flipped, triangle order and the start
// of each triangle's listing shuffled: always manifold.
std::vector<uint32_t> RandomManifoldMesh(std::mt19937& rng)
{
    std::vector<uint32_t> indices;
    uint32_t base = 0;
    const int pieces = 1 + static_cast<int>(rng() % 3);
    for (int p = 0; p < pieces; ++p)
    {
        const uint32_t w = 1 + rng() % 9, h = 1 + rng() % 9;
        for (uint32_t y = 0; y < h; ++y)
        {
            for (uint32_t x = 0; x < w; ++x)
            {
                const uint32_t a = base + y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
                const bool otherDiagonal = rng() % 2 == 0;
                Triangle quad[2] = {{a, b, d}, {a, d, c}};
                if (otherDiagonal)
                {
                    quad[0] = {a, b, c};
                    quad[1] = {b, d, c};
                }
                for (Triangle t : quad)
                {
                    if (rng() % 10 == 0)
                        continue;
                    if (rng() % 8 == 0)
                        std::swap(t[1], t[2]);
                    const uint32_t r = rng() % 3;
                    indices.insert(indices.end(), {t[r], t[(r + 1) % 3], t[(r + 2) % 3]});
                }
            }
        }
        base += (w + 1) * (h + 1);
    }
    // Shuffle whole triangles.
    const size_t count = indices.size() / 3;
    for (size_t i = count; i > 1; --i)
    {
        const size_t j = rng() % i;
        for (int k = 0; k < 3; ++k)
            std::swap(indices[(i - 1) * 3 + k], indices[j * 3 + k]);
    }
    return indices;
}

TEST(TriangleStripifier, RandomManifoldMeshesKeepEveryTriangleAndItsWinding)
{
    std::mt19937 rng(20240611);
    for (int iteration = 0; iteration < 200; ++iteration)
    {
        const std::vector<uint32_t> indices = RandomManifoldMesh(rng);
        bool ok = false;
        const std::vector<uint32_t> strip = StripOf(indices, ok);
        ASSERT_TRUE(ok) << iteration;
        ASSERT_EQ(DrawnTriangles(strip), InputTriangles(indices)) << iteration;
    }
}

TEST(TriangleStripifier, ConsistentGridNeedsFewerIndicesThanAList)
{
    const uint32_t w = 8, h = 8;
    std::vector<uint32_t> indices;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const uint32_t a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    bool ok = false;
    const std::vector<uint32_t> strip = StripOf(indices, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(DrawnTriangles(strip), InputTriangles(indices));
    EXPECT_LT(strip.size(), indices.size() / 2) << strip.size();
}
} // namespace
