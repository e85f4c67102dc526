// Texture2DArray: creation checks in their order and the sizes they give, the element and mip
// checks of the pixel calls, pixels at each element's place in the block, mip rebuilding per
// element, the upload and the keep-on-device rule, and the stored form with stored sizes that
// must agree with the pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Graphics/Textures/Texture2DArray.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class Texture2DArrayTest : public TextureTest
{
protected:
    void RegisterMoreFactories() override
    {
        ASSERT_TRUE(RegisterTexture2DArrayFactory());
        GraphicsCaps& caps = *GetGraphicsCaps();
        caps.has2DArrayTextures = true;
        caps.arraySliceLimit = 2048;
    }
    void UnregisterMoreFactories() override { AttachCoreClassFactory(187, nullptr, 0); }

    Texture2DArray* Make(int width, int height, int depth, TextureFormat format, bool mips)
    {
        Texture2DArray* array = Produce<Texture2DArray>();
        if (array == nullptr || !array->AllocateStorage(width, height, depth, format, mips))
            return nullptr;
        return array;
    }
};

TEST_F(Texture2DArrayTest, AllocateStorageSizesEveryElementWithItsChainAndFillsWithFF)
{
    struct Case
    {
        int width, height, depth;
        bool mips;
        int mipCount;
        std::uint64_t sliceSize;
    };
    const Case cases[] = {
        {16, 16, 4, false, 1, 1024},
        {16, 8, 2, true, 5, 684}, // 512 + 128 + 32 + 8 + 4
    };
    for (const Case& c : cases)
    {
        Texture2DArray* array = Make(c.width, c.height, c.depth, kTexFormatRGBA32, c.mips);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->CountMipmaps(), c.mipCount);
        EXPECT_EQ(array->GetSliceSize(), c.sliceSize);
        EXPECT_EQ(array->GetDataSize(), c.sliceSize * c.depth);
        EXPECT_EQ(array->GetSliceCount(), c.depth);
        EXPECT_EQ(array->GetDimension(), 5);
        EXPECT_EQ(array->GetTexelSize().y, 1.0f / static_cast<float>(c.height));
        const std::uint8_t* pixels = array->GetPixelData();
        EXPECT_TRUE(std::all_of(pixels, pixels + array->GetDataSize(), [](std::uint8_t b) { return b == 0xFF; }));
    }
    EXPECT_TRUE(m_Device->layeredUploads.empty()) << "nothing reaches the device before Apply";
}

TEST_F(Texture2DArrayTest, AllocateStorageRefusesInCheckOrderAndKeepsTheOldPixels)
{
    struct Case
    {
        const char* name;
        bool supported;
        int width, height, depth;
        TextureFormat format;
        std::string message;
    };
    const Case cases[] = {
        {"unsupported", false, 16, 16, 1, 37, "Texture2DArray is not supported on this platform/GPU"},
        {"format before sizes", true, 0, 0, 0, 37, "Invalid texture format (37) for Texture2DArray"},
        {"width", true, 0, 16, 1, 4, "Texture2DArray has out of range width (got 0 max supported 16384)"},
        {"wide", true, 16385, 16, 1, 4, "Texture2DArray has out of range width (got 16385 max supported 16384)"},
        {"height", true, 16, -1, 1, 4, "Texture2DArray has out of range height (got -1 max supported 16384)"},
        {"depth 0", true, 16, 16, 0, 4, "Texture2DArray has out of range depth (got 0 max supported 2048)"},
        {"deep", true, 16, 16, 2049, 4, "Texture2DArray has out of range depth (got 2049 max supported 2048)"},
        {"2 GB", true, 16384, 16384, 8, 1, "Texture2DArray is too large; only support up to 2GB sizes"},
    };
    Texture2DArray* array = Make(2, 2, 1, kTexFormatAlpha8, false);
    ASSERT_NE(array, nullptr);
    const std::uint8_t* pixels = array->GetPixelData();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps()->has2DArrayTextures = c.supported;
        LogCapture log;
        EXPECT_FALSE(array->AllocateStorage(c.width, c.height, c.depth, c.format, false));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(log.Entries()[0].instanceID, array->GetInstanceID());
        EXPECT_EQ(array->GetPixelData(), pixels);
        EXPECT_EQ(array->GetDataSize(), 4u);
    }
}

TEST_F(Texture2DArrayTest, PixelCallsCheckDataElementAndMipInOrder)
{
    Texture2DArray* empty = Produce<Texture2DArray>();
    ColorRGBA32 colors[16];
    {
        LogCapture log;
        EXPECT_FALSE(empty->GetPixels32(16, colors, 0, 0));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Texture2DArray has no data"});
    }
    Texture2DArray* array = Make(4, 4, 2, kTexFormatRGBA32, true);
    ASSERT_NE(array, nullptr);
    struct Case
    {
        int element, mip;
        std::string message;
    };
    const Case cases[] = {
        {2, 0, "Invalid Texture2DArray array element (has 2 elements, got index 2)"},
        {-1, 9, "Invalid Texture2DArray array element (has 2 elements, got index -1)"},
        {1, 3, "Invalid Texture2DArray mip level (has 3 mips, got mip 3)"},
        {0, -1, "Invalid Texture2DArray mip level (has 3 mips, got mip -1)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(array->GetPixels32(16, colors, c.element, c.mip));
        array->SetPixels32(16, colors, c.element, c.mip);
        EXPECT_EQ(log.Messages(), (std::vector<std::string>{c.message, c.message}));
    }
    LogCapture quiet;
    EXPECT_FALSE(array->GetPixels32(0, colors, 0, 0));
    EXPECT_FALSE(array->GetPixels(16, nullptr, 0, 0));
    EXPECT_TRUE(quiet.Entries().empty()) << "null buffers and empty counts are silent";
}

TEST_F(Texture2DArrayTest, PixelsGoToTheirElementLevelAndCountsAreChecked)
{
    Texture2DArray* array = Make(4, 2, 3, kTexFormatRGBA32, true);
    ASSERT_NE(array, nullptr);
    // Level 1 of element 2: 2 x 1 pixels at 2 x 48 (slice) + 32 (level 0).
    const ColorRGBA32 written[2] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8)};
    {
        LogCapture log;
        array->SetPixels32(3, written, 2, 1);
        EXPECT_EQ(log.Messages(),
                  std::vector<std::string>{"SetPixels32 called with invalid number of pixels in the array"});
    }
    array->SetPixels32(2, written, 2, 1);
    ASSERT_EQ(array->GetSliceSize(), 44u); // 32 + 8 + 4
    const std::uint8_t* level = array->GetPixelData() + 2 * 44 + 32;
    EXPECT_EQ(std::vector<std::uint8_t>(level, level + 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(level[-1], 0xFF);
    EXPECT_EQ(level[8], 0xFF);

    ColorRGBA32 read[2];
    {
        LogCapture log;
        EXPECT_FALSE(array->GetPixels32(1, read, 2, 1));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"GetPixels32 called with insufficient pixel buffer size "
                                                          "(1), must be at least 2x1"});
    }
    ASSERT_TRUE(array->GetPixels32(2, read, 2, 1));
    EXPECT_EQ(read[1].b, 7);

    // SetPixels takes surplus colours and ignores them; a short array is refused.
    std::vector<ColorRGBAf> floats(3, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    array->SetPixels(3, floats.data(), 0, 2);
    ColorRGBAf readFloat[1];
    ASSERT_TRUE(array->GetPixels(1, readFloat, 0, 2));
    EXPECT_FLOAT_EQ(readFloat[0].g, 1.0f);
    EXPECT_FLOAT_EQ(readFloat[0].r, 0.0f);
    LogCapture log;
    array->SetPixels(1, floats.data(), 0, 0);
    EXPECT_EQ(log.Entries().size(), 1u) << "8 colours are needed for level 0";
}

TEST_F(Texture2DArrayTest, ApplyRebuildsMipsPerElementAndUploadsEveryElement)
{
    Texture2DArray* array = Make(2, 2, 2, kTexFormatRGBA32, true);
    ASSERT_NE(array, nullptr);
    const std::vector<ColorRGBA32> first(4, ColorRGBA32(200, 0, 0, 255));
    const std::vector<ColorRGBA32> second = {ColorRGBA32(0, 0, 0, 255), ColorRGBA32(0, 0, 100, 255),
                                             ColorRGBA32(0, 0, 100, 255), ColorRGBA32(0, 0, 0, 255)};
    array->SetPixels32(4, first.data(), 0, 0);
    array->SetPixels32(4, second.data(), 1, 0);
    array->Apply(true);
    ColorRGBA32 top[1];
    ASSERT_TRUE(array->GetPixels32(1, top, 0, 1));
    EXPECT_EQ(top[0].r, 200);
    ASSERT_TRUE(array->GetPixels32(1, top, 1, 1));
    EXPECT_EQ(top[0].b, 50);
    EXPECT_EQ(top[0].r, 0) << "elements are rebuilt from their own level 0";

    ASSERT_EQ(m_Device->layeredUploads.size(), 1u);
    const RecordingGfxDevice::LayeredUpload& upload = m_Device->layeredUploads[0];
    EXPECT_EQ(upload.dimension, 5);
    EXPECT_EQ(upload.sliceSize, 20u);
    EXPECT_EQ(upload.depth, 2);
    EXPECT_EQ(upload.mipCount, 2);
    EXPECT_EQ(upload.bytes, std::vector<std::uint8_t>(array->GetPixelData(), array->GetPixelData() + 40));
    EXPECT_EQ(Texture::FindTextureByID(array->GetTextureID()), array);
}

TEST_F(Texture2DArrayTest, CompressedMipsAreNotRebuilt)
{
    Texture2DArray* array = Make(8, 8, 1, kTexFormatDXT1, true);
    ASSERT_NE(array, nullptr);
    std::vector<std::uint8_t> before(array->GetPixelData(), array->GetPixelData() + array->GetDataSize());
    LogCapture log;
    array->RebuildMipMaps();
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Rebuilding mipmaps of compressed 2DArray textures is not supported"});
    EXPECT_EQ(std::vector<std::uint8_t>(array->GetPixelData(), array->GetPixelData() + array->GetDataSize()),
              before);
}

TEST_F(Texture2DArrayTest, ANoLongerReadableArrayKeepsItsPixelsAndStaysOnTheDevice)
{
    Texture2DArray* array = Make(4, 4, 1, kTexFormatRGBA32, false);
    ASSERT_NE(array, nullptr);
    array->AwakeFromLoad(4);
    ASSERT_EQ(m_Device->layeredUploads.size(), 1u);
    array->MakeNoLongerReadable();
    array->Apply(false);
    EXPECT_FALSE(array->IsReadable());
    EXPECT_NE(array->GetPixelData(), nullptr);
    EXPECT_EQ(m_Device->layeredUploads.size(), 2u);
    array->UnloadFromGfxDevice(false);
    EXPECT_TRUE(array->IsUploaded());
    array->UploadToGfxDevice();
    EXPECT_EQ(m_Device->layeredUploads.size(), 2u);
    array->UnloadFromGfxDevice(true);
    EXPECT_FALSE(array->IsUploaded());
    EXPECT_EQ(m_Device->deleted, std::vector<TextureID>{array->GetTextureID()});
}

// The stored form up to the image data.
StreamBytes& Header(StreamBytes& bytes, int width, int height, int depth, int format, int mips,
                    std::uint32_t dataSize, bool readable)
{
    bytes.Str("array").I32(width).I32(height).I32(depth).I32(format).I32(mips).U32(dataSize);
    bytes.I32(1).I32(1).U32(0).I32(0).I32(0).I32(0); // settings
    return bytes.I32(1).U8(readable ? 1 : 0).Align();
}

TEST_F(Texture2DArrayTest, StoredFormRoundTripsItsPixels)
{
    Texture2DArray* array = Make(2, 1, 2, kTexFormatAlpha8, true);
    ASSERT_NE(array, nullptr);
    array->SetName("array");
    array->SetColorSpaceNoApply(1);
    const ColorRGBA32 colors[2] = {ColorRGBA32(0, 0, 0, 9), ColorRGBA32(0, 0, 0, 10)};
    array->SetPixels32(2, colors, 1, 0);

    StreamBytes expected(false);
    Header(expected, 2, 1, 2, kTexFormatAlpha8, 2, 6, true).I32(6);
    for (std::uint8_t b : {0xFF, 0xFF, 0xFF, 9, 10, 0xFF})
        expected.U8(b);
    expected.Align().U32(0).U32(0).I32(0);
    EXPECT_EQ(WriteObjectStream(*array), expected.Bytes());

    Texture2DArray* read = Produce<Texture2DArray>();
    const TestReadResult result = ReadObjectStream<StreamReadTransfer>(*read, expected.Bytes());
    EXPECT_EQ(result.consumed, expected.Bytes().size());
    EXPECT_EQ(read->GetSliceSize(), 3u);
    EXPECT_EQ(read->CountMipmaps(), 2);
    EXPECT_EQ(read->GetColorSpace(), 1);
    ColorRGBA32 read0[2];
    ASSERT_TRUE(read->GetPixels32(2, read0, 1, 0));
    EXPECT_EQ(read0[1].a, 10);
}

TEST_F(Texture2DArrayTest, StoredSizesMustAgreeWithThePixels)
{
    struct Case
    {
        const char* name;
        int width, height, depth, mips;
        std::uint32_t dataSize;
        int bytesHeld;
        bool readable;
        bool keepsBuffer;
        std::uint64_t sliceSize;
        bool error;
    };
    const Case cases[] = {
        {"whole", 2, 2, 2, 1, 8, 8, true, true, 4, false},
        {"bytes short of the elements", 2, 2, 2, 1, 8, 6, true, false, 4, true},
        {"slice short of the chain", 2, 2, 2, 2, 8, 8, true, false, 0, true},
        {"forged size", 16384, 16384, 100, 1, 0xFFFFFFF0u, 8, true, false, 0, true},
        {"mip count past the chain", 2, 2, 1, 3, 5, 5, true, false, 0, true},
        {"readable without pixels", 2, 2, 2, 1, 8, 0, true, true, 4, false},
        {"streamed", 2, 2, 2, 1, 8, 0, false, false, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StreamBytes bytes(false);
        Header(bytes, c.width, c.height, c.depth, kTexFormatAlpha8, c.mips, c.dataSize, c.readable)
            .I32(c.bytesHeld);
        for (int i = 0; i < c.bytesHeld; ++i)
            bytes.U8(7);
        bytes.Align().U32(0).U32(0).I32(0);
        Texture2DArray* read = Produce<Texture2DArray>();
        LogCapture log;
        const TestReadResult result = ReadObjectStream<StreamReadTransfer>(*read, bytes.Bytes());
        EXPECT_EQ(result.consumed, bytes.Bytes().size());
        EXPECT_EQ(read->GetPixelData() != nullptr, c.keepsBuffer);
        EXPECT_EQ(read->GetSliceSize(), c.sliceSize);
        EXPECT_EQ(!log.Entries().empty(), c.error);
        if (!c.keepsBuffer || c.bytesHeld == 0)
        {
            LogCapture calls;
            ColorRGBA32 colors[4];
            EXPECT_FALSE(read->GetPixels32(4, colors, 0, 0));
            EXPECT_EQ(calls.Messages(), std::vector<std::string>{"Texture2DArray has no data"});
        }
        read->AwakeFromLoad(0);
    }
    EXPECT_EQ(m_Device->layeredUploads.size(), 1u) << "only the whole array is uploaded";
}
} // namespace
