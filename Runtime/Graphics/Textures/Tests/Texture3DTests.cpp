// Texture3D: creation checks in their order and the sizes they give, the level checks of the
// pixel calls, levels as 2-D images of w x (h x d) pixels, mip rebuilding over the volume, the
// upload that frees the CPU copy of a non-readable volume, and the stored form (with the older
// mip flag) whose pixels must hold every level.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Graphics/Textures/Texture3D.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class Texture3DTest : public TextureTest
{
protected:
    void RegisterMoreFactories() override
    {
        ASSERT_TRUE(RegisterTexture3DFactory());
        GetGraphicsCaps()->has3DTextures = true;
    }
    void UnregisterMoreFactories() override { AttachCoreClassFactory(117, nullptr, 0); }

    Texture3D* Make(int width, int height, int depth, TextureFormat format, bool mips)
    {
        Texture3D* volume = Produce<Texture3D>();
        if (volume == nullptr || !volume->AllocateStorage(width, height, depth, format, mips))
            return nullptr;
        return volume;
    }
};

TEST_F(Texture3DTest, AllocateStorageSumsEveryLevelAndFillsTheBlockWithCD)
{
    Texture3D* flat = Make(32, 32, 32, kTexFormatRGBA32, false);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->GetDataSize(), 131072u);
    EXPECT_EQ(flat->CountMipmaps(), 1);
    const std::uint8_t* pixels = flat->GetPixelData();
    EXPECT_TRUE(std::all_of(pixels, pixels + 131076, [](std::uint8_t b) { return b == 0xCD; }))
        << "the block is one pixel longer than the level";

    Texture3D* chain = Make(16, 8, 4, kTexFormatAlpha8, true);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->CountMipmaps(), 5);
    EXPECT_EQ(chain->GetDataSize(), 587u); // 512 + 64 + 8 + 2 + 1
    EXPECT_EQ(chain->GetDimension(), 3);
    EXPECT_EQ(chain->GetSliceCount(), 4);
    EXPECT_EQ(CalculateVolumeChainSize(16, 8, 4, kTexFormatAlpha8, 2), 576u);
}

TEST_F(Texture3DTest, AllocateStorageRefusesInCheckOrder)
{
    struct Case
    {
        const char* name;
        int npot;
        int width, height, depth;
        TextureFormat format;
        bool mips;
        std::string message;
    };
    const Case cases[] = {
        {"npot without support", 0, 3, 4, 4, 4, false, "NPOT Texture3D is not supported (3x4x4)"},
        {"npot mips on restricted", 1, 3, 4, 4, 4, true, "NPOT Texture3D is not supported (3x4x4)"},
        {"unknown format", 2, 4, 4, 4, 37, false, "Invalid texture format (37) for Texture3D"},
        {"compressed", 2, 4, 4, 4, kTexFormatDXT1, false, "Texture3D does not support compressed formats (format 10)"},
        {"wide", 2, 4096, 1, 1, 4, false,
         "Texture3D has out of range width / height / depth (4096x1x1, max allowed 2048)"},
        {"zero side", 2, 4, 0, 4, 4, false,
         "Texture3D has out of range width / height / depth (4x0x4, max allowed 2048)"},
        {"2 GB", 2, 1024, 1024, 512, 4, false, "Texture3D (1024x1024x512) is too large, currently up to 2GB is allowed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps()->nonPowerOfTwoTextures = c.npot;
        Texture3D* volume = Produce<Texture3D>();
        LogCapture log;
        EXPECT_FALSE(volume->AllocateStorage(c.width, c.height, c.depth, c.format, c.mips));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(volume->GetPixelData(), nullptr);
    }
    GetGraphicsCaps()->nonPowerOfTwoTextures = 1;
    EXPECT_NE(Make(3, 4, 4, kTexFormatRGBA32, false), nullptr) << "restricted support takes npot without mips";
}

TEST_F(Texture3DTest, LevelsAreImagesOfWidthByHeightTimesDepth)
{
    Texture3D* volume = Make(4, 4, 4, kTexFormatRGBA32, true);
    ASSERT_NE(volume, nullptr);
    std::vector<ColorRGBA32> level1(8);
    for (int i = 0; i < 8; ++i)
        level1[i] = ColorRGBA32(static_cast<std::uint8_t>(i), 0, 0, 255);
    {
        LogCapture log;
        volume->SetPixels32(7, level1.data(), 1);
        volume->SetPixels32(9, level1.data(), 1);
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{"SetPixels32 called with invalid number of pixels in the array",
                                            "SetPixels32 called with invalid number of pixels in the array"}));
    }
    volume->SetPixels32(8, level1.data(), 1);
    const std::uint8_t* level = volume->GetPixelData() + 256;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(level[i * 4], i);
    EXPECT_EQ(level[32], 0xCD) << "level 2 is untouched";

    std::vector<ColorRGBA32> read(8);
    {
        LogCapture log;
        EXPECT_FALSE(volume->GetPixels32(7, read.data(), 1));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"GetPixels32 called with insufficient pixel buffer size "
                                                          "(7), must be at least 2x4"});
    }
    ASSERT_TRUE(volume->GetPixels32(8, read.data(), 1));
    EXPECT_EQ(read[5].r, 5);

    LogCapture log;
    EXPECT_FALSE(volume->GetPixels32(8, read.data(), 3));
    volume->SetPixels(8, nullptr, 0);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Invalid mip level"});
}

TEST_F(Texture3DTest, RebuildAveragesSlicePairsAndApplyUploadsTheChain)
{
    Texture3D* volume = Make(2, 2, 2, kTexFormatRGBA32, true);
    ASSERT_NE(volume, nullptr);
    std::vector<ColorRGBA32> level0(8, ColorRGBA32(0, 0, 0, 255));
    for (int i = 4; i < 8; ++i)
        level0[i] = ColorRGBA32(100, 0, 0, 255); // the second slice
    volume->SetPixels32(8, level0.data(), 0);
    volume->Apply(true);
    ColorRGBA32 top[1];
    ASSERT_TRUE(volume->GetPixels32(1, top, 1));
    EXPECT_EQ(top[0].r, 50);

    ASSERT_EQ(m_Device->layeredUploads.size(), 1u);
    const RecordingGfxDevice::LayeredUpload& upload = m_Device->layeredUploads[0];
    EXPECT_EQ(upload.dimension, 3);
    EXPECT_EQ(upload.depth, 2);
    EXPECT_EQ(upload.mipCount, 2);
    EXPECT_EQ(upload.bytes, std::vector<std::uint8_t>(volume->GetPixelData(), volume->GetPixelData() + 36));
}

TEST_F(Texture3DTest, ANonReadableVolumeGivesUpItsPixelsAfterTheUpload)
{
    Texture3D* volume = Make(2, 2, 2, kTexFormatRGBA32, false);
    ASSERT_NE(volume, nullptr);
    volume->MakeNoLongerReadable();
    volume->Apply(false);
    ASSERT_EQ(m_Device->layeredUploads.size(), 1u);
    EXPECT_EQ(volume->GetPixelData(), nullptr);
    EXPECT_EQ(volume->GetDataSize(), 0u);
    ColorRGBA32 colors[8];
    {
        LogCapture log;
        EXPECT_FALSE(volume->GetPixels32(8, colors, 0));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Texture has no data"});
    }
    volume->Apply(false);
    EXPECT_EQ(m_Device->layeredUploads.size(), 1u) << "no CPU copy means no upload";
    volume->UnloadFromGfxDevice(false);
    EXPECT_TRUE(volume->IsUploaded());
}

// The stored form up to the image data, at version 2 (mip count) or 1 (mip flag).
StreamBytes& Header(StreamBytes& bytes, int width, int height, int depth, int format, int mips,
                    std::uint32_t dataSize, bool readable)
{
    bytes.Str("volume").I32(width).I32(height).I32(depth).I32(format).I32(mips).U32(dataSize);
    bytes.I32(1).I32(1).U32(0).I32(0).I32(0).I32(0); // settings
    return bytes.U8(readable ? 1 : 0).Align();
}

TEST_F(Texture3DTest, StoredFormRoundTripsItsPixels)
{
    Texture3D* volume = Make(2, 1, 2, kTexFormatAlpha8, true);
    ASSERT_NE(volume, nullptr);
    volume->SetName("volume");
    const ColorRGBA32 colors[4] = {ColorRGBA32(0, 0, 0, 1), ColorRGBA32(0, 0, 0, 2), ColorRGBA32(0, 0, 0, 3),
                                   ColorRGBA32(0, 0, 0, 4)};
    volume->SetPixels32(4, colors, 0);

    StreamBytes expected(false);
    Header(expected, 2, 1, 2, kTexFormatAlpha8, 2, 5, true).I32(5);
    for (std::uint8_t b : {1, 2, 3, 4, 0xCD})
        expected.U8(b);
    expected.Align().U32(0).U32(0).I32(0);
    EXPECT_EQ(WriteObjectStream(*volume), expected.Bytes());

    Texture3D* read = Produce<Texture3D>();
    const TestReadResult result = ReadObjectStream<StreamReadTransfer>(*read, expected.Bytes());
    EXPECT_EQ(result.consumed, expected.Bytes().size());
    EXPECT_EQ(read->GetDataSize(), 5u);
    EXPECT_EQ(read->CountMipmaps(), 2);
    ColorRGBA32 back[4];
    ASSERT_TRUE(read->GetPixels32(4, back, 0));
    EXPECT_EQ(back[3].a, 4);
}

TEST_F(Texture3DTest, StoredPixelsMustHoldEveryLevel)
{
    struct Case
    {
        const char* name;
        int width, height, depth, format, mips;
        int bytesHeld;
        bool readable;
        bool keepsBuffer;
        bool error;
    };
    const Case cases[] = {
        {"whole", 2, 2, 2, kTexFormatAlpha8, 1, 8, true, true, false},
        {"short of the levels", 2, 2, 2, kTexFormatAlpha8, 2, 8, true, false, true},
        {"compressed", 4, 4, 4, kTexFormatDXT1, 1, 64, true, false, true},
        {"side past the limit", 4096, 1, 1, kTexFormatAlpha8, 1, 8, true, false, true},
        {"readable without pixels", 2, 2, 2, kTexFormatAlpha8, 1, 0, true, true, false},
        {"streamed", 2, 2, 2, kTexFormatAlpha8, 1, 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StreamBytes bytes(false);
        Header(bytes, c.width, c.height, c.depth, c.format, c.mips, static_cast<std::uint32_t>(c.bytesHeld),
               c.readable)
            .I32(c.bytesHeld);
        for (int i = 0; i < c.bytesHeld; ++i)
            bytes.U8(7);
        bytes.Align().U32(0).U32(0).I32(0);
        Texture3D* read = Produce<Texture3D>();
        LogCapture log;
        const TestReadResult result = ReadObjectStream<StreamReadTransfer>(*read, bytes.Bytes());
        EXPECT_EQ(result.consumed, bytes.Bytes().size());
        EXPECT_EQ(read->GetPixelData() != nullptr, c.keepsBuffer);
        EXPECT_EQ(!log.Entries().empty(), c.error);
        read->AwakeFromLoad(0);
    }
    EXPECT_EQ(m_Device->layeredUploads.size(), 1u) << "only the whole volume is uploaded";
}
} // namespace
