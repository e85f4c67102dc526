#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Graphics/Textures/TextureUpload.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using Upload = RecordingGfxDevice::Upload;

// RGBA32 pixels whose red is the column and green the row.
std::vector<std::uint8_t> Gradient(int width, int height)
{
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
    return bytes;
}

const std::uint8_t* Pixel(const Upload& upload, int x, int y)
{
    return upload.bytes.data() + (static_cast<std::size_t>(y) * upload.width + x) * 4;
}

TEST_F(TextureTest, DeviceSizesFollowTheNonPowerOfTwoSupport)
{
    const struct
    {
        int npotSupport;
        int width;
        int height;
        TextureFormat format;
        std::int32_t flags;
        int glWidth;
        int glHeight;
        int mips;
    } cases[] = {
        {2, 300, 200, kTexFormatRGBA32, kTextureCreateMipmaps, 300, 200, 9},
        {0, 300, 200, kTexFormatRGBA32, kTextureCreateMipmaps, 512, 256, 10},
        {1, 300, 200, kTexFormatRGBA32, kTextureCreateMipmaps, 512, 256, 10},
        {1, 300, 200, kTexFormatRGBA32, 0, 300, 200, 1},
        {0, 300, 200, kTexFormatRGBA32, 0, 512, 256, 1},
        {2, 30, 30, kTexFormatDXT1, 0, 32, 32, 1},
        {0, 30, 30, kTexFormatDXT1, 0, 32, 32, 1},
        {0, 0, 0, kTexFormatRGBA32, 0, 1, 1, 1},
        {2, 0, 0, kTexFormatRGBA32, 0, 0, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "npot " << c.npotSupport << " " << c.width << "x" << c.height
                                        << " format " << c.format << " flags " << c.flags);
        GetGraphicsCaps()->nonPowerOfTwoTextures = c.npotSupport;
        Texture2D* texture = Produce<Texture2D>();
        ASSERT_TRUE(texture->InitTexture(c.width, c.height, c.format, c.flags));
        EXPECT_EQ(texture->GetGLWidth(), c.glWidth);
        EXPECT_EQ(texture->GetGLHeight(), c.glHeight);
        EXPECT_EQ(texture->GetStoredMipCount(), c.mips);
        EXPECT_EQ(texture->GetDataWidth(), c.width);
    }
    // Sizes from stored data may lie near the top of the int range: rounding up to whole blocks
    // must not overflow on the way.
    GetGraphicsCaps()->nonPowerOfTwoTextures = 2;
    EXPECT_EQ(GetGLTextureSize(INT_MAX - 3, false, kTexFormatDXT1), INT_MAX - 3);
    EXPECT_EQ(GetGLTextureSize(INT_MAX - 6, false, kTexFormatDXT1), INT_MAX - 3);
    EXPECT_EQ(GetGLTextureSize(INT_MAX, false, kTexFormatDXT1), INT_MAX);
}

TEST_F(TextureTest, FloatAndHalfFormatsNeedTheDevice)
{
    GraphicsCaps& caps = *GetGraphicsCaps();
    caps.sampledFormatTable[20] = false;
    caps.sampledFormatTable[6] = false;
    Texture2D* texture = Produce<Texture2D>();
    LogCapture log;
    EXPECT_FALSE(texture->InitTexture(4, 4, 20));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "TextureFormat 20 is not supported on this platform");
    EXPECT_EQ(log.Entries()[0].instanceID, texture->GetInstanceID());
    EXPECT_EQ(texture->GetImageData(), nullptr);
    EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatARGBFloat)) << "format 6 is never tested";
}

TEST_F(TextureTest, DataThatFitsTheDeviceIsHandedOverWithoutACopy)
{
    Texture2D* texture = MakeTexture(64, 32, kTexFormatRGBA32, Gradient(64, 32));
    ASSERT_NE(texture, nullptr);
    texture->SetName("bricks");
    texture->UploadImageData();
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    const Upload& upload = m_Device->uploads[0];
    EXPECT_EQ(upload.texture, texture->GetMainTextureID());
    EXPECT_EQ(upload.flags, 3u) << "readable";
    EXPECT_EQ(upload.bytes, Gradient(64, 32));
    EXPECT_EQ(texture->GetTextureID(), texture->GetMainTextureID());
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_FALSE(texture->UsesSecondTexture());
    EXPECT_EQ(m_Device->names[texture->GetMainTextureID()], "bricks");
    EXPECT_EQ(m_Device->releasedBlocks, 1);
    EXPECT_EQ(texture->GetImageData()->GetRefCount(), 1) << "the device gave its references back";
    EXPECT_EQ(Texture::FindTextureByID(texture->GetMainTextureID()), texture);
}

TEST_F(TextureTest, APowerOfTwoDeviceGetsResampledAndPaddedCopies)
{
    GetGraphicsCaps()->nonPowerOfTwoTextures = 0;
    Texture2D* texture = MakeTexture(100, 100, kTexFormatRGBA32, Gradient(100, 100));
    ASSERT_NE(texture, nullptr);
    texture->UploadImageData();
    ASSERT_EQ(m_Device->uploads.size(), 2u);
    const Upload& resampled = m_Device->uploads[0];
    const Upload& padded = m_Device->uploads[1];
    EXPECT_EQ(resampled.texture, texture->GetMainTextureID());
    EXPECT_EQ(padded.texture, texture->GetSecondTextureID());
    EXPECT_EQ(padded.flags, 1u);
    for (const Upload* upload : {&resampled, &padded})
    {
        EXPECT_EQ(upload->width, 128);
        EXPECT_EQ(upload->height, 128);
    }
    // The resampled copy spans the whole gradient; the padded one repeats the last column and row.
    EXPECT_EQ(Pixel(resampled, 0, 0)[0], 0);
    EXPECT_EQ(Pixel(resampled, 127, 127)[0], 99);
    EXPECT_EQ(Pixel(resampled, 127, 127)[1], 99);
    EXPECT_NEAR(Pixel(resampled, 64, 0)[0], 50, 1);
    for (int x : {0, 57, 99})
        EXPECT_EQ(Pixel(padded, x, 3)[0], x);
    for (int x : {100, 127})
    {
        EXPECT_EQ(Pixel(padded, x, 3)[0], 99);
        EXPECT_EQ(Pixel(padded, x, 3)[1], 3);
    }
    EXPECT_EQ(Pixel(padded, 20, 120)[1], 99);
    EXPECT_EQ(Pixel(padded, 20, 120)[0], 20);

    EXPECT_TRUE(texture->UsesSecondTexture());
    EXPECT_EQ(texture->GetTextureID(), texture->GetSecondTextureID());
    EXPECT_FLOAT_EQ(texture->GetTexelSize().x, 1.0f / 100.0f);
    EXPECT_EQ(Texture::FindTextureByID(texture->GetSecondTextureID()), texture);

    texture->UnloadFromGfxDevice(false);
    EXPECT_EQ(m_Device->deleted,
              (std::vector<TextureID>{texture->GetMainTextureID(), texture->GetSecondTextureID()}));
    EXPECT_EQ(texture->GetTextureID(), texture->GetMainTextureID());
}

TEST_F(TextureTest, LightmapFormatSixIsPaddedOnly)
{
    GetGraphicsCaps()->nonPowerOfTwoTextures = 0;
    Texture2D* texture = MakeTexture(100, 100, kTexFormatRGBA32, Gradient(100, 100));
    ASSERT_NE(texture, nullptr);
    texture->SetLightmapFormatNoApply(6);
    texture->UploadImageData();
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    const Upload& upload = m_Device->uploads[0];
    EXPECT_EQ(upload.texture, texture->GetMainTextureID());
    EXPECT_EQ(upload.width, 128);
    EXPECT_EQ(upload.usage, 6);
    EXPECT_EQ(Pixel(upload, 120, 5)[0], 99);
    EXPECT_FALSE(texture->UsesSecondTexture());
    EXPECT_FLOAT_EQ(texture->GetTexelSize().x, 1.0f / 128.0f);
}

TEST_F(TextureTest, BlockDataOfAnOddSizeGoesUpDecodedAndBlockPadded)
{
    // 30 x 30 DXT5: 8 x 8 blocks of 16 bytes, every block opaque red with alpha 255.
    std::vector<std::uint8_t> blocks;
    for (int i = 0; i < 64; ++i)
        blocks.insert(blocks.end(), {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0});
    Texture2D* texture = MakeTexture(30, 30, kTexFormatDXT5, blocks);
    ASSERT_NE(texture, nullptr);
    texture->UploadImageData();
    ASSERT_EQ(m_Device->uploads.size(), 2u);
    const Upload& decoded = m_Device->uploads[0];
    EXPECT_EQ(decoded.format, GetDeviceTextureFormat(kTexFormatRGBA32, texture->GetColorSpaceForDevice()));
    EXPECT_EQ(decoded.width, 30);
    EXPECT_EQ(decoded.height, 30);
    ASSERT_EQ(decoded.bytes.size(), 30u * 30u * 4u);
    EXPECT_EQ(std::vector<int>(Pixel(decoded, 29, 29), Pixel(decoded, 29, 29) + 4), (std::vector<int>{255, 0, 0, 255}));
    const Upload& padded = m_Device->uploads[1];
    EXPECT_EQ(padded.format, GetDeviceTextureFormat(kTexFormatDXT5, texture->GetColorSpaceForDevice()));
    EXPECT_EQ(padded.width, 32);
    ASSERT_EQ(padded.bytes.size(), 8u * 8u * 16u);
    EXPECT_EQ(std::memcmp(padded.bytes.data(), blocks.data(), blocks.size()), 0)
        << "30 x 30 already takes whole blocks";
    EXPECT_EQ(texture->GetTextureID(), texture->GetSecondTextureID());
}

TEST_F(TextureTest, BlockPaddingCountsTheFormatsOwnBlocks)
{
    // 30 x 30 ASTC with 8 x 8 blocks: 4 x 4 blocks of 16 bytes, as many as the 32 x 32 device copy
    // needs. Padding that took every compressed format for 4 x 4 blocks wrote four times past it.
    constexpr TextureFormat kASTC8x8 = 51;
    GetGraphicsCaps()->sampledFormatTable[kASTC8x8] = true;
    GetGraphicsCaps()->nonPowerOfTwoTextures = 0;
    std::vector<std::uint8_t> blocks(4 * 4 * 16);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<std::uint8_t>(i);
    Texture2D* texture = MakeTexture(30, 30, kASTC8x8, blocks);
    ASSERT_NE(texture, nullptr);
    texture->UploadImageData();
    const Upload* padded = nullptr;
    for (const Upload& upload : m_Device->uploads)
        if (upload.format == GetDeviceTextureFormat(kASTC8x8, texture->GetColorSpaceForDevice()) && upload.width == 32)
            padded = &upload;
    ASSERT_NE(padded, nullptr) << m_Device->uploads.size() << " uploads";
    EXPECT_EQ(padded->bytes, blocks);
}

TEST_F(TextureTest, ABlockFormatTheDeviceCannotSampleGoesUpDecoded)
{
    GetGraphicsCaps()->sampledFormatTable[kTexFormatDXT1] = false;
    // 8 x 8 DXT1, four blocks: pure red, green, blue and a three-colour block.
    const std::vector<std::uint8_t> blocks = {
        0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0,
        0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    };
    Texture2D* texture = MakeTexture(8, 8, kTexFormatDXT1, blocks);
    ASSERT_NE(texture, nullptr);
    texture->UploadImageData();
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    const Upload& upload = m_Device->uploads[0];
    EXPECT_EQ(upload.format, GetDeviceTextureFormat(kTexFormatRGBA32, texture->GetColorSpaceForDevice()));
    std::vector<std::uint8_t> expected(8 * 8 * 4);
    ASSERT_TRUE(DecompressTextureFallback(kTexFormatDXT1, kTexFormatRGBA32, 8, 8, blocks.data(), 8, expected.data()));
    EXPECT_EQ(upload.bytes, expected);
    EXPECT_EQ(std::vector<int>(Pixel(upload, 5, 1), Pixel(upload, 5, 1) + 4), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(std::vector<int>(Pixel(upload, 6, 6), Pixel(upload, 6, 6) + 4), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(TextureTest, OpenGLWithoutTextureStorageUploadsTheWholeChain)
{
    m_Device->SetRenderer(kGfxRendererOpenGLES20);
    GetGraphicsCaps()->gles.glHasTextureStorage = false;
    Texture2D* mipped = MakeTexture(300, 200, kTexFormatRGBA32, {}, kTextureCreateMipmaps);
    Texture2D* single = MakeTexture(300, 200, kTexFormatRGBA32, {});
    ASSERT_NE(mipped, nullptr);
    ASSERT_NE(single, nullptr);
    mipped->UploadImageData();
    single->UploadImageData();
    ASSERT_EQ(m_Device->uploads.size(), 2u);
    EXPECT_EQ(m_Device->uploads[0].mipCount, 9);
    EXPECT_EQ(m_Device->uploads[1].mipCount, 1);
}

TEST_F(TextureTest, ANonReadableTextureDropsItsPixelsAfterTheUpload)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, Gradient(4, 4));
    ASSERT_NE(texture, nullptr);
    texture->SetIsReadable(false);
    texture->AwakeFromLoad(0x20);
    EXPECT_TRUE(m_Device->uploads.empty()) << "mode bit 0x20 uploads nothing";
    texture->AwakeFromLoad(0);
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    EXPECT_EQ(m_Device->uploads[0].flags, 1u);
    EXPECT_EQ(m_Device->uploads[0].bytes, Gradient(4, 4));
    EXPECT_EQ(texture->GetImageData(), nullptr);
    LogCapture log;
    texture->UploadImageData();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "No texture data available to upload");
    EXPECT_EQ(m_Device->uploads.size(), 1u);
}

TEST_F(TextureTest, ANativeTextureIsRegisteredAndKeepsNoData)
{
    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1, 0x1234));
    EXPECT_EQ(texture->GetImageData(), nullptr);
    ASSERT_EQ(m_Device->natives.count(texture->GetMainTextureID()), 1u);
    EXPECT_EQ(m_Device->natives[texture->GetMainTextureID()], std::make_pair(std::intptr_t{0x1234}, 2));
    texture->UnloadFromGfxDevice(false);
    EXPECT_EQ(m_Device->natives.count(texture->GetMainTextureID()), 0u);
}
} // namespace
