// Welding of collision-mesh positions, alone and with skin records: what merges (float equality,
// signed zeros, the weight tolerance), what stays apart (NaN, other bones, other weights), the
// compaction of positions, records and indices, and the refusals of counts and indices that 16-bit
// indices cannot carry.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Physics/MeshCollisionData.h"

namespace
{
template <class T>
dynamic_array<T> Array(const std::vector<T>& values)
{
    dynamic_array<T> array(kMemTempAlloc);
    for (const T& value : values)
        array.push_back(value);
    return array;
}

template <class T>
std::vector<T> AsVector(const dynamic_array<T>& values)
{
    return std::vector<T>(values.begin(), values.end());
}

typedef std::vector<std::uint16_t> Indices;

bool SameBits(const Vector3f& a, const Vector3f& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(VertexWelding, DistinctPositionsAreLeftAsTheyAreWithAnIdentityMap)
{
    auto vertices = Array<Vector3f>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    auto indices = Array<std::uint16_t>({0, 1, 2, 2, 1, 3});
    dynamic_array<std::uint16_t> remap(kMemTempAlloc);
    EXPECT_FALSE(WeldVertexPositions(vertices, indices, remap));
    EXPECT_EQ(vertices.size(), 4u);
    EXPECT_EQ(AsVector(indices), (Indices{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(AsVector(remap), (Indices{0, 1, 2, 3}));

    dynamic_array<Vector3f> none(kMemTempAlloc);
    dynamic_array<std::uint16_t> noIndices(kMemTempAlloc);
    EXPECT_FALSE(WeldVertexPositions(none, noIndices, remap));
    EXPECT_TRUE(remap.empty());
}

TEST(VertexWelding, EqualPositionsMergeIntoTheFirstOccurrenceAndIndicesFollow)
{
    const Vector3f a(1, 2, 3), b(-4, 5.5f, 0.25f), c(7, 8, 9);
    auto vertices = Array<Vector3f>({a, b, a, c, b, a});
    auto indices = Array<std::uint16_t>({0, 1, 2, 3, 4, 5, 5, 2, 4});
    dynamic_array<std::uint16_t> remap(kMemTempAlloc);
    EXPECT_TRUE(WeldVertexPositions(vertices, indices, remap));
    EXPECT_EQ(AsVector(vertices), (std::vector<Vector3f>{a, b, c}));
    EXPECT_EQ(AsVector(remap), (Indices{0, 1, 0, 2, 1, 0}));
    EXPECT_EQ(AsVector(indices), (Indices{0, 1, 0, 2, 1, 0, 0, 0, 1}));
}

// Zeros of either sign compare equal, and their bucket key drops the sign bits, so every pair
// meets in one bucket and merges; the first one's sign is the one kept.
TEST(VertexWelding, SignedZerosMergeInEveryComponent)
{
    const float z = 0.0f, n = -0.0f;
    const std::vector<std::pair<Vector3f, Vector3f>> pairs = {
        {{z, z, z}, {n, z, z}}, {{z, z, z}, {z, n, z}}, {{z, z, z}, {z, z, n}},   {{z, z, z}, {n, n, n}},
        {{n, n, n}, {z, z, z}}, {{1, n, 2}, {1, z, 2}}, {{n, 3, -7}, {z, 3, -7}}, {{5, 6, z}, {5, 6, n}},
    };
    for (const auto& [first, second] : pairs)
    {
        auto vertices = Array<Vector3f>({first, Vector3f(9, 9, 9), second});
        auto indices = Array<std::uint16_t>({2, 1, 0});
        dynamic_array<std::uint16_t> remap(kMemTempAlloc);
        EXPECT_TRUE(WeldVertexPositions(vertices, indices, remap)) << first.x << first.y << first.z;
        ASSERT_EQ(vertices.size(), 2u);
        EXPECT_TRUE(SameBits(vertices[0], first));
        EXPECT_EQ(AsVector(remap), (Indices{0, 1, 0}));
        EXPECT_EQ(AsVector(indices), (Indices{0, 1, 0}));
    }
}

TEST(VertexWelding, NaNPositionsNeverMerge)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto vertices = Array<Vector3f>({{nan, 0, 0}, {nan, 0, 0}, {1, 1, 1}, {1, 1, 1}});
    auto indices = Array<std::uint16_t>({0, 1, 2, 3});
    dynamic_array<std::uint16_t> remap(kMemTempAlloc);
    EXPECT_TRUE(WeldVertexPositions(vertices, indices, remap));
    EXPECT_EQ(vertices.size(), 3u);
    EXPECT_EQ(AsVector(remap), (Indices{0, 1, 2, 2}));
}

BoneWeights4 Skin(float w0, float w1, std::int32_t bone0, std::int32_t bone1)
{
    return BoneWeights4{{w0, w1, 0.0f, 0.0f}, {bone0, bone1, 0, 0}};
}

TEST(VertexWelding, SkinnedWeldingMergesOnlyMatchingRecordsWithinTheWeightTolerance)
{
    struct Case
    {
        const char* what;
        BoneWeights4 second;
        bool merges;
    };
    const BoneWeights4 first = Skin(0.5f, 0.5f, 3, 4);
    const Case cases[] = {
        {"identical", Skin(0.5f, 0.5f, 3, 4), true},
        {"weights 5e-7 apart", Skin(0.5f + 5e-7f, 0.5f - 5e-7f, 3, 4), true},
        {"a weight 2e-6 apart", Skin(0.5f + 2e-6f, 0.5f, 3, 4), false},
        {"a last weight 2e-6 apart", BoneWeights4{{0.5f, 0.5f, 0.0f, 2e-6f}, {3, 4, 0, 0}}, false},
        {"another bone", Skin(0.5f, 0.5f, 3, 5), false},
        {"a last bone differs", BoneWeights4{{0.5f, 0.5f, 0.0f, 0.0f}, {3, 4, 0, 1}}, false},
    };
    const Vector3f p(1, 2, 3), q(4, 5, 6);
    for (const Case& c : cases)
    {
        auto vertices = Array<Vector3f>({p, q, p});
        auto skin = Array<BoneWeights4>({first, Skin(1, 0, 9, 0), c.second});
        auto indices = Array<std::uint16_t>({2, 0, 1});
        dynamic_array<std::uint16_t> remap(kMemTempAlloc);
        EXPECT_EQ(WeldVertexPositionsWithSkin(vertices, skin, indices, remap), c.merges) << c.what;
        EXPECT_EQ(vertices.size(), c.merges ? 2u : 3u) << c.what;
        EXPECT_EQ(skin.size(), vertices.size()) << c.what;
        const Indices mergedRemap = {0, 1, 0}, keptRemap = {0, 1, 2};
        const Indices mergedIndices = {0, 0, 1}, keptIndices = {2, 0, 1};
        EXPECT_EQ(AsVector(remap), c.merges ? mergedRemap : keptRemap) << c.what;
        EXPECT_EQ(AsVector(indices), c.merges ? mergedIndices : keptIndices) << c.what;

        // Positions alone merge whatever the records say.
        auto plain = Array<Vector3f>({p, q, p});
        auto plainIndices = Array<std::uint16_t>({2, 0, 1});
        EXPECT_TRUE(WeldVertexPositions(plain, plainIndices, remap)) << c.what;
    }
}

TEST(VertexWelding, KeptSkinRecordsMoveDownWithTheirPositions)
{
    const Vector3f p(0, 0, 0), q(1, 0, 0), r(2, 0, 0);
    auto vertices = Array<Vector3f>({p, p, q, r, q});
    auto skin = Array<BoneWeights4>({Skin(1, 0, 1, 0), Skin(1, 0, 1, 0), Skin(0.25f, 0.75f, 2, 3),
                                     Skin(1, 0, 7, 0), Skin(0.25f, 0.75f, 2, 3)});
    auto indices = Array<std::uint16_t>({0, 1, 2, 3, 4});
    dynamic_array<std::uint16_t> remap(kMemTempAlloc);
    ASSERT_TRUE(WeldVertexPositionsWithSkin(vertices, skin, indices, remap));
    EXPECT_EQ(AsVector(vertices), (std::vector<Vector3f>{p, q, r}));
    ASSERT_EQ(skin.size(), 3u);
    EXPECT_EQ(skin[1].boneIndex[1], 3);
    EXPECT_EQ(skin[1].weight[1], 0.75f);
    EXPECT_EQ(skin[2].boneIndex[0], 7);
    EXPECT_EQ(AsVector(indices), (Indices{0, 0, 1, 2, 1}));

    // Without records only positions count.
    auto moreVertices = Array<Vector3f>({p, p});
    dynamic_array<BoneWeights4> noSkin(kMemTempAlloc);
    auto moreIndices = Array<std::uint16_t>({1, 0});
    EXPECT_TRUE(WeldVertexPositionsWithSkin(moreVertices, noSkin, moreIndices, remap));
    EXPECT_EQ(moreVertices.size(), 1u);
    EXPECT_TRUE(noSkin.empty());
}

TEST(VertexWelding, RefusesWhatSixteenBitIndicesCannotCarryBeforeChangingAnything)
{
    struct Case
    {
        const char* what;
        std::size_t vertexCount;
        std::uint16_t badIndex; // 0 for none
        std::size_t skinCount;
        const char* message;
    };
    const Case cases[] = {
        {"65,537 vertices", 65537, 0, 0, "Cannot weld 65537 vertices: at most 65536 fit 16-bit indices."},
        {"an index past the vertices", 8, 8, 0, "Cannot weld vertices: index 1 is 8, past the 8 vertices."},
        {"skin records of another count", 8, 0, 7, "Cannot weld vertices: 7 skin records for 8 vertices."},
    };
    for (const Case& c : cases)
    {
        // Every vertex twice: a weld that went ahead would merge them.
        dynamic_array<Vector3f> vertices(kMemTempAlloc);
        for (std::size_t i = 0; i < c.vertexCount; ++i)
            vertices.push_back(Vector3f(static_cast<float>(i / 2), 0, 0));
        auto indices = Array<std::uint16_t>({0, c.badIndex != 0 ? c.badIndex : std::uint16_t(1), 2});
        dynamic_array<BoneWeights4> skin(kMemTempAlloc);
        skin.resize(c.skinCount, Skin(1, 0, 0, 0));
        dynamic_array<std::uint16_t> remap(kMemTempAlloc);
        remap.push_back(77);
        LogCapture log;
        const bool merged = c.skinCount != 0 ? WeldVertexPositionsWithSkin(vertices, skin, indices, remap)
                                             : WeldVertexPositions(vertices, indices, remap);
        EXPECT_FALSE(merged) << c.what;
        EXPECT_EQ(vertices.size(), c.vertexCount) << c.what;
        EXPECT_EQ(indices[1], c.badIndex != 0 ? c.badIndex : 1) << c.what;
        EXPECT_TRUE(remap.empty()) << c.what;
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].message, c.message);
    }
}

TEST(VertexWelding, AsManyVerticesAsSixteenBitIndicesNameAreWelded)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    for (std::uint32_t i = 0; i < kMaxWeldVertexCount; ++i)
        vertices.push_back(Vector3f(static_cast<float>(i % 40000), 1, 2));
    auto indices = Array<std::uint16_t>({0, 40000, 65535});
    dynamic_array<std::uint16_t> remap(kMemTempAlloc);
    ASSERT_TRUE(WeldVertexPositions(vertices, indices, remap));
    EXPECT_EQ(vertices.size(), 40000u);
    EXPECT_EQ(remap.size(), 65536u);
    EXPECT_EQ(AsVector(indices), (Indices{0, 0, 65535 % 40000}));
}

// A reference weld by ordered map over positions, on a scrambled mesh with many repeats, grid
// values and both zeros: the first occurrence of each position is kept, in order.
TEST(VertexWelding, AgreesWithAMapOfFirstOccurrences)
{
    std::mt19937 random(17);
    std::uniform_int_distribution<int> cell(-3, 3);
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    for (int i = 0; i < 20000; ++i)
    {
        Vector3f p(cell(random) * 0.5f, cell(random) * 0.25f, cell(random) * 1.5f);
        if (p.x == 0.0f && (i & 1) != 0)
            p.x = -0.0f;
        vertices.push_back(p);
    }
    dynamic_array<std::uint16_t> indices(kMemTempAlloc);
    for (int i = 0; i < 30000; ++i)
        indices.push_back(static_cast<std::uint16_t>(random() % vertices.size()));
    const std::vector<Vector3f> input = AsVector(vertices);
    const Indices inputIndices = AsVector(indices);

    std::map<std::tuple<float, float, float>, std::uint16_t> firstIndex;
    std::vector<Vector3f> expectedVertices;
    Indices expectedRemap;
    for (const Vector3f& p : input)
    {
        // The map compares with <, under which -0 and +0 are one key.
        auto found = firstIndex.emplace(std::make_tuple(p.x, p.y, p.z), expectedVertices.size());
        if (found.second)
            expectedVertices.push_back(p);
        expectedRemap.push_back(found.first->second);
    }

    dynamic_array<std::uint16_t> remap(kMemTempAlloc);
    ASSERT_TRUE(WeldVertexPositions(vertices, indices, remap));
    ASSERT_EQ(vertices.size(), expectedVertices.size());
    for (std::size_t i = 0; i < expectedVertices.size(); ++i)
        EXPECT_TRUE(SameBits(vertices[i], expectedVertices[i])) << i;
    EXPECT_EQ(AsVector(remap), expectedRemap);
    for (std::size_t i = 0; i < inputIndices.size(); ++i)
        ASSERT_EQ(indices[i], expectedRemap[inputIndices[i]]) << i;
}
} // namespace
