#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Crunch/Crunch.h"
#include "Runtime/Graphics/Textures/AsyncUploadManager.h"
#include "Runtime/Graphics/Textures/Tests/FakeAsyncUploadReader.h"
#include "Runtime/Graphics/Textures/TextureUpload.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Bytes 0, 1, 2, ... over a whole chain, so each level's first byte tells where it started.
std::vector<std::uint8_t> CountingBytes(std::uint64_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::uint64_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

class TextureUploadTest : public TextureTest
{
protected:
    TextureUploadData Request(const std::vector<std::uint8_t>& bytes, int width, int height, int mips,
                              TextureFormat format, int skip)
    {
        TextureUploadData request;
        request.textureID = 42;
        request.data = bytes.data();
        request.dataSize = bytes.size();
        request.width = width;
        request.height = height;
        request.mipCount = mips;
        request.format = format;
        request.uploadFlags = 3;
        request.usage = 2;
        request.mipsToSkip = skip;
        request.device = m_Device.get();
        return request;
    }
};

TEST_F(TextureUploadTest, MipSkippingAndTheDeviceLimitFollowTheLevels)
{
    const struct
    {
        int width;
        int height;
        int mips;
        int skip;
        int sizeLimit;
        int uploadedWidth;
        int uploadedHeight;
        int uploadedMips;
        int skippedLevels;
    } cases[] = {
        {1024, 1024, 11, 2, 16384, 256, 256, 9, 2},
        {16, 16, 5, 3, 16384, 8, 8, 4, 1},   // the new top level keeps at least 8 texels
        {64, 4, 7, 1, 16384, 64, 4, 7, 0},   // the height would drop below 8
        {64, 64, 1, 3, 16384, 64, 64, 1, 0}, // one level: nothing to skip
        {256, 256, 9, 0, 64, 64, 64, 7, 2},  // levels above the device limit are left out
        {256, 256, 9, 1, 64, 64, 64, 7, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " mips " << c.mips << " skip " << c.skip);
        GetGraphicsCaps()->textureSizeLimit = c.sizeLimit;
        const std::vector<std::uint8_t> bytes =
            CountingBytes(CalculateMipChainSize(c.width, c.height, kTexFormatRGBA32, c.mips));
        m_Device->uploads.clear();
        ASSERT_TRUE(UploadTexture2DData(Request(bytes, c.width, c.height, c.mips, kTexFormatRGBA32, c.skip)));
        ASSERT_EQ(m_Device->uploads.size(), 1u);
        const RecordingGfxDevice::Upload& upload = m_Device->uploads[0];
        EXPECT_EQ(upload.texture, 42u);
        EXPECT_EQ(upload.dimension, kTexDim2D);
        EXPECT_EQ(upload.width, c.uploadedWidth);
        EXPECT_EQ(upload.height, c.uploadedHeight);
        EXPECT_EQ(upload.mipCount, c.uploadedMips);
        EXPECT_EQ(upload.flags, 3u);
        EXPECT_EQ(upload.usage, 2);
        const std::uint64_t offset = CalculateMipChainSize(c.width, c.height, kTexFormatRGBA32, c.skippedLevels);
        ASSERT_EQ(upload.bytes.size(), bytes.size() - offset) << "the bytes from the new top level to the end";
        EXPECT_EQ(std::memcmp(upload.bytes.data(), bytes.data() + offset, upload.bytes.size()), 0);
    }
}

TEST_F(TextureUploadTest, ATextureTooLargeForTheDeviceBecomesOneTexel)
{
    GetGraphicsCaps()->textureSizeLimit = 64;
    const std::vector<std::uint8_t> bytes = CountingBytes(CalculateImageSize(128, 32, kTexFormatRGB24));
    ASSERT_TRUE(UploadTexture2DData(Request(bytes, 128, 32, 1, kTexFormatRGB24, 0)));
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    const RecordingGfxDevice::Upload& upload = m_Device->uploads[0];
    EXPECT_EQ(upload.width, 1);
    EXPECT_EQ(upload.height, 1);
    EXPECT_EQ(upload.mipCount, 1);
    EXPECT_EQ(upload.format, GetTextureGraphicsFormat(kTexFormatARGB32, false));
    EXPECT_EQ(upload.bytes, (std::vector<std::uint8_t>{0xFF, 0x80, 0x80, 0xFF}));
}

TEST_F(TextureUploadTest, LevelsThatDoNotFitInTheDataNeverReachTheDevice)
{
    // Nine levels claimed, the bytes of level 0 only.
    const std::vector<std::uint8_t> bytes = CountingBytes(CalculateImageSize(256, 256, kTexFormatRGBA32));
    for (const int skip : {0, 2})
    {
        LogCapture log;
        EXPECT_FALSE(UploadTexture2DData(Request(bytes, 256, 256, 9, kTexFormatRGBA32, skip)));
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_TRUE(m_Device->uploads.empty());
}

TEST_F(TextureUploadTest, SRGBDataGoesUpInTheSRGBVariantWhereOneExists)
{
    const std::vector<std::uint8_t> rgba = CountingBytes(64);
    TextureUploadData request = Request(rgba, 4, 4, 1, kTexFormatRGBA32, 0);
    request.colorSpace = 1;
    ASSERT_TRUE(UploadTexture2DData(request));
    EXPECT_EQ(m_Device->uploads.back().format, GetTextureGraphicsFormat(kTexFormatRGBA32, true));
    const std::vector<std::uint8_t> alpha = CountingBytes(16);
    request = Request(alpha, 4, 4, 1, kTexFormatAlpha8, 0);
    request.colorSpace = 1;
    ASSERT_TRUE(UploadTexture2DData(request));
    EXPECT_EQ(m_Device->uploads.back().format, GetTextureGraphicsFormat(kTexFormatAlpha8, false))
        << "no sRGB variant: linear";
}

TEST_F(TextureUploadTest, CrunchedRequestsWithNullOrBadData)
{
    TextureUploadData request = Request({}, 4, 4, 1, kTexFormatDXT1Crunched, 0);
    request.data = nullptr;
    request.dataSize = 0;
    {
        LogCapture log;
        EXPECT_FALSE(UploadTexture2DData(request));
        EXPECT_TRUE(log.Entries().empty()) << "missing data is refused without a message";
    }
    const std::vector<std::uint8_t> garbage(64, 0x5A);
    request = Request(garbage, 4, 4, 1, kTexFormatDXT5Crunched, 0);
    LogCapture log;
    EXPECT_FALSE(UploadTexture2DData(request));
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Failed getting crunch texture info.");
    EXPECT_EQ(log.Entries()[1].message, "Failed to decompress Crunch texture data (size 4x4 format 29 mips 1)");
    EXPECT_TRUE(m_Device->uploads.empty());
}

class StreamedTextureTest : public TextureUploadTest
{
protected:
    void SetUp() override
    {
        TextureUploadTest::SetUp();
        m_Reader.completeAtOnce = false;
        SetAsyncUploadManager(&m_Manager);
    }
    void TearDown() override
    {
        SetAsyncUploadManager(nullptr);
        TextureUploadTest::TearDown();
    }

    // A non-readable texture whose pixels lie in a resource file.
    Texture2D* Streamed(int width, int height, TextureFormat format, std::int32_t flags)
    {
        Texture2D* texture = Produce<Texture2D>();
        if (texture == nullptr || !texture->InitTexture(width, height, format, flags))
            return nullptr;
        texture->SetIsReadable(false);
        texture->GetStreamData().path = "sharedassets0.resS";
        texture->GetStreamData().offset = 4096;
        texture->GetStreamData().size = 1234;
        return texture;
    }

    // The request the texture queued last.
    const AsyncUploadRequest& Queued(const Texture& texture) { return *texture.GetAsyncUploadFence().request; }

    FakeAsyncUploadReader m_Reader;
    AsyncUploadManager m_Manager{&m_Reader};
};

TEST_F(StreamedTextureTest, TheLoadingThreadQueuesTheUploadRequest)
{
    Texture2D* texture = Streamed(64, 32, kTexFormatRGBA32, kTextureCreateMipmaps);
    ASSERT_NE(texture, nullptr);
    texture->SetName("far hills");
    texture->GetSettings().m_Aniso = 3;
    texture->GetSettings().m_WrapV = 1;
    std::thread loading([texture] { texture->AwakeFromLoadThreaded(); });
    loading.join();
    EXPECT_EQ(m_Manager.GetQueuedRequestCount(), 1);
    ASSERT_NE(texture->GetAsyncUploadFence().request, nullptr);
    const AsyncUploadRequest& request = Queued(*texture);
    EXPECT_EQ(request.textureID, texture->GetTextureID());
    EXPECT_EQ(request.name, core::string("far hills"));
    EXPECT_EQ(request.texture, texture);
    EXPECT_EQ(request.uploadFlags, 1u);
    EXPECT_EQ(request.dataWidth, 64);
    EXPECT_EQ(request.dataHeight, 32);
    EXPECT_EQ(request.streamOffset, 4096u);
    const std::uint64_t chain = CalculateMipChainSize(64, 32, kTexFormatRGBA32, 7);
    EXPECT_EQ(request.imageDataSize, chain);
    EXPECT_EQ(request.GetMipCount(), 7);
    EXPECT_EQ((request.samplerWord >> 8) & 0x3Fu, 3u);
    EXPECT_EQ(request.GetDimension(), 2);
    EXPECT_EQ((request.samplerWord >> 27) & 0x3u, 1u);
    EXPECT_NE(request.flags & kAsyncUploadHasMipMaps, 0);
    EXPECT_EQ(request.flags & kAsyncUploadDerivedImages, 0);

    // Awake on the main thread waits for the upload through the device, then keeps no CPU pixels.
    std::vector<std::uint8_t> file(4096 + chain);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i * 13);
    m_Reader.files[Queued(*texture).streamPath.c_str()] = file;
    texture->AwakeFromLoad(0);
    EXPECT_TRUE(AsyncUploadManager::IsRequestDone(texture->GetAsyncUploadFence()));
    EXPECT_GE(m_Reader.waits, 1);
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
    EXPECT_EQ(texture->GetImageData(), nullptr);
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    EXPECT_EQ(m_Device->uploads[0].texture, texture->GetTextureID());
    EXPECT_EQ(m_Device->uploads[0].bytes, std::vector<std::uint8_t>(file.begin() + 4096, file.end()));
    EXPECT_EQ(m_Device->uploads[0].mipCount, 7);
    EXPECT_EQ(m_Device->names[texture->GetTextureID()], "far hills");
}

TEST_F(StreamedTextureTest, ACompletedRequestIsNotWaitedFor)
{
    Texture2D* texture = Streamed(16, 16, kTexFormatRGBA32, 0);
    ASSERT_NE(texture, nullptr);
    m_Reader.completeAtOnce = true;
    m_Reader.files["sharedassets0.resS"] = std::vector<std::uint8_t>(4096 + 16 * 16 * 4, 7);
    texture->AwakeFromLoadThreaded();
    m_Reader.files[Queued(*texture).streamPath.c_str()] = m_Reader.files["sharedassets0.resS"];
    // Two steps: the first reads, the second uploads.
    m_Manager.AsyncResourceUpload(*m_Device, 100, 4, 0);
    m_Manager.AsyncResourceUpload(*m_Device, 100, 4, 0);
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    const int waits = m_Reader.waits;
    EXPECT_TRUE(texture->ReloadToGfxDevice());
    EXPECT_EQ(m_Reader.waits, waits);
    EXPECT_EQ(m_Device->uploads.size(), 1u);
}

TEST_F(StreamedTextureTest, DerivedImagesOfANonPowerOfTwoTexture)
{
    GetGraphicsCaps()->nonPowerOfTwoTextures = 0;
    Texture2D* texture = Streamed(30, 30, kTexFormatDXT5, 0);
    ASSERT_NE(texture, nullptr);
    texture->AwakeFromLoadThreaded();
    const AsyncUploadRequest& request = Queued(*texture);
    EXPECT_NE(request.flags & kAsyncUploadDerivedImages, 0);
    EXPECT_NE(request.flags & kAsyncUploadSecondaryTexture, 0);
    EXPECT_EQ(request.scaledImage.format, kTexFormatRGBA32);
    EXPECT_EQ(request.scaledImage.width, 32);
    EXPECT_EQ(request.scaledImage.imageSize, 32u * 32u * 4u);
    EXPECT_EQ(request.paddedImage.format, kTexFormatDXT5);
    EXPECT_EQ(request.paddedImage.imageSize, 8u * 8u * 16u);
    EXPECT_EQ(request.secondaryTextureID, texture->GetSecondTextureID());
    EXPECT_EQ(texture->GetTextureID(), texture->GetSecondTextureID());
}

TEST_F(StreamedTextureTest, ReloadWithoutAStreamPathOrWithoutACommand)
{
    Texture2D* plain = MakeTexture(4, 4, kTexFormatRGBA32, {});
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->ReloadToGfxDevice());

    // A copy made at run time carries the stream path but never queued a command.
    Texture2D* copy = Streamed(4, 4, kTexFormatRGBA32, 0);
    LogCapture log;
    EXPECT_TRUE(copy->ReloadToGfxDevice());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "No texture data available. Please mark the texture readable or don't instantiate it.");
    EXPECT_EQ(log.Entries()[0].instanceID, copy->GetInstanceID());
}

TEST_F(TextureUploadTest, ReloadFromDiskIfNoData)
{
    Texture2D* texture = MakeTexture(4, 4, kTexFormatRGBA32, {});
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->ReloadFromDiskIfNoData(nullptr, true)) << "readable";
    const std::uint8_t pixel = 0;
    EXPECT_FALSE(texture->ReloadFromDiskIfNoData(&pixel, false)) << "has pixels";
    texture->GetSettings().m_WrapU = 1;
    const int calls = m_Device->samplerCalls;
    EXPECT_TRUE(texture->ReloadFromDiskIfNoData(nullptr, false));
    EXPECT_GT(m_Device->samplerCalls, calls) << "a run-time texture has nothing to read; its settings apply";
    EXPECT_EQ(m_Device->samplers[texture->GetTextureID()].wrapU, 1);
}
} // namespace
