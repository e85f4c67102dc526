#pragma once
// The engine logo the splash screen shows, made by the built-in resources writer: a cube seen
// corner-on, its top face white and its left and right faces in two greys, on a transparent
// square (the splash tints it by the logo style). Pixel (x, y), row 0 at the bottom. The player's
// run tests read the faces back from the screen.

#include <array>
#include <cmath>
#include <cstdint>

namespace enginelogo
{
constexpr int kSize = 64;
constexpr const char kName[] = "MoxelSplash-cube.png";

using Texel = std::array<std::uint8_t, 4>;
constexpr Texel kTopFace = {255, 255, 255, 255};
constexpr Texel kLeftFace = {200, 200, 200, 255};
constexpr Texel kRightFace = {140, 140, 140, 255};
constexpr Texel kOutside = {0, 0, 0, 0};

// The cube's outline: a hexagon of this radius (centre to corner) about the image's centre, a corner
// at the top.
constexpr float kRadius = 28.0f;

// The texel at a point of the image, in pixels from its bottom-left corner.
inline Texel TexelAt(float x, float y)
{
    const float dx = x - kSize / 2.0f;
    const float dy = y - kSize / 2.0f;
    const float rise = std::fabs(dx) / std::sqrt(3.0f); // the faces' edges from the centre
    if (std::fabs(dx) > kRadius * std::sqrt(3.0f) / 2.0f || std::fabs(dy) + rise > kRadius)
        return kOutside;
    if (dy >= rise)
        return kTopFace;
    return dx < 0.0f ? kLeftFace : kRightFace;
}

// Points well inside each side face, as fractions of the image (from the bottom left): on the
// middle row, and below it.
constexpr float kLeftFaceU = 0.3f;
constexpr float kRightFaceU = 0.7f;
constexpr float kSideFaceV = 0.35f;
} // namespace enginelogo
