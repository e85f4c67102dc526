// Cube maps on the OpenGL device on llvmpipe: each face of each level, as GL holds it under its
// own face target, equals the cube's CPU copy of that face, so the faces went up in face order.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Textures/Tests/TextureGLTestFixture.h"

namespace
{
TEST_F(TextureGLTest, CubeFacesReadBackInFaceOrderOnEveryLevel)
{
    Cubemap* cube = Produce<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, kTextureCreateMipmaps));
    for (int face = 0; face < 6; ++face)
    {
        std::vector<ColorRGBAf> colors(64);
        for (int i = 0; i < 64; ++i)
            colors[static_cast<std::size_t>(i)] =
                ColorRGBAf(face / 5.0f, (i % 8) / 7.0f, (i / 8) / 7.0f, 1.0f - face / 10.0f);
        ASSERT_TRUE(cube->SetPixels(0, 0, 8, 8, colors.data(), 64, 0, face));
    }
    cube->Apply(true, false);
    ASSERT_TRUE(cube->IsUploaded());
    const SharedTextureData& data = *cube->GetImageData();
    for (int level = 0; level < data.GetMipCount(); ++level)
    {
        const int size = 8 >> level;
        const std::size_t bytes = static_cast<std::size_t>(size) * size * 4;
        for (int face = 0; face < 6; ++face)
        {
            SCOPED_TRACE(testing::Message() << "level " << level << " face " << face);
            const std::vector<std::uint8_t> gl =
                ReadLevel(cube->GetTextureID(), level, bytes, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
            const std::uint8_t* cpu = data.GetLevelData(face, level);
            ASSERT_NE(cpu, nullptr);
            EXPECT_EQ(gl, std::vector<std::uint8_t>(cpu, cpu + bytes));
        }
    }
}
} // namespace
