#pragma once
// The cube sampled by direction on a device: an 8 x 8 cube with mips whose texels on the first two
// levels each hold bytes of their own (face, level, column and row), the probes (corners and
// off-centre texels of every face on both levels, so that a mirrored or turned face cannot pass)
// with the direction TexelToDirection gives each, and the check of the samples a device drew (one
// RGBA8 pixel a probe) against the cube's CPU copy. The OpenGL and the Vulkan tests share them.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Textures/Cubemap.h"
#include "Runtime/Graphics/Textures/CubemapGeometry.h"
#include "Runtime/Graphics/Textures/SharedTextureData.h"

namespace cubesampling
{
constexpr int kSize = 8;

struct CubeProbe
{
    int face;
    int level;
    int x;
    int y;
};

// Fills the cube's first two levels and uploads it (point-filtered).
inline void FillAndUpload(Cubemap& cube)
{
    ASSERT_TRUE(cube.InitTexture(kSize, kSize, kTexFormatRGBA32, kTextureCreateMipmaps));
    cube.GetSettings().m_FilterMode = 0;
    SharedTextureData* data = cube.GetWritableImageData();
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 2; ++level)
        {
            auto* texels = const_cast<std::uint8_t*>(data->GetLevelData(face, level));
            const int size = kSize >> level;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    std::uint8_t* texel = texels + (y * size + x) * 4;
                    texel[0] = static_cast<std::uint8_t>(40 * face + level);
                    texel[1] = static_cast<std::uint8_t>(30 * x + 1);
                    texel[2] = static_cast<std::uint8_t>(30 * y + 2);
                    texel[3] = 255;
                }
        }
    cube.Apply(false, false);
    ASSERT_TRUE(cube.IsUploaded());
}

inline std::vector<CubeProbe> Probes()
{
    std::vector<CubeProbe> probes;
    for (int face = 0; face < 6; ++face)
        for (const CubeProbe& texel : {CubeProbe{face, 0, 0, 0}, CubeProbe{face, 0, 7, 1}, CubeProbe{face, 0, 2, 6},
                                       CubeProbe{face, 1, 3, 0}, CubeProbe{face, 1, 1, 2}})
            probes.push_back(texel);
    return probes;
}

inline Vector3f DirectionOf(const CubeProbe& probe)
{
    return TexelToDirection(probe.face, kSize >> probe.level, kCubemapFixupNone, static_cast<float>(probe.x),
                            static_cast<float>(probe.y));
}

// Each probe's sample equals its texel of the cube's CPU copy.
inline void ExpectSamplesAreTheTexels(Cubemap& cube, const std::vector<CubeProbe>& probes,
                                      const std::vector<std::uint8_t>& pixels)
{
    ASSERT_EQ(pixels.size(), probes.size() * 4);
    SharedTextureData* data = cube.GetWritableImageData();
    for (std::size_t i = 0; i < probes.size(); ++i)
    {
        const CubeProbe& probe = probes[i];
        SCOPED_TRACE(testing::Message() << "face " << probe.face << " level " << probe.level << " texel "
                                        << probe.x << "," << probe.y);
        const std::uint8_t* texel =
            data->GetLevelData(probe.face, probe.level) + (probe.y * (kSize >> probe.level) + probe.x) * 4;
        EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4),
                  std::vector<std::uint8_t>(texel, texel + 4));
    }
}
} // namespace cubesampling
