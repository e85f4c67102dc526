// Cube convolution: the angle weight tables, the per-face boxes a kernel reaches across edges,
// the nearest-texel fallback of a tap, constant cubes staying constant under every kernel, the
// same bytes without a job system and on 1 and 4 workers, the mip chain with its progress, and the
// spherical-harmonic basis (orthonormal over the cube's solid angles) with the irradiance filter
// (a constant stays, a band-1 signal is scaled by 2/3).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Graphics/Image/Tests/ScopedJobQueue.h"
#include "Runtime/Graphics/Textures/CubemapConvolution.h"

namespace
{
OwnedCubeImage MakeCube(int size, int channels, float fill = 0.0f)
{
    OwnedCubeImage cube;
    for (int face = 0; face < 6; ++face)
    {
        cube.storage[face].assign(static_cast<std::size_t>(size) * size * channels, fill);
        cube.faces[face] = CubeFaceImage{size, size, channels, cube.storage[face].data()};
    }
    return cube;
}

OwnedCubeImage RandomCube(int size, int channels, unsigned seed)
{
    OwnedCubeImage cube = MakeCube(size, channels);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(0.0f, 4.0f);
    for (auto& storage : cube.storage)
        for (float& f : storage)
            f = value(random);
    return cube;
}

bool IsEmpty(const CubeFilterBox& box)
{
    return box.minX > box.maxX || box.minY > box.maxY;
}

TEST(CubemapConvolution, AngleWeightTablesFollowTheirKernels)
{
    std::vector<float> table(5, -1.0f);
    BuildAngleWeightTable(table.data(), 5, kCubeFilterCone, 90.0f, 0.0f);
    EXPECT_FLOAT_EQ(table[4], 1.0f);
    EXPECT_NEAR(table[2], 1.0f / 3.0f, 1e-6f) << "cosine 0.5 is 60 degrees of 90";
    EXPECT_NEAR(table[0], 0.0f, 1e-6f);
    BuildAngleWeightTable(table.data(), 5, kCubeFilterAngularGaussian, 90.0f, 0.0f);
    EXPECT_FLOAT_EQ(table[4], 1.0f);
    EXPECT_NEAR(table[2], std::exp(-2.0f), 1e-6f) << "60 degrees is two standard deviations of 30";
    BuildAngleWeightTable(table.data(), 5, kCubeFilterCosinePowerTable, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(table[2], 0.25f);
    EXPECT_FLOAT_EQ(table[0], 0.0f);
    const std::vector<float> before = table;
    for (int type : {kCubeFilterDisc, kCubeFilterCosine, kCubeFilterCosinePower})
    {
        BuildAngleWeightTable(table.data(), 5, type, 45.0f, 3.0f);
        EXPECT_EQ(table, before) << type;
    }
}

TEST(CubemapConvolution, BoxesReachAcrossEdgesIntoTheNeighbours)
{
    CubeFilterBox boxes[6];
    ClearFilterExtents(boxes);
    for (const CubeFilterBox& box : boxes)
        EXPECT_TRUE(IsEmpty(box));
    // (1, 0, 0) hits texel (3, 3) of face 0 on an 8 x 8 cube.
    DetermineFilterExtents(Vector3f(1, 0, 0), 8, 1, boxes);
    EXPECT_EQ(boxes[0].minX, 2);
    EXPECT_EQ(boxes[0].maxX, 4);
    EXPECT_EQ(boxes[0].minY, 2);
    EXPECT_EQ(boxes[0].maxY, 4);
    for (int face = 1; face < 6; ++face)
        EXPECT_TRUE(IsEmpty(boxes[face])) << face;

    // Radius 5 overflows by 2 on the left and top and by 1 on the right and bottom.
    ClearFilterExtents(boxes);
    DetermineFilterExtents(Vector3f(1, 0, 0), 8, 5, boxes);
    EXPECT_EQ(boxes[0].minX, 0);
    EXPECT_EQ(boxes[0].maxX, 7);
    // Left touches face 4's right side: a strip 2 deep along all of it.
    EXPECT_EQ(boxes[4].minX, 5);
    EXPECT_EQ(boxes[4].maxX, 7);
    EXPECT_EQ(boxes[4].minY, 0);
    EXPECT_EQ(boxes[4].maxY, 7);
    // Right touches face 5's left side, 1 deep.
    EXPECT_EQ(boxes[5].minX, 0);
    EXPECT_EQ(boxes[5].maxX, 1);
    // Top touches face 2's right side, bottom face 3's right side.
    EXPECT_EQ(boxes[2].minX, 5);
    EXPECT_EQ(boxes[2].maxX, 7);
    EXPECT_EQ(boxes[3].minX, 6);
    EXPECT_EQ(boxes[3].maxX, 7);
    EXPECT_TRUE(IsEmpty(boxes[1])) << "the opposite face only past a whole face";

    ClearFilterExtents(boxes);
    DetermineFilterExtents(Vector3f(1, 0, 0), 8, 12, boxes);
    EXPECT_EQ(boxes[1].minX, 0);
    EXPECT_EQ(boxes[1].maxX, 7);
    EXPECT_EQ(boxes[1].minY, 0);
    EXPECT_EQ(boxes[1].maxY, 7);
}

TEST(CubemapConvolution, ATapWithNothingWeightedCopiesTheNearestTexel)
{
    OwnedCubeImage source = RandomCube(4, 3, 7);
    CubeFilterTables tables;
    PrepareCubeFilterTables(tables, kCubeFilterDisc, 4, kCubemapFixupNone, 30.0f, 0.0f);
    CubeFilterBox boxes[6];
    ClearFilterExtents(boxes);
    const Vector3f centre(0.2f, 0.9f, -0.5f);
    DetermineFilterExtents(centre, 4, 1, boxes);
    float out[3] = {};
    FilterCubeTap(centre, boxes, tables.normalizer, source.faces, out, kCubeFilterDisc, 2.0f, 0.0f, false, tables);
    const float* nearest = DirectionToTexelData(centre, source.faces);
    EXPECT_EQ(std::memcmp(out, nearest, sizeof(out)), 0);
    EXPECT_EQ(nearest, source.faces[2].data + (0 * 4 + 1) * 3) << "+Y, column 1, row 0";
}

TEST(CubemapConvolution, AConstantCubeStaysConstantUnderEveryKernel)
{
    for (int type = kCubeFilterDisc; type <= kCubeFilterCosinePowerTable; ++type)
    {
        SCOPED_TRACE(type);
        OwnedCubeImage source = MakeCube(8, 4, 0.625f);
        OwnedCubeImage destination = MakeCube(4, 4, -1.0f);
        CubeFilterTables tables;
        tables.weights.assign(256, 0.0f);
        PrepareCubeFilterTables(tables, type, 8, kCubemapFixupNone, 40.0f, 8.0f);
        ASSERT_TRUE(FilterCubeFaces(source.faces, destination.faces, type, true, kCubemapFixupNone, 40.0f, 8.0f, 1.0f,
                                    0, tables, nullptr, nullptr, 0.0f, 1.0f));
        for (const auto& storage : destination.storage)
            for (float f : storage)
                ASSERT_NEAR(f, 0.625f, 1e-5f);
    }
}

// The face table restated for the test's own reference: right axis, down axis and normal.
const float kFaceAxes[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-1, 0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
};

// The point of face coordinates (u, v) on the unit cube's surface.
void FacePoint(int face, double u, double v, double (&p)[3])
{
    for (int i = 0; i < 3; ++i)
        p[i] = kFaceAxes[face][2][i] + u * kFaceAxes[face][0][i] + v * kFaceAxes[face][1][i];
}

// A texel's unit direction and its solid angle, integrated numerically (dA / r^3 over 16 x 16
// points of the texel): independent of the closed form the filter uses.
void ReferenceTexel(int face, int size, int x, int y, double (&direction)[3], double& solidAngle)
{
    const double h = 2.0 / size;
    double centre[3];
    FacePoint(face, -1.0 + (x + 0.5) * h, -1.0 + (y + 0.5) * h, centre);
    const double length = std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
    for (int i = 0; i < 3; ++i)
        direction[i] = centre[i] / length;
    constexpr int kSteps = 16;
    solidAngle = 0.0;
    for (int j = 0; j < kSteps; ++j)
    {
        for (int i = 0; i < kSteps; ++i)
        {
            const double u = -1.0 + (x + (i + 0.5) / kSteps) * h;
            const double v = -1.0 + (y + (j + 0.5) / kSteps) * h;
            const double r2 = 1.0 + u * u + v * v;
            solidAngle += (h / kSteps) * (h / kSteps) / (r2 * std::sqrt(r2));
        }
    }
}

TEST(CubemapConvolution, ABrightFaceSpreadsIntoItsNeighboursBySolidAngleAndCosine)
{
    // Only +X is lit (1 in every channel). Under the cosine kernel over the whole hemisphere with
    // solid-angle weights, a destination texel looking along d holds the lit share of its
    // hemisphere: the sum of cos * solid angle over the lit texels / the same sum over all texels.
    constexpr int kSource = 8;
    constexpr int kDestination = 4;
    OwnedCubeImage source = MakeCube(kSource, 4, 0.0f);
    std::fill(source.storage[0].begin(), source.storage[0].end(), 1.0f);
    OwnedCubeImage destination = MakeCube(kDestination, 4, -1.0f);
    CubeFilterTables tables;
    PrepareCubeFilterTables(tables, kCubeFilterCosine, kSource, kCubemapFixupNone, 180.0f, 0.0f);
    ASSERT_TRUE(FilterCubeFaces(source.faces, destination.faces, kCubeFilterCosine, true, kCubemapFixupNone, 180.0f,
                                0.0f, 1.0f, 0, tables, nullptr, nullptr, 0.0f, 1.0f));

    std::vector<double> directions, angles;
    for (int face = 0; face < 6; ++face)
    {
        for (int y = 0; y < kSource; ++y)
        {
            for (int x = 0; x < kSource; ++x)
            {
                double direction[3], angle;
                ReferenceTexel(face, kSource, x, y, direction, angle);
                directions.insert(directions.end(), direction, direction + 3);
                angles.push_back(angle);
            }
        }
    }
    double totalAngle = 0.0;
    for (double angle : angles)
        totalAngle += angle;
    ASSERT_NEAR(totalAngle, 4.0 * M_PI, 1e-3) << "the reference covers the sphere";

    const std::size_t texelsPerFace = kSource * kSource;
    for (int face = 0; face < 6; ++face)
    {
        for (int y = 0; y < kDestination; ++y)
        {
            for (int x = 0; x < kDestination; ++x)
            {
                double centre[3], unused;
                ReferenceTexel(face, kDestination, x, y, centre, unused);
                double lit = 0.0, all = 0.0;
                for (std::size_t t = 0; t < angles.size(); ++t)
                {
                    const double cosine = centre[0] * directions[t * 3] + centre[1] * directions[t * 3 + 1] +
                                          centre[2] * directions[t * 3 + 2];
                    if (cosine <= 0.0)
                        continue;
                    all += cosine * angles[t];
                    if (t < texelsPerFace)
                        lit += cosine * angles[t];
                }
                const float* texel = destination.faces[face].data + (y * kDestination + x) * 4;
                SCOPED_TRACE(testing::Message() << "face " << face << " texel " << x << "," << y);
                for (int channel = 0; channel < 4; ++channel)
                    EXPECT_NEAR(texel[channel], lit / all, 2e-3);
            }
        }
    }
    // The lit face's centre sees mostly itself, its neighbours some of it, the opposite face none.
    EXPECT_GT(destination.faces[0].data[(1 * kDestination + 1) * 4], 0.5f);
    EXPECT_GT(destination.faces[2].data[(1 * kDestination + 3) * 4], 0.1f);
    EXPECT_EQ(destination.faces[1].data[(1 * kDestination + 1) * 4], 0.0f);
}

TEST(CubemapConvolution, FacesFilterToTheSameBytesOnAnyNumberOfWorkers)
{
    const OwnedCubeImage source = RandomCube(16, 4, 11);
    std::vector<std::vector<float>> results;
    for (int workers : {0, 1, 4})
    {
        SCOPED_TRACE(workers);
        std::unique_ptr<ScopedJobQueue> queue;
        if (workers > 0)
        {
            queue = std::make_unique<ScopedJobQueue>(workers);
            ASSERT_TRUE(queue->Created());
        }
        OwnedCubeImage destination = MakeCube(8, 4);
        CubeFilterTables tables;
        tables.weights.assign(1024, 0.0f);
        PrepareCubeFilterTables(tables, kCubeFilterAngularGaussian, 16, kCubemapFixupWarp, 50.0f, 0.0f);
        std::vector<float> progress;
        const auto record = [](void* user, float value, float, float) {
            static_cast<std::vector<float>*>(user)->push_back(value);
        };
        ASSERT_TRUE(FilterCubeFaces(source.faces, destination.faces, kCubeFilterAngularGaussian, true,
                                    kCubemapFixupWarp, 50.0f, 0.0f, 1.0f, 0, tables, record, &progress, 0.5f, 1.0f));
        ASSERT_EQ(progress.size(), 6u);
        EXPECT_FLOAT_EQ(progress.front(), 0.5f + 0.5f / 6.0f);
        EXPECT_FLOAT_EQ(progress.back(), 1.0f);
        std::vector<float> all;
        for (const auto& storage : destination.storage)
            all.insert(all.end(), storage.begin(), storage.end());
        results.push_back(all);
    }
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(results[0].data(), results[2].data(), results[0].size() * sizeof(float)), 0);
}

TEST(CubemapConvolution, FacesOfAnotherSizeOrTablesOfAnotherSizeAreRefused)
{
    OwnedCubeImage source = MakeCube(8, 4, 1.0f);
    OwnedCubeImage destination = MakeCube(4, 4, 3.0f);
    CubeFilterTables tables;
    PrepareCubeFilterTables(tables, kCubeFilterDisc, 4, kCubemapFixupNone, 40.0f, 0.0f);
    EXPECT_FALSE(FilterCubeFaces(source.faces, destination.faces, kCubeFilterDisc, false, kCubemapFixupNone, 40.0f,
                                 0.0f, 1.0f, 0, tables, nullptr, nullptr, 0.0f, 1.0f));
    PrepareCubeFilterTables(tables, kCubeFilterDisc, 8, kCubemapFixupNone, 40.0f, 0.0f);
    source.faces[3].width = 7;
    EXPECT_FALSE(FilterCubeFaces(source.faces, destination.faces, kCubeFilterDisc, false, kCubemapFixupNone, 40.0f,
                                 0.0f, 1.0f, 0, tables, nullptr, nullptr, 0.0f, 1.0f));
    for (const auto& storage : destination.storage)
        for (float f : storage)
            ASSERT_EQ(f, 3.0f);
}

TEST(CubemapConvolution, AMipChainCopiesItsFirstLevelAndBlursEachFromTheOneAbove)
{
    OwnedCubeImage levels[3] = {RandomCube(8, 4, 3), MakeCube(4, 4, -1.0f), MakeCube(2, 4, -1.0f)};
    const std::vector<float> firstFace = levels[0].storage[0];
    CubeFaceImage chain[3][6];
    for (int level = 0; level < 3; ++level)
        for (int face = 0; face < 6; ++face)
            chain[level][face] = levels[level].faces[face];
    CubeFilterSettings settings;
    settings.filterType = kCubeFilterCone;
    settings.levelValues[1] = 60.0f;
    settings.levelValues[2] = 120.0f;
    settings.fixupMode = kCubemapFixupSmoothPull;
    settings.fixupWidth = 1;
    settings.fixupFirstLevel = 2;
    std::vector<float> progress;
    settings.progress = [](void* user, float value, float, float) {
        static_cast<std::vector<float>*>(user)->push_back(value);
    };
    settings.progressUserData = &progress;
    // The chain is its own source: each level is blurred from the one above.
    ASSERT_TRUE(FilterCubeMipChain(chain, chain, 3, settings, 1.0f));
    EXPECT_EQ(levels[0].storage[0], firstFace);
    for (int level = 1; level < 3; ++level)
        for (const auto& storage : levels[level].storage)
            for (float f : storage)
            {
                ASSERT_GT(f, 0.0f) << level;
                ASSERT_LT(f, 4.0f) << level;
            }
    ASSERT_EQ(progress.size(), 12u) << "six faces for each filtered level";
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    // With a fix-up width of 1, level 2's corners agree across their three faces.
    const float topLeftOfFace0 = levels[2].faces[0].data[0];
    EXPECT_FLOAT_EQ(topLeftOfFace0, levels[2].faces[4].data[(0 * 2 + 1) * 4]) << "corner 7: face 4 top-right";
    EXPECT_FLOAT_EQ(topLeftOfFace0, levels[2].faces[2].data[(1 * 2 + 1) * 4]) << "corner 7: face 2 bottom-right";

    CubeFaceImage (*many)[6] = chain;
    EXPECT_FALSE(FilterCubeMipChain(many, many, 18, settings, 1.0f)) << "at most 17 levels";
}

TEST(CubemapConvolution, TheHarmonicBasisIsOrthonormalOverTheCube)
{
    constexpr int kSize = 48;
    OwnedCubeImage normalizer;
    BuildNormalizerCube(kSize, normalizer, kCubemapFixupNone);
    double gram[25][25] = {};
    double solidAngle = 0.0;
    double basis[25];
    for (const CubeFaceImage& face : normalizer.faces)
        for (int i = 0; i < kSize * kSize; ++i)
        {
            const float* n = face.data + i * 4;
            EvaluateSHBasis(Vector3f(n[0], n[1], n[2]), basis);
            solidAngle += n[3];
            for (int a = 0; a < 25; ++a)
                for (int b = 0; b < 25; ++b)
                    gram[a][b] += basis[a] * basis[b] * n[3];
        }
    EXPECT_NEAR(solidAngle, 4.0 * 3.14159265358979, 1e-3);
    for (int a = 0; a < 25; ++a)
        for (int b = 0; b < 25; ++b)
            ASSERT_NEAR(gram[a][b], a == b ? 1.0 : 0.0, 5e-3) << a << ", " << b;
}

TEST(CubemapConvolution, IrradianceKeepsAConstantAndScalesABandOneSignalByTwoThirds)
{
    OwnedCubeImage source = MakeCube(16, 4);
    OwnedCubeImage directions;
    BuildNormalizerCube(16, directions, kCubemapFixupNone);
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 16 * 16; ++i)
        {
            float* texel = source.faces[face].data + i * 4;
            const float* n = directions.faces[face].data + i * 4;
            texel[0] = 0.75f;
            texel[1] = n[1]; // y, a band-1 signal
            texel[2] = 0.25f + 0.5f * n[0];
            texel[3] = 0.5f;
        }
    OwnedCubeImage destination = MakeCube(4, 4, -9.0f);
    CubeFilterTables tables;
    ASSERT_TRUE(SHConvolveCube(source.faces, destination.faces, true, kCubemapFixupNone, tables));
    OwnedCubeImage out;
    BuildNormalizerCube(4, out, kCubemapFixupNone);
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 4 * 4; ++i)
        {
            SCOPED_TRACE(testing::Message() << "face " << face << " texel " << i);
            const float* texel = destination.faces[face].data + i * 4;
            const float* n = out.faces[face].data + i * 4;
            EXPECT_NEAR(texel[0], 0.75f, 2e-3f);
            EXPECT_NEAR(texel[1], 2.0f / 3.0f * n[1], 5e-3f);
            EXPECT_NEAR(texel[2], 0.25f + 1.0f / 3.0f * n[0], 5e-3f);
            EXPECT_NEAR(texel[3], 0.5f, 2e-3f);
        }

    // A three-channel source gives its fourth channel as 1.
    OwnedCubeImage rgb = MakeCube(8, 3, 0.5f);
    ASSERT_TRUE(SHConvolveCube(rgb.faces, destination.faces, true, kCubemapFixupNone, tables));
    EXPECT_NEAR(destination.faces[3].data[3], 1.0f, 2e-3f);
}
} // namespace
