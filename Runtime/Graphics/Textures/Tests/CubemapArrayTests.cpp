// CubemapArray: creation checks and sizes, the face, element and mip checks of the pixel calls,
// pixel reads and writes at each face's place in the buffer, mip rebuilding, the upload and the
// keep-on-device rule, and the stored form with pixels that must hold every face.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Graphics/Textures/CubemapArray.h"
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

class CubemapArrayTest : public TextureTest
{
protected:
    void RegisterMoreFactories() override
    {
        ASSERT_TRUE(RegisterCubemapArrayFactory());
        GraphicsCaps& caps = *GetGraphicsCaps();
        caps.hasCubeArrayTextures = true;
        caps.arraySliceLimit = 2048;
    }
    void UnregisterMoreFactories() override { AttachCoreClassFactory(188, nullptr, 0); }

    CubemapArray* Make(int width, int count, TextureFormat format, bool mips)
    {
        CubemapArray* array = Produce<CubemapArray>();
        if (array == nullptr || !array->InitTexture(width, width, count, format, mips))
            return nullptr;
        return array;
    }
};

TEST_F(CubemapArrayTest, InitTextureSizesEveryFaceWithItsChainAndFillsWithFF)
{
    CubemapArray* array = Make(16, 2, kTexFormatRGBA32, true);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->CountMipmaps(), 5);
    EXPECT_EQ(array->GetFaceSize(), 1364u); // 16x16x4 + 8x8x4 + 4x4x4 + 2x2x4 + 1x1x4
    EXPECT_EQ(array->GetDataSize(), 16368u);
    EXPECT_EQ(array->GetSliceCount(), 12);
    EXPECT_EQ(array->GetDimension(), 6);
    EXPECT_EQ(array->GetDataHeight(), 16);
    EXPECT_EQ(array->GetTexelSize().x, 1.0f / 16.0f);
    const std::uint8_t* pixels = array->GetPixelData();
    EXPECT_TRUE(std::all_of(pixels, pixels + array->GetDataSize(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST_F(CubemapArrayTest, InitTextureRefusesInCheckOrderAndLeavesTheTextureUnchanged)
{
    struct Case
    {
        const char* name;
        bool supported;
        int width, height, count;
        TextureFormat format;
        std::string message;
    };
    const Case cases[] = {
        {"unsupported", false, 16, 16, 1, 37, "TextureCubeArray is not supported on this platform/GPU"},
        {"format", true, 0, 0, 0, 37, "Invalid texture format (37) for TextureCubeArray"},
        {"width", true, 0, 16, 1, 4, "TextureCubeArray has out of range width (got 0 max supported 16384)"},
        {"wide", true, 16385, 16, 1, 4,
         "TextureCubeArray has out of range width (got 16385 max supported 16384)"},
        {"height", true, 16, 0, 1, 4, "TextureCubeArray has out of range height (got 0 max supported 16384)"},
        {"count", true, 16, 16, 342, 4,
         "TextureCubeArray has out of range cubemap count (got 342 max supported 341)"},
        {"none", true, 16, 16, 0, 4,
         "TextureCubeArray has out of range cubemap count (got 0 max supported 341)"},
        {"large", true, 16384, 16384, 1, 20, "TextureCubeArray is too large; only support up to 2GB sizes"},
    };
    CubemapArray* array = Make(4, 1, kTexFormatRGBA32, false);
    ASSERT_NE(array, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps()->hasCubeArrayTextures = c.supported;
        LogCapture log;
        EXPECT_FALSE(array->InitTexture(c.width, c.height, c.count, c.format, false));
        EXPECT_EQ(Messages(log), std::vector<std::string>{c.message});
        EXPECT_EQ(array->GetDataWidth(), 4);
        EXPECT_EQ(array->GetDataSize(), 4u * 4u * 4u * 6u);
    }
    GetGraphicsCaps()->hasCubeArrayTextures = true;
    EXPECT_TRUE(array->InitTexture(1, 1, 341, kTexFormatAlpha8, false)) << "341 cube maps fill 2046 slices";
}

TEST_F(CubemapArrayTest, PixelCallsCheckFaceElementAndMipInOrder)
{
    CubemapArray* array = Make(16, 2, kTexFormatRGBA32, true);
    ASSERT_NE(array, nullptr);
    std::vector<ColorRGBA32> colors(256);
    struct Case
    {
        int face, cubemap, mip;
        std::string message;
    };
    const Case cases[] = {
        {6, 0, 0, "Invalid CubemapArray face 6"},
        {-1, 0, 0, "Invalid CubemapArray face -1"},
        {6, 2, 9, "Invalid CubemapArray face 6"},
        {0, 2, 0, "Invalid CubemapArray array element (has 2 elements, got index 2)"},
        {0, -1, 0, "Invalid CubemapArray array element (has 2 elements, got index -1)"},
        {0, 1, 5, "Invalid CubemapArray mip level (has 5 mips, got mip 5)"},
        {0, 1, -1, "Invalid CubemapArray mip level (has 5 mips, got mip -1)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        EXPECT_FALSE(array->GetPixels32(256, colors.data(), c.face, c.cubemap, c.mip));
        array->SetPixels32(256, colors.data(), c.face, c.cubemap, c.mip);
        EXPECT_EQ(Messages(log), (std::vector<std::string>{c.message, c.message}));
    }
    LogCapture log;
    EXPECT_FALSE(array->GetPixels32(0, colors.data(), 0, 0, 0));
    EXPECT_FALSE(array->GetPixels32(256, nullptr, 0, 0, 0));
    EXPECT_TRUE(log.Entries().empty()) << "a null array or a count of 0 is no call at all";

    CubemapArray* empty = Produce<CubemapArray>();
    EXPECT_FALSE(empty->GetPixels32(256, colors.data(), 0, 0, 0));
    EXPECT_EQ(Messages(log), std::vector<std::string>{"CubemapArray has no data"});
}

TEST_F(CubemapArrayTest, PixelsGoToTheirFaceLevelAndCountsAreChecked)
{
    CubemapArray* array = Make(16, 2, kTexFormatRGBA32, true);
    ASSERT_NE(array, nullptr);
    std::vector<ColorRGBA32> colors;
    for (int i = 0; i < 17; ++i)
        colors.emplace_back(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3), 7,
                            static_cast<std::uint8_t>(200 - i));
    {
        LogCapture log;
        array->SetPixels32(15, colors.data(), 3, 1, 2);
        array->SetPixels32(17, colors.data(), 3, 1, 2);
        EXPECT_EQ(Messages(log), std::vector<std::string>(
                                     2, "SetPixels32 called with invalid number of pixels in the array"));
    }
    // Level 2 of face 3 of cube map 1 is 4 x 4 at face index 9, after levels 0 and 1.
    array->SetPixels32(16, colors.data(), 3, 1, 2);
    const std::uint8_t* level = array->GetPixelData() + 9 * 1364 + 16 * 16 * 4 + 8 * 8 * 4;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(level[i * 4 + 1], colors[i].g);
    EXPECT_EQ(level[-1], 0xFF) << "the level before is untouched";
    EXPECT_EQ(level[64], 0xFF) << "the level after is untouched";

    std::vector<ColorRGBA32> read(20);
    {
        LogCapture log;
        EXPECT_FALSE(array->GetPixels32(15, read.data(), 3, 1, 2));
        EXPECT_EQ(Messages(log),
                  std::vector<std::string>{
                      "GetPixels32 called with insufficient pixel buffer size (15), must be at least 4x4"});
    }
    ASSERT_TRUE(array->GetPixels32(20, read.data(), 3, 1, 2)) << "a larger buffer is fine";
    EXPECT_TRUE(std::equal(colors.begin(), colors.begin() + 16, read.begin()));

    // Float colours convert on the way in and out.
    std::vector<ColorRGBAf> floats(16, ColorRGBAf(1.0f, 0.0f, 0.5f, 0.25f));
    array->SetPixels(16, floats.data(), 0, 0, 2);
    std::vector<ColorRGBAf> floatsRead(16);
    {
        LogCapture log;
        EXPECT_FALSE(array->GetPixels(3, floatsRead.data(), 0, 0, 2));
        EXPECT_EQ(Messages(log),
                  std::vector<std::string>{
                      "GetPixels called with insufficient pixel buffer size (3), must be at least 4x4"});
    }
    ASSERT_TRUE(array->GetPixels(16, floatsRead.data(), 0, 0, 2));
    EXPECT_FLOAT_EQ(floatsRead[5].r, 1.0f);
    EXPECT_NEAR(floatsRead[5].b, 0.5f, 1.0f / 255.0f);
    EXPECT_NEAR(floatsRead[5].a, 0.25f, 1.0f / 255.0f);
    EXPECT_EQ(array->GetPixelData()[16 * 16 * 4 + 8 * 8 * 4], 255);
}

TEST_F(CubemapArrayTest, ApplyRebuildsMipsPerFaceAndUploadsEveryFace)
{
    CubemapArray* array = Make(2, 1, kTexFormatRGBA32, true);
    ASSERT_NE(array, nullptr);
    array->SetName("array");
    const std::vector<ColorRGBA32> level0 = {
        {0, 0, 0, 0}, {100, 0, 0, 0}, {0, 200, 0, 0}, {100, 200, 40, 80}};
    array->SetPixels32(4, level0.data(), 5, 0, 0);
    array->Apply(true);
    ColorRGBA32 mip[1];
    ASSERT_TRUE(array->GetPixels32(1, mip, 5, 0, 1));
    EXPECT_EQ(mip[0], ColorRGBA32(50, 100, 10, 20));
    ASSERT_TRUE(array->GetPixels32(1, mip, 4, 0, 1));
    EXPECT_EQ(mip[0], ColorRGBA32(255, 255, 255, 255)) << "other faces keep their own pixels";

    ASSERT_EQ(m_Device->cubeArrayUploads.size(), 1u);
    const RecordingGfxDevice::CubeArrayUpload& upload = m_Device->cubeArrayUploads[0];
    EXPECT_EQ(upload.texture, array->GetTextureID());
    EXPECT_EQ(upload.faceSize, 20u);
    EXPECT_EQ(upload.width, 2);
    EXPECT_EQ(upload.cubemapCount, 1);
    EXPECT_EQ(upload.mipCount, 2);
    EXPECT_EQ(upload.bytes, std::vector<std::uint8_t>(array->GetPixelData(), array->GetPixelData() + 120));
    EXPECT_EQ(m_Device->names[array->GetTextureID()], "array");
    EXPECT_EQ(Texture::FindTextureByID(array->GetTextureID()), array);
    EXPECT_TRUE(array->IsUploaded());

    // Without cube arrays on the device nothing is uploaded.
    GetGraphicsCaps()->hasCubeArrayTextures = false;
    array->Apply(false);
    EXPECT_EQ(m_Device->cubeArrayUploads.size(), 1u);
}

// Every level of every face of every element is the bilinear halving of the level above it in
// the same face, whatever the format; no face reads another's pixels.
TEST_F(CubemapArrayTest, ApplyRebuildsEveryLevelOfEveryFaceFromItsOwnLevelAbove)
{
    std::mt19937 random(65);
    for (TextureFormat format : {kTexFormatRGBA32, kTexFormatRGB24, kTexFormatRGBAFloat, kTexFormatRGBAHalf})
    {
        SCOPED_TRACE(format);
        CubemapArray* array = Make(8, 2, format, true);
        ASSERT_NE(array, nullptr);
        ASSERT_EQ(array->CountMipmaps(), 4);
        std::vector<ColorRGBAf> level0(64);
        for (int slice = 0; slice < 12; ++slice)
        {
            for (ColorRGBAf& color : level0)
                color = ColorRGBAf(std::uniform_int_distribution<int>(0, 255)(random) / 255.0f,
                                   std::uniform_int_distribution<int>(0, 255)(random) / 255.0f,
                                   std::uniform_int_distribution<int>(0, 255)(random) / 255.0f,
                                   std::uniform_int_distribution<int>(0, 255)(random) / 255.0f);
            array->SetPixels(64, level0.data(), slice % 6, slice / 6, 0);
        }
        // The expected chains: each level blitted bilinearly from the one above, face by face.
        std::vector<std::uint8_t> expected(array->GetPixelData(), array->GetPixelData() + array->GetDataSize());
        const int bpp = TextureFormatBytesPerPixel(format);
        for (int slice = 0; slice < 12; ++slice)
        {
            std::uint8_t* level = expected.data() + static_cast<std::size_t>(slice) * array->GetFaceSize();
            for (int size = 8; size > 1; size /= 2)
            {
                std::uint8_t* below = level + static_cast<std::size_t>(size) * size * bpp;
                ImageReference(size, size, size * bpp, format, level)
                    .BlitInto(ImageReference(size / 2, size / 2, size / 2 * bpp, format, below), kImageBlitBilinearScale);
                level = below;
            }
        }
        array->Apply(true);
        EXPECT_EQ(std::vector<std::uint8_t>(array->GetPixelData(), array->GetPixelData() + array->GetDataSize()),
                  expected);
    }
}

TEST_F(CubemapArrayTest, CompressedMipsAreNotRebuilt)
{
    CubemapArray* array = Make(8, 1, kTexFormatDXT5, true);
    ASSERT_NE(array, nullptr);
    std::vector<std::uint8_t> before(array->GetPixelData(), array->GetPixelData() + array->GetDataSize());
    LogCapture log;
    array->Apply(true);
    EXPECT_EQ(Messages(log), std::vector<std::string>{
                                 "Rebuilding mipmaps of compressed CubemapArray textures is not supported"});
    EXPECT_EQ(std::vector<std::uint8_t>(array->GetPixelData(), array->GetPixelData() + array->GetDataSize()),
              before);
    EXPECT_EQ(m_Device->cubeArrayUploads.size(), 1u) << "the upload still happens";
}

TEST_F(CubemapArrayTest, CreationUploadsOnAwakeAndANoLongerReadableArrayStaysOnTheDevice)
{
    CubemapArray* array = Make(4, 1, kTexFormatRGBA32, false);
    ASSERT_NE(array, nullptr);
    array->AwakeFromLoad(4);
    ASSERT_EQ(m_Device->cubeArrayUploads.size(), 1u);
    array->MakeNoLongerReadable();
    array->Apply(false);
    EXPECT_FALSE(array->IsReadable());
    EXPECT_EQ(m_Device->cubeArrayUploads.size(), 2u);
    array->UnloadFromGfxDevice(false);
    EXPECT_TRUE(array->IsUploaded());
    array->UploadToGfxDevice();
    EXPECT_EQ(m_Device->cubeArrayUploads.size(), 2u);
    array->UnloadFromGfxDevice(true);
    EXPECT_FALSE(array->IsUploaded());
    EXPECT_EQ(m_Device->deleted, std::vector<TextureID>{array->GetTextureID()});
}

// The stored form up to the image data.
StreamBytes& Header(StreamBytes& bytes, int width, int count, int format, int mips, std::uint32_t dataSize,
                    bool readable)
{
    bytes.Str("cubes").I32(width).I32(count).I32(format).I32(mips).U32(dataSize);
    bytes.I32(1).I32(1).U32(0).I32(0).I32(0).I32(0); // settings
    return bytes.I32(1).U8(readable ? 1 : 0).Align();
}

TEST_F(CubemapArrayTest, StoredFormRoundTripsItsPixels)
{
    CubemapArray* array = Make(2, 1, kTexFormatAlpha8, true);
    ASSERT_NE(array, nullptr);
    array->SetName("cubes");
    array->SetColorSpaceNoApply(1);
    std::vector<ColorRGBA32> colors(4, ColorRGBA32(0, 0, 0, 9));
    array->SetPixels32(4, colors.data(), 1, 0, 0);

    StreamBytes expected(false);
    Header(expected, 2, 1, kTexFormatAlpha8, 2, 30, true).I32(30);
    for (int i = 0; i < 30; ++i)
        expected.U8(i >= 5 && i < 9 ? 9 : 0xFF);
    expected.Align().U32(0).U32(0).I32(0);
    EXPECT_EQ(WriteObjectStream(*array), expected.Bytes());

    CubemapArray* read = Produce<CubemapArray>();
    const TestReadResult result = ReadObjectStream<StreamReadTransfer>(*read, expected.Bytes());
    EXPECT_EQ(result.consumed, expected.Bytes().size());
    EXPECT_EQ(read->GetFaceSize(), 5u);
    EXPECT_EQ(read->CountMipmaps(), 2);
    EXPECT_EQ(read->GetColorSpace(), 1);
    ColorRGBA32 read0[4];
    ASSERT_TRUE(read->GetPixels32(4, read0, 1, 0, 0));
    EXPECT_EQ(read0[3].a, 9);
}

TEST_F(CubemapArrayTest, StoredPixelsMustHoldEveryFace)
{
    struct Case
    {
        const char* name;
        int width, count, mips;
        std::uint32_t dataSize;
        int bytesHeld;
        bool readable;
        bool keepsBuffer;
        std::uint32_t faceSize;
        bool error;
    };
    const Case cases[] = {
        {"whole", 2, 1, 1, 24, 24, true, true, 4, false},
        {"bytes short of the faces", 2, 1, 1, 24, 12, true, false, 4, true},
        {"face size short of the chain", 2, 1, 2, 24, 24, true, false, 0, true},
        {"forged size", 16384, 100, 1, 0xFFFFFFF0u, 8, true, false, 0, true},
        {"readable without pixels", 2, 1, 1, 24, 0, true, true, 4, false},
        {"streamed", 2, 1, 1, 24, 0, false, false, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StreamBytes bytes(false);
        Header(bytes, c.width, c.count, kTexFormatAlpha8, c.mips, c.dataSize, c.readable).I32(c.bytesHeld);
        for (int i = 0; i < c.bytesHeld; ++i)
            bytes.U8(7);
        bytes.Align().U32(0).U32(0).I32(0);
        CubemapArray* read = Produce<CubemapArray>();
        LogCapture log;
        const TestReadResult result = ReadObjectStream<StreamReadTransfer>(*read, bytes.Bytes());
        EXPECT_EQ(result.consumed, bytes.Bytes().size());
        EXPECT_EQ(read->GetPixelData() != nullptr, c.keepsBuffer);
        EXPECT_EQ(read->GetFaceSize(), c.faceSize);
        EXPECT_EQ(!log.Entries().empty(), c.error);
        std::vector<ColorRGBA32> colors(4);
        if (!c.keepsBuffer || c.bytesHeld == 0)
        {
            LogCapture calls;
            EXPECT_FALSE(read->GetPixels32(4, colors.data(), 5, 0, 0));
            EXPECT_EQ(Messages(calls), std::vector<std::string>{"CubemapArray has no data"});
        }
        read->AwakeFromLoad(0);
    }
    EXPECT_TRUE(m_Device->cubeArrayUploads.size() == 1u) << "only the whole array is uploaded";
}
} // namespace
