// Script pixel access of Texture2D: the texture's wrap modes on single and bilinear reads, images
// and mip levels, rectangles of float colours in and out (compressed levels read by partial
// decoding, never written), and the texture's own refusals.

#include <gtest/gtest.h>

#include <squish.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/Image/PixelCodecs.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/HalfFloat.h"

namespace
{
// w x h "RGBA 32 bit" pixels (x, y, 10 * image, 255).
std::vector<std::uint8_t> CoordinatePixels(int w, int h, int image = 0)
{
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                       static_cast<std::uint8_t>(10 * image), 255});
    return bytes;
}

TEST_F(TextureTest, GetPixelWrapsByTheTexturesModes)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, CoordinatePixels(4, 4));
    ASSERT_NE(texture, nullptr);
    texture->GetSettings().m_WrapU = 0;
    texture->GetSettings().m_WrapV = 1;
    const ColorRGBAf c = texture->GetPixel(0, -1, 9);
    EXPECT_FLOAT_EQ(c.r, 3 / 255.0f) << "repeat";
    EXPECT_FLOAT_EQ(c.g, 3 / 255.0f) << "clamp";
    const ColorRGBAf b = texture->GetPixelBilinear(0, 0.5f / 4, 0.0f);
    EXPECT_FLOAT_EQ(b.r, 0.5f / 255.0f);
    LogCapture log;
    EXPECT_EQ(texture->GetPixel(1, 0, 0).r, 1.0f);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"GetPixel called on an undefined image (valid values are 0 - 0"});
}

TEST_F(TextureTest, PixelRectanglesReadAndWriteEveryMipLevel)
{
    Texture2D* texture = MakeTexture(8, 4, kTexFormatRGBA32, {}, kTextureCreateMipmaps);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetImageData()->GetMipCount(), 4);
    for (int level = 0; level < 4; ++level)
    {
        SCOPED_TRACE(level);
        const int w = std::max(1, 8 >> level), h = std::max(1, 4 >> level);
        std::vector<ColorRGBAf> colors;
        for (int i = 0; i < w * h; ++i)
            colors.emplace_back(static_cast<float>(i) / 255.0f, static_cast<float>(level) / 255.0f, 0.0f, 1.0f);
        ASSERT_TRUE(texture->SetPixels(0, 0, w, h, colors.data(), w * h, level));
        std::vector<ColorRGBAf> back(static_cast<std::size_t>(w) * h);
        ASSERT_TRUE(texture->GetPixels(0, 0, w, h, level, back.data()));
        for (int i = 0; i < w * h; ++i)
        {
            ASSERT_FLOAT_EQ(back[i].r, colors[i].r) << i;
            ASSERT_FLOAT_EQ(back[i].g, colors[i].g) << i;
        }
    }
    std::vector<ColorRGBAf> out(4);
    LogCapture log;
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 4, out.data()));
    EXPECT_FALSE(texture->GetPixels(1, 0, 8, 1, 0, out.data()));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Invalid mip level 4",
                                                        "Texture rectangle is out of bounds (1 + 8 > 8)"}));
}

TEST_F(TextureTest, SetPixelWritesTheWrappedPixelOfTheChosenImage)
{
    InitializeFloatToHalfTable();
    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBAHalf, 0, 2));
    texture->GetSettings().m_WrapU = 1;
    texture->SetPixel(1, 5, -1, ColorRGBAf(2, 3, 4, 5)); // x clamps to 1, y repeats to 1
    const std::uint8_t* image1 = texture->GetImageData()->GetLevelData(1, 0);
    const ColorRGBAf back = ReadPixelRGBAf(image1 + (1 * 2 + 1) * 8, kTexFormatRGBAHalf);
    EXPECT_EQ(back.r, 2.0f);
    EXPECT_EQ(back.a, 5.0f);
    EXPECT_EQ(texture->GetPixel(1, 1, 1).g, 3.0f);
}

TEST_F(TextureTest, CompressedLevelsReadByPartialDecodingAndRefuseWrites)
{
    // An 8 x 8 DXT1 texture whose blocks squish made from known pixels.
    std::vector<std::uint8_t> rgba(8 * 8 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 3));
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    std::vector<std::uint8_t> blocks(4 * 8);
    squish::CompressImage(rgba.data(), 8, 8, blocks.data(), squish::kDxt1);
    std::vector<std::uint8_t> decoded(8 * 8 * 4);
    squish::DecompressImage(decoded.data(), 8, 8, blocks.data(), squish::kDxt1);
    Texture2D* texture = MakeTexture(8, 8, kTexFormatDXT1, blocks);
    ASSERT_NE(texture, nullptr);
    std::vector<ColorRGBAf> rect(3 * 3);
    ASSERT_TRUE(texture->GetPixels(5, 3, 3, 3, 0, rect.data()));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_FLOAT_EQ(rect[y * 3 + x].g, decoded[((3 + y) * 8 + 5 + x) * 4 + 1] / 255.0f) << x << ", " << y;
    EXPECT_FLOAT_EQ(texture->GetPixel(0, 6, 5).b, decoded[(5 * 8 + 6) * 4 + 2] / 255.0f);
    std::vector<ColorRGBA32> all(64);
    ASSERT_TRUE(texture->GetPixels32(0, all.data(), 64));
    EXPECT_EQ(all[13].r, decoded[13 * 4]);

    LogCapture log;
    EXPECT_FALSE(texture->SetPixels(0, 0, 1, 1, rect.data(), 9, 0));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{kPixelEncoderUnsupportedMessage});
}

TEST_F(TextureTest, SinglePixelsOfFormatsWithoutACodecReadWhite)
{
    Texture2D* rg = MakeTexture(2, 1, kTexFormatRG16, {1, 2, 3, 4});
    ASSERT_NE(rg, nullptr);
    LogCapture log;
    const ColorRGBAf c = rg->GetPixel(0, 1, 0);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.a, 1.0f);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{kPixelDecoderUnsupportedMessage});
}
} // namespace
