// Two-dimensional improved noise against a double-precision form of the same lattice noise written
// here (no outside library computes this exact variant), with its edges: lattice zeros, mirroring,
// the 256-cell period, coordinates past the integer range and non-numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "Runtime/GfxDevice/PerlinNoise.h"

namespace
{
// The reference permutation, as published with the improved noise.
const int kReference[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

int P(int i)
{
    return kReference[i & 255];
}

double Fade(double t)
{
    return t * t * t * (t * (t * 6 - 15) + 10);
}

double Lerp(double t, double a, double b)
{
    return a + t * (b - a);
}

double Grad(int hash, double x, double y)
{
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : 0.0);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// The two-dimensional form for non-negative coordinates, in double precision with whole-number
// lattice cells taken by floor and reduced as integers.
double Reference(double x, double y)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const int X = static_cast<int>(std::fmod(fx, 256.0)), Y = static_cast<int>(std::fmod(fy, 256.0));
    x -= fx;
    y -= fy;
    const double u = Fade(x), v = Fade(y);
    const int A = P(X) + Y, B = P(X + 1) + Y;
    return Lerp(v, Lerp(u, Grad(P(A), x, y), Grad(P(B), x - 1, y)),
                Lerp(u, Grad(P(A + 1), x, y - 1), Grad(P(B + 1), x - 1, y - 1)));
}

TEST(PerlinNoise2D, TheReferencePermutationIsAPermutation)
{
    std::set<int> seen(std::begin(kReference), std::end(kReference));
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 255);
}

TEST(PerlinNoise2D, MatchesTheReferenceOverAGridWithMirroredNegatives)
{
    double largest = 0.0;
    for (int i = 0; i < 400; ++i)
    {
        for (int j = 0; j < 60; ++j)
        {
            const float x = static_cast<float>(i) * 0.173f + 0.011f;
            const float y = static_cast<float>(j) * 0.491f;
            const double expected = Reference(x, y);
            EXPECT_NEAR(PerlinNoise2D(x, y), expected, 2e-5) << x << ", " << y;
            EXPECT_EQ(PerlinNoise2D(-x, y), PerlinNoise2D(x, y));
            EXPECT_EQ(PerlinNoise2D(x, -y), PerlinNoise2D(x, y));
            largest = std::max(largest, std::fabs(expected));
        }
    }
    // The grid reaches well into the range, so the comparison means something.
    EXPECT_GT(largest, 0.5);
}

TEST(PerlinNoise2D, IsZeroAtIntegerPointsAndRepeatsEvery256Cells)
{
    for (float x : {0.0f, 1.0f, 17.0f, 255.0f, 256.0f, 1000.0f})
        for (float y : {0.0f, 3.0f, 128.0f})
            EXPECT_EQ(PerlinNoise2D(x, y), 0.0f) << x << ", " << y;
    for (float x : {0.25f, 3.5f, 100.75f})
        EXPECT_EQ(PerlinNoise2D(x + 256.0f, 7.375f), PerlinNoise2D(x, 7.375f)) << x;
}

TEST(PerlinNoise2D, CoordinatesBeyondTheIntegerRangeAndNonNumbersGiveFiniteValues)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Floats past 2^31 are whole numbers: they keep their place on the lattice, which repeats every
    // 256 cells, instead of overflowing a conversion to an integer.
    for (float huge : {3.0e9f, 1.0e20f, std::numeric_limits<float>::max()})
    {
        EXPECT_NEAR(PerlinNoise2D(huge, 0.5f), Reference(static_cast<double>(huge), 0.5), 2e-5);
        EXPECT_TRUE(std::isfinite(PerlinNoise2D(0.5f, -huge)));
    }
    for (float bad : {infinity, -infinity, nan})
    {
        EXPECT_EQ(PerlinNoise2D(bad, 0.5f), 0.0f);
        EXPECT_EQ(PerlinNoise2D(0.5f, bad), 0.0f);
    }
}
} // namespace
