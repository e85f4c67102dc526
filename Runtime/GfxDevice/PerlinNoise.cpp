#include "Runtime/GfxDevice/PerlinNoise.h"

#include <cmath>

namespace
{
// The reference permutation of the improved noise, twice in a row so that index + 1 never wraps.
constexpr int kPermutation[256] = {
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

struct DoubledPermutation
{
    int p[512];
    constexpr DoubledPermutation() : p()
    {
        for (int i = 0; i < 512; ++i)
            p[i] = kPermutation[i & 255];
    }
};
constexpr DoubledPermutation kP;

inline float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

inline float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

inline float Gradient(int hash, float x, float y)
{
    const int g = hash & 15;
    const float a = g < 8 ? x : y;
    const float b = g < 4 ? y : (g == 12 || g == 14 ? x : 0.0f);
    return ((g & 1) != 0 ? -a : a) + ((g & 2) != 0 ? -b : b);
}

// The lattice cell (0 to 255) and the offset inside it of a non-negative finite coordinate. The
// cell is reduced in floating point before it becomes an integer, so coordinates past the integer
// range keep their place on the 256-periodic lattice instead of overflowing the conversion.
inline void Split(float v, int& cell, float& offset)
{
    const float whole = std::floor(v);
    cell = static_cast<int>(std::fmod(whole, 256.0f));
    offset = std::fmin(v - whole, 1.0f);
}
} // namespace

float PerlinNoise2D(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0.0f;
    x = std::fabs(x);
    y = std::fabs(y);
    int X, Y;
    float xf, yf;
    Split(x, X, xf);
    Split(y, Y, yf);
    const float u = Fade(xf);
    const float v = Fade(yf);
    const int A = kP.p[X] + Y;
    const int B = kP.p[X + 1] + Y;
    return Lerp(v, Lerp(u, Gradient(kP.p[A], xf, yf), Gradient(kP.p[B], xf - 1.0f, yf)),
                Lerp(u, Gradient(kP.p[A + 1], xf, yf - 1.0f), Gradient(kP.p[B + 1], xf - 1.0f, yf - 1.0f)));
}
