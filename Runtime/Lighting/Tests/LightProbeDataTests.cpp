// Light-probe data helpers: the arrays replaced, hashed as a chain per element and cleared; the
// close-point filter; barycentric weights in the dominant projection, with a fixed answer for a
// triangle without area.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Lighting/LightProbeData.h"
#include "Runtime/Utilities/SpookyHash.h"

namespace
{
Tetrahedron MakeTetrahedron(int base)
{
    Tetrahedron t;
    for (int i = 0; i < 4; ++i)
    {
        t.indices[i] = base + i;
        t.neighbors[i] = -1 - i;
    }
    for (int i = 0; i < 12; ++i)
        t.matrix[i] = 0.5f * (base + i);
    return t;
}

std::vector<float> Weights(const Vector3f (&triangle)[3], const Vector3f& point)
{
    float out[3];
    ComputeBarycentricWeights(out, triangle, point);
    return std::vector<float>(out, out + 3);
}
} // namespace

TEST(LightProbeData, ReplacingKeepsALargeEnoughCapacityAndLeavesLentStorageAlone)
{
    ProbeSetTetrahedralization set;
    const Vector3f rays[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ASSERT_TRUE(set.SetHullRays(rays, rays + 3));
    EXPECT_EQ(set.m_HullRays.size(), 3u);
    EXPECT_EQ(set.m_HullRays.capacity(), 3u);
    ASSERT_TRUE(set.SetHullRays(rays, rays));
    EXPECT_TRUE(set.m_HullRays.empty());
    EXPECT_EQ(set.m_HullRays.capacity(), 3u);

    Tetrahedron lent[2] = {MakeTetrahedron(0), MakeTetrahedron(10)};
    set.m_Tetrahedra.assign_external(lent, lent + 2);
    const Tetrahedron replacement = MakeTetrahedron(20);
    ASSERT_TRUE(set.SetTetrahedra(&replacement, &replacement + 1));
    EXPECT_TRUE(set.m_Tetrahedra.owns_data());
    EXPECT_NE(set.m_Tetrahedra.data(), lent);
    EXPECT_EQ(set.m_Tetrahedra[0].indices[0], 20);
    EXPECT_EQ(lent[0].indices[0], 0) << "the lender's storage is untouched";
}

TEST(LightProbeData, TheHashChainsOneCallPerElementOverEveryField)
{
    ProbeSetTetrahedralization set;
    EXPECT_EQ(set.ComputeHash(), Hash128());

    const Tetrahedron pair[2] = {MakeTetrahedron(0), MakeTetrahedron(10)};
    ASSERT_TRUE(set.SetTetrahedra(pair, pair + 2));
    const Hash128 hash = set.ComputeHash();
    std::uint64_t h1 = 0, h2 = 0;
    SpookyHash128(&pair[0], 80, &h1, &h2);
    SpookyHash128(&pair[1], 80, &h1, &h2);
    EXPECT_EQ(hash.u64[0], h1);
    EXPECT_EQ(hash.u64[1], h2);
    std::uint64_t o1 = 0, o2 = 0;
    SpookyHash128(pair, 160, &o1, &o2);
    EXPECT_FALSE(o1 == h1 && o2 == h2) << "a chain, not one call over both";

    const Tetrahedron swapped[2] = {pair[1], pair[0]};
    ASSERT_TRUE(set.SetTetrahedra(swapped, swapped + 2));
    EXPECT_FALSE(set.ComputeHash() == hash);
    Tetrahedron changed[2] = {pair[0], pair[1]};
    changed[1].matrix[11] += 1.0f;
    ASSERT_TRUE(set.SetTetrahedra(changed, changed + 2));
    EXPECT_FALSE(set.ComputeHash() == hash);
    changed[1] = pair[1];
    changed[0].neighbors[3] = 9;
    ASSERT_TRUE(set.SetTetrahedra(changed, changed + 2));
    EXPECT_FALSE(set.ComputeHash() == hash);

    ASSERT_TRUE(set.SetTetrahedra(pair, pair + 2));
    const Vector3f ray(0, 0, 1);
    ASSERT_TRUE(set.SetHullRays(&ray, &ray + 1));
    EXPECT_FALSE(set.ComputeHash() == hash) << "the hull rays are hashed after the tetrahedra";
}

TEST(LightProbeData, ClearFreesOwnedStorageAndDropsLentStorage)
{
    ProbeSetTetrahedralization set;
    const Tetrahedron one = MakeTetrahedron(0);
    ASSERT_TRUE(set.SetTetrahedra(&one, &one + 1));
    Vector3f lent[2] = {{1, 2, 3}, {4, 5, 6}};
    set.m_HullRays.assign_external(lent, lent + 2);
    set.Clear();
    EXPECT_EQ(set.m_Tetrahedra.size(), 0u);
    EXPECT_EQ(set.m_Tetrahedra.capacity(), 0u);
    EXPECT_EQ(set.m_HullRays.data(), nullptr);
    EXPECT_EQ(set.m_HullRays.capacity(), 0u);
    EXPECT_EQ(lent[1].z, 6.0f);
}

TEST(LightProbeData, ClosePointsAreDroppedAgainstEveryEarlierPoint)
{
    dynamic_array<Vector3f> out(kMemTempAlloc);
    const Vector3f chain[3] = {{0, 0, 0}, {0.04f, 0, 0}, {0.08f, 0, 0}};
    RemoveClosePoints(chain, 3, out);
    ASSERT_EQ(out.size(), 1u);

    const Vector3f edge[2] = {{0, 0, 0}, {0.05f, 0, 0}};
    RemoveClosePoints(edge, 2, out);
    EXPECT_EQ(out.size(), 2u) << "a squared distance of exactly 0.05 * 0.05 is not close";
    RemoveClosePoints(edge, 0, out);
    EXPECT_TRUE(out.empty());
    RemoveClosePoints(edge, -4, out);
    EXPECT_TRUE(out.empty());
}

TEST(LightProbeData, BarycentricWeightsIgnoreTheHeightAndAreNotClamped)
{
    const Vector3f triangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_EQ(Weights(triangle, Vector3f(0.25f, 0.25f, 5)), (std::vector<float>{0.5f, 0.25f, 0.25f}));
    EXPECT_EQ(Weights(triangle, Vector3f(2, 2, 0)), (std::vector<float>{-3, 2, 2}));
    EXPECT_EQ(Weights(triangle, Vector3f(0, 1, 0)), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(Weights(triangle, Vector3f(1, 0, 0)), (std::vector<float>{0, 1, 0}));

    // |nx| = |ny| > |nz|: solved in (y, z); the x of the point does not matter.
    const Vector3f tilted[3] = {{0, 0, 0}, {1, -1, 0}, {0, 0, 1}};
    EXPECT_EQ(Weights(tilted, Vector3f(0.5f, -0.5f, 0)), Weights(tilted, Vector3f(9, -0.5f, 0)));
    const std::vector<float> w = Weights(tilted, Vector3f(0.5f, -0.5f, 0));
    EXPECT_FLOAT_EQ(w[1], 0.5f);
}

TEST(LightProbeData, ATriangleWithoutAreaGivesEqualWeightsInsteadOfADivisionByZero)
{
    const Vector3f line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const std::vector<float> w = Weights(line, Vector3f(0.5f, 0, 0));
    for (float weight : w)
    {
        EXPECT_TRUE(std::isfinite(weight));
        EXPECT_FLOAT_EQ(weight, 1.0f / 3.0f);
    }
    const Vector3f point[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    EXPECT_FLOAT_EQ(Weights(point, Vector3f(0, 0, 0))[2], 1.0f / 3.0f);
}
