// Texture copies on the OpenGL device on llvmpipe: after whole, element (cube face and mip) and
// region copies, what GL holds for the destination equals the destination's CPU copy, which the
// copy kept in step.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Textures/TextureCopy.h"
#include "Runtime/Graphics/Textures/Tests/TextureGLTestFixture.h"

namespace
{
class TextureCopyGLTest : public TextureGLTest
{
protected:
    // An uploaded RGBA32 texture whose bytes follow seed.
    Texture2D* MakeFilled(int width, int height, int seed, std::int32_t flags = 0)
    {
        Texture2D* texture = Produce<Texture2D>();
        if (!texture->InitTexture(width, height, kTexFormatRGBA32, flags))
            return nullptr;
        SharedTextureData* data = texture->GetWritableImageData();
        for (std::uint64_t i = 0; i < data->GetDataSize(); ++i)
            data->GetData()[i] = static_cast<std::uint8_t>(i * 5 + seed);
        texture->Apply(false, false);
        return texture;
    }

    // What GL holds for level `level` equals the CPU copy of that level of image `image`.
    void ExpectDeviceEqualsCPU(const Texture2D& texture, int level, int image = 0, GLenum faceTarget = 0)
    {
        const SharedTextureData& data = *texture.GetImageData();
        const int w = std::max(1, data.GetWidth() >> level);
        const int h = std::max(1, data.GetHeight() >> level);
        const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
        const std::uint8_t* cpu = data.GetLevelData(image, level);
        ASSERT_NE(cpu, nullptr);
        EXPECT_EQ(ReadLevel(texture.GetTextureID(), level, bytes, faceTarget),
                  std::vector<std::uint8_t>(cpu, cpu + bytes));
    }
};

TEST_F(TextureCopyGLTest, WholeAndRegionCopiesMatchTheCPUCopy)
{
    Texture2D* source = MakeFilled(16, 8, 1);
    Texture2D* whole = MakeFilled(16, 8, 90);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(whole, nullptr);
    ASSERT_TRUE(CopyTextureFull(source, whole));
    ExpectDeviceEqualsCPU(*whole, 0);
    ExpectDeviceEqualsCPU(*source, 0);

    Texture2D* region = MakeFilled(12, 12, 200);
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(CopyTextureRegion(source, 0, 0, 3, 2, 7, 5, region, 0, 0, 4, 6));
    ExpectDeviceEqualsCPU(*region, 0);
    // The rectangle came from the source; the rest kept its own bytes.
    const SharedTextureData& data = *region->GetImageData();
    EXPECT_EQ(data.GetData()[(6 * 12 + 4) * 4], source->GetImageData()->GetData()[(2 * 16 + 3) * 4]);
    EXPECT_EQ(data.GetData()[0], 200);
}

TEST_F(TextureCopyGLTest, CubeFaceAndMipElementCopiesMatchTheCPUCopy)
{
    Cubemap* from = Produce<Cubemap>();
    Cubemap* to = Produce<Cubemap>();
    for (Cubemap* cube : {from, to})
    {
        ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, kTextureCreateMipmaps));
        SharedTextureData* data = cube->GetWritableImageData();
        for (std::uint64_t i = 0; i < data->GetDataSize(); ++i)
            data->GetData()[i] = static_cast<std::uint8_t>(i * 3 + (cube == from ? 7 : 100));
        cube->Apply(false, false);
    }
    ASSERT_TRUE(CopyTextureElement(from, 2, 1, to, 5, 1));
    ExpectDeviceEqualsCPU(*to, 1, 5, GL_TEXTURE_CUBE_MAP_POSITIVE_X + 5);
    ExpectDeviceEqualsCPU(*to, 0, 5, GL_TEXTURE_CUBE_MAP_POSITIVE_X + 5);
    const std::uint8_t* copied = to->GetImageData()->GetLevelData(5, 1);
    const std::uint8_t* original = from->GetImageData()->GetLevelData(2, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(copied, copied + 64), std::vector<std::uint8_t>(original, original + 64));
}
} // namespace
