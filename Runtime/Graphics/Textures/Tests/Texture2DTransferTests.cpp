#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The fields after the name of a stored texture up to the image data, as the table of its stored
// form orders them.
StreamBytes& TextureHeader(StreamBytes& bytes, int width, int height, int imageSize, int format, int mipCount,
                           bool readable, int imageCount, int colorSpace)
{
    bytes.I32(width).I32(height).I32(imageSize).I32(format).I32(mipCount).U8(readable ? 1 : 0).Align();
    bytes.I32(imageCount).I32(2);
    // Sampling settings: filter 2, aniso 3, bias 0.5, wraps 1, 0, 1.
    bytes.I32(2).I32(3).U32(Bits(0.5f)).I32(1).I32(0).I32(1);
    return bytes.I32(0).I32(colorSpace);
}

class Texture2DTransferTest : public TextureTest
{
protected:
    // A named 2 x 1 RGBA32 texture with settings that differ from the defaults.
    Texture2D* MakeStoredExample()
    {
        Texture2D* texture = MakeTexture(2, 1, kTexFormatRGBA32, {1, 2, 3, 4, 5, 6, 7, 8});
        if (texture == nullptr)
            return nullptr;
        texture->SetName("tex");
        GLTextureSettings& settings = texture->GetSettings();
        settings.m_FilterMode = 2;
        settings.m_Aniso = 3;
        settings.m_MipBias = 0.5f;
        settings.m_WrapU = 1;
        settings.m_WrapW = 1;
        texture->SetColorSpaceNoApply(1);
        return texture;
    }

    static TestBytes ExampleBytes(bool bigEndian)
    {
        StreamBytes bytes(bigEndian);
        bytes.Str("tex");
        TextureHeader(bytes, 2, 1, 8, kTexFormatRGBA32, 1, true, 1, 1);
        bytes.I32(8);
        for (std::uint8_t value = 1; value <= 8; ++value)
            bytes.U8(value);
        bytes.U32(0).U32(0).I32(0);
        return bytes.Bytes();
    }
};

TEST_F(Texture2DTransferTest, StreamFormIsTheFieldTableWithThePixelsInline)
{
    Texture2D* texture = MakeStoredExample();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(WriteObjectStream(*texture), ExampleBytes(false));
}

TEST_F(Texture2DTransferTest, ReadersRebuildTheTextureInBothByteOrders)
{
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Texture2D* read = MakeTexture(8, 8, kTexFormatAlpha8, {}); // replaced by the read
        ASSERT_NE(read, nullptr);
        const TestBytes bytes = ExampleBytes(bigEndian);
        const TestReadResult result = bigEndian ? ReadObjectStream<SwappedStreamReadTransfer>(*read, bytes)
                                                : ReadObjectStream<StreamReadTransfer>(*read, bytes);
        EXPECT_FALSE(result.outOfBounds);
        EXPECT_EQ(result.consumed, bytes.size());
        EXPECT_STREQ(read->GetName(), "tex");
        EXPECT_EQ(read->GetDataWidth(), 2);
        EXPECT_EQ(read->GetDataHeight(), 1);
        EXPECT_EQ(read->GetTextureFormat(), kTexFormatRGBA32);
        EXPECT_EQ(read->GetColorSpace(), 1);
        EXPECT_EQ(read->GetSettings().m_Aniso, 3);
        EXPECT_EQ(read->GetSettings().m_MipBias, 0.5f);
        EXPECT_TRUE(read->IsPowerOfTwo());
        EXPECT_EQ(read->GetGLWidth(), 2);
        ColorRGBA32 colors[2];
        ASSERT_TRUE(read->GetPixels32(0, colors, 2));
        EXPECT_EQ(colors[1], ColorRGBA32(5, 6, 7, 8)) << "32-bit pixels are bytes: never swapped";
        // Written again, the read texture gives the same bytes.
        EXPECT_EQ(WriteObjectStream(*read), ExampleBytes(false));
    }
}

TEST_F(Texture2DTransferTest, SixteenBitPixelsOfBigEndianDataAreSwapped)
{
    StreamBytes bytes(true);
    bytes.Str("");
    TextureHeader(bytes, 1, 1, 2, kTexFormatRGB565, 1, true, 1, 0);
    bytes.I32(2).U8(0x12).U8(0x34).Align().U32(0).U32(0).I32(0);
    Texture2D* read = Produce<Texture2D>();
    const TestReadResult result = ReadObjectStream<SwappedStreamReadTransfer>(*read, bytes.Bytes());
    EXPECT_EQ(result.consumed, bytes.Bytes().size());
    ASSERT_NE(read->GetImageData(), nullptr);
    EXPECT_EQ(read->GetImageData()->GetData()[0], 0x34);
    EXPECT_EQ(read->GetImageData()->GetData()[1], 0x12);
}

TEST_F(Texture2DTransferTest, TextureWithoutPixelsWritesZeroSizesAndItsOwnSettings)
{
    Texture2D* texture = Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, kTextureCreateNoData));
    texture->GetSettings() = MakeStoredExample()->GetSettings();
    texture->SetColorSpaceNoApply(1);
    texture->GetStreamData().offset = 16;
    texture->GetStreamData().size = 64;
    texture->GetStreamData().path = "res";
    StreamBytes expected;
    expected.Str("");
    TextureHeader(expected, 0, 0, 0, 0, 1, true, 0, 1);
    expected.I32(0).U32(16).U32(64).Str("res");
    EXPECT_EQ(WriteObjectStream(*texture), expected.Bytes());
}

TEST_F(Texture2DTransferTest, StreamedPixelsGetABufferOnlyWhenAskedFor)
{
    StreamBytes bytes;
    bytes.Str("");
    TextureHeader(bytes, 4, 4, 64, kTexFormatRGBA32, 1, false, 1, 0);
    bytes.I32(0).U32(0).U32(64).Str("archive:/big.resource");
    for (const TransferFlags flags : {TransferFlags(kNoTransferFlags), Texture::kTransferLoadAllImageData})
    {
        SCOPED_TRACE(flags);
        Texture2D* read = Produce<Texture2D>();
        ReadObjectStream(*read, bytes.Bytes(), flags);
        EXPECT_FALSE(read->IsReadable());
        ASSERT_NE(read->GetImageData(), nullptr) << "sizes are kept either way";
        EXPECT_EQ(read->GetImageData()->GetWidth(), 4);
        EXPECT_EQ(read->GetImageData()->GetImageSize(), 64u);
        EXPECT_EQ(read->GetImageData()->GetData() != nullptr, flags != kNoTransferFlags);
        EXPECT_EQ(read->GetStreamData().size, 64u);
        EXPECT_STREQ(read->GetStreamData().path.c_str(), "archive:/big.resource");
    }
}

TEST_F(Texture2DTransferTest, PixelsAreKeptOnlyForDataThatHoldsThem)
{
    // 4096 x 4096 RGBA32: a 64 MiB block that a file of a few dozen bytes must not be able to ask for.
    constexpr int kBig = 4096 * 4096 * 4;
    const struct
    {
        const char* what;
        int width;
        int imageSize;
        bool readable;
        TransferFlags flags;
        int storedBytes;
        std::uint32_t streamSize;
        const char* streamPath;
        bool keepsPixels;
        bool reportsError;
    } cases[] = {
        {"inline pixels that fill the block", 2, 8, true, kNoTransferFlags, 8, 0, "", true, false},
        {"readable without stored pixels", 2, 8, true, kNoTransferFlags, 0, 0, "", false, false},
        {"a huge readable texture without stored pixels", 4096, kBig, true, kNoTransferFlags, 0, 0, "", false, false},
        {"pixels asked of a resource that holds them", 4096, kBig, false, Texture::kTransferLoadAllImageData, 0,
         std::uint32_t(kBig), "archive:/big.resource", true, false},
        {"pixels asked of a resource too small for them", 4096, kBig, false, Texture::kTransferLoadAllImageData, 0,
         64, "archive:/big.resource", false, false},
        {"pixels asked of no resource", 4096, kBig, false, Texture::kTransferLoadAllImageData, 0, std::uint32_t(kBig),
         "", false, false},
        {"inline pixels shorter than the block", 2, 8, true, kNoTransferFlags, 4, 0, "", false, true},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.what);
        const int height = testCase.width == 2 ? 1 : testCase.width;
        StreamBytes bytes;
        bytes.Str("t");
        TextureHeader(bytes, testCase.width, height, testCase.imageSize, kTexFormatRGBA32, 1, testCase.readable, 1, 0);
        bytes.I32(testCase.storedBytes);
        for (int i = 0; i < testCase.storedBytes; ++i)
            bytes.U8(0x5A);
        bytes.Align().U32(0).U32(testCase.streamSize).Str(testCase.streamPath);
        Texture2D* read = Produce<Texture2D>();
        LogCapture log;
        const TestReadResult result = ReadObjectStream(*read, bytes.Bytes(), testCase.flags);
        EXPECT_EQ(result.consumed, bytes.Bytes().size());
        EXPECT_EQ(log.Entries().size(), testCase.reportsError ? 1u : 0u);
        ASSERT_NE(read->GetImageData(), nullptr) << "the sizes are kept either way";
        EXPECT_EQ(read->GetImageData()->GetImageSize(), static_cast<std::uint64_t>(testCase.imageSize));
        EXPECT_EQ(read->GetImageData()->GetData() != nullptr, testCase.keepsPixels);
        if (testCase.keepsPixels && testCase.storedBytes > 0)
        {
            EXPECT_EQ(read->GetImageData()->GetData()[testCase.storedBytes - 1], 0x5A);
        }
    }
}

TEST_F(Texture2DTransferTest, BadStoredSizesAreRefusedWithoutWritingPastTheBuffer)
{
    const struct
    {
        int width;
        int imageSize;
        int imageCount;
        int storedBytes;
        bool keepsBlock;
        TextureFormat format = kTexFormatRGBA32;
        int mips = 1;
    } cases[] = {
        // More image data than the sizes hold: the bytes are skipped, the block keeps its sizes.
        {2, 8, 1, 12, true},
        // Negative sizes: no block at all, the texture is loaded empty.
        {-2, 8, 1, 0, false},
        {2, -8, 1, 0, false},
        {2, 8, -1, 0, false},
        // Sizes that do not describe the pixels: levels beyond the chain, an image size smaller than
        // its levels, an unknown format, a side beyond the limit, a total past 32 bits.
        {2, 8, 1, 0, false, kTexFormatRGBA32, 3},
        {2, 8, 1, 0, false, kTexFormatRGBA32, 0},
        {2, 4, 1, 4, false},
        {2, 8, 1, 0, false, 37},
        {20000, 80000, 1, 0, false},
        {2, 8, 0x20000000, 0, false},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << testCase.width << " " << testCase.imageSize << " " << testCase.imageCount);
        StreamBytes bytes;
        bytes.Str("bad");
        TextureHeader(bytes, testCase.width, 1, testCase.imageSize, testCase.format, testCase.mips, true,
                      testCase.imageCount, 0);
        bytes.I32(testCase.storedBytes);
        for (int i = 0; i < testCase.storedBytes; ++i)
            bytes.U8(0xAB);
        bytes.U32(0).U32(0).I32(0);
        Texture2D* read = Produce<Texture2D>();
        LogCapture log;
        const TestReadResult result = ReadObjectStream(*read, bytes.Bytes());
        EXPECT_EQ(result.consumed, bytes.Bytes().size()) << "the rest of the object is still read";
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].instanceID, read->GetInstanceID());
        EXPECT_EQ(read->GetImageData() != nullptr, testCase.keepsBlock);
        if (!testCase.keepsBlock)
        {
            EXPECT_EQ(read->GetDataWidth(), 0);
            EXPECT_EQ(read->GetStoredMipCount(), 1);
        }
        if (read->GetImageData() != nullptr && read->GetImageData()->GetData() != nullptr)
        {
            EXPECT_NE(read->GetImageData()->GetData()[0], 0xAB);
        }
    }
}

TEST_F(Texture2DTransferTest, SizesWithoutPixelsUploadNothing)
{
    // Four hundred 1024 x 1024 images stored without their pixels: the upload must not allocate
    // device-sized copies of what is not there.
    StreamBytes bytes;
    bytes.Str("hollow");
    TextureHeader(bytes, 1024, 1024, 1024 * 1024 * 4, kTexFormatRGBA32, 1, true, 400, 0);
    bytes.I32(0).U32(0).U32(0).Str("");
    Texture2D* read = Produce<Texture2D>();
    ReadObjectStream(*read, bytes.Bytes());
    ASSERT_NE(read->GetImageData(), nullptr);
    LogCapture log;
    read->AwakeFromLoad(0);
    EXPECT_TRUE(m_Device->uploads.empty());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "No texture data available to upload");
}

TEST_F(Texture2DTransferTest, EmptyTextureKeepsAtMostItsOneLevel)
{
    for (const int mips : {0, 1, 2, 1000000000})
    {
        SCOPED_TRACE(mips);
        StreamBytes bytes;
        bytes.Str("empty");
        TextureHeader(bytes, 0, 0, 0, 0, mips, true, 1, 0);
        bytes.I32(0).U32(0).U32(0).Str("");
        Texture2D* read = Produce<Texture2D>();
        LogCapture log;
        ReadObjectStream(*read, bytes.Bytes());
        EXPECT_EQ(log.Entries().size(), mips <= 1 ? 0u : 1u);
        EXPECT_LE(read->GetStoredMipCount(), 1);
        if (read->GetImageData() != nullptr)
        {
            EXPECT_LE(read->GetImageData()->GetMipCount(), 1);
        }
    }
}

TEST_F(Texture2DTransferTest, TypeTreeNamesEveryStoredField)
{
    Texture2D* texture = MakeStoredExample();
    ASSERT_NE(texture, nullptr);
    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(*texture, tree));
    // The name, typeless block and streaming-info nodes take the shapes the builder gives them.
    const std::string expected = "Base:Texture2D:32768:-1:v2\n"
                                 "  m_Name:string:32769:-1\n"
                                 "    Array:Array:16385:-1\n"
                                 "      size:int:1:4\n"
                                 "      data:char:1:1\n"
                                 "  m_Width:int:16:4\n"
                                 "  m_Height:int:16:4\n"
                                 "  m_CompleteImageSize:int:16:4\n"
                                 "  m_TextureFormat:int:1:4\n"
                                 "  m_MipCount:int:16:4\n"
                                 "  m_IsReadable:bool:16384:1\n"
                                 "  m_ImageCount:int:16:4\n"
                                 "  m_TextureDimension:int:1:4\n"
                                 "  m_TextureSettings:GLTextureSettings:0:24:v2\n"
                                 "    m_FilterMode:int:0:4\n"
                                 "    m_Aniso:int:0:4\n"
                                 "    m_MipBias:float:0:4\n"
                                 "    m_WrapU:int:0:4\n"
                                 "    m_WrapV:int:0:4\n"
                                 "    m_WrapW:int:0:4\n"
                                 "  m_LightmapFormat:int:0:4\n"
                                 "  m_ColorSpace:int:0:4\n"
                                 "  image data:TypelessData:16385:-1\n"
                                 "    size:int:1:4\n"
                                 "    data:UInt8:1:1\n"
                                 "  m_StreamData:StreamingInfo:32768:-1\n"
                                 "    offset:unsigned int:0:4\n"
                                 "    size:unsigned int:0:4\n"
                                 "    path:string:32768:-1\n"
                                 "      Array:Array:16385:-1\n"
                                 "        size:int:1:4\n"
                                 "        data:char:1:1\n";
    EXPECT_EQ(DescribeTypeTree(tree), expected);
}

TEST_F(Texture2DTransferTest, SafeReaderTakesTheCurrentLayout)
{
    Texture2D* original = MakeStoredExample();
    ASSERT_NE(original, nullptr);
    TypeTree tree;
    ASSERT_TRUE(BuildObjectTypeTree(*original, tree));
    const TestBytes bytes = WriteObjectStream(*original);
    Texture2D* read = Produce<Texture2D>();
    const ObjectSafeReadResult result = SafeReadObjectStream(*read, tree, bytes);
    EXPECT_TRUE(result.begun);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(WriteObjectStream(*read), bytes);
}

// Version 1 data: one mip-map flag in place of the count, and one wrap mode for all directions.
TEST_F(Texture2DTransferTest, SafeReaderUpgradesVersionOneData)
{
    struct OldTexture
    {
        core::string name;
        std::int32_t width = 100;
        std::int32_t height = 60;
        std::int32_t imageSize = 0;
        std::int32_t format = kTexFormatAlpha8;
        bool mipMap = true;
        bool readable = true;
        std::int32_t imageCount = 1;
        std::int32_t filter = 1;
        std::int32_t wrapMode = 1;
    } old;
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, kNoTransferFlags, &old, sizeof(old));
        builder.BeginTransfer("Base", "Texture2D", &old, kNoMetaFlags);
        builder.SetVersion(1);
        builder.Transfer(old.name, "m_Name");
        builder.Transfer(old.width, "m_Width");
        builder.Transfer(old.height, "m_Height");
        builder.Transfer(old.imageSize, "m_CompleteImageSize");
        builder.Transfer(old.format, "m_TextureFormat");
        builder.Transfer(old.mipMap, "m_MipMap");
        builder.Transfer(old.readable, "m_IsReadable");
        builder.Align();
        builder.Transfer(old.imageCount, "m_ImageCount");
        builder.BeginTransfer("m_TextureSettings", "GLTextureSettings", &old.filter, kNoMetaFlags);
        builder.SetVersion(1);
        builder.Transfer(old.filter, "m_FilterMode");
        builder.Transfer(old.wrapMode, "m_WrapMode");
        builder.EndTransfer();
        builder.EndTransfer();
        ASSERT_FALSE(builder.HasFailed());
    }
    // 7982 bytes: the eight levels of 100 x 60 Alpha8 down to 1 x 1.
    const TestBytes bytes = StreamBytes()
                                .Str("old")
                                .I32(100)
                                .I32(60)
                                .I32(7982)
                                .I32(1)
                                .U8(1)
                                .U8(1)
                                .Align()
                                .I32(1)
                                .I32(0)
                                .I32(1)
                                .Bytes();
    // The full chain of 100 x 60 has 7 levels, that of its power-of-two device size 128 x 64 has 8.
    const struct
    {
        int npotSupport;
        int mips;
    } cases[] = {{2, 7}, {0, 8}};
    Texture2D* read = nullptr;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.npotSupport);
        GetGraphicsCaps()->nonPowerOfTwoTextures = c.npotSupport;
        read = Produce<Texture2D>();
        const ObjectSafeReadResult result = SafeReadObjectStream(*read, tree, bytes);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(read->GetStoredMipCount(), c.mips);
        ASSERT_NE(read->GetImageData(), nullptr);
    }
    EXPECT_EQ(read->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(read->GetSettings().m_WrapU, 1);
    EXPECT_EQ(read->GetSettings().m_WrapV, 1);
    EXPECT_EQ(read->GetSettings().m_WrapW, 1);
    EXPECT_EQ(read->GetDimension(), 0) << "absent fields keep the object's values";
}
} // namespace
