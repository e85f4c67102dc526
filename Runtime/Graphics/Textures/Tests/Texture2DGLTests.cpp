// 2-D textures on the OpenGL device on llvmpipe: every level of a texture with mips reads back as
// its CPU copy, a block format the device cannot sample goes up decoded, and a texture made no
// longer readable keeps its pixels on the device only.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Graphics/Textures/Tests/TextureGLTestFixture.h"

namespace
{
class Texture2DGLTest : public TextureGLTest
{
protected:
    void TearDown() override
    {
        if (GetGraphicsCaps() != nullptr)
            GetGraphicsCaps()->sampledFormatTable[kTexFormatDXT1] = m_DXT1Sampled;
        TextureGLTest::TearDown();
    }
    void SetUp() override
    {
        TextureGLTest::SetUp();
        if (!HasFatalFailure())
            m_DXT1Sampled = GetGraphicsCaps()->sampledFormatTable[kTexFormatDXT1];
    }

    bool m_DXT1Sampled = false;
};

TEST_F(Texture2DGLTest, EveryLevelReadsBackAsItsCPUCopy)
{
    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(16, 8, kTexFormatRGBA32, kTextureCreateMipmaps));
    std::mt19937 random(5);
    std::vector<ColorRGBAf> colors(16 * 8);
    for (ColorRGBAf& c : colors)
        c = ColorRGBAf((random() % 256) / 255.0f, (random() % 256) / 255.0f, (random() % 256) / 255.0f,
                       (random() % 256) / 255.0f);
    ASSERT_TRUE(texture->SetPixels(0, 0, 16, 8, colors.data(), static_cast<int>(colors.size()), 0));
    texture->Apply(true, false);
    const SharedTextureData& data = *texture->GetImageData();
    ASSERT_EQ(data.GetMipCount(), 5);
    for (int level = 0; level < data.GetMipCount(); ++level)
    {
        SCOPED_TRACE(level);
        const std::size_t bytes = static_cast<std::size_t>(std::max(16 >> level, 1)) * std::max(8 >> level, 1) * 4;
        const std::uint8_t* cpu = data.GetLevelData(0, level);
        ASSERT_NE(cpu, nullptr);
        EXPECT_EQ(ReadLevel(texture->GetTextureID(), level, bytes), std::vector<std::uint8_t>(cpu, cpu + bytes));
    }
}

TEST_F(Texture2DGLTest, ABlockFormatTheDeviceCannotSampleGoesUpDecoded)
{
    GetGraphicsCaps()->sampledFormatTable[kTexFormatDXT1] = false;
    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatDXT1, 0));
    // Four blocks: red, green, blue and white (colour 0 chosen by every index).
    const std::uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    SharedTextureData* data = texture->GetWritableImageData();
    ASSERT_NE(data, nullptr);
    std::uint8_t* blocks = data->GetData(); // level 0 of image 0
    ASSERT_GE(data->GetDataSize(), 32u);
    for (int b = 0; b < 4; ++b)
    {
        std::uint8_t block[8] = {static_cast<std::uint8_t>(colours[b] & 0xFF),
                                 static_cast<std::uint8_t>(colours[b] >> 8), 0, 0, 0, 0, 0, 0};
        std::memcpy(blocks + b * 8, block, 8);
    }
    texture->Apply(false, false);
    const std::vector<std::uint8_t> gl = ReadLevel(texture->GetTextureID(), 0, 8 * 8 * 4);
    const std::uint8_t expected[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const int block = (y / 4) * 2 + x / 4;
            const std::uint8_t* pixel = gl.data() + (y * 8 + x) * 4;
            EXPECT_EQ(std::vector<std::uint8_t>(pixel, pixel + 4),
                      std::vector<std::uint8_t>(expected[block], expected[block] + 4));
        }
}

TEST_F(Texture2DGLTest, ANoLongerReadableTextureKeepsItsPixelsOnTheDeviceOnly)
{
    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    std::vector<ColorRGBAf> colors(16, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    ASSERT_TRUE(texture->SetPixels(0, 0, 4, 4, colors.data(), 16, 0));
    texture->Apply(false, true);
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_EQ(texture->GetImageData(), nullptr) << "the CPU copy is dropped after the upload";
    const std::vector<std::uint8_t> gl = ReadLevel(texture->GetTextureID(), 0, 4 * 4 * 4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(gl[static_cast<std::size_t>(i) * 4 + 1], 255) << i;
}
} // namespace
