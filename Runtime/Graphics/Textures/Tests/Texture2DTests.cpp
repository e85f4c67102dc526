#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
std::vector<std::string> Messages(const LogCapture& log)
{
    std::vector<std::string> messages;
    for (const LogCapture::Entry& entry : log.Entries())
        messages.push_back(entry.message);
    return messages;
}

TEST_F(TextureTest, InitTextureChecksSizesAndFormats)
{
    const struct
    {
        int width;
        int height;
        TextureFormat format;
        const char* error; // null: accepted
    } cases[] = {
        {16384, 16384, kTexFormatAlpha8, nullptr},
        {0, 0, kTexFormatRGBA32, nullptr},
        {16385, 4, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, 16385, kTexFormatRGBA32, "Texture has out of range width / height"},
        {-1, 4, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, -1, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, 4, 37, "TextureFormat is invalid!"},
        {4, 4, 0, "TextureFormat is invalid!"},
        {4, 4, 64, "TextureFormat is invalid!"},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << testCase.width << "x" << testCase.height << " format " << testCase.format);
        Texture2D* texture = Produce<Texture2D>();
        ASSERT_NE(texture, nullptr);
        LogCapture log;
        const bool accepted = texture->InitTexture(testCase.width, testCase.height, testCase.format);
        EXPECT_EQ(accepted, testCase.error == nullptr);
        if (testCase.error != nullptr)
        {
            EXPECT_EQ(Messages(log), std::vector<std::string>{testCase.error});
            EXPECT_EQ(texture->GetImageData(), nullptr) << "a refused creation leaves the texture as it was";
            EXPECT_EQ(texture->GetTextureFormat(), kTexFormatNone);
            continue;
        }
        EXPECT_TRUE(Messages(log).empty());
        ASSERT_NE(texture->GetImageData(), nullptr);
        EXPECT_EQ(texture->GetDataWidth(), testCase.width);
        EXPECT_EQ(texture->GetGLWidth(), testCase.width);
        EXPECT_EQ(texture->GetGLHeight(), testCase.height);
        EXPECT_EQ(texture->GetDimension(), 2);
    }
}

TEST_F(TextureTest, MipCountsDeviceSizesAndImageSizes)
{
    const struct
    {
        int width;
        int height;
        TextureFormat format;
        std::int32_t flags;
        int requestedMips;
        int storedMips;
        int glWidth;
        int glHeight;
        int imageSize;
    } cases[] = {
        // The full chain of 300 x 200 has 9 levels.
        {300, 200, kTexFormatRGBA32, kTextureCreateMipmaps, -1, 9, 300, 200, 0},
        // More levels than the chain holds store 1, not the chain length.
        {256, 256, kTexFormatAlpha8, kTextureCreateMipmaps, 20, 1, 256, 256, 65536},
        // Without mip maps the data holds one level whatever was asked.
        {256, 256, kTexFormatAlpha8, 0, 4, 1, 256, 256, 65536},
        // Level sizes 4x4 + 2x2 + 1x1 of RGB24.
        {4, 4, kTexFormatRGB24, kTextureCreateMipmaps, 3, 3, 4, 4, (16 + 4 + 1) * 3},
        // Block formats pad the device size to whole blocks.
        {30, 30, kTexFormatDXT1, 0, -1, 1, 32, 32, 8 * 8 * 8},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << testCase.width << "x" << testCase.height << " mips " << testCase.requestedMips);
        Texture2D* texture = Produce<Texture2D>();
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(texture->InitTexture(testCase.width, testCase.height, testCase.format, testCase.flags, 1,
                                         testCase.requestedMips));
        EXPECT_EQ(texture->GetStoredMipCount(), testCase.storedMips);
        EXPECT_EQ(texture->GetImageData()->GetMipCount(), testCase.storedMips);
        EXPECT_EQ(texture->GetGLWidth(), testCase.glWidth);
        EXPECT_EQ(texture->GetGLHeight(), testCase.glHeight);
        if (testCase.imageSize != 0)
        {
            EXPECT_EQ(texture->GetCompleteImageSize(), testCase.imageSize);
        }
        EXPECT_FLOAT_EQ(texture->GetTexelSize().x, 1.0f / testCase.glWidth);
    }
}

TEST_F(TextureTest, NewPixelsAreFilledUnlessAskedNotTo)
{
    Texture2D* filled = MakeTexture(2, 1, kTexFormatRGBA32, {});
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->GetImageData()->GetData()[7], 0xCD);
    Texture2D* external = Produce<Texture2D>();
    ASSERT_TRUE(external->InitTexture(2, 1, kTexFormatRGBA32, kTextureCreateNoData));
    EXPECT_EQ(external->GetImageData(), nullptr);
    EXPECT_EQ(external->GetDataWidth(), 2);
}

// Two pixels per format: the first (r 10, g 20, b 30, a 40 where the format has the channel), the
// second different in every channel.
TEST_F(TextureTest, PixelsReadBackInEachFormat)
{
    const struct
    {
        TextureFormat format;
        std::vector<std::uint8_t> bytes;
        ColorRGBA32 first;
        ColorRGBA32 second;
    } cases[] = {
        {kTexFormatAlpha8, {40, 200}, {255, 255, 255, 40}, {255, 255, 255, 200}},
        {kTexFormatRGB24, {10, 20, 30, 1, 2, 3}, {10, 20, 30, 255}, {1, 2, 3, 255}},
        {kTexFormatRGBA32, {10, 20, 30, 40, 1, 2, 3, 4}, {10, 20, 30, 40}, {1, 2, 3, 4}},
        {kTexFormatARGB32, {40, 10, 20, 30, 4, 1, 2, 3}, {10, 20, 30, 40}, {1, 2, 3, 4}},
        {14, {30, 20, 10, 40, 3, 2, 1, 4}, {10, 20, 30, 40}, {1, 2, 3, 4}},
        // 4-bit channels widen by 17: 0x0F is 255, 0x08 is 136.
        {kTexFormatARGB4444, {0x8F, 0xF0, 0x00, 0x0F}, {0, 136, 255, 255}, {255, 0, 0, 0}},
        // 5-6-5: pure red, then pure green.
        {kTexFormatRGB565, {0x00, 0xF8, 0xE0, 0x07}, {255, 0, 0, 255}, {0, 255, 0, 255}},
        {63, {10, 20}, {10, 0, 0, 255}, {20, 0, 0, 255}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.format);
        Texture2D* texture = MakeTexture(2, 1, testCase.format, testCase.bytes);
        ASSERT_NE(texture, nullptr);
        ColorRGBA32 colors[2];
        ASSERT_TRUE(texture->GetPixels32(0, colors, 2));
        EXPECT_EQ(colors[0], testCase.first);
        EXPECT_EQ(colors[1], testCase.second);
        // Single-pixel reads go through the pixel codecs, which have no row for "R 8" (63).
        const ColorRGBAf pixel = texture->GetPixel(0, 1, 0);
        EXPECT_FLOAT_EQ(pixel.r, testCase.format == 63 ? 1.0f : testCase.second.r / 255.0f);
        EXPECT_FLOAT_EQ(pixel.a, testCase.second.a / 255.0f);
    }
}

TEST_F(TextureTest, GetPixels32ReadsTheRequestedMipLevel)
{
    // A 4x2 Alpha8 texture with two levels: level 1 (2x1) follows the 8 bytes of level 0.
    Texture2D* texture =
        MakeTexture(4, 2, kTexFormatAlpha8, {0, 0, 0, 0, 0, 0, 0, 0, 77, 99}, kTextureCreateMipmaps);
    ASSERT_NE(texture, nullptr);
    ASSERT_GE(texture->GetStoredMipCount(), 2);
    ColorRGBA32 colors[2];
    ASSERT_TRUE(texture->GetPixels32(1, colors, 2));
    EXPECT_EQ(colors[0].a, 77);
    EXPECT_EQ(colors[1].a, 99);
    EXPECT_FALSE(texture->GetPixels32(texture->GetStoredMipCount(), colors, 2)) << "no such level";
    EXPECT_FALSE(texture->GetPixels32(-1, colors, 2));
}

TEST_F(TextureTest, GetPixelWrapsByTheWrapModes)
{
    std::vector<std::uint8_t> bytes;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 8; ++column)
            bytes.push_back(static_cast<std::uint8_t>(row * 16 + column));
    Texture2D* texture = MakeTexture(8, 2, kTexFormatAlpha8, bytes);
    ASSERT_NE(texture, nullptr);
    const struct
    {
        int wrapU;
        int wrapV;
        int x;
        int y;
        int expected;
    } cases[] = {
        {0, 0, -1, 0, 7}, {1, 0, -1, 0, 0},  {0, 0, 9, 1, 17},
        {1, 1, 9, 5, 23}, {0, 0, 3, -1, 19}, {0, 1, 3, -1, 3},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testing::Message() << testCase.x << ", " << testCase.y);
        texture->GetSettings().m_WrapU = testCase.wrapU;
        texture->GetSettings().m_WrapV = testCase.wrapV;
        EXPECT_FLOAT_EQ(texture->GetPixel(0, testCase.x, testCase.y).a, testCase.expected / 255.0f);
    }
}

// Reporting each text once per texture is LogMessageOnce's part (it remembers only while the run
// time is initialised); here every failing read reports the texture's own message.
TEST_F(TextureTest, PixelAccessFailuresNameTheTextureAndReadWhite)
{
    Texture2D* empty = Produce<Texture2D>();
    empty->SetName("empty");
    Texture2D* locked = Produce<Texture2D>();
    locked->SetName("locked");
    locked->SetIsReadable(false);
    Texture2D* degenerate = Produce<Texture2D>();
    degenerate->SetName("flat");
    ASSERT_TRUE(degenerate->InitTexture(0, 4, kTexFormatRGBA32));
    const struct
    {
        Texture2D* texture;
        const char* message;
    } cases[] = {
        {empty, "Texture 'empty' has no data"},
        {locked,
         "Texture 'locked' is not readable, the texture memory can not be accessed from scripts. You can "
         "make the texture readable in the Texture Import Settings."},
        {degenerate, "Texture 'flat' is degenerate (dimensions 0x4)"},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.message);
        LogCapture log;
        for (int call = 0; call < 2; ++call)
        {
            const ColorRGBAf pixel = testCase.texture->GetPixel(0, 0, 0);
            EXPECT_EQ(pixel.r, 1.0f);
            EXPECT_EQ(pixel.a, 1.0f) << "failures read white";
        }
        ASSERT_FALSE(log.Entries().empty());
        for (const LogCapture::Entry& entry : log.Entries())
        {
            EXPECT_EQ(entry.message, testCase.message);
            EXPECT_EQ(entry.instanceID, testCase.texture->GetInstanceID());
            EXPECT_EQ(entry.mode, kLogModeError);
        }
    }
}

TEST_F(TextureTest, GetPixels32RefusesWhatItCannotRead)
{
    Texture2D* texture = MakeTexture(2, 2, kTexFormatRGBA32, {});
    ASSERT_NE(texture, nullptr);
    ColorRGBA32 colors[4];
    {
        LogCapture log;
        EXPECT_FALSE(texture->GetPixels32(0, colors, 3));
        EXPECT_EQ(Messages(log),
                  std::vector<std::string>{
                      "GetPixels32 failed: insufficent pixel buffer size (3), must be at least 2 x 2"});
    }
    {
        Texture2D* flat = Produce<Texture2D>();
        ASSERT_TRUE(flat->InitTexture(4, 0, kTexFormatRGBA32));
        LogCapture log;
        EXPECT_FALSE(flat->GetPixels32(0, colors, 4));
        EXPECT_EQ(Messages(log),
                  std::vector<std::string>{"GetPixels32 called on a degenerate image (dimensions 4x0)"});
    }
    Texture2D* none = Produce<Texture2D>();
    EXPECT_FALSE(none->GetPixels32(0, colors, 4)) << "no pixel block";
    // ETC blocks (format 34) have no software decoder; DXT ones decode (see the pixel write tests).
    Texture2D* compressed = Produce<Texture2D>();
    ASSERT_TRUE(compressed->InitTexture(4, 4, 34));
    ColorRGBA32 block[16];
    EXPECT_FALSE(compressed->GetPixels32(0, block, 16)) << "no software decoder for ETC blocks";
}

TEST_F(TextureTest, WritableDataIsPrivateToTheTexture)
{
    Texture2D* texture = MakeTexture(1, 1, kTexFormatRGBA32, {1, 2, 3, 4});
    ASSERT_NE(texture, nullptr);
    SharedTextureData* shared = texture->GetImageData();
    shared->AddRef(); // a reader elsewhere holds the block
    SharedTextureData* writable = texture->GetWritableImageData();
    ASSERT_NE(writable, shared);
    writable->GetData()[0] = 9;
    EXPECT_EQ(shared->GetData()[0], 1) << "the other holder keeps the old pixels";
    EXPECT_EQ(shared->GetRefCount(), 1);
    shared->Release();
}
} // namespace
