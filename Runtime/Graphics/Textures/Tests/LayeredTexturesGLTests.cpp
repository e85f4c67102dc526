// 2-D arrays and volumes uploaded to the OpenGL device on llvmpipe: every element, layer and mip
// level that GL gives back (glGetTexImage) equals the texture's CPU copy after script-style
// pixel writes and a mip rebuild.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Textures/TexturePixelBlock.h"
#include "Runtime/Graphics/Textures/Tests/TextureGLTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
std::vector<ColorRGBA32> Pattern(int count, int seed)
{
    std::vector<ColorRGBA32> colors(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        colors[static_cast<std::size_t>(i)] =
            ColorRGBA32(static_cast<std::uint8_t>(i * 7 + seed), static_cast<std::uint8_t>(i * 13 + 3 * seed),
                        static_cast<std::uint8_t>(255 - i - seed), static_cast<std::uint8_t>(i * 29 + 1));
    return colors;
}

TEST_F(TextureGLTest, ArrayElementsAndMipsReadBackEqualTheirCPUCopy)
{
    // The GL capability detection reads the array layer limit but leaves the array flag unset.
    GraphicsCaps& caps = *GetGraphicsCaps();
    ASSERT_GT(caps.arraySliceLimit, 3) << "llvmpipe offers 2-D arrays";
    caps.has2DArrayTextures = true;
    Texture2DArray* array = Produce<Texture2DArray>();
    LogCapture log;
    ASSERT_TRUE(array->AllocateStorage(8, 4, 3, kTexFormatRGBA32, true))
        << (log.Entries().empty() ? "" : log.Entries()[0].message);
    for (int element = 0; element < 3; ++element)
    {
        const std::vector<ColorRGBA32> colors = Pattern(32, element * 40);
        array->SetPixels32(32, colors.data(), element, 0);
    }
    array->Apply(true);
    ASSERT_TRUE(array->IsUploaded());

    for (int mip = 0; mip < array->CountMipmaps(); ++mip)
    {
        SCOPED_TRACE(mip);
        const int w = MipLevelSize(8, mip);
        const int h = MipLevelSize(4, mip);
        const std::size_t levelBytes = static_cast<std::size_t>(w) * h * 4;
        const std::vector<std::uint8_t> gl = ReadLevel(array->GetTextureID(), mip, levelBytes * 3);
        ASSERT_EQ(gl.size(), levelBytes * 3);
        for (int element = 0; element < 3; ++element)
        {
            std::vector<ColorRGBA32> cpu(static_cast<std::size_t>(w) * h);
            ASSERT_TRUE(array->GetPixels32(w * h, cpu.data(), element, mip));
            const std::uint8_t* cpuBytes = reinterpret_cast<const std::uint8_t*>(cpu.data());
            EXPECT_EQ(std::vector<std::uint8_t>(gl.begin() + static_cast<std::ptrdiff_t>(element * levelBytes),
                                                gl.begin() + static_cast<std::ptrdiff_t>((element + 1) * levelBytes)),
                      std::vector<std::uint8_t>(cpuBytes, cpuBytes + levelBytes))
                << "element " << element;
        }
    }
}

TEST_F(TextureGLTest, VolumeLayersAndMipsReadBackEqualTheirCPUCopy)
{
    ASSERT_TRUE(GetGraphicsCaps()->has3DTextures);
    Texture3D* volume = Produce<Texture3D>();
    ASSERT_TRUE(volume->AllocateStorage(4, 4, 8, kTexFormatRGBA32, true));
    const std::vector<ColorRGBA32> colors = Pattern(128, 5);
    volume->SetPixels32(128, colors.data(), 0);
    volume->Apply(true);
    ASSERT_TRUE(volume->IsUploaded());
    for (int mip = 0; mip < volume->CountMipmaps(); ++mip)
    {
        SCOPED_TRACE(mip);
        const int count = MipLevelSize(4, mip) * MipLevelSize(4, mip) * MipLevelSize(8, mip);
        std::vector<ColorRGBA32> cpu(static_cast<std::size_t>(count));
        ASSERT_TRUE(volume->GetPixels32(count, cpu.data(), mip));
        const std::uint8_t* cpuBytes = reinterpret_cast<const std::uint8_t*>(cpu.data());
        EXPECT_EQ(ReadLevel(volume->GetTextureID(), mip, static_cast<std::size_t>(count) * 4),
                  std::vector<std::uint8_t>(cpuBytes, cpuBytes + static_cast<std::size_t>(count) * 4));
    }
}
} // namespace
