// Texture copies over the recording device: the first failed check is the one message and nothing
// changes; whole, element, all-mip and region copies keep the readable CPU copies in step with
// what the device is asked to copy.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Graphics/Textures/CubemapArray.h"
#include "Runtime/Graphics/Textures/Tests/TextureTestFixture.h"
#include "Runtime/Graphics/Textures/TextureCopy.h"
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

std::vector<std::uint8_t> Bytes(int count, int start)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>(start + i));
    return bytes;
}

std::vector<std::uint8_t> Pixels(Texture2D* texture)
{
    const SharedTextureData* data = texture->GetImageData();
    return std::vector<std::uint8_t>(data->GetData(), data->GetData() + data->GetDataSize());
}

class TextureCopyTest : public TextureTest
{
protected:
    void RegisterMoreFactories() override
    {
        ASSERT_TRUE(RegisterCubemapArrayFactory());
        GetGraphicsCaps()->hasCubeArrayTextures = true;
        GetGraphicsCaps()->arraySliceLimit = 64;
    }
    void UnregisterMoreFactories() override { AttachCoreClassFactory(188, nullptr, 0); }
};

TEST_F(TextureCopyTest, EachCallReportsItsFirstFailedCheckAndChangesNothing)
{
    Texture2D* a = MakeTexture(4, 4, kTexFormatRGBA32, Bytes(64, 0), kTextureCreateMipmaps);
    Texture2D* b = MakeTexture(4, 4, kTexFormatRGBA32, Bytes(64, 100), kTextureCreateMipmaps);
    Texture2D* small = MakeTexture(2, 2, kTexFormatRGBA32, Bytes(16, 0), kTextureCreateMipmaps);
    Texture2D* flat = MakeTexture(4, 4, kTexFormatRGBA32, Bytes(64, 0));
    Texture2D* rgb = MakeTexture(4, 4, kTexFormatRGB24, Bytes(48, 0), kTextureCreateMipmaps);
    CubemapArray* cubes = Produce<CubemapArray>();
    ASSERT_TRUE(cubes->InitTexture(4, 4, 1, kTexFormatRGBA32, true));
    ASSERT_TRUE(a && b && small && flat && rgb);
    const std::string full = "Graphics.CopyTexture called with ";
    struct Case
    {
        const char* name;
        std::function<bool()> call;
        std::string message;
    };
    const Case cases[] = {
        {"null source", [&] { return CopyTextureFull(nullptr, b); }, full + "null source texture"},
        {"null destination", [&] { return CopyTextureElement(a, 0, 0, nullptr, 0, 0); },
         full + "null destination texture"},
        {"types", [&] { return CopyTextureFull(a, cubes); },
         full + "mismatching texture types (src=2 dst=6)"},
        {"sizes", [&] { return CopyTextureFull(a, small); },
         full + "mismatching texture sizes (src 4x4x1 dst 2x2x1)"},
        {"mips", [&] { return CopyTextureFull(a, flat); }, full + "mismatching mip counts (src 3 dst 1)"},
        {"same", [&] { return CopyTextureFull(a, a); },
         "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture."},
        {"data sizes", [&] { return CopyTextureFull(a, rgb); },
         full + "mismatching texture data sizes, perhaps formats are incompatible? (srcsize=84 dstsize=63)"},
        {"source mip", [&] { return CopyTextureElement(a, 0, 3, b, 0, 0); },
         full + "invalid source mip level (got 3, have 3 mips)"},
        {"destination mip", [&] { return CopyTextureElement(a, 0, 0, b, 0, -1); },
         full + "invalid destination mip level (got -1, have 3 mips)"},
        {"source element", [&] { return CopyTextureElement(a, 1, 0, b, 0, 0); },
         full + "invalid source element index (got 1, have 1 elements/layers)"},
        {"destination element", [&] { return CopyTextureElement(a, 0, 0, cubes, 6, 0); },
         full + "invalid destination element index (got 6, have 6 elements/layers)"},
        {"same element", [&] { return CopyTextureElement(a, 0, 1, a, 0, 1); },
         full + "identical source and destination element (srcElement 0, srcMip 1, dstElement 0, dstMip 1)."},
        {"level sizes", [&] { return CopyTextureElement(a, 0, 0, a, 0, 1); },
         full + "mismatching sizes (src 4x4 dst 2x2)"},
        {"level data", [&] { return CopyTextureElement(a, 0, 0, rgb, 0, 0); },
         full + "mismatching mip data sizes, perhaps formats are incompatible? (srcsize=64 dstsize=48)"},
        {"all mips", [&] { return CopyTextureElementAllMips(a, 0, flat, 0); },
         full + "mismatching mip counts (src 3 dst 1)"},
        {"negative", [&] { return CopyTextureRegion(a, 0, 0, 0, -1, 1, 1, b, 0, 0, 0, 0); },
         full +
             "negative region coordinate or size (srcX 0, srcY -1, srcWidth 1, srcHeight 1, dstX 0, dstY 0)"},
        {"source region", [&] { return CopyTextureRegion(a, 0, 1, 3, 0, 0, 1, b, 0, 0, 0, 0); },
         full + "region not fitting in source element (srcX 3, srcY 0, srcWidth 0, srcHeight 1, srcMip 1)"},
        {"overflowing region", [&] { return CopyTextureRegion(a, 0, 0, 1, 0, 2147483647, 1, b, 0, 0, 0, 0); },
         full + "region not fitting in source element (srcX 1, srcY 0, srcWidth 2147483647, srcHeight 1, "
                "srcMip 0)"},
        {"destination region", [&] { return CopyTextureRegion(a, 0, 0, 0, 0, 2, 2, b, 0, 1, 1, 0); },
         full +
             "region not fitting in destination element (dstX 1, dstY 0, srcWidth 2, srcHeight 2, dstMip 1)"},
    };
    const std::vector<std::uint8_t> before = Pixels(b);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(c.call());
        EXPECT_EQ(Messages(log), std::vector<std::string>{c.message});
    }
    EXPECT_TRUE(m_Device->copies.empty());
    EXPECT_EQ(Pixels(b), before);
}

TEST_F(TextureCopyTest, WholeAndElementCopiesKeepTheCPUDataInStep)
{
    Texture2D* a = MakeTexture(4, 4, kTexFormatRGBA32, Bytes(84, 0), kTextureCreateMipmaps);
    Texture2D* b = MakeTexture(4, 4, kTexFormatRGBA32, Bytes(84, 100), kTextureCreateMipmaps);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(CopyTextureElement(a, 0, 1, b, 0, 1));
    std::vector<std::uint8_t> expected = Bytes(84, 100);
    const std::vector<std::uint8_t> source = Pixels(a);
    std::copy(source.begin() + 64, source.begin() + 80, expected.begin() + 64);
    EXPECT_EQ(Pixels(b), expected) << "only level 1 moved";
    ASSERT_TRUE(CopyTextureElementAllMips(b, 0, a, 0));
    EXPECT_EQ(Pixels(a), expected);
    Texture2D* c = MakeTexture(4, 4, kTexFormatRGBA32, {}, kTextureCreateMipmaps);
    ASSERT_TRUE(CopyTextureFull(a, c));
    EXPECT_EQ(Pixels(c), expected);

    const int idA = static_cast<int>(a->GetTextureID());
    const int idB = static_cast<int>(b->GetTextureID());
    const std::vector<std::vector<int>> calls = {{idA, 0, 1, 3, idB, 0, 1, 3},
                                                 {idB, 0, 0, 3, idA, 0, 0, 3},
                                                 {idB, 0, 1, 3, idA, 0, 1, 3},
                                                 {idB, 0, 2, 3, idA, 0, 2, 3},
                                                 {idA, static_cast<int>(c->GetTextureID())}};
    EXPECT_EQ(m_Device->copies, calls);
}

TEST_F(TextureCopyTest, RegionCopiesConvertTheRectangleAndSkipCompressedData)
{
    Texture2D* a = MakeTexture(4, 4, kTexFormatRGBA32, Bytes(64, 0));
    Texture2D* b = MakeTexture(4, 4, kTexFormatRGB24, std::vector<std::uint8_t>(48, 0));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(CopyTextureRegion(a, 0, 0, 1, 2, 2, 1, b, 0, 0, 0, 3));
    const std::vector<std::uint8_t> pixels = Pixels(b);
    // Source pixels (1, 2) and (2, 2) are bytes 36.. and 40..; destination row 3 starts at byte 36.
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + 36, pixels.begin() + 42),
              (std::vector<std::uint8_t>{36, 37, 38, 40, 41, 42}));
    EXPECT_EQ(pixels[42], 0);
    EXPECT_EQ(pixels[35], 0);
    EXPECT_TRUE(CopyTextureRegion(a, 0, 0, 4, 0, 0, 4, b, 0, 0, 0, 0)) << "an empty rectangle at the edge";

    Texture2D* dxtA = MakeTexture(8, 8, kTexFormatDXT1, Bytes(32, 0));
    Texture2D* dxtB = MakeTexture(8, 8, kTexFormatDXT1, Bytes(32, 50));
    LogCapture log;
    ASSERT_TRUE(CopyTextureRegion(dxtA, 0, 0, 0, 0, 4, 4, dxtB, 0, 0, 4, 4));
    EXPECT_EQ(Messages(log),
              std::vector<std::string>{"Graphics.CopyTexture with a region will not copy readable "
                                       "texture data for compressed formats (source texture format 10)"});
    EXPECT_EQ(log.Entries()[0].mode & kLogModeWarning, kLogModeWarning);
    EXPECT_EQ(Pixels(dxtB), Bytes(32, 50));
    ASSERT_EQ(m_Device->copies.size(), 3u);
    EXPECT_EQ(m_Device->copies.back(),
              (std::vector<int>{static_cast<int>(dxtA->GetTextureID()), 0, 0, 0, 0, 4, 4,
                                static_cast<int>(dxtB->GetTextureID()), 0, 0, 4, 4}));
}

TEST_F(TextureCopyTest, CubeArrayFacesAreElements)
{
    CubemapArray* cubes = Produce<CubemapArray>();
    ASSERT_TRUE(cubes->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    Texture2D* flat = MakeTexture(4, 4, kTexFormatRGBA32, Bytes(64, 0));
    EXPECT_EQ(cubes->GetSliceCount(), 12);
    EXPECT_EQ(flat->GetSliceCount(), 1);
    ASSERT_TRUE(CopyTextureElement(flat, 0, 0, cubes, 11, 0));
    EXPECT_EQ(m_Device->copies.back(), (std::vector<int>{static_cast<int>(flat->GetTextureID()), 0, 0, 1,
                                                         static_cast<int>(cubes->GetTextureID()), 11, 0, 1}));
}
} // namespace
