// Packing textures into an atlas: sizes and rectangles of the documented examples, repeats and
// null entries, halving of textures above the maximum, the maximum rounded to a power of two, DXT
// kept compressed (DXT1 blocks made opaque in a DXT5 atlas), pixels copied into place, and the
// atlas finished (uploaded, made unreadable on request).

#include <gtest/gtest.h>

#include <squish.h>

#include <algorithm>
#include <vector>

#include "Runtime/Graphics/Packing/TexturePacking.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Math/Rect.h"

namespace
{
bool SameRect(const Rectf& a, const Rectf& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::vector<std::uint8_t> Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < w * h; ++i)
        bytes.insert(bytes.end(), {r, g, b, 255});
    return bytes;
}

class TexturePackingTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GetGraphicsCaps()->textureSizeLimit = 16384;
    }
};

TEST_F(TexturePackingTest, FourEqualTexturesShareALargerAtlas)
{
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 4; ++i)
        textures.push_back(MakeTexture(256, 256, kTexFormatRGBA32,
                                       Solid(256, 256, static_cast<std::uint8_t>(60 * i), 0, 0)));
    Texture2D* atlas = Produce<Texture2D>();
    std::vector<Rectf> rects(4);
    ASSERT_TRUE(PackTextures(*atlas, 2048, 4, textures.data(), rects.data(), 0, true, false));
    EXPECT_EQ(atlas->GetDataWidth(), 512);
    EXPECT_EQ(atlas->GetDataHeight(), 512);
    EXPECT_EQ(atlas->GetTextureFormat(), kTexFormatARGB32);
    std::vector<std::pair<float, float>> corners;
    for (const Rectf& r : rects)
    {
        EXPECT_EQ(r.width, 0.5f);
        EXPECT_EQ(r.height, 0.5f);
        corners.emplace_back(r.x, r.y);
    }
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<std::pair<float, float>>{{0, 0}, {0, 0.5f}, {0.5f, 0}, {0.5f, 0.5f}}));
    // Each texture's pixels landed in its rectangle.
    for (int i = 0; i < 4; ++i)
    {
        const ColorRGBAf c = atlas->GetPixel(0, static_cast<int>(rects[i].x * 512) + 100,
                                             static_cast<int>(rects[i].y * 512) + 7);
        EXPECT_FLOAT_EQ(c.r, 60 * i / 255.0f) << i;
    }
    EXPECT_TRUE(atlas->IsUploaded());
}

TEST_F(TexturePackingTest, RepeatsShareARectangleAndNullsGetNone)
{
    Texture2D* a = MakeTexture(32, 16, kTexFormatRGBA32, Solid(32, 16, 1, 2, 3));
    Texture2D* b = MakeTexture(16, 16, kTexFormatRGB24, {});
    Texture2D* list[] = {a, nullptr, b, a};
    Rectf rects[4];
    Texture2D* atlas = Produce<Texture2D>();
    ASSERT_TRUE(PackTextures(*atlas, 64, 4, list, rects, 0, false, false));
    EXPECT_TRUE(SameRect(rects[0], rects[3]));
    EXPECT_TRUE(SameRect(rects[1], Rectf{}));
    EXPECT_FALSE(SameRect(rects[0], rects[2]));
    EXPECT_FALSE(atlas->IsUploaded()) << "not applied";

    Texture2D* empty = Produce<Texture2D>();
    Texture2D* nulls[] = {nullptr, nullptr};
    Rectf none[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    EXPECT_TRUE(PackTextures(*empty, 64, 2, nulls, none, 0, false, false));
    EXPECT_TRUE(SameRect(none[1], Rectf{}));
}

TEST_F(TexturePackingTest, PaddingUsesThePageBorderAndTheMaximumRoundsUp)
{
    Texture2D* texture = MakeTexture(127, 127, kTexFormatRGBA32, {});
    Rectf rect;
    Texture2D* atlas = Produce<Texture2D>();
    ASSERT_TRUE(PackTextures(*atlas, 2048, 1, &texture, &rect, 2, false, false));
    EXPECT_EQ(atlas->GetDataWidth(), 128);
    EXPECT_EQ(atlas->GetDataHeight(), 128);

    // A maximum of 5 is treated as 8: an 8 x 8 texture still fits.
    Texture2D* small = MakeTexture(8, 8, kTexFormatRGBA32, {});
    ASSERT_TRUE(PackTextures(*atlas, 5, 1, &small, &rect, 0, false, false));
    EXPECT_EQ(atlas->GetDataWidth(), 8);
    EXPECT_EQ(rect.width, 1.0f);
}

TEST_F(TexturePackingTest, TexturesAboveTheMaximumAreHalvedAndLoseCompression)
{
    std::vector<std::uint8_t> blocks(static_cast<std::size_t>(CalculateImageSize(2048, 2048, kTexFormatDXT1)), 0);
    Texture2D* big = MakeTexture(2048, 2048, kTexFormatDXT1, blocks);
    ASSERT_NE(big, nullptr);
    Rectf rect;
    Texture2D* atlas = Produce<Texture2D>();
    ASSERT_TRUE(PackTextures(*atlas, 1024, 1, &big, &rect, 0, false, false));
    EXPECT_EQ(atlas->GetDataWidth(), 1024);
    EXPECT_EQ(atlas->GetTextureFormat(), kTexFormatARGB32) << "a halved texture prevents the compressed copy";
    EXPECT_EQ(rect.width, 1.0f);
}

TEST_F(TexturePackingTest, DXT1AndDXT5SourcesGiveADXT5AtlasWithOpaqueDXT1Blocks)
{
    std::vector<std::uint8_t> rgba(8 * 8 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i * 11);
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    std::vector<std::uint8_t> dxt1(32), dxt5(64);
    squish::CompressImage(rgba.data(), 8, 8, dxt1.data(), squish::kDxt1);
    squish::CompressImage(rgba.data(), 8, 8, dxt5.data(), squish::kDxt5);
    Texture2D* list[] = {MakeTexture(8, 8, kTexFormatDXT1, dxt1), MakeTexture(8, 8, kTexFormatDXT5, dxt5)};
    ASSERT_NE(list[0], nullptr);
    ASSERT_NE(list[1], nullptr);
    Rectf rects[2];
    Texture2D* atlas = Produce<Texture2D>();
    ASSERT_TRUE(PackTextures(*atlas, 64, 2, list, rects, 0, false, false));
    ASSERT_EQ(atlas->GetTextureFormat(), kTexFormatDXT5);
    const int w = atlas->GetDataWidth(), h = atlas->GetDataHeight();
    std::vector<std::uint8_t> decoded(static_cast<std::size_t>(w) * h * 4);
    squish::DecompressImage(decoded.data(), w, h, atlas->GetImageData()->GetData(), squish::kDxt5);
    std::vector<std::uint8_t> expected(8 * 8 * 4);
    squish::DecompressImage(expected.data(), 8, 8, dxt1.data(), squish::kDxt1);
    const int x0 = static_cast<int>(rects[0].x * w), y0 = static_cast<int>(rects[0].y * h);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const std::uint8_t* got = &decoded[((y0 + y) * w + x0 + x) * 4];
            ASSERT_EQ(got[3], 255) << "opaque";
            ASSERT_EQ(got[0], expected[(y * 8 + x) * 4]) << x << ", " << y;
        }
}

TEST_F(TexturePackingTest, FinishingMakesTheAtlasUnreadableOnRequest)
{
    Texture2D* texture = MakeTexture(16, 16, kTexFormatRGBA32, Solid(16, 16, 9, 9, 9));
    Rectf rect;
    Texture2D* atlas = Produce<Texture2D>();
    ASSERT_TRUE(PackTextures(*atlas, 64, 1, &texture, &rect, 0, true, true));
    EXPECT_FALSE(atlas->IsReadable());
    EXPECT_TRUE(atlas->IsUploaded());
}
} // namespace
