// Cube geometry and edge fix-up: texel directions (standard, stretched, warped, bent) against the
// face table, the texel a direction hits, solid angles that cover the sphere, and the fix-up's
// corners, edges and fall-off on small cubes whose results can be worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Graphics/Textures/CubemapGeometry.h"

namespace
{
constexpr float kTolerance = 1e-5f;

void ExpectDirection(const Vector3f& actual, float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    EXPECT_NEAR(actual.x, x / length, kTolerance);
    EXPECT_NEAR(actual.y, y / length, kTolerance);
    EXPECT_NEAR(actual.z, z / length, kTolerance);
}

// Six faces of size x size texels of channels floats, owned by the test.
struct TestCube
{
    TestCube(int size, int channels)
    {
        for (int f = 0; f < 6; ++f)
        {
            storage[f].assign(static_cast<std::size_t>(size * size * channels), 0.0f);
            faces[f] = CubeFaceImage{size, size, channels, storage[f].data()};
        }
    }
    float& At(int face, int x, int y, int channel = 0)
    {
        return storage[face][static_cast<std::size_t>((y * faces[face].width + x) * faces[face].channelCount + channel)];
    }
    std::vector<float> storage[6];
    CubeFaceImage faces[6];
};

TEST(CubemapGeometry, TexelCentresLookAlongTheFaceTable)
{
    // The centre of every odd-sized face looks along its normal, in the standard and warped maps.
    const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
        for (int mode : {kCubemapFixupNone, kCubemapFixupWarp, kCubemapFixupBend})
        {
            SCOPED_TRACE(face * 10 + mode);
            const float* n = normals[face];
            ExpectDirection(TexelToDirection(face, 5, mode, 2.0f, 2.0f), n[0], n[1], n[2]);
        }
    // Texel (0, 0) of +X is up and towards -Z... by half a texel; stretched it sits on the corner.
    ExpectDirection(TexelToDirection(0, 2, kCubemapFixupNone, 0.0f, 0.0f), 1.0f, 0.5f, 0.5f);
    ExpectDirection(TexelToDirection(0, 8, kCubemapFixupStretch, 0.0f, 0.0f), 1.0f, 1.0f, 1.0f);
    ExpectDirection(TexelToDirection(4, 8, kCubemapFixupStretch, 7.0f, 7.0f), 1.0f, -1.0f, 1.0f);
    // Warp pushes off-centre texels outwards: u = a u^3 + u with a = s^2 / (s - 1)^3.
    const float u = 0.5f * 2.0f / 4.0f - 1.0f;
    const float warped = (16.0f / 27.0f) * u * u * u + u;
    ExpectDirection(TexelToDirection(2, 4, kCubemapFixupWarp, 0.0f, 1.5f), warped, 1.0f, 0.0f);
    // A 1 x 1 face always takes the standard mapping.
    ExpectDirection(TexelToDirection(3, 1, kCubemapFixupStretch, 0.0f, 0.0f), 0.0f, -1.0f, 0.0f);
}

TEST(CubemapGeometry, BendTurnsEdgeTexelsFurtherOutwards)
{
    const Vector3f standard = TexelToDirection(0, 8, kCubemapFixupNone, 0.0f, 3.5f);
    const Vector3f bent = TexelToDirection(0, 8, kCubemapFixupBend, 0.0f, 3.5f);
    EXPECT_LT(bent.x, standard.x) << "turned away from the face centre";
    EXPECT_NEAR(bent.y, 0.0f, kTolerance);
    EXPECT_NEAR(bent.x * bent.x + bent.y * bent.y + bent.z * bent.z, 1.0f, 1e-4f);
}

TEST(CubemapGeometry, DirectionsHitTheFaceOfTheirLargestComponent)
{
    struct Case
    {
        Vector3f direction;
        int size, face, x, y;
    };
    const Case cases[] = {
        {{1, 0, 0}, 8, 0, 3, 3},    {{-2, 1, 1}, 8, 1, 5, 1},   {{0, 1, 0}, 4, 2, 1, 1},
        {{0, -1, -0.5f}, 4, 3, 1, 2}, {{0.9f, 0, 1}, 8, 4, 6, 3}, {{0, 0, -1}, 8, 5, 3, 3},
        {{1, 1, 1}, 8, 0, 0, 0},    {{0, 0, 0}, 8, 0, 3, 3},
    };
    for (const Case& c : cases)
    {
        int face = -1, x = -1, y = -1;
        DirectionToTexel(c.direction, c.size, face, x, y);
        EXPECT_EQ(face, c.face) << c.direction.x << " " << c.direction.y << " " << c.direction.z;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // Every texel's own direction lands on its face.
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
            {
                int hit = -1, hx = 0, hy = 0;
                DirectionToTexel(TexelToDirection(face, 6, 0, static_cast<float>(x), static_cast<float>(y)), 6, hit, hx,
                                 hy);
                EXPECT_EQ(hit, face);
            }
}

TEST(CubemapGeometry, SolidAnglesCoverTheSphere)
{
    for (int size : {1, 2, 7, 32})
    {
        double total = 0.0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                total += 6.0 * TexelSolidAngle(size, x, y);
        EXPECT_NEAR(total, 4.0 * M_PI, 1e-4) << size;
    }
    EXPECT_GT(TexelSolidAngle(8, 3, 3), TexelSolidAngle(8, 0, 0)) << "centre texels see more of the sphere";
}

TEST(CubemapEdgeFixup, NothingForModeZeroWidthZeroAndDirectionModes)
{
    struct Case
    {
        int mode, width;
    };
    const Case cases[] = {{kCubemapFixupNone, 3}, {kCubemapFixupBend, 3}, {kCubemapFixupWarp, 3},
                          {kCubemapFixupStretch, 3}, {kCubemapFixupSmoothPull, 0}, {9, 3}};
    for (const auto [mode, width] : cases)
        {
            TestCube cube(4, 1);
            for (int f = 0; f < 6; ++f)
                for (std::size_t i = 0; i < cube.storage[f].size(); ++i)
                    cube.storage[f][i] = static_cast<float>(f * 100 + static_cast<int>(i));
            const TestCube before = cube;
            CubemapEdgeFixup(cube.faces, mode, width);
            for (int f = 0; f < 6; ++f)
                EXPECT_EQ(cube.storage[f], before.storage[f]) << mode << " " << width;
        }
}

TEST(CubemapEdgeFixup, OneTexelCubesBecomeTheMeanOfTheirSix)
{
    for (int mode = 1; mode <= 7; ++mode)
    {
        TestCube cube(1, 2);
        for (int f = 0; f < 6; ++f)
        {
            cube.At(f, 0, 0, 0) = static_cast<float>(f);
            cube.At(f, 0, 0, 1) = 6.0f;
        }
        CubemapEdgeFixup(cube.faces, mode, 1);
        for (int f = 0; f < 6; ++f)
        {
            EXPECT_FLOAT_EQ(cube.At(f, 0, 0, 0), 2.5f) << mode;
            EXPECT_FLOAT_EQ(cube.At(f, 0, 0, 1), 6.0f);
        }
    }
}

TEST(CubemapEdgeFixup, TwoTexelFacesAverageTheirThreeCornerTexels)
{
    const int corners[6][4] = {{7, 6, 5, 4}, {2, 3, 0, 1}, {2, 6, 3, 7}, {1, 5, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0}};
    for (int mode = 1; mode <= 4; ++mode)
    {
        TestCube cube(2, 1);
        float sums[8] = {};
        for (int f = 0; f < 6; ++f)
            for (int i = 0; i < 4; ++i)
            {
                const float value = static_cast<float>(f * 4 + i + 1);
                cube.At(f, i % 2, i / 2) = value;
                sums[corners[f][i]] += value;
            }
        CubemapEdgeFixup(cube.faces, mode, 1);
        for (int f = 0; f < 6; ++f)
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(cube.At(f, i % 2, i / 2), sums[corners[f][i]] / 3.0f, 1e-4f) << mode << " " << f;
    }
}

TEST(CubemapEdgeFixup, EdgesMeetAtTheirMeanAndTheChangeFadesInwards)
{
    // Face 0 all 1, face 4 all 0; face 0's left edge touches face 4's right edge.
    for (int mode : {kCubemapFixupLinearPull, kCubemapFixupSmoothPull, kCubemapFixupLinearAverage})
    {
        TestCube cube(8, 1);
        std::fill(cube.storage[0].begin(), cube.storage[0].end(), 1.0f);
        CubemapEdgeFixup(cube.faces, mode, 3);
        for (int y = 1; y <= 6; ++y)
        {
            EXPECT_FLOAT_EQ(cube.At(0, 0, y), 0.5f);
            EXPECT_FLOAT_EQ(cube.At(4, 7, y), 0.5f);
        }
        // r = min(8 / 2, 3) = 3: texels 1 and 2 inward move by w = 2/3 and 1/3 of the edge change.
        const float w1 = mode == kCubemapFixupSmoothPull ? (3.0f - 4.0f / 3.0f) * 4.0f / 9.0f : 2.0f / 3.0f;
        const float w2 = mode == kCubemapFixupSmoothPull ? (3.0f - 2.0f / 3.0f) / 9.0f : 1.0f / 3.0f;
        EXPECT_NEAR(cube.At(0, 1, 3), 1.0f - 0.5f * w1, 1e-5f) << mode;
        EXPECT_NEAR(cube.At(0, 2, 3), 1.0f - 0.5f * w2, 1e-5f);
        EXPECT_NEAR(cube.At(4, 6, 3), 0.5f * w1, 1e-5f);
        EXPECT_FLOAT_EQ(cube.At(0, 3, 3), 1.0f) << "texels past the width stay";
    }
    // Width 1 changes only the edge texels; widths past half the size act like half.
    TestCube narrow(8, 1);
    std::fill(narrow.storage[0].begin(), narrow.storage[0].end(), 1.0f);
    CubemapEdgeFixup(narrow.faces, kCubemapFixupLinearPull, 1);
    EXPECT_FLOAT_EQ(narrow.At(0, 1, 3), 1.0f);
    TestCube wide(4, 1), half(4, 1);
    std::fill(wide.storage[0].begin(), wide.storage[0].end(), 1.0f);
    std::fill(half.storage[0].begin(), half.storage[0].end(), 1.0f);
    CubemapEdgeFixup(wide.faces, kCubemapFixupLinearPull, 50);
    CubemapEdgeFixup(half.faces, kCubemapFixupLinearPull, 2);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(wide.storage[f], half.storage[f]);
}

TEST(CubemapEdgeFixup, ReversedEdgesPairOppositeEnds)
{
    // Face 2's top touches face 5's top with the walk reversed (equal side numbers).
    TestCube cube(4, 1);
    cube.At(2, 1, 0) = 8.0f;
    CubemapEdgeFixup(cube.faces, kCubemapFixupLinearPull, 1);
    EXPECT_FLOAT_EQ(cube.At(2, 1, 0), 4.0f);
    EXPECT_FLOAT_EQ(cube.At(5, 2, 0), 4.0f);
    EXPECT_FLOAT_EQ(cube.At(5, 1, 0), 0.0f);
}
} // namespace
